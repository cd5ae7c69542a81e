// The graphics screen drawn by the plain definitions of its operations, for
// the tests to hold the graphics service's drawing against. It keeps nothing
// but the screen and the settings the game sees: no cache, no shortcut, and
// every pixel of an operation found from its definition alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk::test {

class ReferenceDrawing {
 public:
  // Draws texts with `font` (the driver's 8x8 glyphs, bit 7 leftmost).
  explicit ReferenceDrawing(const Font8x8& font) : font_(font) {}

  // The screen opened (by InitGraph or SetGraphMode): all Black; colour
  // White, fill solid White, text size 1.
  void OpenScreen();
  void SetColor(int colour) { colour_ = static_cast<uint8_t>(colour & 15); }
  // Every step along the longer axis from (x1, y1) to (x2, y2), both ends
  // included, takes the pixel nearest the ideal line across it; where two
  // are equally near, the one nearer the end point.
  void Line(int x1, int y1, int x2, int y2);
  // The outline of radius r around (x, y): a pixel at (dx, dy) from the
  // centre is on it when, with a the larger and b the smaller of |dx| and
  // |dy|, a is the whole number nearest to the square root of r² - b² (the
  // circle crosses the pixel's row, or column, nearest that pixel). A
  // negative radius draws nothing.
  void Circle(int x, int y, int r);
  void SetFillStyle(int pattern, int colour);
  // Every pixel reached from (x, y) by horizontal and vertical steps, on the
  // screen and not in the border's colour, takes the fill colour (the empty
  // pattern's is the background, Black). A seed off the screen or on the
  // border's colour paints nothing.
  void FloodFill(int x, int y, int border);
  // Cells of 8·size pixels square; sizes beyond 1 to 10 are the nearest of them.
  void SetTextStyle(int size);
  // Character i's cell has its top-left corner at (x + 8·size·i, y); each set
  // pixel of its glyph becomes a size x size block in the colour, the other
  // pixels stay as they were.
  void OutTextXY(int x, int y, std::string_view text);

  std::vector<uint8_t> pixels = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);

 private:
  void Plot(int x, int y, uint8_t colour);

  const Font8x8& font_;
  uint8_t colour_ = 15;
  int fillPattern_ = 1;
  uint8_t fillColour_ = 15;
  int textSize_ = 1;
};

}  // namespace mvk::test
