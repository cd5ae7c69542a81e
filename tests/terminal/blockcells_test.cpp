// The block form's cells: the glyph and colours each cell's samples get
// (checked against every glyph and colour pair tried by brute force), where
// the picture's edges land at odd terminal sizes, that the cells only take
// colours the picture has there, and that a changed picture gives what a
// fresh conversion gives.
#include "platform/frontends/terminal/blockcells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

void PrintTo(const BlockCell& c, std::ostream* os) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{U+%04X %d/%d}", static_cast<unsigned>(c.glyph), c.fg, c.bg);
  *os << buf;
}

namespace {

constexpr int kW = kScreenWidth, kH = kScreenHeight;
using Picture = std::vector<uint8_t>;

// --- what a glyph covers, written out here on its own -----------------------

// Whether `glyph` draws sample (x, y) of the cell's 8x8 (y down) in its
// foreground colour; nullopt for a glyph the block form must not use.
std::optional<bool> Covers(char32_t glyph, int x, int y) {
  if (glyph == U' ') return false;
  if (glyph == U'\u2580') return y < 4;                         // upper half
  if (glyph >= U'\u2581' && glyph <= U'\u2588') {               // lower 1/8 .. full
    return y >= 8 - static_cast<int>(glyph - U'\u2580');
  }
  if (glyph >= U'\u2589' && glyph <= U'\u258F') {               // left 7/8 .. 1/8
    return x < static_cast<int>(U'\u2590' - glyph);
  }
  if (glyph == U'\u2590') return x >= 4;                        // right half
  // The quadrants: which of upper left, upper right, lower left, lower right.
  struct Quadrants {
    char32_t glyph;
    bool ul, ur, ll, lr;
  };
  static constexpr Quadrants kQuadrants[] = {
      {U'\u2596', 0, 0, 1, 0}, {U'\u2597', 0, 0, 0, 1}, {U'\u2598', 1, 0, 0, 0}, {U'\u2599', 1, 0, 1, 1},
      {U'\u259A', 1, 0, 0, 1}, {U'\u259B', 1, 1, 1, 0}, {U'\u259C', 1, 1, 0, 1}, {U'\u259D', 0, 1, 0, 0},
      {U'\u259E', 0, 1, 1, 0}, {U'\u259F', 0, 1, 1, 1},
  };
  for (const Quadrants& q : kQuadrants) {
    if (q.glyph != glyph) continue;
    return y < 4 ? (x < 4 ? q.ul : q.ur) : (x < 4 ? q.ll : q.lr);
  }
  return std::nullopt;
}

// Every glyph the block form may use.
std::vector<char32_t> AllowedGlyphs() {
  std::vector<char32_t> glyphs = {U' '};
  for (char32_t g = U'\u2580'; g <= U'\u259F'; ++g) {
    if (Covers(g, 0, 0).has_value()) glyphs.push_back(g);
  }
  return glyphs;
}

// The colour a cell shows at sample (x, y).
uint8_t Shown(const BlockCell& cell, int x, int y) {
  const std::optional<bool> on = Covers(cell.glyph, x, y);
  EXPECT_TRUE(on.has_value()) << "glyph U+" << std::hex << static_cast<uint32_t>(cell.glyph);
  return on.value_or(false) ? cell.fg : cell.bg;
}

// The samples a cell shows.
CellSamples Paint(const BlockCell& cell) {
  CellSamples s{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) s[static_cast<size_t>(8 * y + x)] = Shown(cell, x, y);
  }
  return s;
}

int Matches(const CellSamples& a, const CellSamples& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += (a[i] & 15) == (b[i] & 15);
  return n;
}

// Eight rows of eight hexadecimal palette indices.
CellSamples Samples(const std::array<const char*, 8>& rows) {
  CellSamples s{};
  for (size_t y = 0; y < 8; ++y) {
    for (size_t x = 0; x < 8; ++x) {
      s[8 * y + x] = static_cast<uint8_t>(std::stoi(std::string(1, rows[y][x]), nullptr, 16));
    }
  }
  return s;
}

std::string Describe(const BlockCell& c) { return testing::PrintToString(c); }

