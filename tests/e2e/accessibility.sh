#!/usr/bin/env bash
# The window program's accessibility tree as a screen reader reads it: a
# session bus and the AT-SPI bus of their own, the program on Xvfb with its
# About box open, and accessibility.py reading the tree through pyatspi.
#   accessibility.sh BIN_DIR
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb_pid= app= bus_pid= launcher=
cleanup() {
  for pid in $app $launcher $bus_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -s "$work/ruvelt.log" ] && sed 's/^/  ruvelt: /' "$work/ruvelt.log" >&2; exit 1; }

# shellcheck source=x-session.sh
. "$here/x-session.sh"

start_xserver "$work" || fail "no X server"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_session_bus "$work" || fail "no session bus"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
# The accessibility bus and its registry are up before the program starts,
# as a desktop session has them. Left to start on the program's first call,
# they start while its bridge waits for them, which on a busy machine can
# take longer than the waits below.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
launcher=$!
a11y_address() {
  dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' '
}
wait_for a11y_address || fail "no accessibility bus: $(cat "$work/at-spi.log")"
a11y_bus=$(a11y_address)
wait_for dbus-send --bus="$a11y_bus" --print-reply --dest=org.a11y.atspi.Registry \
  /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping || fail "no accessibility registry"

"$bin/ruvelt" 2>"$work/ruvelt.log" &
app=$!
wait_for has_window Morvane || fail "the main window did not appear"
wait_for has_focus Morvane || xdotool windowfocus --sync "$(window_named Morvane)"
xdotool key alt+h a
wait_for has_window About || fail "the About box did not appear"
# Each window's client rectangle on the screen, as the X server has it.
client_rect() {
  xwininfo -id "$(window_named "$1")" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x "," y "," w "," h}'
}
# Debian's own Python, where python3-pyatspi installs the module.
timeout 60 /usr/bin/python3 "$here/accessibility.py" Ruvelt "Morvane=$(client_rect Morvane)" "About=$(client_rect About)" \
  || fail "the accessibility tree"
