# make-archive.py DIR COUNT: an archive of about COUNT bitmaps below DIR for
# the cluster tests, the same bytes every time: folders and names with
# spaces, non-ASCII and shell characters and a newline, upper-case .BMP and
# .DIB extensions, a few broken bitmaps, and files that are no bitmaps.
import os
import struct
import sys

root, count = sys.argv[1], int(sys.argv[2])
folders = ["plain", "with space", "ünïcödé 日本", "shell $HOME `x` 'q' \"d\"", "semi;amp&pipe|", "glob * ? [a]",
           "paren (1) !bang #hash ~tilde", "back\\slash", "deep/er/still"]
names = ["page {}", "Scan {}", "päge {}", "it's {}", "a\"b {}", "$x {}", "-dash {}", "line\nbreak {}", "%p {}"]
extensions = [".bmp", ".BMP", ".dib", ".DIB", ".Bmp"]


def bitmap(width, height, seed):
    row = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line += bytes(((x * 7 + seed) & 255, (y * 11 + seed * 3) & 255, (x * y + seed * 5) & 255))
        pixels += line + bytes(row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def put(relative, data):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


for i in range(count):
    folder = folders[i % len(folders)]
    name = names[(i // len(folders)) % len(names)].format(i) + extensions[i % len(extensions)]
    put(os.path.join(folder, name), bitmap(8 + i % 40, 6 + i % 30, i))
# Broken ones: no pixels, a header cut short, no header at all.
put("plain/broken cut.bmp", bitmap(20, 20, 1)[:40])
put("with space/broken empty.BMP", b"")
put("ünïcödé 日本/broken text.dib", b"not a bitmap at all\n")
put("deep/er/broken wide.bmp", bitmap(4, 4, 2)[:54] + b"\0" * 3)
# No bitmaps: left out of a recursive run.
put("plain/notes.txt", b"not converted\n")
put("with space/picture.png", b"\x89PNG\r\n")
