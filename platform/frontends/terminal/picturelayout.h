// Where the graphics screen's picture stands on the terminal: the largest
// 4:3 area of cells that fits, and in the pixel forms the terminal pixels it
// is drawn at, inside the largest graphic the terminal shows.
//
// Pure: no I/O.
#pragma once

#include <optional>
#include <utility>

#include "platform/frontends/terminal/terminalsize.h"

namespace mvk {

// How the graphics screen is shown: character cells of Unicode blocks (every
// terminal), or pixels through a terminal graphics protocol.
enum class GraphicsForm { Blocks, Sixel, Kitty };

// Where the picture stands on the terminal, in cells.
struct PictureLayout {
  int column = 0, row = 0, columns = 0, rows = 0;
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};
// The largest 4:3 area (in pixels: the cells' own shape counts) that fits
// `size`, centred, less `spareRows` at the bottom.
PictureLayout FitPicture(const TerminalSize& size, int spareRows);

// The graphics screen's pixel (x, y) that terminal cell (column, row) shows
// when the picture stands `at`: the one under the cell's centre; nothing
// outside the picture.
std::optional<std::pair<int, int>> ScreenPixelAt(const PictureLayout& at, int column, int row);

// The pixel forms draw the picture at the terminal's own pixels: `columns` x
// `rows` cells of `cellWidth` x `cellHeight`, each screen pixel showing the
// source pixel its centre falls on. Parts of it are drawn again with the same
// mapping, so that they fit the rest to the pixel.
struct PixelPicture {
  int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
  // The picture's own size in pixels where it is smaller than its cells (a
  // whole multiple of the screen inside a terminal's largest graphic): it
  // stands at their top left, and the cells' pixels past it are not drawn.
  // 0: all of the cells' pixels.
  int width = 0, height = 0;
  int Width() const { return width > 0 ? width : columns * cellWidth; }
  int Height() const { return height > 0 ? height : rows * cellHeight; }
};

// A rectangle of the picture's cells, counted from its top-left cell.
struct CellRect {
  int column = 0, row = 0, columns = 0, rows = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// A rectangle of the picture's pixels (as the terminal shows them), counted
// from its top-left pixel.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Holds(const PixelRect& r) const {
    return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
  }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The picture's place and pixels in a pixel form: `area` as FitPicture
// gives it, kept inside the terminal's largest graphic (`largestWidth` x
// `largestHeight` pixels; 0: no limit known) at the largest whole multiple
// of the screen that fits there, or at the largest 4:3 size that does where
// none fits; centred in the same rows.
struct PixelPlace {
  PictureLayout at;
  PixelPicture picture;
};
PixelPlace PlacePixels(const PictureLayout& area, const TerminalSize& size, int largestWidth, int largestHeight);

}  // namespace mvk
