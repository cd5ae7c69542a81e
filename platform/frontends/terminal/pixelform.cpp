#include "platform/frontends/terminal/pixelform.h"

#include <algorithm>
#include <utility>

#include "platform/frontends/terminal/escapes.h"
#include "platform/frontends/terminal/sixel.h"

namespace mvk {

namespace {

// The source pixel that screen pixel `screen` (of `screenPixels` along the
// axis) shows: the one its centre falls on.
int SourceAt(int screen, int screenPixels, int sourcePixels) {
  return static_cast<int>((2 * int64_t{screen} + 1) * sourcePixels / (2 * int64_t{screenPixels}));
}

int Area(const CellRect& r) { return r.columns * r.rows; }

// The first and last of the `width` pixels in which rows `a` and `b`
// differ; false where they do not.
bool DifferingSpan(const uint8_t* a, const uint8_t* b, int width, int& first, int& last) {
  if (std::equal(a, a + width, b)) return false;
  first = 0;
  while (a[first] == b[first]) ++first;
  last = width - 1;
  while (a[last] == b[last]) --last;
  return true;
}

// The smallest rectangle of the `width` x `height` pixels that holds every
// one that differs between `before` and `after`; empty where none does (a
// picture smaller than the screen leaves some of its pixels out).
PixelRect ChangedPixels(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int width, int height) {
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (int y = 0; y < height; ++y) {
    int first = 0, last = 0;
    const size_t row = static_cast<size_t>(y * width);
    if (!DifferingSpan(&before[row], &after[row], width, first, last)) continue;
    y0 = std::min(y0, y);
    y1 = y;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

SourceSpan CellsToSource(int cell, int count, int cells, int cellPixels, int sourcePixels, int screenPixels) {
  if (screenPixels <= 0) screenPixels = cells * cellPixels;
  // Pixels past the picture show nothing: the cells' span ends at its edge.
  const int first = std::min(cell * cellPixels, screenPixels - 1);
  const int last = std::min((cell + count) * cellPixels, screenPixels) - 1;
  if (last < first) return {sourcePixels, sourcePixels};
  return {SourceAt(first, screenPixels, sourcePixels), SourceAt(last, screenPixels, sourcePixels) + 1};
}

std::vector<CellRect> ChangedCells(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                   const PixelPicture& picture) {
  const size_t size = static_cast<size_t>(kScreenWidth * kScreenHeight);
  if (picture.columns <= 0 || picture.rows <= 0 || picture.cellWidth <= 0 || picture.cellHeight <= 0) return {};
  if (before.size() != size || after.size() != size) return {CellRect{0, 0, picture.columns, picture.rows}};
  std::vector<SourceSpan> columnSpans(static_cast<size_t>(picture.columns));
  for (int c = 0; c < picture.columns; ++c) {
    columnSpans[static_cast<size_t>(c)] =
        CellsToSource(c, 1, picture.columns, picture.cellWidth, kScreenWidth, picture.Width());
  }
  std::vector<CellRect> rects;
  CellRect open;  // the rectangle still growing downwards, if any rows
  for (int r = 0; r < picture.rows; ++r) {
    const SourceSpan ys = CellsToSource(r, 1, picture.rows, picture.cellHeight, kScreenHeight, picture.Height());
    int minX = kScreenWidth, maxX = -1;
    for (int y = ys.first; y < ys.last; ++y) {
      int first = 0, last = 0;
      const size_t row = static_cast<size_t>(y * kScreenWidth);
      if (!DifferingSpan(&before[row], &after[row], kScreenWidth, first, last)) continue;
      minX = std::min(minX, first);
      maxX = std::max(maxX, last);
    }
    if (maxX < 0) {
      if (open.rows > 0) rects.push_back(open);
      open = {};
      continue;
    }
    // The cells whose pixels show a source pixel in [minX, maxX]; next to
    // each other, cells may share a source pixel. A picture narrower than
    // the source shows only some source pixels: a change in none of them
    // shows nowhere.
    int c0 = 0;
    while (c0 < picture.columns && columnSpans[static_cast<size_t>(c0)].last <= minX) ++c0;
    int c1 = picture.columns - 1;
    while (c1 >= 0 && columnSpans[static_cast<size_t>(c1)].first > maxX) --c1;
    if (c0 > c1) {
      if (open.rows > 0) rects.push_back(open);
      open = {};
      continue;
    }
    const CellRect row{c0, r, c1 - c0 + 1, 1};
    if (open.rows > 0) {
      const int left = std::min(open.column, row.column);
      const int right = std::max(open.column + open.columns, row.column + row.columns);
      const CellRect both{left, open.row, right - left, open.rows + 1};
      // Cells drawn for nothing cost less than a second image while they
      // are no more than the row itself, or a few.
      constexpr int kFewCells = 8;
      if (Area(both) - Area(open) - Area(row) <= std::max(Area(row), kFewCells)) {
        open = both;
        continue;
      }
      rects.push_back(open);
    }
    open = row;
  }
  if (open.rows > 0) rects.push_back(open);
  return rects;
}

std::vector<uint8_t> ScaledPixels(const std::vector<uint8_t>& pixels, const PixelPicture& picture,
                                  const CellRect& rect) {
  const int screenWidth = picture.Width();
  const int screenHeight = picture.Height();
  const int left = rect.column * picture.cellWidth, top = rect.row * picture.cellHeight;
  // Clipped at the picture's edge.
  const int width = std::min(rect.columns * picture.cellWidth, screenWidth - left);
  const int height = std::min(rect.rows * picture.cellHeight, screenHeight - top);
  if (width <= 0 || height <= 0) return {};
  std::vector<int> sourceX(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) sourceX[static_cast<size_t>(x)] = SourceAt(left + x, screenWidth, kScreenWidth);
  std::vector<uint8_t> scaled(static_cast<size_t>(width) * static_cast<size_t>(height));
  int lastSource = -1;
  for (int y = 0; y < height; ++y) {
    const int source = SourceAt(top + y, screenHeight, kScreenHeight);
    uint8_t* dst = &scaled[static_cast<size_t>(y) * static_cast<size_t>(width)];
    if (source == lastSource) {
      // A picture larger than the screen shows a source row on several.
      std::copy_n(dst - width, width, dst);
      continue;
    }
    lastSource = source;
    const uint8_t* line = &pixels[static_cast<size_t>(source * kScreenWidth)];
    for (int x = 0; x < width; ++x) dst[x] = line[sourceX[static_cast<size_t>(x)]] & 15;
  }
  return scaled;
}

void PixelForm::Erase(std::string& out) {
  if (form_ == GraphicsForm::Kitty) kitty_.Erase(out);
  shown_ = false;
}

bool PixelForm::Draw(const Machine& m, const PictureLayout& at, const PixelPicture& picture, std::string& out) {
  const CellRect whole{0, 0, at.columns, at.rows};
  const bool kitty = form_ == GraphicsForm::Kitty;
  bool full = !shown_ || !(at == sentLayout_) || sentPalette_ != m.palette || sentPixels_.size() != m.pixels.size();
  std::vector<CellRect> rects;
  if (!full) {
    if (sentPixels_ == m.pixels) return false;
    rects = ChangedCells(sentPixels_, m.pixels, picture);
    if (rects.empty()) return false;
    int area = 0;
    for (const CellRect& r : rects) area += Area(r);
    full = 2 * area > Area(whole) || (kitty && kitty_.TooMany(rects.size()));
  }
  if (full) rects.assign(1, whole);
  sentLayout_ = at;
  const std::vector<uint8_t> before = std::exchange(sentPixels_, m.pixels);
  sentPalette_ = m.palette;

  if (full && kitty) kitty_.StartWhole(shown_, out);
  for (const CellRect& r : rects) {
    const std::vector<uint8_t> pixels = ScaledPixels(m.pixels, picture, r);
    const int width = std::min(r.columns * picture.cellWidth, picture.Width() - r.column * picture.cellWidth);
    const int height = std::min(r.rows * picture.cellHeight, picture.Height() - r.row * picture.cellHeight);
    if (width <= 0 || height <= 0) continue;
    if (full && kitty) {
      MoveTo(out, at.column, at.row);
      kitty_.AppendWhole(pixels, width, height, m.palette, out);
    } else if (full) {
      MoveTo(out, at.column, at.row);
      if (keptColours_) out += "\x1b[?1070l";
      AppendSixel(pixels, nullptr, width, height, m.palette, keptColours_ ? SixelColours::All : SixelColours::Used,
                  out);
    } else if (!kitty) {
      // Only what differs from what the terminal shows: a sixel paints
      // over it.
      const std::vector<uint8_t> shown = ScaledPixels(before, picture, r);
      MoveTo(out, at.column + r.column, at.row + r.row);
      AppendSixel(pixels, &shown, width, height, m.palette, keptColours_ ? SixelColours::Kept : SixelColours::Used,
                  out);
    } else {
      // A kitty piece covers the changed pixels' rectangle alone, from the
      // cell its corner is in.
      const PixelRect changed = ChangedPixels(ScaledPixels(before, picture, r), pixels, width, height);
      if (changed.width == 0) continue;
      std::vector<uint8_t> piece;
      piece.reserve(static_cast<size_t>(changed.width) * static_cast<size_t>(changed.height));
      for (int y = changed.y; y < changed.y + changed.height; ++y) {
        const auto row = pixels.begin() + static_cast<ptrdiff_t>(y * width + changed.x);
        piece.insert(piece.end(), row, row + changed.width);
      }
      const PixelRect rect{r.column * picture.cellWidth + changed.x, r.row * picture.cellHeight + changed.y,
                           changed.width, changed.height};
      MoveTo(out, at.column + rect.x / picture.cellWidth, at.row + rect.y / picture.cellHeight);
      kitty_.AppendPiece(rect, picture.cellWidth, picture.cellHeight, piece, m.palette, out);
    }
  }
  shown_ = true;
  return true;
}

}  // namespace mvk
