"""Reads and writes the font text files in platform/driver/fonts: for each code 0..255
in order a header line 0xHH and then one row of eight '#' or '.' per pixel
row; lines starting with ';' and blank lines are skipped."""


def read_font(path):
    """Returns a list of 256 glyphs, each a list of row strings."""
    glyphs = []
    current = None
    with open(path, encoding="ascii") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith(";"):
                continue
            if line.startswith("0x"):
                if line != "0x%02X" % len(glyphs):
                    raise ValueError("%s:%d: expected 0x%02X" % (path, n, len(glyphs)))
                current = []
                glyphs.append(current)
                continue
            if current is None or len(line) != 8 or set(line) - set("#."):
                raise ValueError("%s:%d: bad glyph row" % (path, n))
            current.append(line)
    if len(glyphs) != 256:
        raise ValueError("%s: %d glyphs, not 256" % (path, len(glyphs)))
    height = len(glyphs[0])
    for code, g in enumerate(glyphs):
        if len(g) != height:
            raise ValueError("%s: glyph 0x%02X has %d rows, not %d" % (path, code, len(g), height))
    return glyphs


def write_font(path, glyphs, header_lines):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        for line in header_lines:
            f.write(";" + (" " + line if line else "") + "\n")
        for code, g in enumerate(glyphs):
            f.write("\n0x%02X\n" % code)
            for row in g:
                f.write(row + "\n")
