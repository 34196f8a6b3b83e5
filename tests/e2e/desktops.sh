#!/usr/bin/env bash
# The real window program under the window managers of today's desktops,
# each started here on an Xvfb of its own:
#   mutter (GNOME, --x11): the main window's outer corner at (341, 208); the
#     About box centred by its outer size, offering no minimize, brought to
#     the front by About after a click on the main window; after it has been
#     closed and shown again, five minimize/restore cycles of the main
#     window leave it within 2 px of its place; the main window offers
#     neither maximize nor full screen; the quality message box centred;
#   kwin_x11 (KDE): the main window's corner; the About box centred,
#     offering no minimize (KWin reads the window type for it, not the
#     Motif hint), refusing a request to minimize it, not hidden while
#     another program is active, and brought to the front again by About;
#   xfwm4 (Xfce): it offers full screen to every window; the fixed main
#     window taken full screen is back at its size and place.
#   desktops.sh BIN_DIR [mutter|kwin|xfwm4]...
set -euo pipefail
bin=$1
shift
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=(mutter kwin xfwm4)
work=$(mktemp -d)
xvfb_pid= wm_pid= bus_pid= app= desktop=
stop_session() {
  for pid in $app $wm_pid $bus_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app $wm_pid $bus_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
  app= wm_pid= bus_pid= xvfb_pid=
}
trap 'stop_session; rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($desktop): $*" >&2
  [ -s "$work/ruvelt.log" ] && sed 's/^/  ruvelt: /' "$work/ruvelt.log" >&2
  [ -s "$work/wm.log" ] && tail -20 "$work/wm.log" | sed "s/^/  $desktop: /" >&2
  [ -n "$wm_pid" ] && ! kill -0 "$wm_pid" 2>/dev/null && echo "  the window manager is no longer running" >&2
  import -window root "$work/failed.png" 2>/dev/null && cp "$work/failed.png" "/tmp/ruvelt-$desktop-failed.png" \
    && echo "  the screen: /tmp/ruvelt-$desktop-failed.png" >&2
  exit 1
}

# shellcheck source=x-session.sh
. "$(dirname "$0")/x-session.sh"

width=1024 height=768
start_desktop() { # NAME COMMAND...
  desktop=$1
  shift
  start_xserver "$work" "${width}x${height}" || fail "no X server"
  export XDG_RUNTIME_DIR="$work/runtime-$desktop"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  start_session_bus "$work" || fail "no session bus"
  "$@" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || fail "the window manager did not start: $(tail -5 "$work/wm.log")"
  : >"$work/ruvelt.log"
  "$bin/ruvelt" 2>>"$work/ruvelt.log" &
  app=$!
  wait_for has_window Morvane || fail "the main window did not appear"
  main=$(window_named Morvane)
  wait_for sh -c "xprop -id $main _NET_FRAME_EXTENTS | grep -q =" || fail "the main window was not framed"
  wait_for has_focus Morvane || xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 0.5
}
end_desktop() {
  xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
  xdotool key alt+f x
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "exit code $status"
  stop_session
}

main_at_its_corner() {
  local x y w h
  read -r x y w h < <(outer_geometry "$main")
  [ "$x $y" = "341 208" ] || fail "the main window's outer corner is at $x,$y"
}
allowed() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS; }
offers_no() { # WINDOW ACTION...
  local window=$1 action
  shift
  for action in "$@"; do
    allowed "$window" | grep -q "_NET_WM_ACTION_$action\b" && fail "$(window_name "$window") offers $action: $(allowed "$window")"
  done
  return 0
}
window_name() { xprop -id "$1" WM_NAME | sed 's/.*= //'; }
iconic() { xprop -id "$1" WM_STATE | grep -q 'window state: Iconic'; }
open_about() {
  open_about_box
  wait_for above "$about" "$main" || fail "the About box is not in front"
}
close_about() {
  xdotool windowactivate --sync "$about" 2>/dev/null || xdotool windowfocus --sync "$about"
  xdotool key Return
  wait_for no_window About || fail "OK did not close the About box"
}
# A click on a window's title bar, near its top edge and left of the middle:
# clear of the window menu's button at the left end (Breeze), of the buttons
# at the right and of the About box, which is centred on the screen.
click_title_bar() {
  local x y w h
  read -r x y w h < <(outer_geometry "$1")
  xdotool mousemove $((x + w / 2 - 10)) $((y + 6)) click 1
}
# The main window minimized and restored, as from the taskbar.
minimize_and_restore_main() {
  xdotool windowminimize --sync "$main"
  wait_for no_window About || fail "the About box stayed when the main window was minimized"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  wait_for has_window About || fail "the About box did not come back with the main window"
}

