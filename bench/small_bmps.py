"""Cuts many small BMPs out of a large one, for a batch of small files.

    small_bmps.py SOURCE.bmp COUNT WIDTH HEIGHT FOLDER

SOURCE must be an uncompressed bottom-up 24-bit BMP with a 40-byte header.
The tiles are taken row by row from its top left and written as
FOLDER/NNNN.bmp, 24-bit, bottom-up."""

import os
import struct
import sys


def main():
    source, count, width, height, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    data = open(source, 'rb').read()
    offset, = struct.unpack_from('<I', data, 10)
    header, w, h, planes, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if header != 40 or compression != 0 or h <= 0 or bits != 24:
        sys.exit('small_bmps.py: %s: not a bottom-up uncompressed 24-bit BMP' % source)
    stride = (w * 3 + 3) // 4 * 4
    out_stride = (width * 3 + 3) // 4 * 4
    pad = b'\0' * (out_stride - width * 3)
    across, down = w // width, h // height
    if count > across * down:
        sys.exit('small_bmps.py: %s holds only %d tiles of %dx%d' % (source, across * down, width, height))
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        left, top = n % across * width, n // across * height
        rows = []
        for y in range(top + height - 1, top - 1, -1):  # bottom-up: the tile's last row first
            start = offset + (h - 1 - y) * stride + left * 3
            rows.append(data[start:start + width * 3] + pad)
        pixels = b''.join(rows)
        with open(os.path.join(folder, '%04d.bmp' % n), 'wb') as out:
            out.write(b'BM' + struct.pack('<IHHI', 54 + len(pixels), 0, 0, 54))
            out.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0))
            out.write(pixels)


main()
