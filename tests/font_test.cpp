// The font files in platform/driver/fonts: the one parser that reads both, and the
// shapes the text screens rely on. Glyphs drawn to meet their neighbours (box
// drawing, blocks, shades) must meet them exactly in the 8x16 font as they do
// in the 8x8 one, and the 8x16 letters share one baseline and leave the last
// row empty as the gap between lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/driver/fonttext.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

struct Font {
  int height = 0;
  std::vector<uint8_t> rows;
  int Row(int code, int row) const { return rows[static_cast<size_t>(code * height + row)]; }
  // The rows of `code` whose pixel in `column` (0 = leftmost) is set.
  std::vector<int> RowsSetIn(int code, int column) const {
    std::vector<int> set;
    for (int y = 0; y < height; ++y) {
      if (Row(code, y) & (0x80 >> column)) set.push_back(y);
    }
    return set;
  }
  // The first and last row with a pixel set; {-1, -1} for an empty glyph.
  std::pair<int, int> Ink(int code) const {
    std::pair<int, int> ink{-1, -1};
    for (int y = 0; y < height; ++y) {
      if (Row(code, y) == 0) continue;
      if (ink.first < 0) ink.first = y;
      ink.second = y;
    }
    return ink;
  }
};

Font Load(const std::string& name, int height) {
  std::ifstream in(std::string(MORVIKANTA_FONTS_DIR) + "/" + name);
  Font font{height, {}};
  const auto rows = in ? ParseFontText(in, height) : Failure{"cannot read it"};
  EXPECT_TRUE(rows) << name << ": " << ErrorOf(rows);
  if (rows) font.rows = *rows;
  font.rows.resize(256 * static_cast<size_t>(height));
  return font;
}

// A well-formed font text of `height` rows per glyph; glyph g's row r has
// the bits of (g * 7 + r * 13) & 0xFF, so that neighbouring rows and glyphs
// differ.
std::string FontText(int height) {
  std::string text = "; a test font\n\n";
  for (int g = 0; g < 256; ++g) {
    char header[8];
    std::snprintf(header, sizeof header, "0x%02X\n", g);
    text += header;
    for (int r = 0; r < height; ++r) {
      for (int bit = 7; bit >= 0; --bit) text += (((g * 7 + r * 13) >> bit) & 1) ? '#' : '.';
      text += "\r\n";  // the parser takes DOS line ends too
    }
    if (g % 16 == 0) text += "; a comment between glyphs\n\n";
  }
  return text;
}

TEST(FontText, ReadsEachHeightItIsAskedFor) {
  for (int height : {8, 16}) {
    std::istringstream in(FontText(height));
    const auto rows = ParseFontText(in, height);
    ASSERT_TRUE(rows) << ErrorOf(rows);
    ASSERT_EQ(rows->size(), 256u * static_cast<size_t>(height));
    for (int g : {0, 1, 0x41, 0xFF}) {
      for (int r = 0; r < height; ++r) {
        EXPECT_EQ((*rows)[static_cast<size_t>(g * height + r)], (g * 7 + r * 13) & 0xFF) << g << " row " << r;
      }
    }
  }
}

