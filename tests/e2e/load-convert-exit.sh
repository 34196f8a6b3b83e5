#!/usr/bin/env bash
# The real window program under an X server of its own, driven with xdotool
# as a user drives it: Load a bitmap through the open dialog, Convert it
# through the save dialog, compare the file with what ruvelt-convert makes
# of the same source, then open the About box and end with File, Exit.
#   load-convert-exit.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
xvfb= app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=x-session.sh
. "$(dirname "$0")/x-session.sh"
start_xserver "$work" || fail "no X server"
xvfb=$xvfb_pid

convert -size 96x64 gradient:red-blue "BMP3:$work/source.bmp"

"$bin/ruvelt" 2>"$work/ruvelt.log" &
app=$!
wait_for has_window Morvane || fail "the main window did not appear"
main=$(window_named Morvane)
[ "$(xprop -id "$main" WM_CLASS)" = 'WM_CLASS(STRING) = "ruvelt", "Ruvelt"' ] || fail "WM_CLASS: $(xprop -id "$main" WM_CLASS)"

# Client positions from the layout; the menu bar takes what the window's
# height has beyond the client area's 167 pixels.
eval "$(xdotool getwindowgeometry --shell "$main")"
menu=$((HEIGHT - 167))
click_client() { xdotool mousemove --window "$main" "$1" $((menu + $2)) click 1; }

# Load: the Load button's middle.
click_client 37 128
wait_for has_window Open || fail "the open dialog did not appear"
wait_for has_focus Open || fail "the open dialog did not take the focus"
xdotool type --delay 2 "$work/source.bmp"
submit_dialog Open || fail "the open dialog did not close"
wait_for has_focus Morvane || fail "the main window did not take the focus back"

# Convert, typed without an extension: the dialog adds ".Jpg".
click_client 130 128
wait_for has_window "Save As" || fail "the save dialog did not appear"
wait_for has_focus "Save As" || fail "the save dialog did not take the focus"
xdotool type --delay 2 "$work/photo"
submit_dialog "Save As" || fail "the save dialog did not close"
wait_for test -s "$work/photo.Jpg" || fail "no photo.Jpg was written"
sleep 0.5

"$bin/ruvelt-convert" "$work/source.bmp" "$work/expected.jpg"
cmp "$work/photo.Jpg" "$work/expected.jpg" || fail "the window wrote other bytes than ruvelt-convert"

# Help, About; then File, Exit from the main window with the box open.
xdotool windowfocus --sync "$main"
xdotool key alt+h a
wait_for has_window About || fail "the About box did not appear"
xdotool windowfocus --sync "$main"
xdotool key alt+f x
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "File, Exit did not end the program"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "exit code $status: $(cat "$work/ruvelt.log")"
echo "load, convert and exit: passed"
