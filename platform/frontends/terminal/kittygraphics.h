// The kitty graphics encoder: the picture as images that the terminal keeps
// apart from its cells (a clear of the screen leaves them), each a PNG of
// only the colours it uses at as few bits a pixel as they need (a piece of
// the board has two or three colours: a bit or two a pixel before zlib,
// where RGB would take 24), or zlib-compressed RGB where that is shorter (a
// small image, where the PNG's own chunks weigh more), in chunks of base64,
// shown at the terminal's own pixels where the cursor stands, asking for no
// answers (they would come back as input) and leaving the cursor where it
// was.
//
// The whole picture is one image; a change after it is a piece over it,
// above the pieces before it. The terminal keeps each image in its memory,
// so a piece the same as one sent before for the same cells (the line under
// the board goes back and forth between two texts) is that image placed
// again, a few bytes; the few pieces last hidden by others are kept for
// that, and older hidden ones go. Past a number of pieces, the whole
// picture is to be sent again.
//
// Pure: no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/frontends/terminal/picturelayout.h"
#include "platform/machine/machine.h"

namespace mvk {

class KittyImages {
 public:
  // Appends the deletion of every image: the terminal was cleared, or shows
  // the text screen now.
  void Erase(std::string& out);

  // A whole picture follows: the old images go first (deleted where
  // `shown`: a new one would stand over them, and all stay in the
  // terminal's memory).
  void StartWhole(bool shown, std::string& out);
  // Appends the whole picture, `width` x `height` palette indices.
  void AppendWhole(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                   std::string& out);
  // Appends a piece of palette indices over the picture's pixels `rect`,
  // shown from the top-left corner of the cell the cursor stands in (which
  // holds the rect's top-left pixel: cells of `cellWidth` x `cellHeight`),
  // and the deletion of the hidden pieces no longer kept.
  void AppendPiece(const PixelRect& rect, int cellWidth, int cellHeight, const std::vector<uint8_t>& pixels,
                   const std::array<Rgb, 16>& palette, std::string& out);

  // Whether `more` pieces would leave too many in the terminal's memory.
  bool TooMany(size_t more) const { return pieces_.size() + more > kMostPieces; }

 private:
  static constexpr size_t kMostPieces = 64;
  static constexpr size_t kKeptHidden = 8;
  struct Piece {
    uint32_t id;
    PixelRect rect;               // the picture's pixels it covers
    std::vector<uint8_t> pixels;  // what it shows there
    bool hidden = false;          // under a later piece that covers it whole
  };
  std::vector<Piece> pieces_;  // over the whole picture, the last placed last
  uint32_t nextId_ = 2;        // 1 is the whole picture
  uint32_t nextZ_ = 1;         // each placement above the ones before it
};

}  // namespace mvk
