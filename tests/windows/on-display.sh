#!/usr/bin/env bash
# on-display.sh PROGRAM [ARGUMENT]...: runs a Windows test program under Wine
# on an X server of its own with openbox, in a prefix and HOME of its own,
# as the toolkit's tests need: their windows are Windows' own there. Exits
# with the program's code.
set -euo pipefail
# shellcheck source=wine-session.sh
. "$(dirname "$0")/wine-session.sh"
trap end_session EXIT
start_session "$(mktemp -d)"
status=0
"$wine" "$@" || status=$?
exit "$status"
