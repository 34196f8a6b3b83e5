#!/usr/bin/env bash
# The window program on a Wayland desktop, a headless weston of the test's
# own with its Xwayland, and a headless mutter without one:
#   - with an X server offered (DISPLAY and WAYLAND_DISPLAY both set) it
#     runs on Xwayland, where its windows can stand where it puts them;
#   - with Wayland alone it starts on Qt's Wayland plugin, and tells the
#     compositor that the main window has one size (its minimum and maximum
#     sizes are the same), so none offers to maximize it; weston draws no
#     title bars, so the program draws its own in place of Qt's (whose
#     maximize button no flag removes): Qt's frame is not around the windows
#     (each window's geometry is its whole surface), and title-bars.py reads
#     and works the program's own through AT-SPI; the same on mutter, GNOME's
#     compositor, which draws none either;
#   - a user's own QT_QPA_PLATFORM still wins over the X server.
#   wayland.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
weston_pid= mutter_pid= app= bus_pid=
cleanup() {
  for pid in $app $mutter_pid $bus_pid $weston_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $app $mutter_pid $bus_pid $weston_pid; do wait "$pid" 2>/dev/null || true; done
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

# Wayland alone, with a session bus for the accessibility tree: the
# program draws its own title bars, and tells the compositor one size for
# each window.
start_session_bus "$work" || fail "no session bus"
# The last size each window told the compositor: minimum, maximum, geometry.
last() { # REQUEST
  grep -o "xdg_[a-z]*@[0-9]*\.$1([0-9]*, [0-9, ]*)" "$work/ruvelt.log" | sed 's/\.[a-z_]*(/ /; s/)//; s/, / /g' \
    | awk '{ last[$1] = $(NF - 1) "x" $NF } END { for (w in last) print w, last[w] }' | sort
}
sizes() { # REQUEST: the sizes alone, in the order of the windows
  last "$1" | awk '{ print $2 }'
}
alone_on() { # COMPOSITOR SOCKET
  start WAYLAND_DISPLAY="$2" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
  wait_for on_wayland || fail "on $1 alone the main window did not appear"
  timeout 60 /usr/bin/python3 "$(dirname "$0")/title-bars.py" || fail "the program's own title bars on $1"
  [ "$(last set_min_size | wc -l)" -eq 2 ] || fail "not two windows told $1 their sizes: $(last set_min_size)"
  [ "$(sizes set_min_size)" = "$(sizes set_max_size)" ] \
    || fail "minimum sizes $(sizes set_min_size | tr '\n' ' ')differ from maximum sizes $(sizes set_max_size | tr '\n' ' ')"
  [ "$(sizes set_window_geometry | sort)" = "$(sizes set_min_size | sort)" ] \
    || fail "a window's geometry $(sizes set_window_geometry | tr '\n' ' ')is not its whole size $(sizes set_min_size | tr '\n' ' ') on $1: Qt drew a frame"
  grep -q 'set_maximized\|set_fullscreen' "$work/ruvelt.log" && fail "the program asked $1 to maximize it or show it full screen"
  min=$(sizes set_min_size | tr '\n' ' ')
  stop
}
alone_on weston $socket
# GNOME's compositor without Xwayland, headless on a virtual monitor.
mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 --wayland-display=ruvelt-mutter \
  >"$work/mutter.log" 2>&1 &
mutter_pid=$!
wait_for test -S "$XDG_RUNTIME_DIR/ruvelt-mutter" || fail "mutter did not start: $(tail -5 "$work/mutter.log")"
alone_on mutter ruvelt-mutter
kill "$mutter_pid"
wait "$mutter_pid" 2>/dev/null || true
mutter_pid=

# The user's own choice wins.
start DISPLAY="$xdisplay" WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
wait_for on_wayland || fail "QT_QPA_PLATFORM=wayland was not followed"
on_x && fail "QT_QPA_PLATFORM=wayland still put a window on the X server"
stop
echo "wayland: Xwayland taken when offered; on weston or mutter alone one size for each window (${min% }) and its own title bars; QT_QPA_PLATFORM wins"
