#include "platform/frontends/terminal/blockcells.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/machine/machine.h"

namespace mvk {

namespace {

constexpr size_t kPictureSize = static_cast<size_t>(kScreenWidth) * kScreenHeight;

// A glyph's coverage of the cell's 8x8 samples: bit 8 * row + column, row 0
// at the top, column 0 at the left.
constexpr uint64_t kEveryRow = 0x0101010101010101;
constexpr uint64_t LowerEighths(int n) { return ~uint64_t{0} << (8 * (8 - n)); }
constexpr uint64_t LeftEighths(int n) { return ((uint64_t{1} << n) - 1) * kEveryRow; }
constexpr uint64_t kUpperLeft = 0x0F0F0F0F, kUpperRight = 0xF0F0F0F0;
constexpr uint64_t kLowerLeft = kUpperLeft << 32, kLowerRight = kUpperRight << 32;

// The shapes the cells are made of, in the order a tie is decided (the space
// comes before them all). A shape and its complement are the same choice
// with the colours swapped, so each is tried once; `complement` is the glyph
// that draws the other part, where there is one.
struct Shape {
  uint64_t mask;
  char32_t glyph;
  char32_t complement;
};
constexpr std::array<Shape, 19> kShapes = {{
    {LowerEighths(4), U'\u2584', U'\u2580'},  // lower half, upper half
    {LeftEighths(4), U'\u258C', U'\u2590'},   // left half, right half
    {LowerEighths(1), U'\u2581', 0},          // lower one eighth ... seven eighths
    {LowerEighths(2), U'\u2582', 0},
    {LowerEighths(3), U'\u2583', 0},
    {LowerEighths(5), U'\u2585', 0},
    {LowerEighths(6), U'\u2586', 0},
    {LowerEighths(7), U'\u2587', 0},
    {LeftEighths(1), U'\u258F', 0},  // left one eighth ... seven eighths
    {LeftEighths(2), U'\u258E', 0},
    {LeftEighths(3), U'\u258D', 0},
    {LeftEighths(5), U'\u258B', 0},
    {LeftEighths(6), U'\u258A', 0},
    {LeftEighths(7), U'\u2589', 0},
    {kUpperLeft, U'\u2598', U'\u259F'},  // one quadrant, the other three
    {kUpperRight, U'\u259D', U'\u2599'},
    {kLowerLeft, U'\u2596', U'\u259C'},
    {kLowerRight, U'\u2597', U'\u259B'},
    {kUpperLeft | kLowerRight, U'\u259A', U'\u259E'},  // the two diagonals
}};

// The best cell for the samples of each colour (`masks[c]`: the samples of
// colour c). Every shape is tried with, as its colour, the colour most of
// its samples have and, behind it, the colour most of the others have: the
// two choices do not depend on each other, so this is the best pair.
BlockCell BestOfMasks(const std::array<uint64_t, 16>& masks) {
  std::array<uint8_t, 16> present{};
  std::array<int, 16> total{};
  int count = 0;
  for (int c = 0; c < 16; ++c) {
    if (masks[static_cast<size_t>(c)] == 0) continue;
    present[static_cast<size_t>(count++)] = static_cast<uint8_t>(c);
    total[static_cast<size_t>(c)] = std::popcount(masks[static_cast<size_t>(c)]);
  }
  // The space: the commonest colour alone.
  uint8_t commonest = present[0];
  for (int i = 1; i < count; ++i) {
    if (total[present[static_cast<size_t>(i)]] > total[commonest]) commonest = present[static_cast<size_t>(i)];
  }
  BlockCell best{U' ', commonest, commonest};
  if (count == 1) return best;
  int bestScore = total[commonest];
  const Shape* bestShape = nullptr;
  for (const Shape& shape : kShapes) {
    int inside = -1, outside = -1;
    uint8_t fg = 0, bg = 0;
    for (int i = 0; i < count; ++i) {
      const uint8_t c = present[static_cast<size_t>(i)];
      const int in = std::popcount(masks[c] & shape.mask);
      const int out = total[c] - in;
      if (in > inside) {
        inside = in;
        fg = c;
      }
      if (out > outside) {
        outside = out;
        bg = c;
      }
    }
    if (inside + outside > bestScore) {
      bestScore = inside + outside;
      best = {shape.glyph, fg, bg};
      bestShape = &shape;
    }
  }
  if (bestShape != nullptr && bestShape->complement != 0 && total[best.fg] > total[best.bg]) {
    best = {bestShape->complement, best.bg, best.fg};
  }
  return best;
}

// The source pixel whose area the centre of sample `sample` (of `samples`
// along the axis) falls in. The same rule as the pixel forms' scaling, so a
// cell and its neighbours share one grid.
int SampleSource(int sample, int samples, int sourcePixels) {
  return static_cast<int>((2 * int64_t{sample} + 1) * sourcePixels / (2 * int64_t{samples}));
}

}  // namespace

BlockCell BestBlockCell(const CellSamples& samples) {
  std::array<uint64_t, 16> masks{};
  for (size_t i = 0; i < samples.size(); ++i) masks[samples[i] & 15] |= uint64_t{1} << i;
  return BestOfMasks(masks);
}

BlockConverter::Key BlockConverter::Sample(const uint8_t* pixels, int column, int row) const {
  const int* xs = &sourceX_[static_cast<size_t>(8 * column)];
  const int* ys = &sourceY_[static_cast<size_t>(8 * row)];
  Key key;
  for (int r = 0; r < 8; ++r) {
    const uint8_t* line = pixels + static_cast<size_t>(ys[r]) * kScreenWidth;
    uint64_t v = 0;
    for (int x = 0; x < 8; ++x) v |= uint64_t{static_cast<uint8_t>(line[xs[x]] & 15)} << (4 * x);
    key.words[static_cast<size_t>(r >> 1)] |= v << (32 * (r & 1));
  }
  return key;
}

BlockCell BlockConverter::Lookup(const Key& key) {
  if (cache_.empty()) cache_.resize(kCacheSlots);
  uint64_t h = key.words[0] * 0x9E3779B97F4A7C15u;
  h = (h ^ (h >> 29) ^ key.words[1]) * 0xBF58476D1CE4E5B9u;
  h = (h ^ (h >> 31) ^ key.words[2]) * 0x94D049BB133111EBu;
  h = (h ^ (h >> 29) ^ key.words[3]) * 0x9E3779B97F4A7C15u;
  const size_t mask = kCacheSlots - 1;
  size_t i = static_cast<size_t>(h >> 40) & mask;
  for (; cache_[i].used; i = (i + 1) & mask) {
    if (cache_[i].key == key) return cache_[i].cell;
  }
  std::array<uint64_t, 16> masks{};
  for (size_t s = 0; s < 64; ++s) {
    masks[(key.words[s >> 4] >> (4 * (s & 15))) & 15] |= uint64_t{1} << s;
  }
  const BlockCell cell = BestOfMasks(masks);
  if (cacheUsed_ >= kCacheSlots / 2) {
    std::fill(cache_.begin(), cache_.end(), Slot{});
    cacheUsed_ = 0;
    i = static_cast<size_t>(h >> 40) & mask;
  }
  cache_[i] = {key, cell, true};
  ++cacheUsed_;
  return cell;
}

void BlockConverter::ConvertRange(const uint8_t* pixels, int row, int firstColumn, int lastColumn) {
  BlockCell* out = &cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_)];
  // Runs of one pattern (the board's plain stretches) skip the cache.
  Key last;
  BlockCell lastCell;
  bool any = false;
  for (int c = firstColumn; c <= lastColumn; ++c) {
    const Key key = Sample(pixels, c, row);
    if (!any || !(key == last)) {
      lastCell = Lookup(key);
      last = key;
      any = true;
    }
    out[c] = lastCell;
  }
}

