#!/usr/bin/env bash
# The window program in a GNOME and a KDE Wayland session, each compositor
# started here headless on a 1024x768 virtual monitor with the Xwayland it
# starts and manages itself (mutter --headless --wayland, kwin_wayland
# --virtual --xwayland). Started as such a session starts it (session type
# wayland, WAYLAND_DISPLAY and DISPLAY both set) the program runs on
# Xwayland, not on Wayland; there the main window's outer corner, its frame
# included, stands at (341, 208) and the About box is centred by its outer
# size.
#   xwayland-desktops.sh BIN_DIR [mutter|kwin]...
set -euo pipefail
bin=$1
shift
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=(mutter kwin)
work=$(mktemp -d)
compositor_pid= bus_pid= app= desktop=
stop_session() {
  for pid in $app $compositor_pid $bus_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app $compositor_pid $bus_pid; do wait "$pid" 2>/dev/null || true; done
  app= compositor_pid= bus_pid=
}
trap 'stop_session; rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($desktop): $*" >&2
  [ -s "$work/ruvelt.log" ] && grep -v '^\[' "$work/ruvelt.log" | sed 's/^/  ruvelt: /' >&2
  exit 1
}

# shellcheck source=x-session.sh
. "$(dirname "$0")/x-session.sh"

width=1024 height=768
# Each compositor in a runtime folder and on a session bus of its own; the
# X display and its authority file are found as each one reports them.
begin_session() { # NAME
  desktop=$1
  export XDG_RUNTIME_DIR="$work/runtime-$desktop"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  start_session_bus "$work" || fail "no session bus"
  : >"$work/ruvelt.log"
}

start_mutter() {
  begin_session mutter
  mutter --headless --wayland --virtual-monitor ${width}x${height} --wayland-display=ruvelt-mutter \
    >"$work/mutter.log" 2>&1 &
  compositor_pid=$!
  wait_for grep -q 'Using public X11 display' "$work/mutter.log" \
    || fail "mutter opened no X display: $(tail -5 "$work/mutter.log")"
  DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/mutter.log" | head -1)
  wait_for sh -c 'ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*' || fail "mutter wrote no X authority file"
  XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
  socket=ruvelt-mutter
}

# The installed kwin_wayland carries a file capability (cap_sys_resource);
# where the process may not gain one (a container) running it is refused,
# and a copy, which carries none, runs the same compositor.
kwin_command() {
  if kwin_wayland --version >/dev/null 2>&1; then
    echo kwin_wayland
  else
    cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
    echo "$work/kwin_wayland"
  fi
}
start_kwin() {
  begin_session kwin
  local kwin
  kwin=$(kwin_command)
  # KWin gives the program it starts once Xwayland is up the display and
  # its authority file; it takes the program as one word.
  printf '#!/bin/sh\necho "$DISPLAY $XAUTHORITY" >"%s.part" && mv "%s.part" "%s"\n' \
    "$work/kwin-x" "$work/kwin-x" "$work/kwin-x" >"$work/report-x"
  chmod +x "$work/report-x"
  "$kwin" --virtual --xwayland --width $width --height $height --socket ruvelt-kwin "$work/report-x" \
    >"$work/kwin.log" 2>&1 &
  compositor_pid=$!
  wait_for test -s "$work/kwin-x" || fail "kwin_wayland started no Xwayland: $(tail -5 "$work/kwin.log")"
  read -r DISPLAY XAUTHORITY <"$work/kwin-x"
  socket=ruvelt-kwin
}

start_program() {
  export DISPLAY XAUTHORITY
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' \
    || fail "no window manager on Xwayland $DISPLAY"
  env -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=$socket WAYLAND_DEBUG=client \
    "$bin/ruvelt" >"$work/ruvelt.log" 2>&1 &
  app=$!
  wait_for has_window Morvane || fail "the main window did not appear on Xwayland $DISPLAY"
  grep -q 'xdg_toplevel@[0-9]*\.set_title' "$work/ruvelt.log" && fail "with Xwayland offered the program still spoke Wayland"
  main=$(window_named Morvane)
  wait_for sh -c "xprop -id $main _NET_FRAME_EXTENTS | grep -q =" || fail "the main window was not framed"
}

# The main window's outer corner, which the manager may still be moving
# into place just after framing it.
at_its_corner() { [ "$(outer_geometry "$main" | cut -d' ' -f1,2)" = "341 208" ]; }
check_places() {
  wait_for at_its_corner || fail "the main window's outer corner is at $(outer_geometry "$main" | cut -d' ' -f1,2 | tr ' ' ',')"
  read -r mx my mw mh < <(outer_geometry "$main")
  open_about_box
  wait_for centred "$about" || fail "the About box at $(outer_geometry "$about") is not centred"
  read -r ax ay aw ah < <(outer_geometry "$about")
  kill -0 "$app" 2>/dev/null || fail "the program ended by itself"
  echo "$desktop (Wayland, Xwayland $DISPLAY): main ${mw}x${mh} at $mx,$my; About ${aw}x${ah} at $ax,$ay"
  stop_session
}

for name in "${desktops[@]}"; do
  command -v "$( [ "$name" = kwin ] && echo kwin_wayland || echo "$name")" >/dev/null || fail "$name is not installed"
  "start_$name"
  start_program
  check_places
done
echo "xwayland-desktops ${desktops[*]}: passed"
