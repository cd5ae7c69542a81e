#include "platform/frontends/terminal/picturelayout.h"

#include <algorithm>

#include "platform/machine/machine.h"

namespace mvk {

PictureLayout FitPicture(const TerminalSize& size, int spareRows) {
  const int rows = std::max(1, size.rows - spareRows);
  // The cells' shape: height over width, 2 where the terminal does not say.
  const double aspect = size.cellWidth > 0 && size.cellHeight > 0
                            ? static_cast<double>(size.cellHeight) / size.cellWidth
                            : 2.0;
  const double cellsWide = 4.0 / 3.0 * aspect;  // picture columns per picture row
  PictureLayout p;
  if (size.columns >= rows * cellsWide) {
    p.rows = rows;
    p.columns = std::max(1, static_cast<int>(rows * cellsWide + 0.5));
  } else {
    p.columns = size.columns;
    p.rows = std::max(1, static_cast<int>(size.columns / cellsWide + 0.5));
  }
  p.columns = std::min(p.columns, size.columns);
  p.rows = std::min(p.rows, rows);
  p.column = (size.columns - p.columns) / 2;
  p.row = (rows - p.rows) / 2;
  return p;
}

std::optional<std::pair<int, int>> ScreenPixelAt(const PictureLayout& at, int column, int row) {
  const int x = column - at.column, y = row - at.row;
  if (x < 0 || y < 0 || x >= at.columns || y >= at.rows) return std::nullopt;
  return std::pair{(2 * x + 1) * kScreenWidth / (2 * at.columns), (2 * y + 1) * kScreenHeight / (2 * at.rows)};
}

PixelPlace PlacePixels(const PictureLayout& area, const TerminalSize& size, int largestWidth, int largestHeight) {
  PixelPlace place{area, PixelPicture{area.columns, area.rows, size.cellWidth, size.cellHeight}};
  const int cw = size.cellWidth, ch = size.cellHeight;
  if (largestWidth <= 0 || largestHeight <= 0 || cw <= 0 || ch <= 0) return place;
  if (area.columns * cw <= largestWidth && area.rows * ch <= largestHeight) return place;
  // The room: the terminal's rows above the last, and the largest graphic.
  const int roomRows = std::max(1, size.rows - 1);  // the last row is the hint's
  const int roomWidth = std::min(size.columns * cw, largestWidth);
  const int roomHeight = std::min(roomRows * ch, largestHeight);
  const int scale = std::min(roomWidth / kScreenWidth, roomHeight / kScreenHeight);
  int width = kScreenWidth * scale, height = kScreenHeight * scale;
  if (scale < 1) {
    width = std::min(roomWidth, roomHeight * 4 / 3);
    height = width * 3 / 4;
  }
  if (width <= 0 || height <= 0) return place;
  PictureLayout& at = place.at;
  at.columns = std::min(size.columns, (width + cw - 1) / cw);
  at.rows = std::min(roomRows, (height + ch - 1) / ch);
  at.column = (size.columns - at.columns) / 2;
  at.row = (roomRows - at.rows) / 2;
  place.picture = PixelPicture{at.columns, at.rows, cw, ch, width, height};
  return place;
}

}  // namespace mvk
