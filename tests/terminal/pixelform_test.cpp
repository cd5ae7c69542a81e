// The pixel forms' partial redraws: which cells a change covers, and that a
// terminal shown the partial images ends up with exactly the picture a
// whole redraw gives. A small terminal model (pixel_screen.h) decodes the
// renderer's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontends/terminal/renderer.h"
#include "tests/terminal/pixel_screen.h"

namespace mvk {
namespace {

using test::TerminalModel;

// --- pictures ----------------------------------------------------------------

// A busy background: a one-pixel shift anywhere shows.
Machine BusyPicture() {
  Machine m;
  m.mode = VideoMode::Graphics;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      m.pixels[static_cast<size_t>(y * kScreenWidth + x)] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
    }
  }
  return m;
}

void Disc(Machine& m, int cx, int cy, int radius, uint8_t colour) {
  for (int y = std::max(0, cy - radius); y <= std::min(kScreenHeight - 1, cy + radius); ++y) {
    for (int x = std::max(0, cx - radius); x <= std::min(kScreenWidth - 1, cx + radius); ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
        m.pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
      }
    }
  }
}

void Box(Machine& m, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) m.pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
  }
}

// --- which cells a change covers --------------------------------------------

TEST(PixelChanges, CellsMapToTheSourcePixelsTheirScreenPixelsShow) {
  struct Case {
    const char* what;
    int cell, count, cells, cellPixels, source;
    SourceSpan expected;
  } cases[] = {
      {"one to one, first cell", 0, 1, 80, 8, 640, {0, 8}},
      {"one to one, last cell", 79, 1, 80, 8, 640, {632, 640}},
      {"one to one, three cells", 10, 3, 80, 8, 640, {80, 104}},
      {"1.5 times, first cell", 0, 1, 96, 10, 640, {0, 7}},
      {"1.5 times, last cell ends at the edge", 95, 1, 96, 10, 640, {633, 640}},
      {"1.5 times, all cells", 0, 96, 96, 10, 640, {0, 640}},
      {"half size: every other pixel, the first left out", 0, 1, 40, 8, 640, {1, 16}},
      {"rows, odd cell height", 30, 1, 31, 19, 480, {464, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellsToSource(c.cell, c.count, c.cells, c.cellPixels, c.source), c.expected) << c.what;
  }
}

TEST(PixelChanges, ChangedCellsTable) {
  const PixelPicture oneToOne{80, 60, 8, 8};
  const PixelPicture larger{96, 36, 10, 20};  // 960x720
  struct Case {
    const char* what;
    PixelPicture picture;
    std::vector<std::array<int, 4>> boxes;  // x0, y0, x1, y1 changed
    std::vector<CellRect> expected;
  } cases[] = {
      {"nothing changed", oneToOne, {}, {}},
      {"top-left pixel", oneToOne, {{0, 0, 1, 1}}, {{0, 0, 1, 1}}},
      {"bottom-right pixel", oneToOne, {{639, 479, 640, 480}}, {{79, 59, 1, 1}}},
      {"last pixel of a cell", oneToOne, {{7, 7, 8, 8}}, {{0, 0, 1, 1}}},
      {"first pixel of the next cell", oneToOne, {{8, 8, 9, 9}}, {{1, 1, 1, 1}}},
      {"a pixel shown in two cells", larger, {{13, 0, 14, 1}}, {{1, 0, 2, 1}}},
      {"the right and bottom edges, scaled", larger, {{639, 479, 640, 480}}, {{95, 35, 1, 1}}},
      {"two areas far apart stay apart", oneToOne, {{100, 100, 150, 150}, {8, 400, 600, 456}},
       {{12, 12, 7, 7}, {1, 50, 74, 7}}},
      {"a wide row under a narrow one stays apart", oneToOne, {{296, 296, 312, 312}, {8, 312, 600, 320}},
       {{37, 37, 2, 2}, {1, 39, 74, 1}}},
      // Narrower than the screen, a picture shows only some source pixels:
      // a change in the others is nowhere to be seen.
      {"tiny cells, a change no cell shows, left", {40, 30, 1, 1}, {{0, 0, 3, 480}}, {}},
      {"tiny cells, a change no cell shows, right", {40, 30, 1, 1}, {{637, 0, 640, 480}}, {}},
      {"tiny cells, a pixel shown", {40, 30, 1, 1}, {{8, 8, 9, 9}}, {{0, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    Machine before = BusyPicture(), after = before;
    for (const auto& b : c.boxes) {
      for (int y = b[1]; y < b[3]; ++y) {
        for (int x = b[0]; x < b[2]; ++x) after.pixels[static_cast<size_t>(y * kScreenWidth + x)] ^= 8;
      }
    }
    EXPECT_EQ(ChangedCells(before.pixels, after.pixels, c.picture), c.expected) << c.what;
  }

  // A disc's rows, narrow at the top and bottom, make one rectangle.
  Machine before = BusyPicture(), after = before;
  Disc(after, 320, 200, 25, 15);
  const std::vector<CellRect> disc = ChangedCells(before.pixels, after.pixels, oneToOne);
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_EQ(disc[0], (CellRect{36, 21, 8, 8}));
}

// Whatever the cell shape: every screen pixel that shows a changed source
// pixel lies in a rectangle, and each rectangle's edges hold one.
TEST(PixelChanges, RectanglesCoverEveryChangedScreenPixelAndNoMore) {
  const PixelPicture pictures[] = {{96, 36, 10, 20}, {91, 31, 7, 13}, {40, 18, 8, 16}, {133, 50, 9, 19}};
  for (const PixelPicture& p : pictures) {
    Machine before = BusyPicture(), after = before;
    Disc(after, 93, 377, 25, 15);
    Disc(after, 639, 0, 5, 15);
    Box(after, 8, 400, 333, 456, 4);
    Box(after, 0, 479, 640, 480, 1);
    const std::vector<CellRect> rects = ChangedCells(before.pixels, after.pixels, p);
    const int width = p.columns * p.cellWidth, height = p.rows * p.cellHeight;
    std::vector<bool> covered(static_cast<size_t>(p.columns * p.rows), false);
    for (const CellRect& r : rects) {
      for (int y = r.row; y < r.row + r.rows; ++y) {
        for (int x = r.column; x < r.column + r.columns; ++x) covered[static_cast<size_t>(y * p.columns + x)] = true;
      }
    }
    std::vector<bool> changedCell(static_cast<size_t>(p.columns * p.rows), false);
    for (int y = 0; y < height; ++y) {
      const int sy = static_cast<int>((y + 0.5) * kScreenHeight / height);
      for (int x = 0; x < width; ++x) {
        const int sx = static_cast<int>((x + 0.5) * kScreenWidth / width);
        const size_t s = static_cast<size_t>(sy * kScreenWidth + sx);
        if (before.pixels[s] == after.pixels[s]) continue;
        const size_t cell = static_cast<size_t>(y / p.cellHeight * p.columns + x / p.cellWidth);
        changedCell[cell] = true;
        ASSERT_TRUE(covered[cell]) << p.columns << "x" << p.rows << " pixel " << x << "," << y;
      }
    }
    for (const CellRect& r : rects) {
      bool top = false, bottom = false, left = false, right = false;
      for (int x = r.column; x < r.column + r.columns; ++x) {
        top = top || changedCell[static_cast<size_t>(r.row * p.columns + x)];
        bottom = bottom || changedCell[static_cast<size_t>((r.row + r.rows - 1) * p.columns + x)];
      }
      for (int y = r.row; y < r.row + r.rows; ++y) {
        left = left || changedCell[static_cast<size_t>(y * p.columns + r.column)];
        right = right || changedCell[static_cast<size_t>(y * p.columns + r.column + r.columns - 1)];
      }
      EXPECT_TRUE(top && bottom && left && right) << p.columns << "x" << p.rows;
    }
  }
}

// --- what the renderer sends -------------------------------------------------

// The forms, sixel also in a terminal that keeps its colour registers from
// one picture to the next (the changes then define no colour).
struct Form {
  const char* name;
  GraphicsForm form;
  bool keptColours = false;
};
const Form kForms[] = {
    {"sixel", GraphicsForm::Sixel}, {"sixel, registers kept", GraphicsForm::Sixel, true}, {"kitty", GraphicsForm::Kitty}};

// A renderer of form `f`, for a terminal of 24-bit colours.
std::unique_ptr<ScreenRenderer> RendererFor(const Form& f) {
  auto r = std::make_unique<ScreenRenderer>(f.form, true);
  r->SetColourRegistersKept(f.keptColours);
  return r;
}
const TerminalSize kSizes[] = {{100, 37, 10, 20}, {100, 32, 9, 19}, {80, 25, 8, 16}, {120, 40, 7, 15}};

std::string Frame(ScreenRenderer& r, const Machine& m, const TerminalSize& size) {
  std::string out;
  r.Render(m, size, out);
  return out;
}

// What a terminal shows after a whole redraw of `m`.
std::vector<uint32_t> WholeRedraw(const Form& f, const Machine& m, const TerminalSize& size) {
  TerminalModel t(size);
  t.Feed(Frame(*RendererFor(f), m, size));
  return t.Pixels();
}

TEST(PixelRenderer, MovesRedrawOnlyTheirCellsAndLookLikeAWholeRedraw) {
  for (const Form& f : kForms) {
    for (const TerminalSize& size : kSizes) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                   " cells " + std::to_string(size.cellWidth) + "x" + std::to_string(size.cellHeight));
      const auto renderer = RendererFor(f);
      ScreenRenderer& r = *renderer;
      TerminalModel t(size);
      Machine m = BusyPicture();
      const std::string first = Frame(r, m, size);
      t.Feed(first);
      EXPECT_TRUE(Frame(r, m, size).empty()) << "nothing changed";

      // A disc, the status texts, then a disc over the first one's cells.
      const PictureLayout at = FitPicture(size, 1);
      const PixelPicture picture{at.columns, at.rows, size.cellWidth, size.cellHeight};
      for (int move = 0; move < 3; ++move) {
        const Machine before = m;
        if (move == 0) Disc(m, 93, 377, 25, 4);
        if (move == 1) Box(m, 8, 400, 333, 456, 1);
        if (move == 2) Disc(m, 100, 370, 25, 9);
        const std::string frame = Frame(r, m, size);
        // The first image stands at the first changed rectangle's top-left
        // cell, and the images draw within the changed rectangles (a sixel
        // only the pixels that change there, a kitty piece the rectangle
        // around them).
        const std::vector<CellRect> rects = ChangedCells(before.pixels, m.pixels, picture);
        ASSERT_FALSE(rects.empty());
        int changedPixels = 0;
        for (const CellRect& c : rects) changedPixels += c.columns * size.cellWidth * c.rows * size.cellHeight;
        EXPECT_LT(changedPixels * 8, picture.columns * size.cellWidth * picture.rows * size.cellHeight);
        const std::string image = f.form == GraphicsForm::Sixel ? "\x1bP" : "\x1b_Ga=T";
        const size_t imageAt = frame.find(image);
        ASSERT_NE(imageAt, std::string::npos);
        const std::string place = "\x1b[" + std::to_string(at.row + rects[0].row + 1) + ";" +
                                  std::to_string(at.column + rects[0].column + 1) + "H";
        EXPECT_EQ(frame.rfind("\x1b[", imageAt), frame.rfind(place, imageAt)) << "move " << move;
        t.Feed(frame);
        std::vector<bool> inRects(t.Drawn().size(), false);
        const int width = size.columns * size.cellWidth;
        for (const CellRect& c : rects) {
          for (int y = (at.row + c.row) * size.cellHeight; y < (at.row + c.row + c.rows) * size.cellHeight; ++y) {
            for (int x = (at.column + c.column) * size.cellWidth;
                 x < (at.column + c.column + c.columns) * size.cellWidth; ++x) {
              inRects[static_cast<size_t>(y * width + x)] = true;
            }
          }
        }
        size_t drawn = 0, outside = 0;
        for (size_t i = 0; i < inRects.size(); ++i) {
          drawn += t.Drawn()[i];
          outside += t.Drawn()[i] && !inRects[i];
        }
        EXPECT_GT(drawn, 0u) << "move " << move;
        EXPECT_EQ(outside, 0u) << "move " << move;
        EXPECT_FALSE(t.DrewOutside());
        EXPECT_TRUE(t.Pixels() == WholeRedraw(f, m, size)) << "move " << move;
      }
    }
  }
}

TEST(PixelRenderer, WholeRedrawWhenTheChangeIsLargeThePaletteOrTheSizeChanges) {
  const TerminalSize size{100, 37, 10, 20};
  const TerminalSize larger{110, 40, 10, 20};
  struct Case {
    const char* what;
    void (*change)(Machine&);
    TerminalSize to;
  } cases[] = {
      {"over half the picture", [](Machine& m) { Box(m, 0, 0, 640, 300, 2); }, size},
      {"the palette", [](Machine& m) { m.palette[3] = {1, 2, 3}; }, size},
      {"the terminal's size", [](Machine&) {}, larger},
  };
  for (const Form& f : kForms) {
    for (const Case& c : cases) {
      const auto renderer = RendererFor(f);
      ScreenRenderer& r = *renderer;
      Machine m = BusyPicture();
      const std::string first = Frame(r, m, size);
      c.change(m);
      const std::string frame = Frame(r, m, c.to);
      const PictureLayout at = FitPicture(c.to, 1);
      const std::pair wholeSize{at.columns * c.to.cellWidth, at.rows * c.to.cellHeight};
      TerminalModel t(c.to);
      t.Feed(frame);
      EXPECT_EQ(t.ImageSizes(), std::vector{wholeSize}) << f.name << ": " << c.what;
      EXPECT_TRUE(t.Pixels() == WholeRedraw(f, m, c.to)) << f.name << ": " << c.what;
    }
  }
}

// A terminal may report any cell size, down to one pixel: the picture is
// drawn, and moves on it end as a whole redraw would.
TEST(PixelRenderer, TinyCellsDraw) {
  const TerminalSize sizes[] = {{80, 24, 1, 1}, {80, 24, 1, 2}, {200, 60, 2, 1}, {41, 13, 3, 3}, {40, 12, 1, 1}};
  for (const Form& f : kForms) {
    for (const TerminalSize& size : sizes) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                   " cells " + std::to_string(size.cellWidth) + "x" + std::to_string(size.cellHeight));
      const auto renderer = RendererFor(f);
      ScreenRenderer& r = *renderer;
      TerminalModel t(size);
      Machine m = BusyPicture();
      t.Feed(Frame(r, m, size));
      for (int i = 0; i < 12; ++i) {
        Disc(m, i % 2 ? 1 : 638, (i * 41) % 480, 1 + i % 3, static_cast<uint8_t>(i));
        Disc(m, (i * 97) % 640, (i * 61) % 480, 2 + i % 25, static_cast<uint8_t>(15 - i));
        t.Feed(Frame(r, m, size));
        EXPECT_FALSE(t.DrewOutside());
      }
      EXPECT_TRUE(t.Pixels() == WholeRedraw(f, m, size));
    }
  }
}

