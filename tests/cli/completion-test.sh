#!/usr/bin/env bash
# The bash completion of ruvelt-convert, as bash runs it for a command line
# typed up to the cursor: what it offers in each place.
#   completion-test.sh COMPLETION_FILE
set -uo pipefail
completion=$1
failures=0
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/scans" "$folder/scans/sub folder"
touch "$folder/scans/a.bmp" "$folder/scans/B.DIB" "$folder/scans/c.txt" "$folder/scans/d.jpg"

# shellcheck source=/dev/null
source "$completion"

# offers "WORD..." "EXPECTED": the sorted offers for the words typed, the
# last being the one completed.
offers() {
  local expected=$2 got
  read -r -a COMP_WORDS <<< "$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _ruvelt_convert 2>/dev/null
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '$1' offers '$got', not '$expected'" >&2
    failures=$((failures + 1))
  fi
}

s=$folder/scans
offers "ruvelt-convert --qu" "--quality=|--quiet"
offers "ruvelt-convert --out" "--output-dir="
offers "ruvelt-convert --no" "--no-clobber"
offers "ruvelt-convert --ap" "--append-report="
offers "ruvelt-convert --append-report $s/" "$s/B.DIB|$s/a.bmp|$s/c.txt|$s/d.jpg|$s/sub folder"
offers "ruvelt-convert -q " "100|50|75|80|85|90|95"
offers "ruvelt-convert -o $s/" "$s/sub folder"
offers "ruvelt-convert --output-dir=$s/s" "$s/sub folder"
offers "ruvelt-convert --files-from $s/" "$s/B.DIB|$s/a.bmp|$s/c.txt|$s/d.jpg|$s/sub folder"
offers "ruvelt-convert -r -o out $s/" "$s/B.DIB|$s/a.bmp|$s/sub folder"
offers "ruvelt-convert --jobs " ""

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "bash completion: every case offers what it should"
