# Helpers for driving the Windows programs under Wine on an X server of
# their own, with openbox; sourced by the Windows end-to-end tests and by
# scripts/screenshots-windows. Wine gets a prefix and a HOME of its own in
# the session's folder: a prefix links Desktop and Documents into $HOME.

# shellcheck source=../e2e/x-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/x-session.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)

# Makes the prefix (headless, before the X server exists, so that Wine
# shows nothing while it sets itself up), then starts Xvfb and openbox.
start_session() {
  session=$1
  mkdir -p "$session/home"
  export HOME=$session/home WINEPREFIX=$session/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  (unset DISPLAY WAYLAND_DISPLAY; "$wine" wineboot --init >"$session/wineboot.log" 2>&1; wineserver -w)
  start_xserver "$session" "${2:-1024x768}"
  start_window_manager "$session"
}

end_session() {
  [ -z "${app:-}" ] || kill "$app" 2>/dev/null || true
  if [ -n "${session:-}" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  [ -z "${wm_pid:-}" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "${session:-}" ] || rm -rf "$session"
}

# The dots per inch Windows programs are told (the desktop's LogPixels);
# it holds for programs started afterwards.
set_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}

# A Unix path as the Windows programs see it (the drive Z: is the root).
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Waits until the process has ended; then its exit status is in status.
wait_for_exit() {
  for _ in $(seq 150); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$1" 2>/dev/null && return 1
  status=0
  wait "$1" || status=$?
}

# "R G B" of one pixel of a window, from a screenshot of it.
pixel() {
  import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null \
    | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}
