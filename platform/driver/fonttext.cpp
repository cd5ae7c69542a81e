#include "platform/driver/fonttext.h"

#include <cstdio>
#include <string>

namespace mvk {

Result<std::vector<uint8_t>> ParseFontText(std::istream& in, int rowsPerGlyph) {
  if (rowsPerGlyph < 1 || rowsPerGlyph > 64) {
    return Failure{"a glyph has 1 to 64 rows, not " + std::to_string(rowsPerGlyph)};
  }
  std::vector<uint8_t> rows(256 * static_cast<size_t>(rowsPerGlyph), 0);
  std::string line;
  int lineNo = 0;
  int code = 0;
  int row = -1;  // -1: a header is expected next
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    if (row < 0) {
      char header[16];
      std::snprintf(header, sizeof header, "0x%02X", code);
      if (code > 255 || line != header) {
        return Failure{where + "expected the header " + (code > 255 ? std::string("(none, 256 glyphs read)") : header)};
      }
      row = 0;
      continue;
    }
    if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos) {
      return Failure{where + "a glyph row is eight '#' or '.'"};
    }
    uint8_t bits = 0;
    for (int i = 0; i < 8; ++i) {
      if (line[static_cast<size_t>(i)] == '#') bits = static_cast<uint8_t>(bits | (0x80 >> i));
    }
    rows[static_cast<size_t>(code * rowsPerGlyph + row)] = bits;
    if (++row == rowsPerGlyph) {
      row = -1;
      ++code;
    }
  }
  if (code != 256) return Failure{"the font ends after " + std::to_string(code) + " of 256 glyphs"};
  return rows;
}

}  // namespace mvk