// A kitty terminal that shows the busy picture.
struct KittyTerminal {
  const TerminalSize size{100, 37, 10, 20};
  ScreenRenderer r{GraphicsForm::Kitty, true};
  TerminalModel t{size};
  Machine m = BusyPicture();
  KittyTerminal() { t.Feed(Frame(r, m, size)); }
};

// The line under the board goes back and forth between two texts: from the
// second time on, each is the image sent before, placed again.
TEST(PixelRenderer, KittyPlacesAPieceItSentBeforeAgain) {
  KittyTerminal k;
  auto& [size, r, t, m] = k;
  for (int i = 0; i < 6; ++i) {
    Box(m, 8, 440, 300, 456, static_cast<uint8_t>(i % 2 ? 1 : 4));
    const std::string frame = Frame(r, m, size);
    t.Feed(frame);
    EXPECT_EQ(frame.find("a=T") == std::string::npos, i >= 2) << i;
    if (i >= 2) {
      EXPECT_LT(frame.size(), 100u) << i;
    }
    EXPECT_TRUE(t.Pixels() == WholeRedraw(Form{"kitty", GraphicsForm::Kitty}, m, size)) << i;
  }
}

TEST(PixelRenderer, KittyPiecesDoNotPileUp) {
  KittyTerminal k;
  auto& [size, r, t, m] = k;
  size_t most = 0;
  for (int i = 0; i < 300; ++i) {
    // Small changes all over, some hiding earlier ones, some not.
    Disc(m, (i * 97) % 640, (i * 61) % 480, 5 + i % 20, static_cast<uint8_t>(i % 16));
    t.Feed(Frame(r, m, size));
    most = std::max(most, t.ImageCount());
  }
  EXPECT_LE(most, 65u);
  EXPECT_TRUE(t.Pixels() == WholeRedraw(Form{"kitty", GraphicsForm::Kitty}, m, size));
}

}  // namespace
}  // namespace mvk
