#!/usr/bin/env bash
# The real ruvelt.exe under Wine on an X server of its own with openbox,
# driven with xdotool as a user drives it:
#   window-program.sh BIN_DIR CJPEG
# the main window at its designed place (outer top-left 341, 208; client
# at least 168 x 167 at 96 dpi) with its caption; Load through the open dialog and
# the preview drawn from the picture; the emptied quality box answered;
# Convert at "75" through the save dialog giving cjpeg's bytes; a bad
# bitmap's error box; About shown and brought to the front; File, Exit
# with exit code 0; one taskbar button, "Ruvelt", for the application, and
# the minimize of the main window the application's. Then a minimized and
# a maximized start, the end of the session (a log-off) ending the program
# at once, and the layout at 144 and 192 dpi at 1.5 and 2 times the size.
set -euo pipefail
bin=$1 cjpeg=$2
# shellcheck source=wine-session.sh
. "$(dirname "$0")/wine-session.sh"
trap end_session EXIT
start_session "$(mktemp -d)" || fail "no X session"
work=$session/files
mkdir "$work"

# A 2 x 2 bitmap, four colours, one in each quarter of the preview.
convert -size 2x2 xc:red -fill lime -draw 'point 1,0' -fill blue -draw 'point 0,1' \
  -fill yellow -draw 'point 1,1' "BMP3:$work/quarters.bmp"
printf 'BM this is no bitmap at all' >"$work/bad.bmp"

probe() { "$wine" "$bin/window-probe.exe" "$@"; }
# The windows of the program a taskbar shows, by their ids or names: those
# the window manager manages that do not ask to be left off the taskbar.
taskbar_ids() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# *//; s/,//g'); do
    xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || echo "$id"
  done
}
taskbar_names() {
  local id
  for id in $(taskbar_ids); do xprop -id "$id" _NET_WM_NAME | sed 's/^[^"]*"//; s/"$//'; done
}
# The program's one taskbar button: the application window, titled
# "Ruvelt" (as the name a task switcher reads, too) and with the icon.
taskbar_button() {
  [ "$(taskbar_names)" = Ruvelt ] || fail "the taskbar shows: $(taskbar_names | tr '\n' ,), not one button Ruvelt ($1)"
  button=$(taskbar_ids)
  xprop -id "$button" WM_NAME | grep -q '= "Ruvelt"$' || fail "the button's window is $(xprop -id "$button" WM_NAME) ($1)"
  xprop -id "$button" _NET_WM_ICON | grep -q 'Icon (32 x 32)' || fail "the taskbar button has no 32 x 32 icon ($1)"
}
iconic() { xprop -id "$1" WM_STATE | grep -q Iconic; }

start_program() {
  (cd "$work" && exec "$wine" "$@" >>"$session/ruvelt.log" 2>&1) &
  app=$!
}
main_window() {
  wait_for has_window Morvane || fail "the main window did not appear: $(cat "$session/ruvelt.log")"
  main=$(window_named Morvane)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  # Layout points scale with the window's width (168 at the designed font
  # metrics); the menu bar takes what the height has beyond the controls'.
  menu=$((HEIGHT - 167 * WIDTH / 168))
}
at() { echo $(($1 * WIDTH / 168)); }
click_client() { xdotool mousemove --window "$main" "$(at "$1")" $((menu + $(at "$2"))) click 1; }
# A message box of the application's: its caption, its owner (the
# application window, titled as the caption) and its text, as Windows has
# them; Return closes it and the main window is active again.
# A box captioned as the application window: the other window of that name.
box_named() { xdotool search --onlyvisible --name "^$1\$" | grep -vx "$((button))" | head -1; }
has_box() { [ -n "$(box_named "$1")" ]; }
no_box() { [ -z "$(box_named "$1")" ]; }
box_has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(box_named "$1")" ]; }
expect_box() { # CAPTION DESCRIPTION TEXT
  wait_for has_box "$1" || fail "no box captioned \"$1\" appeared ($2)"
  wait_for box_has_focus "$1" || fail "the box \"$1\" did not take the focus ($2)"
  local facts
  facts=$(probe box "$1" | tr -d '\r')
  [ "$facts" = "$(printf 'owner Ruvelt\nmonitor 0 0\ntext %s' "$3")" ] || fail "the box ($2) reads: $facts"
  [ "$(taskbar_names)" = Ruvelt ] || fail "with the box ($2) open the taskbar shows: $(taskbar_names | tr '\n' ,)"
  xdotool key Return
  wait_for no_box "$1" || fail "the box \"$1\" did not close ($2)"
  wait_for has_focus Morvane || fail "the main window was not active again after the box ($2)"
}
open_through_dialog() {
  wait_for has_window "$1" || fail "the dialog \"$1\" did not appear"
  wait_for has_focus "$1" || fail "the dialog \"$1\" did not take the focus"
  xdotool type --delay 2 "$(windows_path "$2")"
  submit_dialog "$1" || fail "the dialog \"$1\" did not close"
}

