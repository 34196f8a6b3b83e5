#!/usr/bin/env bash
# windows-release-archive.sh ARCHIVE.zip WINE-RUN CJPEG: the release archive
# holds ruvelt-convert.exe, README.txt and LICENSE.txt and nothing else, and
# the .exe unpacked alone into an empty folder converts a bitmap in a Wine
# prefix made for this test only, which has nothing of ours: the bytes
# cjpeg writes for the same pixels.
set -euo pipefail
archive=$1 wine_run=$2 cjpeg=$3
work=$(mktemp -d)
# The prefix's server outlives the program for a few seconds; it is ended
# before its folder goes, so that it saves nothing into a folder gone.
end() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$work/prefix wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap end EXIT

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
listing=$(cd "$work/unpacked" && find . -mindepth 1 | sort | tr '\n' ' ')
if [ "$listing" != "./LICENSE.txt ./README.txt ./ruvelt-convert.exe " ]; then
  echo "the archive holds: $listing" >&2
  exit 1
fi

# A bitmap of 3 x 2 pixels, 24 bits, bottom row first, each row padded to 12
# bytes; no resolution, which cjpeg would copy into its header.
bitmap() {
  printf 'BM\116\0\0\0\0\0\0\0\066\0\0\0'
  printf '\050\0\0\0\003\0\0\0\002\0\0\0\001\0\030\0\0\0\0\0\030\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  printf '\377\0\0\0\377\0\0\0\377\0\0\0'
  printf '\020\040\060\200\200\200\377\377\377\0\0\0'
}
mkdir "$work/pictures"
bitmap >"$work/pictures/small.bmp"
"$cjpeg" -baseline -progressive -quality 80 "$work/pictures/small.bmp" >"$work/expected.jpg"

export RUVELT_WINEPREFIX=$work/prefix
status=0
(cd "$work/pictures" && "$wine_run" "$work/unpacked/ruvelt-convert.exe" -q 80 small.bmp small.jpg) || status=$?
if [ "$status" -ne 0 ]; then
  echo "the unpacked ruvelt-convert.exe exited with $status under Wine in a fresh prefix" >&2
  ls -la "$work/pictures" "$work/prefix" >&2 || true
  exit 1
fi
if ! cmp "$work/pictures/small.jpg" "$work/expected.jpg"; then
  echo "the unpacked ruvelt-convert.exe wrote other bytes than cjpeg" >&2
  exit 1
fi
