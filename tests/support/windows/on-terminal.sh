#!/bin/sh
# on-terminal.sh EMULATOR PROGRAM: runs a Windows test program under Wine on
# a terminal of its own (script(1)), for which Wine gives the program a
# console on its standard error. The test report on standard output goes to
# a file, shown when the program has ended, so that the console holds only
# what the tests put there. Exits with the program's code.
set -eu
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
script --quiet --return --command "\"$1\" \"$2\" >\"$report\"" /dev/null >/dev/null </dev/null || status=$?
cat "$report"
exit "$status"