# --- At 96 dpi: the whole road of one conversion.
start_program "$bin/ruvelt.exe"
main_window
# Where Windows has the window. Under Wine openbox draws a frame of its own,
# a few pixels other than the frame Windows counts, and its gravity moves
# the window by the difference: the corner is taken to within 4 pixels.
place() { probe place Morvane | tr -d "\r"; }
near_designed_place() {
  [ $(($1 > 341 ? $1 - 341 : 341 - $1)) -le 4 ] && [ $(($2 > 208 ? $2 - 208 : 208 - $2)) -le 4 ]
}
read -r x y _ _ cw ch state owner < <(place)
near_designed_place "$x" "$y" || fail "the main window's outer top-left is $x, $y, not 341, 208"
[ "$state $owner" = "normal owned" ] || fail "the main window is $state and $owner, not normal and owned"
taskbar_button "at the start"
# The client area fits the controls, and the labels fit their text: Wine
# draws "MS Sans Serif" with a wider host face (no strike of the system's
# own), so the size is the designed 168 wide only on Windows. The size at
# 96 dpi is the measure of the other settings below.
[ "$cw" -eq "$WIDTH" ] || fail "Windows has a client area $cw wide, X one $WIDTH wide"
[ "$cw" -ge 168 ] || fail "the client area is $cw pixels wide, less than the designed 168"
width96=$cw
[ "$menu" -ge 15 ] && [ "$menu" -le 30 ] || fail "the window is $HEIGHT high: no menu bar above the controls"

click_client 37 128
open_through_dialog Open "$work/quarters.bmp"
wait_for has_focus Morvane || fail "the main window did not take the focus back after Load"
sleep 0.5
# The preview: Image1 at (26, 0), 113 x 113; the middle of each quarter.
for sample in "54 28 255 0 0" "110 28 0 255 0" "54 84 0 0 255" "110 84 255 255 0"; do
  read -r px py r g b <<<"$sample"
  got=$(pixel "$main" "$(at "$px")" $((menu + $(at "$py"))))
  [ "$got" = "$r $g $b" ] || fail "the preview at ($px, $py) is $got, not $r $g $b"
done

# The quality box: emptied, it says so and reads "100" again; then "75".
click_client 127 156
xdotool key ctrl+a BackSpace
expect_box Ruvelt "the emptied quality box" "Please put a number in between 1 and 100"
click_client 127 156
xdotool key ctrl+a
xdotool type 75

click_client 130 128
open_through_dialog "Save As" "$work/photo"
wait_for test -s "$work/photo.Jpg" || fail "no photo.Jpg was written: $(ls "$work")"
sleep 0.5
"$cjpeg" -baseline -progressive -quality 75 "$work/quarters.bmp" >"$work/expected.jpg"
cmp "$work/photo.Jpg" "$work/expected.jpg" || fail "the window wrote other bytes than cjpeg at quality 75"

# A file that is no bitmap, shorter than its headers: the default error
# box, and the program goes on.
click_client 37 128
open_through_dialog Open "$work/bad.bmp"
expect_box Ruvelt "the bad bitmap" "Stream read error."

# Help, About twice: one box, in front each time; File, Exit with it open.
xdotool key alt+h a
wait_for has_window About || fail "the About box did not appear"
about=$(window_named About)
xdotool windowactivate --sync "$main"
xdotool key alt+h a
# In front: the top of openbox's stacking order.
on_top() { [ "$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //; s/.* //')" = "$(printf '0x%x' "$1")" ]; }
wait_for on_top "$about" || fail "About did not bring the box to the front"
[ "$(xdotool search --onlyvisible --name '^About$' | wc -l)" -eq 1 ] || fail "a second About box appeared"
taskbar_button "with the About box open"

# Minimizing the main window, from its window menu or by the desktop,
# minimizes the application: its button stays, minimized, and both windows
# go; restoring it from the button (as a taskbar asks a window manager)
# brings both back, the main window at its place.
for how in "window menu" desktop; do
  case $how in
    "window menu") probe command Morvane minimize ;;
    desktop) xdotool windowminimize "$main" ;;
  esac
  wait_for iconic "$button" || fail "minimized from the $how, the taskbar button is not minimized"
  wait_for no_window Morvane || fail "minimized from the $how, the main window is still shown"
  wait_for no_window About || fail "minimized from the $how, the About box is still shown"
  taskbar_button "minimized from the $how"
  xdotool windowactivate "$button"
  wait_for has_window Morvane || fail "restored from the button, after the $how, no main window"
  wait_for has_window About || fail "restored from the button, after the $how, no About box"
  ! iconic "$button" || fail "restored, the taskbar button is still minimized"
  read -r x y _ _ _ _ state _ < <(place)
  near_designed_place "$x" "$y" && [ "$state" = normal ] \
    || fail "restored after the $how, the main window is $state at $x, $y"
