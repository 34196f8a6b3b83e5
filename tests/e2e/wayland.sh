#!/usr/bin/env bash
# The window program on a Wayland desktop, a headless weston of the test's
# own with its Xwayland:
#   - with an X server offered (DISPLAY and WAYLAND_DISPLAY both set) it
#     runs on Xwayland, where its windows can stand where it puts them;
#   - with Wayland alone it starts on Qt's Wayland plugin, and tells the
#     compositor that the main window has one size (its minimum and maximum
#     sizes are the same), so none offers to maximize it;
#   - a user's own QT_QPA_PLATFORM still wins over the X server.
#   wayland.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
weston_pid= app=
cleanup() {
  for pid in $app $weston_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app $weston_pid; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/ruvelt.log" ] && grep -v '^\[' "$work/ruvelt.log" | sed 's/^/  ruvelt: /' >&2
  exit 1
}

# shellcheck source=x-session.sh
. "$(dirname "$0")/x-session.sh"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=ruvelt-test
weston --backend=headless-backend.so --socket=$socket --width=1024 --height=768 --idle-time=0 --xwayland \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
wait_for grep -q 'xserver listening on display' "$work/weston.log" || fail "weston did not start: $(tail -5 "$work/weston.log")"
xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)

# As in a GNOME or KDE Wayland session, whose session type alone makes Qt
# take its Wayland plugin.
start() { # ENVIRONMENT...
  env -u QT_QPA_PLATFORM -u DISPLAY XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=client "$@" "$bin/ruvelt" >"$work/ruvelt.log" 2>&1 &
  app=$!
}
stop() {
  kill -0 "$app" 2>/dev/null || fail "the program ended by itself"
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
}
x_window() { DISPLAY=$xdisplay xdotool search --name '^Morvane$' | head -1; }
on_x() { [ -n "$(x_window)" ]; }
on_wayland() { grep -q 'xdg_toplevel@[0-9]*\.set_title("Morvane")' "$work/ruvelt.log"; }

# Xwayland offered: the X server is taken.
start DISPLAY="$xdisplay" WAYLAND_DISPLAY=$socket
wait_for on_x || fail "with Xwayland offered the main window did not appear on $xdisplay"
on_wayland && fail "with Xwayland offered the program still spoke Wayland"
stop

# Wayland alone.
start WAYLAND_DISPLAY=$socket
wait_for on_wayland || fail "on Wayland alone the main window did not appear"
sleep 0.5
min=$(grep -o 'xdg_toplevel@[0-9]*\.set_min_size([0-9]*, [0-9]*)' "$work/ruvelt.log" | tail -1 | sed 's/.*(//; s/)//')
max=$(grep -o 'xdg_toplevel@[0-9]*\.set_max_size([0-9]*, [0-9]*)' "$work/ruvelt.log" | tail -1 | sed 's/.*(//; s/)//')
[ -n "$min" ] && [ "$min" = "$max" ] || fail "the main window's minimum size is '$min' and its maximum '$max'"
grep -q 'set_maximized\|set_fullscreen' "$work/ruvelt.log" && fail "the program asked to be maximized or full screen"
stop

# The user's own choice wins.
start DISPLAY="$xdisplay" WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
wait_for on_wayland || fail "QT_QPA_PLATFORM=wayland was not followed"
on_x && fail "QT_QPA_PLATFORM=wayland still put a window on the X server"
stop
echo "wayland: Xwayland taken when offered; Wayland alone starts with one size ($min); QT_QPA_PLATFORM wins"