// --- one cell ----------------------------------------------------------------

struct CellCase {
  const char* name;
  std::array<const char*, 8> rows;
  std::vector<BlockCell> expected;  // any of these
};

TEST(BlockCellsOne, PatternsGetTheirGlyphAndColours) {
  const std::vector<CellCase> cases = {
      {"one colour is a space in that colour",
       {"EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE"},
       {{U' ', 14, 14}}},
      {"yellow over black",
       {"EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "00000000", "00000000", "00000000", "00000000"},
       {{U'\u2580', 14, 0}, {U'\u2584', 0, 14}}},
      {"black left of yellow",
       {"0000EEEE", "0000EEEE", "0000EEEE", "0000EEEE", "0000EEEE", "0000EEEE", "0000EEEE", "0000EEEE"},
       {{U'\u258C', 0, 14}, {U'\u2590', 14, 0}}},
      {"a black upper right quadrant on yellow",
       {"EEEE0000", "EEEE0000", "EEEE0000", "EEEE0000", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE"},
       {{U'\u259D', 0, 14}}},
      {"a yellow lower left quadrant on black: black stays behind",
       {"00000000", "00000000", "00000000", "00000000", "EEEE0000", "EEEE0000", "EEEE0000", "EEEE0000"},
       {{U'\u2596', 14, 0}}},
      {"three red quadrants and a blue one: red stays behind",
       {"44441111", "44441111", "44441111", "44441111", "44444444", "44444444", "44444444", "44444444"},
       {{U'\u259D', 1, 4}}},
      {"the diagonals",
       {"44441111", "44441111", "44441111", "44441111", "11114444", "11114444", "11114444", "11114444"},
       {{U'\u259A', 4, 1}, {U'\u259E', 1, 4}}},
      {"three eighths of black under yellow",
       {"EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "00000000", "00000000", "00000000"},
       {{U'\u2583', 0, 14}}},
      {"seven eighths of black under a yellow row",
       {"EEEEEEEE", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000"},
       {{U'\u2587', 0, 14}}},
      {"one eighth of magenta at the left",
       {"DEEEEEEE", "DEEEEEEE", "DEEEEEEE", "DEEEEEEE", "DEEEEEEE", "DEEEEEEE", "DEEEEEEE", "DEEEEEEE"},
       {{U'\u258F', 13, 14}}},
      {"six eighths of blue at the left",
       {"111111EE", "111111EE", "111111EE", "111111EE", "111111EE", "111111EE", "111111EE", "111111EE"},
       {{U'\u258A', 1, 14}}},
      // A disc's rim in a hole's corner: the stray red samples lose to the
      // two colours that make the shape.
      {"a stray third colour does not move the edge",
       {"EEEEEEEE", "EEEEEEEE", "EEEEEEEE", "EEEE4EEE", "EEEE0000", "EEEE0040", "EEEE0000", "EEEE0000"},
       {{U'\u2597', 0, 14}}},
  };
  for (const CellCase& c : cases) {
    const BlockCell got = BestBlockCell(Samples(c.rows));
    EXPECT_TRUE(std::find(c.expected.begin(), c.expected.end(), got) != c.expected.end())
        << c.name << ": got " << Describe(got);
  }
  // Only the low four bits are the colour.
  CellSamples yellow{};
  for (size_t i = 0; i < yellow.size(); ++i) yellow[i] = static_cast<uint8_t>(i % 3 == 0 ? 0xFE : 0x0E);
  EXPECT_EQ(BestBlockCell(yellow), (BlockCell{U' ', 14, 14}));
}

// Random cells of a few colours in blocks and specks: the chosen cell shows
// as many samples in their own colour as the best of every allowed glyph with
// every pair of the 16 colours, and takes only the cell's own colours.
TEST(BlockCellsOne, BestOfEveryGlyphAndColourPair) {
  const std::vector<char32_t> glyphs = AllowedGlyphs();
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    CellSamples s{};
    const int colours = 2 + round % 3;
    std::array<uint8_t, 4> palette{};
    for (uint8_t& p : palette) p = static_cast<uint8_t>(rng() % 16);
    s.fill(palette[0]);
    for (int r = 0; r < 1 + round % 4; ++r) {  // rectangles on a ground colour
      const int x0 = static_cast<int>(rng() % 8), y0 = static_cast<int>(rng() % 8);
      const int x1 = x0 + 1 + static_cast<int>(rng() % static_cast<unsigned>(8 - x0));
      const int y1 = y0 + 1 + static_cast<int>(rng() % static_cast<unsigned>(8 - y0));
      const uint8_t c = palette[static_cast<size_t>(rng() % static_cast<unsigned>(colours))];
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) s[static_cast<size_t>(8 * y + x)] = c;
      }
    }
    for (int speck = 0; speck < round % 5; ++speck) {
      s[rng() % 64] = palette[static_cast<size_t>(rng() % static_cast<unsigned>(colours))];
    }

    // A colour the cell lacks matches no sample: the cell's own suffice.
    std::vector<uint8_t> own(s.begin(), s.end());
    std::sort(own.begin(), own.end());
    own.erase(std::unique(own.begin(), own.end()), own.end());
    int best = 0;
    for (char32_t g : glyphs) {
      for (uint8_t fg : own) {
        for (uint8_t bg : own) best = std::max(best, Matches(Paint({g, fg, bg}), s));
      }
    }
    const BlockCell got = BestBlockCell(s);
    ASSERT_EQ(Matches(Paint(got), s), best) << "round " << round << ": " << Describe(got);
    ASSERT_NE(std::find(s.begin(), s.end(), got.fg), s.end()) << "round " << round;
    ASSERT_NE(std::find(s.begin(), s.end(), got.bg), s.end()) << "round " << round;
    if (got.glyph == U' ') {
      ASSERT_EQ(got.fg, got.bg);
    }
  }
}

// --- whole pictures ------------------------------------------------------------

void Fill(Picture& p, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = std::max(0, y0); y < std::min(kH, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) p[static_cast<size_t>(y * kW + x)] = colour;
  }
}

