// Turns the 640x480 graphics screen into terminal cells of Unicode block
// glyphs, each a glyph in one palette colour over another.
//
// Pure: no I/O and nothing but the standard library. The block form of the
// terminal renderer shows what Convert returns; the picture has only the 16
// palette colours, so each cell's glyph and colour pair is found exactly (the
// best of every glyph and every pair of the cell's own colours), and a cell
// never shows a colour that is not in the picture.
//
// Each cell is looked at on a grid of 8x8 samples: the sample grids of all
// cells together make one grid of (8 * columns) x (8 * rows) samples over the
// whole picture, each sample the source pixel its centre falls on, so that
// neighbouring cells fit each other exactly. The glyphs are those in nearly
// every terminal font: the space, the halves, the quadrants and the lower and
// left eighths, all with their edges on that grid (never the full block: a
// space in its colour shows the same). No glyph shows a stripe across the
// middle of a cell, such as the yellow between two holes at 80x25: that cell
// takes the colours on either side of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace mvk {

// One terminal cell of the picture: `glyph` drawn in colour `fg` over `bg`
// (palette indices 0..15). A cell of one colour is a space with fg == bg.
struct BlockCell {
  char32_t glyph = U' ';
  uint8_t fg = 0, bg = 0;
  friend bool operator==(const BlockCell&, const BlockCell&) = default;
};

// The samples of one cell: palette indices (only the low 4 bits count), row by
// row from the top, left to right.
using CellSamples = std::array<uint8_t, 64>;

// The best cell for `samples`: the glyph and colours that show the most
// samples in their own colour. On a tie the simpler glyph wins (the space
// first, then the halves, the eighths, the quadrants). Where the glyph's
// complement is in the set too (the upper half for the lower one, the
// three-quarter blocks for the quadrants), the cell's commoner colour is the
// background: a font whose blocks fall short of the cell's edge then shows
// the gap in the colour around it.
BlockCell BestBlockCell(const CellSamples& samples);

// The largest picture Convert makes, the same bound the terminal puts on its
// own size; a larger one it does not trust.
inline constexpr int kMaxBlockColumns = 1000;
inline constexpr int kMaxBlockRows = 500;

class BlockConverter {
 public:
  // The cells that show `pixels` (640x480 palette indices, row by row; a
  // picture of another size counts as cut or filled out with colour 0) in
  // `columns` x `rows` terminal cells, row by row. Empty when the size is
  // below 1x1 or above kMaxBlockColumns x kMaxBlockRows.
  //
  // The cells are kept until the next call: with the same size, only the rows
  // of cells whose sampled pixels changed since the last call are looked at
  // again, and only from their first changed column to their last; a cell
  // seen before (most of the board) comes from a cache.
  const std::vector<BlockCell>& Convert(std::span<const uint8_t> pixels, int columns, int rows);

 private:
  // The samples of a cell packed as 4-bit indices, two sample rows a word:
  // what the cache knows a cell by.
  struct Key {
    std::array<uint64_t, 4> words{};
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Slot {
    Key key;
    BlockCell cell;
    bool used = false;
  };

  Key Sample(const uint8_t* pixels, int column, int row) const;
  BlockCell Lookup(const Key& key);
  void ConvertRange(const uint8_t* pixels, int row, int firstColumn, int lastColumn);

  int columns_ = 0, rows_ = 0;
  std::vector<int> sourceX_;           // the source column of each sample column
  std::vector<int> sourceY_;           // the source row of each sample row
  std::vector<uint8_t> lastPixels_;    // the picture of the last call; empty: none
  std::vector<int> changedRows_;       // the sampled rows that changed in this call
  std::vector<uint8_t> padded_;        // a picture of the wrong size, made 640x480
  std::vector<BlockCell> cells_;

  // Open addressing with linear probing; emptied whole when half full, so a
  // long game's changing pictures never make it grow.
  static constexpr size_t kCacheSlots = size_t{1} << 14;
  std::vector<Slot> cache_;
  size_t cacheUsed_ = 0;
};

}  // namespace mvk
