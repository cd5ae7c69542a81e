#!/usr/bin/env python3
"""Draws every glyph of a font file (platform/driver/fonts/*.txt) on a PNG sheet of
16 x 16 cells, so that a person can look the font over.

Usage: fontsheet.py FONT.txt OUT.png [SCALE [FIRST LAST]]

FIRST and LAST (e.g. 0x80 0xBF) draw only those codes, 16 to a line.

Each cell shows the glyph in white on black inside a one-pixel frame, so
that glyphs meant to join (box drawing, blocks) can be checked against the
cell edges.  Only the standard library is used (the PNG is written with zlib).
"""
import struct
import sys
import zlib

sys.dont_write_bytecode = True
from fontfile import read_font  # noqa: E402


def write_png(path, width, height, rows):
    """rows: list of bytes objects of RGB pixels."""
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    if len(sys.argv) not in (3, 4, 6):
        sys.exit(__doc__)
    glyphs = read_font(sys.argv[1])
    scale = int(sys.argv[3]) if len(sys.argv) >= 4 else 3
    first, last = (int(sys.argv[4], 0), int(sys.argv[5], 0)) if len(sys.argv) == 6 else (0, 255)
    first -= first % 16
    lines = last // 16 - first // 16 + 1
    h = len(glyphs[0])
    cw, ch = 8 + 2, h + 2  # one frame pixel each side
    W, H = 16 * cw, lines * ch
    img = [[(0, 0, 0)] * W for _ in range(H)]
    frame = (70, 70, 110)
    for code in range(first, last + 1):
        ox, oy = (code % 16) * cw, (code - first) // 16 * ch
        for y in range(ch):
            for x in range(cw):
                if x in (0, cw - 1) or y in (0, ch - 1):
                    img[oy + y][ox + x] = frame
        for y, row in enumerate(glyphs[code]):
            for x, c in enumerate(row):
                if c == "#":
                    img[oy + 1 + y][ox + 1 + x] = (255, 255, 255)
    rows = []
    for r in img:
        line = b"".join(bytes(p) * scale for p in r)
        rows.extend([line] * scale)
    write_png(sys.argv[2], W * scale, H * scale, rows)


if __name__ == "__main__":
    main()
