// The kitty graphics encoder: the picture as images that the terminal keeps
// apart from its cells (a clear of the screen leaves them), each a PNG of
// only the colours it uses at as few bits a pixel as they need (a piece of
// the board has two or three colours: a bit or two a pixel before zlib,
// where RGB would take 24), in chunks of base64, shown at the terminal's own
// pixels where the cursor stands, asking for no answers (they would come
// back as input) and leaving the cursor where it was.
//
// The whole picture is one image; a change after it is a piece over it,
// above the pieces before it, and the pieces it hides go. The terminal keeps
// each image in its memory: past a number of pieces, the whole picture is
// to be sent again.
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
  // Appends a piece of `width` x `height` palette indices over the picture's
  // cells `rect`, and the deletion of the pieces it hides.
  void AppendPiece(const CellRect& rect, const std::vector<uint8_t>& pixels, int width, int height,
                   const std::array<Rgb, 16>& palette, std::string& out);

  // Whether `more` pieces would leave too many in the terminal's memory.
  bool TooMany(size_t more) const { return pieces_.size() + more > kMostPieces; }

 private:
  static constexpr size_t kMostPieces = 64;
  struct Piece {
    uint32_t id;
    CellRect rect;  // the cells it covers
  };
  std::vector<Piece> pieces_;  // over the whole picture since it was sent
  uint32_t nextId_ = 2;        // 1 is the whole picture
};

}  // namespace mvk