const std::vector<BlockCell>& BlockConverter::Convert(std::span<const uint8_t> pixels, int columns, int rows) {
  if (columns < 1 || rows < 1 || columns > kMaxBlockColumns || rows > kMaxBlockRows) {
    columns_ = rows_ = 0;
    cells_.clear();
    lastPixels_.clear();
    return cells_;
  }
  const uint8_t* px = pixels.data();
  if (pixels.size() != kPictureSize) {
    padded_.assign(kPictureSize, 0);
    std::copy_n(pixels.begin(), std::min(pixels.size(), kPictureSize), padded_.begin());
    px = padded_.data();
  }

  if (columns != columns_ || rows != rows_ || lastPixels_.empty()) {
    columns_ = columns;
    rows_ = rows;
    sourceX_.resize(static_cast<size_t>(8 * columns));
    sourceY_.resize(static_cast<size_t>(8 * rows));
    for (int s = 0; s < 8 * columns; ++s) sourceX_[static_cast<size_t>(s)] = SampleSource(s, 8 * columns, kScreenWidth);
    for (int s = 0; s < 8 * rows; ++s) sourceY_[static_cast<size_t>(s)] = SampleSource(s, 8 * rows, kScreenHeight);
    cells_.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), BlockCell{});
    for (int r = 0; r < rows; ++r) ConvertRange(px, r, 0, columns - 1);
    lastPixels_.assign(px, px + kPictureSize);
    return cells_;
  }

  // Only the sampled rows are compared, and kept: the others never count
  // while the size stays, and a new size starts from the whole picture. A
  // changed row is kept only at the end, as the next row of cells may sample
  // it too.
  changedRows_.clear();
  for (int r = 0; r < rows; ++r) {
    // The changed source columns on the rows this row of cells samples.
    int minX = kScreenWidth, maxX = -1;
    for (int j = 0; j < 8; ++j) {
      const int y = sourceY_[static_cast<size_t>(8 * r + j)];
      const uint8_t* now = px + static_cast<size_t>(y) * kScreenWidth;
      const uint8_t* before = &lastPixels_[static_cast<size_t>(y) * kScreenWidth];
      if (std::memcmp(now, before, kScreenWidth) == 0) continue;
      int first = 0, last = kScreenWidth - 1;
      while (now[first] == before[first]) ++first;
      while (now[last] == before[last]) --last;
      minX = std::min(minX, first);
      maxX = std::max(maxX, last);
      changedRows_.push_back(y);
    }
    if (maxX < 0) continue;
    // The cells with samples in [minX, maxX]: none when the change falls
    // between two samples.
    int c0 = 0;
    while (c0 < columns && sourceX_[static_cast<size_t>(8 * c0 + 7)] < minX) ++c0;
    int c1 = columns - 1;
    while (c1 >= 0 && sourceX_[static_cast<size_t>(8 * c1)] > maxX) --c1;
    if (c0 <= c1) ConvertRange(px, r, c0, c1);
  }
  for (int y : changedRows_) {
    std::memcpy(&lastPixels_[static_cast<size_t>(y) * kScreenWidth], px + static_cast<size_t>(y) * kScreenWidth,
                kScreenWidth);
  }
  return cells_;
}

}  // namespace mvk
