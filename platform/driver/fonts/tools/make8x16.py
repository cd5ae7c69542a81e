#!/usr/bin/env python3
"""Drafts the 8x16 font from the project's own 8x8 font.

Usage:
  make8x16.py cp437-8x8.txt OUT.txt        write the draft of all 256 glyphs
  make8x16.py cp437-8x8.txt --diff F.txt   list the glyphs of F.txt that differ
                                           from the draft (the hand edits)

cp437-8x16.txt was made by this script and then edited by hand; the text file
is the font and the build reads only it, so running the script again is not
part of any build.  It is kept so that the hand edits stay visible (--diff)
and a redrawn 8x8 glyph can be drafted again in the same way.

How a glyph is drawn 16 rows tall:

* Text glyphs (letters, digits, punctuation, symbols) map each 8x8 row to one
  or more rows of the 16, at fixed places so that every glyph shares the same
  lines: capitals on rows 2..12 (the baseline is row 12), the x-height from
  row 6, descenders on rows 13..14, rows 0..1 above capitals for their
  accents, row 15 empty as the gap between lines.  Rows 1, 2, 4 and 5 of the
  8x8 become two rows each, rows 0, 3 and 6 one each.
* Where an 8x8 row becomes two rows, a pixel that continues a vertical stroke
  fills both, but a horizontal stroke stays one row thin: it goes to the row
  nearer to the strokes it joins (above or below).  A stroke end that joins
  nothing further is not lengthened, and a pixel on a steep diagonal fills
  both rows so that the diagonal stays connected; a shallow one steps down
  half way along.  A dot (a pixel with no neighbours) becomes two rows tall.
* g, p, q and y sit one row higher in the 8x8 font than the other lowercase
  letters (it has a single descender row); here their bowls sit on the
  baseline like the rest and their tails use both descender rows.
* Accented letters are the 16-row base letter with the 8x8 glyph's accent
  put above it, so that a and a-ring, o and o-diaeresis have the same shape.
  Accented capitals are one row shorter (rows 3..12) to leave the accent
  room on rows 0..1 and a gap on row 2.
* Box drawing (0xB3..0xDA) keeps its lines on row 7 (single) or rows 6 and 8
  (double) and stretches the rest to the cell edges, so neighbours join.
  Blocks (0xDB..0xDF) are doubled row by row; the shades (0xB0..0xB2)
  repeat their 8-row pattern twice.
* Solid pictures (hearts, arrowheads...) are stretched without thinning;
  the triangles 0x1E and 0x1F are doubled; 0x08 and 0x0A are the bullet and
  ring with every pixel flipped.
"""
import sys

sys.dont_write_bytecode = True
from fontfile import read_font, write_font  # noqa: E402

H = 16

# For each 8x8 row, the rows of the 16 it becomes.
TEXT_ROWS = [[2], [3, 4], [5, 6], [7], [8, 9], [10, 11], [12], [13, 14]]
# g p q y: bowl rows 2..5 of the 8x8 on the x-height rows 6..12, tail below.
DESCENDER_ROWS = [[2], [3, 4], [5, 6], [7, 8, 9], [10, 11], [12], [13], [14]]
# j: the stem reaches the baseline in the 8x8 and hooks in its last row.
J_ROWS = [[2], [3, 4], [5, 6], [7, 8], [9, 10], [11, 12], [13], [14]]
# Box drawing: line rows 2, 3, 4 of the 8x8 stay single rows in the middle.
BOX_ROWS = [[0, 1, 2], [3, 4, 5], [6], [7], [8], [9, 10, 11], [12, 13], [14, 15]]
DOUBLE_ROWS = [[2 * r, 2 * r + 1] for r in range(8)]
# The ring (0x09): centred on the cell's middle like the bullet (0x07).
RING_ROWS = [[], [4], [5, 6], [7], [8], [9, 10], [11], []]
# Accented capitals: one row shorter (rows 3..12), the accent on rows 0..1.
CAPITAL_BODY_ROWS = [[3], [4], [5, 6], [7], [8, 9], [10, 11], [12], [13, 14]]
# The integral's halves join the glyph above or below at the cell edge.
TOP_INTEGRAL_ROWS = [[2], [3, 4], [5, 6], [7, 8], [9, 10], [11, 12], [13, 14], [15]]
BOTTOM_INTEGRAL_ROWS = [[0], [1, 2], [3, 4], [5, 6], [7, 8], [9, 10], [11, 12], [13]]

# Where a horizontal stroke goes in a two-row span when it joins nothing:
# towards the middle of the glyph (the bars of = and the three of the
# identity sign are evenly spaced), and on the last row, to the descender line.
ALONE_LOWER = {1: True, 2: True, 4: False, 5: False, 7: True}
# ... and when it joins as much above as below: the x-height line for 8x8
# row 2, otherwise up (the flag of the 1 stays by its top).
TIE_LOWER = {1: False, 2: True, 4: False, 5: False, 7: True}
# Solid pictures: every row is stretched whole, no stroke is thinned.
SOLID = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x16}
# The inverse bullet and ring are the bullet and ring with every pixel
# flipped, as in the 8x8 font.
INVERSE = {0x08: 0x07, 0x0A: 0x09}

