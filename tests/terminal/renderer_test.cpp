// The text screens and the block form as a terminal shows them: which
// rows of a text screen a small terminal keeps, the key line and the line
// for too small a terminal, and the board's letters in the block form.
// libvterm decodes the renderer's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/renderer.h"
#include "tests/terminal/terminal_screen.h"

namespace mvk {
namespace {

// --- what the terminal shows as characters -------------------------------

// The characters a terminal (libvterm) shows after the renderer's bytes,
// and which cells are dim.
struct TextGrid {
  test::TerminalScreen screen;

  TextGrid(int c, int r) : screen(c, r) {}
  void Feed(const std::string& bytes) { screen.Feed(bytes); }
  std::string Line(int row) const { return screen.Line(row); }
  bool Dim(int column, int row) const { return screen.At(column, row).dim; }
};

Machine TextMachine(const std::vector<std::pair<int, std::string>>& rows, int cursorRow) {
  Machine m;
  m.text.columns = 40;
  for (const auto& [row, text] : rows) {
    for (size_t i = 0; i < text.size(); ++i) m.text.At(static_cast<int>(i), row).ch = static_cast<uint8_t>(text[i]);
  }
  m.text.cursorRow = cursorRow;
  m.text.cursorColumn = 2;
  return m;
}

// The hint has to be set before Render to be part of the frame. A new renderer per call makes the
// grid a complete screen.
TextGrid Show(const Machine& m, const TerminalSize& size, const std::string& hint = "") {
  ScreenRenderer r(GraphicsForm::Blocks, false);
  r.SetHint(hint);
  std::string out;
  r.Render(m, size, out);
  TextGrid grid(size.columns, size.rows);
  grid.Feed(out);
  return grid;
}

// A text screen in fewer rows than its 25 (the terminal's last row is the
// key line's): blank rows go from the bottom up (never the cursor's); where
// that is not enough, the rows around the cursor show. The 40 columns stand
// centred, one terminal column each.
TEST(TextLayout, FewerRowsLeaveOutBlankRowsElseFollowTheCursor) {
  const Machine menu = TextMachine({{0, "TITLE"}, {3, "one"}, {7, "->"}, {19, "last"}}, 7);
  struct Case {
    int rows;
    std::vector<std::pair<int, std::string>> want;  // terminal row, its text from column 20
  };
  // Twelve rows leave eleven for text, so 14 of the 25 must go: 24 to 20, then 18 to 10. Rows 0 to
  // 9 and 19 remain, which puts "last" on row 10. The text starts at column (80 - 40) / 2 = 20.
  for (const Case& c : {Case{25, {{0, "TITLE"}, {3, "one"}, {7, "->"}, {19, "last"}}},
                        Case{24, {{0, "TITLE"}, {3, "one"}, {7, "->"}, {19, "last"}}},
                        Case{12, {{0, "TITLE"}, {3, "one"}, {7, "->"}, {10, "last"}}}}) {
    SCOPED_TRACE(c.rows);
    const TextGrid g = Show(menu, {80, c.rows});
    for (const auto& [row, text] : c.want) EXPECT_EQ(g.Line(row).substr(20, text.size()), text) << g.Line(row);
  }
  // Every row full: the rows down to the cursor's.
  std::vector<std::pair<int, std::string>> full;
  for (int r = 0; r < kTextRows; ++r) full.emplace_back(r, "row " + std::to_string(r));
  // No row is blank, so none can be left out. Eleven rows ending at the cursor's row 20 begin at
  // row 10.
  const TextGrid g = Show(TextMachine(full, 20), {40, 12});
  EXPECT_EQ(g.Line(0).substr(0, 6), "row 10");
  EXPECT_EQ(g.Line(10).substr(0, 6), "row 20");
}

// The key line stands on the last row, dim, at every size that shows the
// screen, as much of it as fits by its parts; too small a terminal says
// what it needs within its width.
TEST(TextLayout, TheKeyLineAndTheTooSmallLine) {
  const Machine menu = TextMachine({{0, "TITLE"}, {24, "BOTTOM"}}, 7);
  const std::string hint = "1/2 or click: change, Enter: choose   Ctrl-C: quit";
  struct Case {
    int columns, rows;
    std::string shown;
  };
  for (const Case& c : {Case{80, 30, hint}, Case{80, 25, hint}, Case{80, 24, hint},
                        Case{40, 12, "1/2 or click: change, Enter: choose"}}) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    const TextGrid g = Show(menu, {c.columns, c.rows}, hint);
    const int left = (c.columns - static_cast<int>(c.shown.size())) / 2;
    EXPECT_EQ(g.Line(c.rows - 1), std::string(static_cast<size_t>(left), ' ') + c.shown +
                                      std::string(static_cast<size_t>(c.columns - left) - c.shown.size(), ' '));
    EXPECT_TRUE(g.Dim(left, c.rows - 1));
    EXPECT_FALSE(g.Dim(left, 0));
    bool bottomShown = false;  // the screen's last row, above the key line
    for (int row = 0; row < c.rows - 1; ++row) bottomShown = bottomShown || g.Line(row).find("BOTTOM") != std::string::npos;
    EXPECT_TRUE(bottomShown);
  }
  EXPECT_EQ(FitHint(hint, 10), "1/2 or click: change, Enter: choose");  // cut further only by the row's width
  for (int columns = 1; columns <= 100; ++columns) {
    const std::string line = TooSmallLine(40, 12, {columns, 5});
    EXPECT_LE(static_cast<int>(line.size()), columns);
    if (columns >= 5) {
      EXPECT_NE(line.find("40x12"), std::string::npos) << columns;
    }
    if (columns >= 26) {
      EXPECT_NE(line.find("Ctrl-C quits"), std::string::npos) << columns;
    }
  }
}

// Taken back after another program had the terminal (Ctrl-Z and fg), which
// left its own colours set: the next frame draws the screen whole, from no
// known pen or cursor, as a fresh start does.
TEST(TextLayout, AfterAnotherProgramTheScreenIsDrawnWhole) {
  const Machine menu = TextMachine({{0, "TITLE"}, {3, "one"}, {7, "->"}}, 7);
  const TerminalSize size{80, 24};
  const std::string hint = "1/2 or click: change   Ctrl-C: quit";
  ScreenRenderer r(GraphicsForm::Blocks, false);
  r.SetHint(hint);
  TextGrid g(size.columns, size.rows);
  std::string out;
  r.Render(menu, size, out);
  g.Feed(out);
  g.Feed("$ fg\r\n\x1b[41;1mx\x1b[5;7H");
  r.Invalidate();
  out.clear();
  r.Render(menu, size, out);
  g.Feed(out);
  const TextGrid fresh = Show(menu, size, hint);
  EXPECT_TRUE(g.screen.All() == fresh.screen.All());
}

// The board's column letters as characters on the block form: evenly
// spaced at every size, under their columns, and a click on a column's
// cell maps back to the pixels of that column.
TEST(BlockForm, ColumnLettersAreEvenlySpacedAndClicksFindTheirColumns) {
  Machine m;
  m.mode = VideoMode::Graphics;
  // The letters are 84 pixels apart. On a picture 80 columns wide that is 10.5 columns, so
  // rounding each letter by itself would give gaps of 10 and 11, which the test does not accept.
  for (int i = 0; i < 7; ++i) NoteGraphicsText(m, 52 + 84 * i, 360, 3, 13, std::string(1, static_cast<char>('A' + i)));
  for (const TerminalSize size : {TerminalSize{80, 24}, TerminalSize{100, 37}, TerminalSize{40, 12},
                                  TerminalSize{200, 60}, TerminalSize{57, 31}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    // PixelAt is given no terminal size, so the same renderer must have drawn the frame before
    // clicks are mapped.
    ScreenRenderer r(GraphicsForm::Blocks, false);
    std::string out;
    r.Render(m, size, out);
    TextGrid g(size.columns, size.rows);
    g.Feed(out);
    std::vector<int> at;
    int letterRow = -1;
    for (int row = 0; row < size.rows; ++row) {
      const std::string line = g.Line(row);
      // The row holding both A and G is taken as the letters' row. A second such row would add
      // seven more positions and fail the count below, as would no row at all.
      if (line.find('A') == std::string::npos || line.find('G') == std::string::npos) continue;
      letterRow = row;
      for (char c = 'A'; c <= 'G'; ++c) at.push_back(static_cast<int>(line.find(c)));
    }
    ASSERT_EQ(at.size(), 7u);
    for (size_t i = 2; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], at[1] - at[0]);
    for (size_t i = 0; i < at.size(); ++i) {
      // Asks for the cell one row above the letter, in the same column; the first value of the
      // result is the horizontal pixel.
      const auto pixel = r.PixelAt(at[i], letterRow - 1);
      ASSERT_TRUE(pixel.has_value());
      // Within the column's 84 pixels around its letter's middle.
      EXPECT_LT(std::abs(pixel->first - (64 + 84 * static_cast<int>(i))), 42) << i;
    }
    // Column -1 and row size.rows lie just outside the terminal, and a click there must give no
    // pixel rather than the nearest one.
    EXPECT_FALSE(r.PixelAt(-1, 0).has_value());
    EXPECT_FALSE(r.PixelAt(0, size.rows).has_value());
  }
}

// The computer's score and its column under the board (as the game writes
// them: red, twice the size, at x 420 and 540) keep a blank cell between
// them at every size, however long the score: at 40x12 a character is wider
// than on the picture. With room, each stands where the picture has it.
TEST(BlockForm, TheScoreAndItsColumnStayApart) {
  struct Case {
    TerminalSize size;
    std::string score;
    std::string shown;  // from the score to the column's letter, where exact
  };
  for (const Case& c : {Case{{40, 12}, "30000", ""}, Case{{40, 12}, "-32767", ""}, Case{{40, 12}, "58", ""},
                        Case{{57, 31}, "-32767", ""}, Case{{80, 24}, "30000", "30000      C"},
                        Case{{200, 60}, "-32767", ""}}) {
    SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows) + " " + c.score);
    Machine m;
    m.mode = VideoMode::Graphics;
    NoteGraphicsText(m, 420, 420, 2, 4, c.score);
    NoteGraphicsText(m, 540, 420, 2, 4, "C");
    ScreenRenderer r(GraphicsForm::Blocks, false);
    std::string out;
    r.Render(m, c.size, out);
    TextGrid g(c.size.columns, c.size.rows);
    g.Feed(out);
    bool seen = false;
    for (int row = 0; row < c.size.rows && !seen; ++row) {
      const std::string line = g.Line(row);
      const size_t at = line.find(c.score);
      if (at == std::string::npos) continue;
      seen = true;
      const size_t letter = line.find('C', at + c.score.size());
      ASSERT_NE(letter, std::string::npos) << line;
      EXPECT_GT(letter, at + c.score.size()) << line;
      EXPECT_EQ(line.substr(at + c.score.size(), letter - at - c.score.size()).find_first_not_of(' '),
                std::string::npos)
          << line;
      if (!c.shown.empty()) {
        EXPECT_EQ(line.substr(at, letter + 1 - at), c.shown);
      }
    }
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace mvk
