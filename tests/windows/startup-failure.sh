#!/usr/bin/env bash
# ruvelt.exe under Wine failing before its window opens: alone in a folder,
# without the layouts beside it, it shows the system's "Application Error"
# box, owned by no window, naming the exception's class, the program's file
# and the offset of the failing code, then the message; after OK it ends
# with exit code 1.
#   startup-failure.sh BIN_DIR
set -euo pipefail
bin=$1
# shellcheck source=wine-session.sh
. "$(dirname "$0")/wine-session.sh"
trap end_session EXIT
start_session "$(mktemp -d)" || fail "no X session"

mkdir "$session/alone"
cp "$bin/ruvelt.exe" "$session/alone/"
"$wine" "$session/alone/ruvelt.exe" >"$session/ruvelt.log" 2>&1 &
app=$!
wait_for has_window "Application Error" || fail "no Application Error box: $(cat "$session/ruvelt.log")"
facts=$("$wine" "$bin/window-probe.exe" box "Application Error" | tr -d '\r')
grep -qx 'owner none' <<<"$facts" || fail "the box has an owner: $facts"
grep -qx 'text Exception EFOpenError in module ruvelt\.exe at [0-9A-F]\{8,\}\.\\nCannot open file .*share.ruvelt.Unit1\.ui\.' \
  <<<"$facts" || fail "the box reads: $facts"
# The offset lies within the program's image.
offset=$(sed -n 's/.* at \([0-9A-F]*\)\..*/\1/p' <<<"$facts")
[ $((16#$offset)) -gt 0 ] && [ $((16#$offset)) -lt "$(stat -c %s "$bin/ruvelt.exe")" ] \
  || fail "the offset $offset is not within ruvelt.exe"
xdotool windowactivate --sync "$(window_named "Application Error")"
xdotool key Return
wait_for_exit "$app" || fail "the program did not end after the Application Error box"
app=
[ "$status" -eq 1 ] || fail "exit code $status after the Application Error box"
echo "start-up failure under Wine: passed"