done
xdotool windowactivate --sync "$main"
xdotool key alt+f x
wait_for_exit "$app" || fail "File, Exit did not end the program"
app=
[ "$status" -eq 0 ] || fail "File, Exit ended with exit code $status"

# --- A minimized start: only the taskbar button, minimized, until it is
# restored; then the main window at its designed place.
start_program start /wait /min "$(windows_path "$bin/ruvelt.exe")"
started_minimized() { [ "$(taskbar_names)" = Ruvelt ] && iconic "$(taskbar_ids)"; }
wait_for started_minimized || fail "the minimized start has no minimized button: $(taskbar_names | tr '\n' ,)"
wait_for no_window Morvane || fail "started minimized, the main window is on the screen"
taskbar_button "the minimized start"
xdotool windowactivate "$button"
main_window
read -r x y _ _ _ _ _ _ < <(place)
near_designed_place "$x" "$y" || fail "restored, the main window's outer top-left is $x, $y, not 341, 208"
# Close on the taskbar button's menu (the window manager's close of the
# application window) closes the main window and ends the program.
taskbar_button "after the minimized start"
wmctrl -i -c "$button"
wait_for_exit "$app" || fail "Close on the taskbar button did not end the program"
app=
[ "$status" -eq 0 ] || fail "Close on the taskbar button ended with exit code $status"

# --- A maximized start (start /max): the main window shown maximized
# although it has no maximize button. openbox does not maximize a window of
# fixed size, and Wine then gives the window back the state X shows; on
# Wine's own desktop, which keeps windows as Windows does, the start is
# shown as on Windows: maximized over the whole screen.
# Each program asks for the desktop by name; the first one makes it.
on_wine_desktop() { timeout 60 "$wine" explorer /desktop=ruvelt,1024x768 "$@"; }
# explorer may hand a command to a desktop that is up and return before
# the command has run: the probe's answer is waited for by a second file
# the command writes once the probe has ended.
desktop_place() {
  rm -f "$session/place.txt" "$session/place.done"
  on_wine_desktop cmd /c "$(windows_path "$bin/window-probe.exe") place Morvane >$(windows_path "$session/place.txt") & echo done >$(windows_path "$session/place.done")"
  for _ in $(seq 100); do [ -f "$session/place.done" ] && break; sleep 0.1; done
  [ -s "$session/place.txt" ]
}
# The desktop's explorer runs until the program has ended.
"$wine" explorer /desktop=ruvelt,1024x768 start /max "$(windows_path "$bin/ruvelt.exe")" >>"$session/ruvelt.log" 2>&1 &
app=$!
# Programs started on the desktop before it is up can wait for it forever.
wait_for has_window "ruvelt - Wine desktop" || fail "Wine's desktop did not appear"
wait_for desktop_place || fail "no main window on Wine's desktop after start /max"
read -r x y w h cw ch state owner < <(tr -d '\r' <"$session/place.txt")
[ "$state $owner" = "maximized owned" ] || fail "started maximized, the main window is $state and $owner"
[ "$cw" -eq 1024 ] && [ "$w" -ge 1024 ] || fail "started maximized, the main window is $w x $h at $x, $y"
on_wine_desktop "$(windows_path "$bin/window-probe.exe")" command Morvane close
wait_for_exit "$app" || fail "the maximized start did not end on its window's close"
app=

# --- A log-off: Windows asks every window whether the session may end, then
# tells them it ends (wineboot --end-session sends both and ends no
# process itself); the program ends at once, the About box open or not.
start_program "$bin/ruvelt.exe"
main_window
xdotool windowactivate --sync "$main"
xdotool key alt+h a
wait_for has_window About || fail "no About box before the log-off"
"$wine" wineboot --end-session >>"$session/ruvelt.log" 2>&1 || fail "wineboot --end-session failed"
wait_for_exit "$app" || fail "the program did not end when the session ended"
app=
[ "$status" -eq 0 ] || fail "at the session's end the program ended with exit code $status"

# --- Other dots per inch: the layout at that many times the size.
for dpi in 144 192; do
  set_dpi "$dpi"
  start_program "$bin/ruvelt.exe"
  wait_for has_window Morvane || fail "no main window at $dpi dpi"
  main=$(window_named Morvane)
  eval "$(xdotool getwindowgeometry --shell "$main")"
  wanted=$((width96 * dpi / 96))
  [ "$WIDTH" -eq "$wanted" ] || fail "at $dpi dpi the client area is $WIDTH wide, not $wanted"
  xdotool windowactivate --sync "$main"
  xdotool key alt+f x
  wait_for_exit "$app" || fail "File, Exit did not end the program at $dpi dpi"
  app=
  [ "$status" -eq 0 ] || fail "at $dpi dpi File, Exit ended with exit code $status"
done
echo "ruvelt.exe under Wine: passed"
