#!/usr/bin/env bash
# The installer in a fresh Wine prefix, as a user runs it:
#   installer.sh RUVELT.msi
# msiexec /i puts both programs, the layouts and the two text files under
# Program Files\Ruvelt, a Start menu shortcut "Ruvelt" that points at the
# installed ruvelt.exe, which starts from it, and an uninstall entry;
# msiexec /x takes every one of them away again.
set -euo pipefail
msi=$1
# shellcheck source=wine-session.sh
. "$(dirname "$0")/wine-session.sh"
trap end_session EXIT
start_session "$(mktemp -d)" || fail "no X session"

drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Ruvelt
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
shortcuts() { find "$drive_c" -iname 'Ruvelt.lnk' | sort; }
entries() { "$wine" reg query "$uninstall_key" /s 2>/dev/null | grep -c 'DisplayName.*Ruvelt' || true; }

"$wine" msiexec /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed with exit code $?"
wineserver -w
listing=$(cd "$installed" && find . -type f | sort | tr '\n' ' ')
wanted="./LICENSE.txt ./README.txt ./bin/ruvelt-convert.exe ./bin/ruvelt.exe ./share/ruvelt/About.bmp ./share/ruvelt/Unit1.ui ./share/ruvelt/Unit2.ui ./share/ruvelt/ruvelt.ico "
[ "$listing" = "$wanted" ] || fail "installed: $listing"
[ "$(entries)" -eq 1 ] || fail "no uninstall entry named Ruvelt"
link=$(shortcuts)
[ "$(printf '%s\n' "$link" | grep -c .)" -eq 1 ] || fail "Start menu shortcuts: ${link:-none}"
case "$link" in */Start\ Menu/Programs/Ruvelt.lnk) ;; *) fail "the shortcut is at $link" ;; esac

# The shortcut's target, from its link information (the local base path).
target=$(python3 - "$link" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
offset = 0x4C
if flags & 1:  # a target ID list comes first
    offset += 2 + struct.unpack_from("<H", data, offset)[0]
if not flags & 2:
    sys.exit("the shortcut has no link information")
base = offset + struct.unpack_from("<I", data, offset + 16)[0]
print(data[base:data.index(b"\0", base)].decode("cp1252"))
PYTHON
)
[ "$target" = 'C:\Program Files\Ruvelt\bin\ruvelt.exe' ] || fail "the shortcut points at $target"

# Started from the shortcut, the program shows its main window and ends
# with File, Exit.
"$wine" start /unix "$link" >"$session/start.log" 2>&1 &
wait_for has_window Morvane || fail "the program did not start from its shortcut: $(cat "$session/start.log")"
xdotool windowactivate --sync "$(window_named Morvane)"
xdotool key alt+f x
wait_for no_window Morvane || fail "the program started from its shortcut did not end"
wineserver -w

"$wine" msiexec /x "$(windows_path "$msi")" /qn || fail "msiexec /x failed with exit code $?"
wineserver -w
[ ! -e "$installed" ] || fail "left after msiexec /x: $(cd "$installed" && find . | tr '\n' ' ')"
[ -z "$(shortcuts)" ] || fail "the shortcut is left after msiexec /x"
[ "$(entries)" -eq 0 ] || fail "the uninstall entry is left after msiexec /x"
echo "installer under Wine: passed"
