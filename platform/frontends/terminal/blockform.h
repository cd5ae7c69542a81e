// The graphics screen in the block form, which every terminal shows: the
// picture as cells of Unicode block glyphs (blockcells.h finds them), and
// its texts as terminal characters where they stand on it, which blocks
// could not make legible. A row of one-letter texts at even distances (the
// board's column letters) stays evenly spaced, and texts apart on the
// picture stay apart by a blank cell at least (the computer's score and its
// column, in a small terminal).
//
// Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frontends/terminal/blockcells.h"
#include "platform/frontends/terminal/celldiff.h"
#include "platform/frontends/terminal/picturelayout.h"
#include "platform/machine/machine.h"

namespace mvk {

class BlockForm {
 public:
  // Whether `m`'s picture or its texts differ from what the cells were last
  // made from.
  bool Changed(const Machine& m) const;

  // The cells are to be made anew at the next Draw (the terminal was
  // cleared).
  void Forget() { lastPixels_.clear(); }

  // Draws `m`'s graphics screen into the cells of `grid` that `at` covers,
  // and its texts over them. The cells of the picture are those of the last
  // Draw while the picture, its texts and `at` stay the same.
  void Draw(const Machine& m, const PictureLayout& at, CellGrid& grid);

 private:
  // Notes `m`'s graphics screen as the last; true when it differs.
  bool Note(const Machine& m);

  // The graphics screen as last drawn, to tell whether it changed.
  std::vector<uint8_t> lastPixels_;
  std::array<Rgb, 16> lastPalette_{};
  std::vector<GraphicsText> lastTexts_;
  PictureLayout lastLayout_{};
  std::vector<Cell> blocks_;           // the picture's cells, row by row
  std::vector<uint8_t> withoutTexts_;  // the picture the cells are made from
  BlockConverter converter_;
};

}  // namespace mvk