# Accented letters: code -> (base letter, 8x8 rows holding the accent).
LOWER_ACCENTED = {
    0x81: ("u", [0]), 0x82: ("e", [0, 1]), 0x83: ("a", [0, 1]), 0x84: ("a", [0]),
    0x85: ("a", [0, 1]), 0x86: ("a", [0, 1, 2]), 0x88: ("e", [0, 1]), 0x89: ("e", [0]),
    0x8A: ("e", [0, 1]), 0x8B: ("dotless i", [0]), 0x8C: ("dotless i", [0, 1]),
    0x8D: ("dotless i", [0, 1]), 0x93: ("o", [0, 1]), 0x94: ("o", [0]),
    0x95: ("o", [0, 1]), 0x96: ("u", [0, 1]), 0x97: ("u", [0, 1]), 0x98: ("y", [0]),
    0xA0: ("a", [0, 1]), 0xA1: ("dotless i", [0, 1]), 0xA2: ("o", [0, 1]),
    0xA3: ("u", [0, 1]), 0xA4: ("n", [0, 1]),
}
UPPER_ACCENTED = {
    0x8E: ("A", [0]), 0x8F: ("A", [0, 1, 2]), 0x90: ("E", [0, 1]), 0x99: ("O", [0]),
    0x9A: ("U", [0]), 0xA5: ("N", [0, 1]),
}
# C and c with the two-row cedilla of the 8x8 capital below the baseline.
CEDILLA = {0x80: "C", 0x87: "c"}


def bits(glyph):
    return [[c == "#" for c in row] for row in glyph]


def rows_of(grid):
    return ["".join("#" if p else "." for p in row) for row in grid]


def stretch(src, spans):
    """Scales an 8x8 glyph by the row spans, each row copied whole."""
    out = [[False] * 8 for _ in range(H)]
    for r, span in enumerate(spans):
        for y in span:
            out[y] = list(src[r])
    return out


def scale(src, spans):
    """Scales an 8x8 glyph (lists of booleans) by the row spans, keeping
    horizontal strokes one row thin in spans of more than one row."""
    out = [[False] * 8 for _ in range(H)]

    def px(r, x):
        return 0 <= r <= 7 and 0 <= x <= 7 and src[r][x]

    def join_above(r, i, a, b):
        """Pixel i of the run a..b in row r joins the row above: straight up,
        or as a run end touching a diagonal neighbour."""
        return px(r - 1, i) or (i == a and px(r - 1, a - 1)) or (i == b and px(r - 1, b + 1))

    def join_below(r, i, a, b):
        return px(r + 1, i) or (i == a and px(r + 1, a - 1)) or (i == b and px(r + 1, b + 1))

    for r, span in enumerate(spans):
        if not span:
            continue
        top, bottom = span[0], span[-1]
        if len(span) == 1:
            for x in range(8):
                if src[r][x]:
                    out[top][x] = True
            continue
        x = 0
        while x < 8:
            if not src[r][x]:
                x += 1
                continue
            a = x
            while x < 8 and src[r][x]:
                x += 1
            b = x - 1  # the run of set pixels a..b
            up = [i for i in range(a - 1, b + 2) if px(r - 1, i)]
            down = [i for i in range(a - 1, b + 2) if px(r + 1, i)]
            if up and down:
                lower = len(down) > len(up) or (len(down) == len(up) and TIE_LOWER.get(r, True))
            elif up or down:
                lower = bool(down)
            else:
                lower = ALONE_LOWER.get(r, True)
            row = bottom if lower else top
            joins = [(join_above(r, i, a, b), join_below(r, i, a, b)) for i in range(a, b + 1)]
            n = b - a + 1
            # A shallow diagonal: joined above at one end only and below at
            # the other end only.  Its first half takes the upper row and
            # its second half the lower one, a step in the middle.
            if n >= 2 and not any(u and d for u, d in joins):
                ups = [k for k, (u, _) in enumerate(joins) if u]
                downs = [k for k, (_, d) in enumerate(joins) if d]
                if (ups, downs) in (([0], [n - 1]), ([n - 1], [0])):
                    for k in range(n):
                        from_up = k if ups == [0] else n - 1 - k
                        out[top if from_up < n / 2 else bottom][a + k] = True
                    continue
            for i in range(a, b + 1):
                # Joined above / below: straight up or down, or a run end
                # touching a diagonal neighbour.
                join_up, join_down = joins[i - a]
                if join_up and join_down:
                    first, last = top, bottom  # the stroke passes through
                elif join_up:
                    first, last = top, (row if a < b else top)  # ends here
                elif join_down:
                    first, last = (row if a < b else bottom), bottom  # starts here
                elif a == b:
                    first, last = top, bottom  # a dot
                else:
                    first, last = row, row
                for y in range(first, last + 1):
                    out[y][i] = True
    return out


