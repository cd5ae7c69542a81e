// The font text files in platform/driver/fonts (cp437-8x8.txt, cp437-8x16.txt): for
// each code 0..255 in order a header line "0xHH" and then one line per pixel
// row of eight '#' (set) or '.' (clear); lines starting with ';' and blank
// lines are skipped. The build tool reads the fonts through this one parser,
// whatever their height.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include "platform/os/result.h"

namespace mvk {

// Reads a font of `rowsPerGlyph` rows per glyph: 256 glyphs one after
// another, one byte per pixel row, top row first, bit 7 the leftmost pixel.
// A failure on bad input says where. A glyph has 1 to 64 rows.
Result<std::vector<uint8_t>> ParseFontText(std::istream& in, int rowsPerGlyph);

}  // namespace mvk
