"""Writes an archive of bitmaps for the batch benchmarks: COUNT files in
folders of PER_FOLDER below two levels, with sizes from MIN to MAX pixels on
each side (log-uniform, so small ones are many) and the kinds cjpeg reads too:
24-bit, 8-bit palette and 32-bit, bottom-up, without a resolution (which
cjpeg would copy into its JFIF header). The same arguments give the same
files.

    make_archive.py FOLDER COUNT PER_FOLDER MIN_SIDE MAX_SIDE
"""

import math
import os
import random
import struct
import sys


def bitmap(width, height, bits, rows, palette=b''):
    stride = (width * bits // 8 + 3) // 4 * 4
    pixels = b''.join(row.ljust(stride, b'\0') for row in reversed(rows))
    offset = 14 + 40 + len(palette)
    colours = len(palette) // 4
    return (struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) +
            struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(pixels), 0, 0, colours, 0) +
            palette + pixels)


def picture(rng, width, height, bits):
    """Noise drawn diagonally: each row is the one above moved by a pixel."""
    size = bits // 8
    line = rng.randbytes((width + height) * size)
    rows = [line[y * size:(y + width) * size] for y in range(height)]
    palette = rng.randbytes(256 * 4) if bits == 8 else b''
    return bitmap(width, height, bits, rows, palette)


def side(rng, low, high):
    return int(round(math.exp(rng.uniform(math.log(low), math.log(high)))))


def main():
    folder, count, per_folder, low, high = sys.argv[1], *map(int, sys.argv[2:6])
    rng = random.Random(20261216)
    for i in range(count):
        group = i // per_folder
        path = os.path.join(folder, f'g{group // 10:02d}', f'f{group % 10}', f'p{i:06d}.bmp')
        if i % per_folder == 0:
            os.makedirs(os.path.dirname(path), exist_ok=True)
        bits = rng.choices((24, 8, 32), weights=(5, 3, 2))[0]
        width, height = side(rng, low, high), side(rng, low, high * 3 // 4 or 1)
        with open(path, 'wb') as out:
            out.write(picture(rng, width, height, bits))


if __name__ == '__main__':
    main()