check_mutter() {
  start_desktop mutter mutter --x11 --replace --sm-disable
  main_at_its_corner
  offers_no "$main" MAXIMIZE_HORZ MAXIMIZE_VERT FULLSCREEN RESIZE
  open_about
  wait_for centred "$about" || fail "the About box at $(outer_geometry "$about") is not centred"
  offers_no "$about" MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT FULLSCREEN
  local first=$about
  click_title_bar "$main"
  wait_for above "$main" "$about" || fail "a click on the main window left the About box above it"
  open_about
  local ax ay aw ah x y w h cycle
  read -r ax ay aw ah < <(outer_geometry "$about")
  close_about
  open_about
  [ "$about" = "$first" ] || fail "the About box came back as a new X window"
  read -r x y w h < <(outer_geometry "$about")
  near "$x" "$ax" && near "$y" "$ay" || fail "shown again, the About box is at $x,$y, not where it was hidden ($ax,$ay)"
  for cycle in 1 2 3 4 5; do
    minimize_and_restore_main
    about=$(window_named About)
    sleep 0.3
    read -r x y w h < <(outer_geometry "$about")
    near "$x" "$ax" && near "$y" "$ay" || fail "after $cycle minimize/restore cycles the About box is at $x,$y, not $ax,$ay"
  done
  close_about
  # The quality message box, for an emptied quality box, centred by its
  # outer size.
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  local cx cy ch
  read -r cx cy ch < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Height/ {h=$NF} END {print x, y, h}')
  # The quality box, below the menu bar at its place in the layout.
  xdotool mousemove $((cx + 110)) $((cy + ch - 167 + 156)) click 1
  xdotool key ctrl+a BackSpace
  wait_for has_window Ruvelt || fail "no message box for the emptied quality box"
  local box
  box=$(window_named Ruvelt)
  wait_for sh -c "xprop -id $box _NET_FRAME_EXTENTS | grep -q =" || fail "the message box was not framed"
  wait_for centred "$box" || fail "the message box at $(outer_geometry "$box") is not centred"
  local bx by bw bh
  read -r bx by bw bh < <(outer_geometry "$box")
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key Return
  wait_for no_window Ruvelt || fail "the message box did not close"
  end_desktop
  echo "mutter: main at 341,208; About $aw x $ah at $ax,$ay, kept through 5 minimize/restore cycles; message box $bw x $bh at $bx,$by"
}

check_kwin() {
  start_desktop kwin kwin_x11 --replace
  main_at_its_corner
  offers_no "$main" MAXIMIZE_HORZ MAXIMIZE_VERT FULLSCREEN RESIZE
  open_about
  wait_for centred "$about" || fail "the About box at $(outer_geometry "$about") is not centred"
  offers_no "$about" MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT FULLSCREEN
  # What a pager or a script asks for is refused as the missing button is.
  xdotool windowminimize "$about"
  sleep 1
  iconic "$about" && fail "KWin minimized the About box on request"
  # Another program active: KWin can hide utility windows of a program
  # that is not active; the box must not vanish.
  xmessage -name other -title Other "another program" &
  local other=$!
  wait_for has_focus Other || fail "the other program did not take the focus"
  sleep 1
  has_window About || fail "the About box vanished while another program was active"
  kill "$other"
  wait "$other" 2>/dev/null || true
  # Behind the main window after a click on it, in front again on About.
  click_title_bar "$main"
  wait_for above "$main" "$about" || fail "a click on the main window left the About box above it"
  open_about
  iconic "$about" && fail "About left the box minimized"
  minimize_and_restore_main
  wait_for has_window About || fail "the About box did not come back with the main window"
  end_desktop
  echo "kwin_x11: main at 341,208; the About box centred, offering no minimize, kept while another program is active"
}

check_xfwm4() {
  start_desktop xfwm4 xfwm4 --replace --compositor=off
  main_at_its_corner
  local before
  before=$(outer_geometry "$main")
  # What Fullscreen on xfwm4's window menu asks for. xfwm4 drops such a
  # request in the moments after it has mapped a window, so it is asked
  # again until it has been seen to act on one.
  xprop -spy -id "$main" _NET_WM_STATE >"$work/states" &
  local spy=$!
  for _ in 1 2 3 4 5 6; do
    wmctrl -i -r "$main" -b add,fullscreen
    sleep 0.5
    grep -q FULLSCREEN "$work/states" && break
  done
  kill "$spy"
  grep -q FULLSCREEN "$work/states" || fail "xfwm4 never took the main window full screen"
  wait_for sh -c "! xprop -id $main _NET_WM_STATE | grep -q FULLSCREEN" || fail "the main window stayed full screen"
  same_place() { [ "$(outer_geometry "$main")" = "$before" ]; }
  wait_for same_place || fail "the main window is $(outer_geometry "$main") after full screen, not $before"
  end_desktop
  echo "xfwm4: the main window taken full screen is back at $before"
}

for name in "${desktops[@]}"; do
  command -v "$( [ "$name" = kwin ] && echo kwin_x11 || echo "$name")" >/dev/null || fail "$name is not installed"
  "check_$name"
done
echo "desktops ${desktops[*]}: passed"
