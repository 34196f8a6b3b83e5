#!/usr/bin/env bash
# How the window program fails before its window opens: without a display
# it says so in one line; with a display but without its layouts it shows
# the "Application Error" box; both end with exit code 1.
#   startup-failures.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
xvfb_pid= app=
cleanup() {
  for pid in $app $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=x-session.sh
. "$(dirname "$0")/x-session.sh"

expect_exit_1() { # DESCRIPTION STDERR-PATTERN COMMAND...
  local what=$1 pattern=$2 status=0
  shift 2
  "$@" 2>"$work/stderr" || status=$?
  [ "$status" -eq 1 ] || fail "$what: exit code $status"
  grep -q -- "$pattern" "$work/stderr" || fail "$what: stderr was: $(cat "$work/stderr")"
}

expect_exit_1 "no DISPLAY" "no display to show the window on" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin/ruvelt"

# A display number no X server answers on.
free=200
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
expect_exit_1 "unreachable DISPLAY" "cannot open the display \":$free\"" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$free" "$bin/ruvelt"

# The program alone in a folder of its own: no share/ruvelt beside it.
start_xserver "$work" || fail "no X server"
mkdir "$work/bin"
cp "$bin/ruvelt" "$work/bin/ruvelt"
"$work/bin/ruvelt" 2>"$work/alone.log" &
app=$!
wait_for has_window "Application Error" || fail "no Application Error box: $(cat "$work/alone.log")"
box=$(window_named "Application Error")
xdotool windowfocus --sync "$box"
xdotool key Return
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 1 ] || fail "exit code $status after the Application Error box"
grep -q "^ruvelt: Exception EFOpenError in module ruvelt at [0-9A-F]\{8,\}\.$" "$work/alone.log" \
  || fail "first line: $(cat "$work/alone.log")"
grep -q "^Cannot open file $work/share/ruvelt/Unit1.ui\.$" "$work/alone.log" \
  || fail "second line: $(cat "$work/alone.log")"
echo "start-up failures: passed"
