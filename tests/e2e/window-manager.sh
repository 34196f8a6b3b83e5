#!/usr/bin/env bash
# The real window program under a real window manager (openbox on Xvfb), at
# Qt's device-pixel ratios 1 and 2, as a user on a plain and on a 200 %
# desktop sees it:
#   - whatever follows "ruvelt" on the command line changes nothing: the
#     window started with Qt's own options looks exactly like one without;
#   - the main window's outer top-left is its designed corner where the
#     screen has room for it, and the window lies on the screen where not;
#   - the taskbar label: the icon name is "Ruvelt", and the About box asks
#     for no taskbar entry of its own;
#   - the About box and the quality message box are centred on the screen by
#     their outer size, the open dialog by its outer size with a third of the
#     free height above it, each on the screen;
#   - a click on the main window brings it in front of the About box, and
#     About brings the box back to the front;
#   - the text grows with the ratio: the ink of the Load button's caption is
#     about twice as high at ratio 2 as at ratio 1.
#   window-manager.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
xvfb_pid= wm_pid= app=
stop_session() {
  for pid in $app $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app $wm_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
  app= wm_pid= xvfb_pid=
}
trap 'stop_session; rm -rf "$work"' EXIT
fail() {
  echo "FAIL (ratio $scale): $*" >&2
  [ -s "$work/ruvelt.log" ] && sed 's/^/  ruvelt: /' "$work/ruvelt.log" >&2
  exit 1
}

# shellcheck source=x-session.sh
. "$(dirname "$0")/x-session.sh"

# Height in pixels of the dark ink inside a rectangle of the screen.
ink_height() { # X Y WIDTH HEIGHT
  import -window root -crop "$3x$4+$1+$2" +repage "$work/crop.png"
  convert "$work/crop.png" -colorspace gray -threshold 40% -trim -format '%h' info:
}

start_program() { # ARGUMENTS...
  "$bin/ruvelt" "$@" 2>>"$work/ruvelt.log" &
  app=$!
  wait_for has_window Morvane || fail "the main window did not appear: $(cat "$work/ruvelt.log")"
  main=$(window_named Morvane)
  wait_for sh -c "xprop -id $main _NET_FRAME_EXTENTS | grep -q =" || fail "openbox did not frame the main window"
  wait_for has_focus Morvane || fail "the main window did not take the focus"
  sleep 0.5
}
end_program() {
  xdotool windowfocus --sync "$main"
  xdotool key alt+f x
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "exit code $status"
}

