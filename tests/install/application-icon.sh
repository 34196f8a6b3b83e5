#!/usr/bin/env bash
# Checks the application icon resources/ruvelt.ico: one 32 x 32 image in 16
# colours, stored in BMP form with an AND mask that leaves every pixel
# opaque, blue letters on a black ground; and that the generator in
# resources/icon/ still makes exactly the committed files.
#   application-icon.sh SOURCE_DIR
set -euo pipefail
src=$1
ico=$src/resources/ruvelt.ico

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Unsigned little-endian number of $2 bytes at offset $1.
le() { od -An -tu1 -j"$1" -N"$2" "$ico" | awk '{ v = 0; for (i = NF; i >= 1; i--) v = v * 256 + $i; print v }'; }

size=$(stat -c %s "$ico")
while IFS='|' read -r what offset bytes want; do
  got=$(le "$offset" "$bytes")
  [ "$got" = "$want" ] || fail "$what is $got, expected $want"
done <<TABLE
directory type (1 = icon)|2|2|1
number of images|4|2|1
entry width|6|1|32
entry height|7|1|32
entry colour count|8|1|16
entry planes|10|2|1
entry bits per pixel|12|2|4
entry image size|14|4|$((size - 22))
entry image offset|18|4|22
info header size (40 = BMP form)|22|4|40
bitmap width|26|4|32
bitmap height (image and mask)|30|4|64
bitmap bits per pixel|36|2|4
bitmap compression|38|4|0
TABLE
[ "$size" -eq $((22 + 40 + 16 * 4 + 32 * 16 + 32 * 4)) ] \
  || fail "file is $size bytes, not header, 16-colour palette, 4-bit pixels and mask"

# Palette at 62 (B, G, R, 0 each), pixels at 126 (bottom row first, two a
# byte), the AND mask at 638.
verdict=$(od -An -v -tu1 -j62 "$ico" | awk '
  { for (i = 1; i <= NF; i++) byte[n++] = $i }
  END {
    for (c = 0; c < 16; c++) { b[c] = byte[4*c]; g[c] = byte[4*c+1]; r[c] = byte[4*c+2] }
    for (i = 64 + 512; i < n; i++) if (byte[i] != 0) { print "the AND mask makes some pixels transparent"; exit }
    for (i = 0; i < 512; i++) {
      row = int(i / 16); x = (i % 16) * 2
      for (half = 0; half < 2; half++) {
        c = half == 0 ? int(byte[64+i] / 16) : byte[64+i] % 16
        black = r[c] == 0 && g[c] == 0 && b[c] == 0
        if (!black && (b[c] <= r[c] || b[c] <= g[c])) { print "pixel colour " r[c] "," g[c] "," b[c] " is neither black nor blue"; exit }
        if ((row == 0 || row == 31) && (x + half == 0 || x + half == 31) && !black) { print "a corner is not black ground"; exit }
        if (!black) letters++
      }
    }
    share = letters / 1024
    if (share < 0.15 || share > 0.6) { print "letters cover " int(share * 100) "% of the icon"; exit }
    print "ok"
  }')
[ "$verdict" = ok ] || fail "$verdict"

if command -v identify >/dev/null; then
  got=$(identify -format '%w %h\n' "$ico" 2>&1) || true
  [ "$got" = "32 32" ] || fail "ImageMagick reads the icon as '$got', expected one 32 x 32 image"
fi

skipped=
if command -v python3 >/dev/null; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  python3 "$src/resources/icon/make-icon.py" "$out"
  cmp -s "$out/ruvelt.ico" "$ico" || fail "make-icon.py makes another ruvelt.ico than the committed one"
  cmp -s "$out/icon/ruvelt.svg" "$src/resources/icon/ruvelt.svg" || fail "make-icon.py makes another ruvelt.svg"
  # PNGs are compared by their pixels: zlib versions may pack them differently.
  for made in "$out"/icon/ruvelt-*.png; do
    committed=$src/resources/icon/$(basename "$made")
    python3 - "$made" "$committed" <<'PY' || fail "$(basename "$made") differs from what make-icon.py draws"
import struct, sys, zlib
def pixels(path):
    data = open(path, "rb").read()
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    return header, zlib.decompress(idat)
sys.exit(0 if pixels(sys.argv[1]) == pixels(sys.argv[2]) else 1)
PY
  done
else
  skipped="python3 is not installed: the generator's output was not compared"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
if [ -n "$skipped" ]; then
  echo "SKIPPED: $skipped" >&2
  exit 77
fi
echo "application icon as expected"
