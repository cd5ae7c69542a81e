// The font text files in platform/driver/fonts (cp437-8x8.txt, cp437-8x16.txt): for
// each code 0..255 in order a header line "0xHH" and then one line per pixel
// row of eight '#' (set) or '.' (clear); lines starting with ';' and blank
// lines are skipped. The build tool reads the fonts through this one parser,
// whatever their height.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace mvk {

// Reads a font of `rowsPerGlyph` rows per glyph into `rows`: 256 glyphs one
// after another, one byte per pixel row, top row first, bit 7 the leftmost
// pixel. On bad input returns false and says where in `error`. A glyph has
// 1 to 64 rows.
bool ParseFontText(std::istream& in, int rowsPerGlyph, std::vector<uint8_t>& rows, std::string& error);

}  // namespace mvk