void Disc(Picture& p, int cx, int cy, int radius, uint8_t colour) {
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x >= 0 && x < kW && y >= 0 && y < kH && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
        p[static_cast<size_t>(y * kW + x)] = colour;
      }
    }
  }
}

// The board much as the game draws it: the yellow frame, its black holes, a few
// discs, the column letters in light magenta.
Picture Board() {
  Picture p(static_cast<size_t>(kW * kH), 0);
  Fill(p, 10, 0, 630, 350, 14);
  for (int column = 1; column <= 7; ++column) {
    for (int row = 1; row <= 6; ++row) Disc(p, 84 * column - 22, 360 - 55 * row, 25, 0);
    const unsigned char letter = static_cast<unsigned char>('A' + column - 1);
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        if (RomFont()[letter][static_cast<size_t>(y * 2 / 3)] & (0x80 >> (x / 3))) {
          p[static_cast<size_t>((360 + y) * kW + 84 * column - 32 + x)] = 13;
        }
      }
    }
  }
  Disc(p, 62, 305, 25, 1);
  Disc(p, 146, 305, 25, 4);
  Disc(p, 146, 250, 25, 1);
  Disc(p, 398, 305, 25, 4);
  return p;
}

const std::vector<std::pair<int, int>> kOddSizes = {{81, 26}, {200, 60}, {40, 12}, {1, 1}, {100, 37}, {13, 7}};