load_ink=()
for scale in 1 2; do
  # At ratio 2 the screen of a 1280 x 800 laptop is 640 x 400 to Qt: the
  # main window's designed corner leaves no room below it.
  screen=1024x768
  [ "$scale" = 2 ] && screen=1280x800
  width=${screen%x*} height=${screen#*x}
  start_xserver "$work" "$screen" || fail "no X server"
  start_window_manager "$work" || fail "no window manager"
  export QT_SCALE_FACTOR=$scale

  # The command line: Qt's own options would retitle and mirror the window.
  start_program -qwindowtitle Hijack -reverse
  no_window Hijack || fail "the command line retitled the window"
  import -window "$main" "$work/with-arguments.png"
  end_program
  start_program
  # The quality box's caret blinks: a few looks catch it in the same phase.
  for _ in $(seq 10); do
    import -window "$main" "$work/plain.png"
    differing=$(compare -metric AE "$work/with-arguments.png" "$work/plain.png" null: 2>&1 || true)
    [ "$differing" = 0 ] && break
    sleep 0.15
  done
  [ "$differing" = 0 ] || fail "with Qt's options on the command line $differing pixels differ"

  read -r mx my mw mh < <(outer_geometry "$main")
  if [ $((341 * scale + mw)) -le "$width" ] && [ $((208 * scale + mh)) -le "$height" ]; then
    [ "$mx $my" = "$((341 * scale)) $((208 * scale))" ] || fail "main window's outer corner at $mx,$my"
  else
    [ "$mx" -ge 0 ] && [ "$my" -ge 0 ] && [ $((mx + mw)) -le "$width" ] && [ $((my + mh)) -le "$height" ] \
      || fail "main window $mw x $mh at $mx,$my is not on the $screen screen"
  fi
  for property in WM_ICON_NAME _NET_WM_ICON_NAME; do
    xprop -id "$main" "$property" | grep -q '= "Ruvelt"$' || fail "$(xprop -id "$main" "$property")"
  done

  # The Load button's caption, in the client area below the menu bar.
  read -r cx cy cw ch < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}')
  menu=$((ch - 167 * scale))
  load_ink+=("$(ink_height $((cx + 4 * scale)) $((cy + menu + 119 * scale)) $((67 * scale)) $((19 * scale)))")

  # The About box: centred by its outer size, off the taskbar, not above.
  xdotool key alt+h a
  wait_for has_window About || fail "the About box did not appear"
  about=$(window_named About)
  wait_for sh -c "xprop -id $about _NET_FRAME_EXTENTS | grep -q =" || fail "openbox did not frame the About box"
  read -r ax ay aw ah < <(outer_geometry "$about")
  near "$ax" $(((width - aw) / 2)) && near "$ay" $(((height - ah) / 2)) \
    || fail "About box $aw x $ah at $ax,$ay on $screen"
  xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the About box is on the taskbar"
  wait_for above "$about" "$main" || fail "the About box did not come to the front"
  # A click on the main window's title bar, where the box leaves it bare.
  click_x=
  for x in $((mx + mw / 2)) $((mx + 20)) $((mx + mw - 80)); do
    if [ "$x" -lt "$ax" ] || [ "$x" -ge $((ax + aw)) ] || [ $((my + 5)) -lt "$ay" ]; then click_x=$x; break; fi
  done
  [ -n "$click_x" ] || fail "the About box covers the main window's title bar"
  xdotool mousemove "$click_x" $((my + 5)) click 1
  wait_for above "$main" "$about" || fail "a click on the main window left the About box above it"
  xdotool windowfocus --sync "$main"
  xdotool key alt+h a
  wait_for above "$about" "$main" || fail "About did not bring the box back to the front"
  xdotool windowfocus --sync "$about"
  xdotool key Return
  wait_for no_window About || fail "OK did not close the About box"

  # The quality message box, for an emptied quality box.
  wait_for has_focus Morvane || xdotool windowfocus --sync "$main"
  xdotool mousemove $((cx + 110 * scale)) $((cy + menu + 156 * scale)) click 1
  xdotool key ctrl+a BackSpace
  wait_for has_window Ruvelt || fail "no message box for the emptied quality box"
  box=$(window_named Ruvelt)
  wait_for sh -c "xprop -id $box _NET_FRAME_EXTENTS | grep -q =" || fail "openbox did not frame the message box"
  wait_for centred "$box" || {
    read -r bx by bw bh < <(outer_geometry "$box")
    fail "message box $bw x $bh at $bx,$by on $screen"
  }
  read -r bx by bw bh < <(outer_geometry "$box")
  wait_for has_focus Ruvelt || fail "the message box did not take the focus"
  xdotool key Return
  wait_for no_window Ruvelt || fail "the message box did not close"

  # The open dialog: on the screen, centred across, a third of the free
  # height above it.
  wait_for has_focus Morvane || fail "the main window did not take the focus back"
  xdotool mousemove $((cx + 37 * scale)) $((cy + menu + 128 * scale)) click 1
  wait_for has_window Open || fail "the open dialog did not appear"
  dialog=$(window_named Open)
  wait_for sh -c "xprop -id $dialog _NET_FRAME_EXTENTS | grep -q =" || fail "openbox did not frame the open dialog"
  read -r dx dy dw dh < <(outer_geometry "$dialog")
  [ "$dx" -ge 0 ] && [ "$dy" -ge 0 ] && [ $((dx + dw)) -le "$width" ] && [ $((dy + dh)) -le "$height" ] \
    || fail "open dialog $dw x $dh at $dx,$dy is not on the $screen screen"
  near "$dx" $(((width - dw) / 2)) && near "$dy" $(((height - dh) / 3)) \
    || fail "open dialog $dw x $dh at $dx,$dy on $screen"
  wait_for has_focus Open || fail "the open dialog did not take the focus"
  xdotool key Escape
  wait_for no_window Open || fail "Esc did not close the open dialog"

  end_program
  stop_session
  echo "ratio $scale: main $mw x $mh at $mx,$my; About $aw x $ah at $ax,$ay; message box $bw x $bh at $bx,$by; open dialog $dw x $dh at $dx,$dy; Load ink ${load_ink[-1]} px high"
done

# The caption's ink about twice as high: a 1x bitmap drawn at ratio 2 would
# keep its height.
[ $((load_ink[1] * 10)) -ge $((load_ink[0] * 17)) ] && [ $((load_ink[1] * 10)) -le $((load_ink[0] * 23)) ] \
  || fail "the Load caption's ink is ${load_ink[0]} px high at ratio 1 and ${load_ink[1]} px at ratio 2"
echo "window manager, ratios 1 and 2: passed"
