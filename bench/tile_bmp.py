"""Writes a large BMP made of tiles of a smaller one.

    tile_bmp.py SOURCE.bmp WIDTH HEIGHT TARGET.bmp

SOURCE must be an uncompressed bottom-up BMP with a 40-byte header whose
rows fill whole bytes (width x bits per pixel a multiple of 8); the target
has its depth and colour table. Row y of the target (counted from the top)
is row y mod H of the source, repeated across, and WIDTH x bits per pixel
must fill whole bytes as well."""

import struct
import sys


def main():
    source, width, height, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    data = open(source, 'rb').read()
    offset, = struct.unpack_from('<I', data, 10)
    header, w, h, planes, bits, compression = struct.unpack_from('<IiiHHI', data, 14)
    if header != 40 or compression != 0 or h <= 0 or w * bits % 8 or width * bits % 8:
        sys.exit('tile_bmp.py: %s: not a bottom-up uncompressed BMP of whole-byte rows' % source)
    table = data[54:offset]
    row_bytes, out_row_bytes = w * bits // 8, width * bits // 8
    stride, out_stride = (row_bytes + 3) // 4 * 4, (out_row_bytes + 3) // 4 * 4
    pad = b'\0' * (out_stride - out_row_bytes)
    repeats = out_row_bytes // row_bytes + 1
    size = out_stride * height
    colours = len(table) // 4
    with open(target, 'wb') as out:
        out.write(b'BM' + struct.pack('<IHHI', 54 + len(table) + size, 0, 0, 54 + len(table)))
        out.write(struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, size, 0, 0, colours, 0))
        out.write(table)
        for y in reversed(range(height)):
            start = offset + (h - 1 - y % h) * stride
            out.write((data[start:start + row_bytes] * repeats)[:out_row_bytes] + pad)


if __name__ == '__main__':
    main()
