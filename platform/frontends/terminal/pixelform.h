// The graphics screen in a pixel form (sixel or kitty's protocol): the
// picture drawn at the terminal's own pixels, and after it only the
// rectangles of cells that a change covers, each drawn again with the same
// mapping of terminal pixels to screen pixels so that it fits the rest to
// the pixel. A large change, a new palette or a new place sends the whole
// picture again.
//
// Pure: no I/O. sixel.h and kittygraphics.h encode the images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontends/terminal/kittygraphics.h"
#include "platform/frontends/terminal/picturelayout.h"
#include "platform/machine/machine.h"

namespace mvk {

// Along one axis: the source pixels [first, last) that cells [cell, cell +
// count) show, when `cells` cells of `cellPixels` show `sourcePixels` (in
// the first `screenPixels` of their pixels, where given).
struct SourceSpan {
  int first = 0, last = 0;
  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};
SourceSpan CellsToSource(int cell, int count, int cells, int cellPixels, int sourcePixels, int screenPixels = 0);

// The rectangles of cells that show a pixel that differs between `before`
// and `after` (both 640x480): per row of cells the columns from the first
// changed one to the last, rows stacked into one rectangle while that wastes
// little (a disc's rows make one, a line of text under it another). Empty when nothing changed.
std::vector<CellRect> ChangedCells(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                   const PixelPicture& picture);

// The palette indices of the screen pixels of `rect`, row by row.
std::vector<uint8_t> ScaledPixels(const std::vector<uint8_t>& pixels, const PixelPicture& picture,
                                  const CellRect& rect);

class PixelForm {
 public:
  // `form`: Sixel or Kitty.
  explicit PixelForm(GraphicsForm form) : form_(form) {}

  // Sixel: the terminal can keep colour registers between pictures. Each
  // whole picture then sets it to (mode 1070 reset) and defines all 16
  // colours, and the changes after it define none.
  void SetColourRegistersKept(bool kept) {
    keptColours_ = kept;
    shown_ = false;  // defined with the next whole picture
  }

  // Whether `m`'s picture or palette differ from what the terminal was last
  // sent.
  bool Changed(const Machine& m) const { return sentPixels_ != m.pixels || sentPalette_ != m.palette; }

  // Whether a picture stands on the terminal: it stays until the screen
  // leaves graphics, over the cells under it.
  bool Shown() const { return shown_; }

  // The picture goes (the terminal was cleared, or shows the text screen
  // now): appends what takes kitty's images away, which a clear leaves.
  void Erase(std::string& out);

  // Appends what brings the terminal's picture to `m`'s graphics screen,
  // standing `at` and drawn as `picture`. True when it wrote any: the cursor
  // then stands elsewhere (the pen is as it was: images do not use it).
  bool Draw(const Machine& m, const PictureLayout& at, const PixelPicture& picture, std::string& out);

 private:
  GraphicsForm form_;
  bool keptColours_ = false;
  bool shown_ = false;
  // The picture as the terminal shows it.
  std::vector<uint8_t> sentPixels_;
  std::array<Rgb, 16> sentPalette_{};
  PictureLayout sentLayout_{};
  KittyImages kitty_;
};

}  // namespace mvk
