#!/usr/bin/env bash
# windows-imports.sh OBJDUMP PROGRAM.exe: the program is one file; it loads
# no DLL but those every Windows has.
set -euo pipefail
objdump=$1 program=$2
imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no imports found in $program" >&2; exit 1; }
status=0
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|shell32.dll|ws2_32.dll|bcrypt.dll|api-ms-win-*.dll) ;;
    *) echo "$program needs $dll, which a Windows system does not have" >&2; status=1 ;;
  esac
done <<<"$imports"
exit $status
