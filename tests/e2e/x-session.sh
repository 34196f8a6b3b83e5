# Helpers for driving the window program under an X server of its own;
# sourced by the end-to-end test and by scripts/screenshots.

# Waits until the command succeeds, at most about thirty seconds: a
# sanitizer build on a busy machine can take that long to show a window.
wait_for() {
  for _ in $(seq 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

window_named() { xdotool search --onlyvisible --name "^$1\$" | head -1; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }
# Presses Return in the file dialog of that name until it closes: while the
# file-name completer shows its list, Return only takes the suggestion.
submit_dialog() {
  for _ in 1 2 3; do
    xdotool key Return
    for _ in $(seq 50); do no_window "$1" && return 0; sleep 0.1; done
  done
  return 1
}

# Whether the window of that name has the keyboard focus: only then do keys
# and clicks reach it rather than being dropped while a modal loop ends.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(window_named "$1")" ]; }

# Starts Xvfb on a free display (it picks the number itself and writes it to
# fd 3) and exports DISPLAY; its process id is left in xvfb_pid.
start_xserver() {
  local folder=$1 screen=${2:-1024x768}
  # A display file left by an earlier server would be read before the new
  # server has written its own.
  rm -f "$folder/display"
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
  xvfb_pid=$!
  wait_for test -s "$folder/display" || { echo "Xvfb did not start: $(cat "$folder/xvfb.log")" >&2; return 1; }
  export DISPLAY=":$(cat "$folder/display")"
}

# Starts openbox on the display and waits until it manages windows (it names
# itself on the root window); its process id is left in wm_pid, what it
# printed in FOLDER/openbox.log.
start_window_manager() {
  local folder=${1:-/tmp}
  openbox --sm-disable >"$folder/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || { echo "openbox did not start: $(cat "$folder/openbox.log")" >&2; return 1; }
}

# "X Y WIDTH HEIGHT" of a window's outer rectangle, frame and title bar
# included, from its client rectangle and the frame the window manager
# says it drew.
outer_geometry() {
  local x y w h left right top bottom
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}')
  IFS=', ' read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Within 2 pixels.
near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
# Whether a window's outer rectangle is centred on the width x height
# screen, within 2 px. A window the manager has just framed may still be
# moved once into place.
centred() {
  local x y w h
  read -r x y w h < <(outer_geometry "$1")
  near "$x" $(((width - w) / 2)) && near "$y" $(((height - h) / 2))
}
# Whether the first window stands above the second (the stacking list runs
# from the bottom up).
above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  local top=-1 bottom=-1 i=0
  for id in $order; do
    [ "$((id))" -eq "$(($1))" ] && top=$i
    [ "$((id))" -eq "$(($2))" ] && bottom=$i
    i=$((i + 1))
  done
  [ "$top" -gt "$bottom" ] && [ "$bottom" -ge 0 ]
}

# Starts a session bus of its own on a socket in the folder and exports its
# address; its process id is left in bus_pid.
start_session_bus() {
  local folder=$1
  rm -f "$folder/bus-address"
  dbus-daemon --session --nofork --print-address=3 --address="unix:path=$folder/bus" \
    3>"$folder/bus-address" 2>"$folder/bus.log" &
  bus_pid=$!
  wait_for test -s "$folder/bus-address" || { echo "no session bus: $(cat "$folder/bus.log")" >&2; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$folder/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
}

# Opens the About box by Help, About from the main window ($main) and waits
# until the window manager has framed it; its id is left in about. For the
# desktop checks, which define fail.
open_about_box() {
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  wait_for has_focus Morvane || true
  xdotool key alt+h a
  wait_for has_window About || fail "the About box did not appear"
  about=$(window_named About)
  wait_for sh -c "xprop -id $about _NET_FRAME_EXTENTS | grep -q =" || fail "the About box was not framed"
}