def grow_dots(grid):
    """A lone pixel on a one-row span is made two rows tall, towards the
    middle of the cell, like the dots on two-row spans."""
    marks = []
    for y in range(H):
        for x in range(8):
            if not grid[y][x]:
                continue
            lone = True
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    yy, xx = y + dy, x + dx
                    if (dy or dx) and 0 <= yy < H and 0 <= xx < 8 and grid[yy][xx]:
                        lone = False
            if lone:
                marks.append((y + (1 if y < 8 else -1), x))
    for y, x in marks:
        grid[y][x] = True
    return grid


def text_glyph(src, spans=TEXT_ROWS):
    return grow_dots(scale(src, spans))


def make(font8):
    src = [bits(g) for g in font8]
    out = [None] * 256
    for code in range(256):
        s = src[code]
        if 0xB0 <= code <= 0xB2:
            grid = [list(s[y % 8]) for y in range(H)]
        elif 0xB3 <= code <= 0xDA:
            grid = stretch(s, BOX_ROWS)
        elif 0xDB <= code <= 0xDF or code in (0x1E, 0x1F):
            grid = stretch(s, DOUBLE_ROWS)
        elif code == 0x09:
            grid = scale(s, RING_ROWS)
        elif code in SOLID:
            grid = stretch(s, TEXT_ROWS)
        elif code in (0x67, 0x70, 0x71, 0x79):
            grid = text_glyph(s, DESCENDER_ROWS)
        elif code == 0x6A:
            grid = text_glyph(s, J_ROWS)
        elif code == 0xF4:
            grid = scale(s, TOP_INTEGRAL_ROWS)
        elif code == 0xF5:
            grid = scale(s, BOTTOM_INTEGRAL_ROWS)
        else:
            grid = text_glyph(s)
        out[code] = grid

    for code, plain in INVERSE.items():
        out[code] = [[not p for p in row] for row in out[plain]]

    dotless_i = [list(row) for row in out[ord("i")]]
    for y in range(6):
        dotless_i[y] = [False] * 8

    def base(name):
        return [list(row) for row in (dotless_i if name == "dotless i" else out[ord(name)])]

    def with_accent(grid, code, accent_rows, targets):
        # Each of the 8x8 accent's rows is drawn on the rows given for it.
        for r, ys in zip(accent_rows, targets):
            for x in range(8):
                if src[code][r][x]:
                    for y in ys:
                        grid[y][x] = True
        return grid

    for code, (name, accent_rows) in LOWER_ACCENTED.items():
        grid = base(name)
        # Bottom row of the accent on row 4, one row above the x-height gap;
        # a one-row accent (the diaeresis) becomes dots two rows tall.
        targets = {1: [[3, 4]], 2: [[3], [4]], 3: [[2], [3], [4]]}[len(accent_rows)]
        out[code] = with_accent(grid, code, accent_rows, targets)
    for code, (name, accent_rows) in UPPER_ACCENTED.items():
        grid = text_glyph(src[ord(name)], CAPITAL_BODY_ROWS)
        # The body starts on row 3 and the accent ends on row 1 (dots two
        # rows tall), except the ring, which sits on the A as in the 8x8.
        targets = {1: [[0, 1]], 2: [[0], [1]], 3: [[0], [1], [2]]}[len(accent_rows)]
        out[code] = with_accent(grid, code, accent_rows, targets)
    for code, name in CEDILLA.items():
        grid = base(name)
        grid[13][3] = True
        grid[14][2] = grid[14][3] = True
        out[code] = grid
    return [rows_of(g) for g in out]


HEADER = [
    "MORVIKANTA 8x16 bitmap font, code page 437, all 256 codes.",
    "Derived from the project's own 8x8 font (cp437-8x8.txt) by",
    "tools/make8x16.py and then edited by hand.  Licence: CC0-1.0",
    "(public domain dedication).",
    "",
    "Format: a header line 0xHH for each code 0x00..0xFF in order, followed by",
    "exactly 16 rows of 8 characters: '#' = pixel set, '.' = pixel clear.",
    "Top row first, leftmost pixel first.  Lines starting with ';' are comments.",
]


def main():
    if len(sys.argv) == 3:
        write_font(sys.argv[2], make(read_font(sys.argv[1])), HEADER)
    elif len(sys.argv) == 4 and sys.argv[2] == "--diff":
        draft = make(read_font(sys.argv[1]))
        font = read_font(sys.argv[3])
        changed = [c for c in range(256) if font[c] != draft[c]]
        print(" ".join("0x%02X" % c for c in changed))
        print("%d glyphs differ from the draft" % len(changed))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