// The cells tile the picture: an edge between two colours at any source
// column shows as one edge across the row of cells, at the same fraction of
// its width (within a sample), with nothing of either colour on the wrong
// side; the same for an edge at any source row. A gap, an overlap or a
// stretch between cells, or a last cell that falls short of the picture's
// edge, shows here.
TEST(BlockCellsPicture, EdgesLandWhereThePictureHasThem) {
  for (const auto& [columns, rows] : kOddSizes) {
    BlockConverter converter;
    const int samplesAcross = 8 * columns, samplesDown = 8 * rows;
    Picture p(static_cast<size_t>(kW * kH), 1);
    for (int edge = 0; edge <= kW; ++edge) {
      Fill(p, 0, 0, edge, kH, 14);
      const std::vector<BlockCell>& cells = converter.Convert(p, columns, rows);
      for (int row = 0; row < rows; row += std::max(1, rows / 3)) {
        std::vector<uint8_t> line;  // one row of samples across the picture
        for (int column = 0; column < columns; ++column) {
          const BlockCell& cell = cells[static_cast<size_t>(row * columns + column)];
          for (int x = 0; x < 8; ++x) line.push_back(Shown(cell, x, row % 8));
        }
        const auto yellow = std::count(line.begin(), line.end(), 14);
        ASSERT_TRUE(std::is_sorted(line.begin(), line.end(), [](uint8_t a, uint8_t b) { return a > b; }))
            << columns << "x" << rows << " edge at x " << edge;
        ASSERT_NEAR(static_cast<double>(yellow), static_cast<double>(edge) * samplesAcross / kW, 1.0)
            << columns << "x" << rows << " edge at x " << edge;
        ASSERT_EQ(yellow + std::count(line.begin(), line.end(), 1), samplesAcross);
      }
    }
    std::fill(p.begin(), p.end(), 1);
    for (int edge = 0; edge <= kH; ++edge) {
      Fill(p, 0, 0, kW, edge, 14);
      const std::vector<BlockCell>& cells = converter.Convert(p, columns, rows);
      for (int column = 0; column < columns; column += std::max(1, columns / 3)) {
        std::vector<uint8_t> down;  // one column of samples down the picture
        for (int row = 0; row < rows; ++row) {
          const BlockCell& cell = cells[static_cast<size_t>(row * columns + column)];
          for (int y = 0; y < 8; ++y) down.push_back(Shown(cell, column % 8, y));
        }
        const auto yellow = std::count(down.begin(), down.end(), 14);
        ASSERT_TRUE(std::is_sorted(down.begin(), down.end(), [](uint8_t a, uint8_t b) { return a > b; }))
            << columns << "x" << rows << " edge at y " << edge;
        ASSERT_NEAR(static_cast<double>(yellow), static_cast<double>(edge) * samplesDown / kH, 1.0)
            << columns << "x" << rows << " edge at y " << edge;
      }
    }
  }
}

// Random pictures of rectangles, so that most cells have one to three
// colours: each cell's colours are among those of the source pixels under
// it (its share of the picture, one pixel wider on each side for rounding).
TEST(BlockCellsPicture, CellsTakeOnlyColoursFromUnderThem) {
  std::mt19937 rng(11);
  for (const auto& [columns, rows] : kOddSizes) {
    for (int round = 0; round < 3; ++round) {
      Picture p(static_cast<size_t>(kW * kH), static_cast<uint8_t>(rng() % 16));
      for (int r = 0; r < 400; ++r) {
        const int x = static_cast<int>(rng() % kW), y = static_cast<int>(rng() % kH);
        Fill(p, x, y, x + 1 + static_cast<int>(rng() % 40), y + 1 + static_cast<int>(rng() % 40),
             static_cast<uint8_t>(rng() % 16));
      }
      const std::vector<BlockCell> cells = BlockConverter().Convert(p, columns, rows);
      ASSERT_EQ(cells.size(), static_cast<size_t>(columns * rows));
      for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
          const int x0 = column * kW / columns - 1, x1 = (column + 1) * kW / columns + 1;
          const int y0 = row * kH / rows - 1, y1 = (row + 1) * kH / rows + 1;
          std::array<bool, 16> under{};
          for (int y = std::max(0, y0); y < std::min(kH, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(kW, x1); ++x) under[p[static_cast<size_t>(y * kW + x)]] = true;
          }
          const BlockCell& c = cells[static_cast<size_t>(row * columns + column)];
          ASSERT_TRUE(under[c.fg] && under[c.bg])
              << columns << "x" << rows << " cell " << column << "," << row << ": " << Describe(c);
        }
      }
    }
  }
}

