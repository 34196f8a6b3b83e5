#!/usr/bin/env python3
"""Draws the application icon: "RV" in blue capitals on a black square.

The letters are a handful of shapes on a 32-unit grid whose straight edges
fall on whole pixels at 32 x 32, so the small icon stays sharp; the same
shapes are rendered at the larger sizes for menus and docks.

Writes:
  ruvelt.ico               one 32 x 32 image, 16 colours (4 bits per pixel),
                           with an all-opaque AND mask
  icon/ruvelt-N.png        N x N renderings for N in SIZES (32 is the .ico's
                           pixels exactly)
  icon/ruvelt.svg          the same shapes as a scalable drawing

Only the standard library is used, so any Python 3 can rebuild it:
  python3 resources/icon/make-icon.py [RESOURCES_DIR]
RESOURCES_DIR, by default this script's parent folder, is where ruvelt.ico
goes; the renderings go to its icon/ folder.
"""
import os
import struct
import sys
import zlib

GRID = 32
SIZES = (32, 48, 64, 128, 256)
BLUE = (0x2A, 0x6B, 0xFF)
LEVELS = 16  # palette: black, 14 shades for the curved edges, full blue


# --- the artwork, in grid units (y grows downwards) ---------------------

RECTS = [
    (2, 5, 6, 27),    # R: stem
    (2, 5, 9, 9),     # R: top of the bowl
    (2, 13, 9, 17),   # R: foot of the bowl
]
# R's bowl: the right half of a ring around (9, 11).
BOWL = (9, 11, 2, 6)  # centre x, centre y, inner radius, outer radius
POLYGONS = [
    [(8, 16), (12, 16), (15.5, 27), (11.5, 27)],          # R: leg
    [(17, 5), (21, 5), (23.5, 5 + 22 * 5 / 9), (26, 5),   # V
     (30, 5), (25.5, 27), (21.5, 27)],
]


def in_polygon(x, y, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < xi + (y - yi) * (xj - xi) / (yj - yi):
            inside = not inside
        j = i
    return inside


def in_letters(x, y):
    for x0, y0, x1, y1 in RECTS:
        if x0 <= x < x1 and y0 <= y < y1:
            return True
    cx, cy, r_in, r_out = BOWL
    if x >= cx and r_in ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out ** 2:
        return True
    return any(in_polygon(x, y, p) for p in POLYGONS)


# --- rendering -----------------------------------------------------------

def coverage(size, samples=8):
    """Fraction of each pixel covered by the letters, rows top to bottom.

    Pixels whose corners and centre agree are taken as solid; only the
    others are sampled on a samples x samples grid."""
    scale = GRID / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            probes = [in_letters((px + dx) * scale, (py + dy) * scale)
                      for dx, dy in ((0.01, 0.01), (0.99, 0.01), (0.01, 0.99),
                                     (0.99, 0.99), (0.5, 0.5))]
            if all(probes) or not any(probes):
                row.append(1.0 if probes[0] else 0.0)
                continue
            hits = sum(in_letters((px + (i + 0.5) / samples) * scale,
                                  (py + (j + 0.5) / samples) * scale)
                       for i in range(samples) for j in range(samples))
            row.append(hits / samples ** 2)
        rows.append(row)
    return rows


def shade(level):
    return tuple(round(c * level) for c in BLUE)


PALETTE = [shade(i / (LEVELS - 1)) for i in range(LEVELS)]


def palette_indices(cov):
    return [[round(c * (LEVELS - 1)) for c in row] for row in cov]


# --- file formats --------------------------------------------------------

def ico_bytes(indices):
    """One BMP-form image: info header, palette, 4-bit pixels bottom-up,
    then the 1-bit AND mask (all zero: every pixel opaque)."""
    size = len(indices)
    xor_row = size // 2                      # two pixels a byte
    and_row = ((size + 31) // 32) * 4        # rows padded to 4 bytes
    xor = bytearray()
    for row in reversed(indices):
        for a, b in zip(row[0::2], row[1::2]):
            xor.append(a << 4 | b)
        xor.extend(b"\0" * (-xor_row % 4))
    mask = bytes(and_row * size)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                       len(xor) + len(mask), 0, 0, LEVELS, 0)
    image = info + palette + bytes(xor) + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, LEVELS, 0, 1, 4,
                        len(image), 6 + 16)
    return header + entry + image


def png_bytes(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + \
            struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def svg_text():
    cx, cy, r_in, r_out = BOWL
    shapes = ['<rect x="%g" y="%g" width="%g" height="%g"/>'
              % (x0, y0, x1 - x0, y1 - y0) for x0, y0, x1, y1 in RECTS]
    shapes.append('<path d="M%g,%g A%g,%g 0 0 1 %g,%g L%g,%g A%g,%g 0 0 0 %g,%g Z"/>'
                  % (cx, cy - r_out, r_out, r_out, cx, cy + r_out,
                     cx, cy + r_in, r_in, r_in, cx, cy - r_in))
    shapes += ['<polygon points="%s"/>'
               % " ".join("%g,%g" % (x, round(y, 3)) for x, y in p)
               for p in POLYGONS]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256"'
            ' viewBox="0 0 %d %d">\n' % (GRID, GRID)
            + '<rect width="%d" height="%d" fill="#000000"/>\n' % (GRID, GRID)
            + '<g fill="#%02X%02X%02X">\n  ' % BLUE
            + "\n  ".join(shapes) + "\n</g>\n</svg>\n")


def main():
    if len(sys.argv) > 1:
        resources = sys.argv[1]
    else:
        resources = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    here = os.path.join(resources, "icon")
    os.makedirs(here, exist_ok=True)
    for size in SIZES:
        cov = coverage(size)
        if size == GRID:
            indices = palette_indices(cov)
            with open(os.path.join(resources, "ruvelt.ico"), "wb") as f:
                f.write(ico_bytes(indices))
            pixels = [[PALETTE[i] for i in row] for row in indices]
        else:
            pixels = [[shade(c) for c in row] for row in cov]
        with open(os.path.join(here, "ruvelt-%d.png" % size), "wb") as f:
            f.write(png_bytes(pixels))
    with open(os.path.join(here, "ruvelt.svg"), "w") as f:
        f.write(svg_text())
    return 0


if __name__ == "__main__":
    sys.exit(main())