TEST(FontText, SaysWhereAMalformedFontGoesWrong) {
  const std::string good = FontText(16);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string firstRow = good.substr(good.find("0x00\n") + 5, 10);  // 8 pixels and "\r\n"
  std::string rowShort = good;
  rowShort.erase(rowShort.find("0x02\n") + 5, 10);
  struct Case {
    std::string what, text, error;
  };
  const std::vector<Case> cases = {
      {"glyphs out of order", replace("0x01\n", "0x02\n"), "expected the header 0x01"},
      {"a lower-case header", replace("0x0A\n", "0x0a\n"), "expected the header 0x0A"},
      {"a short row", replace("0x00\n" + firstRow, "0x00\n.......\n"), "a glyph row is eight '#' or '.'"},
      {"a stray character", replace("0x00\n" + firstRow, "0x00\n...x....\n"), "a glyph row is eight '#' or '.'"},
      {"a glyph a row short", rowShort, "a glyph row is eight '#' or '.'"},
      {"a glyph too many", good + "0x100\n", "expected the header (none, 256 glyphs read)"},
      {"the last glyph missing", good.substr(0, good.find("0xFF\n")), "the font ends after 255 of 256 glyphs"},
      {"nothing at all", "", "the font ends after 0 of 256 glyphs"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    const auto rows = ParseFontText(in, 16);
    EXPECT_FALSE(rows) << c.what;
    EXPECT_NE(ErrorOf(rows).find(c.error), std::string::npos) << c.what << ": " << ErrorOf(rows);
  }
  // The 16-row font read as an 8-row one stops at the ninth row of glyph 0,
  // and no font has glyphs of no rows.
  for (auto [height, message] : {std::pair{8, "expected the header 0x01"}, {0, "1 to 64 rows, not 0"}}) {
    std::istringstream in(good);
    const auto rows = ParseFontText(in, height);
    EXPECT_FALSE(rows);
    EXPECT_NE(ErrorOf(rows).find(message), std::string::npos) << ErrorOf(rows);
  }
}

const Font& Small() {
  static const Font font = Load("cp437-8x8.txt", 8);
  return font;
}
const Font& Tall() {
  static const Font font = Load("cp437-8x16.txt", 16);
  return font;
}

TEST(Fonts, BoxDrawingMeetsTheSameNeighboursAtTheCellEdges) {
  // Single lines cross the edges on row 3 / column 3 of the 8x8 glyphs and on
  // row 7 of the 8x16 ones, double lines on rows 2 and 4 and on rows 6 and 8;
  // columns are the same in both.
  auto tallRows = [](const std::vector<int>& smallRows) {
    std::vector<int> rows;
    for (int r : smallRows) rows.push_back(r + 4);
    return rows;
  };
  for (int code = 0xB3; code <= 0xDA; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Tall().Row(code, 0), Small().Row(code, 0));
    EXPECT_EQ(Tall().Row(code, 15), Small().Row(code, 7));
    for (int column : {0, 7}) {
      const std::vector<int> smallRows = Small().RowsSetIn(code, column);
      for (int r : smallRows) ASSERT_TRUE(r >= 2 && r <= 4) << "column " << column;
      EXPECT_EQ(Tall().RowsSetIn(code, column), tallRows(smallRows)) << "column " << column;
    }
  }
}

TEST(Fonts, BlocksFillTheirPartOfTheCellAndShadesRepeatTheirPattern) {
  for (int y = 0; y < 16; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Tall().Row(0xDB, y), 0xFF);
    EXPECT_EQ(Tall().Row(0xDC, y), y < 8 ? 0x00 : 0xFF);
    EXPECT_EQ(Tall().Row(0xDF, y), y < 8 ? 0xFF : 0x00);
    EXPECT_EQ(Tall().Row(0xDD, y), 0xF0);
    EXPECT_EQ(Tall().Row(0xDE, y), 0x0F);
    for (int shade = 0xB0; shade <= 0xB2; ++shade) EXPECT_EQ(Tall().Row(shade, y), Small().Row(shade, y % 8));
  }
}

TEST(Fonts, TallLettersShareOneBaselineAndLeaveTheLastRowEmpty) {
  struct Line {
    std::string letters;
    int top, bottom;
  };
  const std::vector<Line> lines = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789bdfhiklt!?", 2, 12},
      {"acemnorsuvwxz", 6, 12},
      {"gpqy", 6, 14},
  };
  for (const Line& line : lines) {
    for (char c : line.letters) {
      EXPECT_EQ(Tall().Ink(c), std::make_pair(line.top, line.bottom)) << c;
    }
  }
  // Only glyphs meant to join the cell below reach the last row.
  for (int code = 0; code < 256; ++code) {
    const bool joinsBelow = (code >= 0xB0 && code <= 0xDF) || code == 0x08 || code == 0x0A || code == 0xF4;
    if (!joinsBelow) {
      EXPECT_EQ(Tall().Row(code, 15), 0) << "code " << code;
    }
  }
}

TEST(Fonts, SwedishLettersAreTheirBaseLettersWithAnAccentAbove) {
  // å ä ö are a and o below the accent, which stays above the x-height.
  for (auto [accented, base] : {std::pair{0x86, 'a'}, {0x84, 'a'}, {0x94, 'o'}}) {
    SCOPED_TRACE(accented);
    for (int y = 5; y < 16; ++y) EXPECT_EQ(Tall().Row(accented, y), Tall().Row(base, y)) << "row " << y;
    EXPECT_GE(Tall().Ink(accented).first, 2);
  }
  // Å Ä Ö: the capital is a row shorter to make room for the accent on rows
  // 0..1; Å and Ä share their A.
  for (int capital : {0x8F, 0x8E, 0x99}) EXPECT_EQ(Tall().Ink(capital), std::make_pair(0, 12)) << capital;
  EXPECT_EQ(Tall().Row(0x8E, 2), 0);
  EXPECT_EQ(Tall().Row(0x99, 2), 0);
  for (int y = 3; y < 16; ++y) EXPECT_EQ(Tall().Row(0x8F, y), Tall().Row(0x8E, y)) << "row " << y;
}

}  // namespace
}  // namespace mvk::test