// A converter that saw other pictures (and other sizes) before gives what a
// fresh one gives: every change shows, wherever it is, and an unchanged
// picture gives the same cells again. The noise picture has more different
// cells than the cache holds.
TEST(BlockCellsPicture, ChangedPicturesGiveWhatAFreshConverterGives) {
  const Picture board = Board();
  Picture oneDisc = board;
  Disc(oneDisc, 314, 305, 25, 4);
  Picture twoDiscs = oneDisc;
  Disc(twoDiscs, 314, 250, 25, 1);
  Picture corners = board;  // single pixels at the picture's corners and edges
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 479}}) {
    corners[static_cast<size_t>(y * kW + x)] = 12;
  }
  Picture noise(static_cast<size_t>(kW * kH));
  std::mt19937 rng(3);
  for (uint8_t& px : noise) px = static_cast<uint8_t>(rng() % 16);

  const std::vector<const Picture*> sequence = {&board,   &board, &oneDisc, &twoDiscs, &board,
                                                &corners, &noise, &board,   &noise,    &oneDisc};
  std::vector<std::pair<int, int>> sizes = kOddSizes;
  sizes.push_back({80, 25});
  BlockConverter converter;
  for (const auto& [columns, rows] : sizes) {
    for (size_t i = 0; i < sequence.size(); ++i) {
      const std::vector<BlockCell> fresh = BlockConverter().Convert(*sequence[i], columns, rows);
      ASSERT_EQ(converter.Convert(*sequence[i], columns, rows), fresh)
          << columns << "x" << rows << " picture " << i << " of the sequence";
    }
  }
  // Back and forth between two sizes, the picture changing in between.
  for (size_t i = 0; i < sequence.size(); ++i) {
    const auto [columns, rows] = sizes[i % 2];
    ASSERT_EQ(converter.Convert(*sequence[i], columns, rows), BlockConverter().Convert(*sequence[i], columns, rows))
        << "size " << columns << "x" << rows << " picture " << i;
  }
}

// Every size up to the largest the terminal allows converts, each cell
// taking colours of the picture; sizes beyond give no cells, and a picture of
// the wrong size counts as cut or filled out with colour 0.
TEST(BlockCellsPicture, AnySizeAndAnyInput) {
  const Picture board = Board();
  BlockConverter converter;
  for (int columns : {1, 2, 3, 40, 81, 200, 641, 1000}) {
    for (int rows : {1, 2, 3, 12, 26, 60, 481, 500}) {
      const std::vector<BlockCell>& cells = converter.Convert(board, columns, rows);
      ASSERT_EQ(cells.size(), static_cast<size_t>(columns * rows)) << columns << "x" << rows;
      for (const BlockCell& c : cells) {
        ASSERT_TRUE(c.fg == 0 || c.fg == 1 || c.fg == 4 || c.fg == 13 || c.fg == 14) << Describe(c);
        ASSERT_TRUE(c.bg == 0 || c.bg == 1 || c.bg == 4 || c.bg == 13 || c.bg == 14) << Describe(c);
      }
    }
  }
  for (const auto& [columns, rows] : std::vector<std::pair<int, int>>{
           {0, 0}, {0, 25}, {80, 0}, {-1, 25}, {80, -5}, {1001, 500}, {1000, 501}, {INT_MAX, INT_MAX}, {INT_MIN, 1}}) {
    EXPECT_TRUE(converter.Convert(board, columns, rows).empty()) << columns << "x" << rows;
  }
  // After a refused size the next picture is converted whole again.
  EXPECT_EQ(converter.Convert(board, 80, 25), BlockConverter().Convert(board, 80, 25));

  Picture black(static_cast<size_t>(kW * kH), 0);
  const Picture top(board.begin(), board.begin() + kW * 100);
  Picture topFilledOut = black;
  std::copy(top.begin(), top.end(), topFilledOut.begin());
  Picture longer = board;
  longer.resize(board.size() + 5000, 9);
  EXPECT_EQ(converter.Convert(Picture{}, 80, 25), BlockConverter().Convert(black, 80, 25));
  EXPECT_EQ(converter.Convert(top, 80, 25), BlockConverter().Convert(topFilledOut, 80, 25));
  EXPECT_EQ(converter.Convert(longer, 80, 25), BlockConverter().Convert(board, 80, 25));
  EXPECT_EQ(converter.Convert(board, 80, 25), BlockConverter().Convert(board, 80, 25));
}

}  // namespace
}  // namespace mvk
