// The screen's picture scaled into the window: as large as the window allows
// with its shape kept, centred, black around it, and sharp.
//
// At a whole multiple of the picture's size every pixel becomes a square of
// window pixels of one colour. Between whole multiples every picture pixel
// still covers the same area of the window: a window pixel that two picture
// pixels share gets their colours in proportion to what each covers (a box
// filter). So a letter's strokes keep one width however the window is sized,
// where plain nearest-neighbour scaling would draw some twice as thick as
// others. Smaller than the picture, each window pixel takes the picture
// pixel at its centre.
//
// Pure: the window front end hands it the picture and a 32-bit pixel buffer
// (the window's surface), and the tests check its arithmetic.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

// A rectangle, [x0, x1) x [y0, y1).
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  friend bool operator==(const Box&, const Box&) = default;
};

// Where a picture of `width` x `height` stands in a window of `windowWidth` x
// `windowHeight`: the largest size with the picture's shape, centred.
Box PlacePicture(int width, int height, int windowWidth, int windowHeight);

// The rectangle in which two pictures of one size differ (empty: none).
Box ChangedBox(const RgbImage& a, const RgbImage& b);

// Where red, green and blue sit in a 32-bit pixel, and the bits that must be
// set (an alpha channel, opaque).
struct PixelLayout {
  int redShift = 16, greenShift = 8, blueShift = 0;
  uint32_t opaque = 0;
  uint32_t Pack(uint8_t r, uint8_t g, uint8_t b) const {
    return static_cast<uint32_t>(r) << redShift | static_cast<uint32_t>(g) << greenShift |
           static_cast<uint32_t>(b) << blueShift | opaque;
  }
};

// A 32-bit pixel buffer: `pitch` is the distance from one row to the next,
// in pixels.
struct PixelBuffer {
  uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
  PixelLayout layout;
};

class Scaler {
 public:
  // Draws all of `picture` into `target`, black around it.
  Box DrawAll(const RgbImage& picture, const PixelBuffer& target);
  // Draws the part of the window that shows `changed` (a rectangle of the
  // picture) and returns that part; the picture's size and the target's
  // must be those of the last DrawAll.
  Box Draw(const RgbImage& picture, Box changed, const PixelBuffer& target);
  // Where the picture stands in the target (after a DrawAll).
  Box Placement() const { return placement_; }

 private:
  // For each window column (or row) of the picture's place: the first
  // picture pixel it shows, and that pixel's share of 256 (the rest is the
  // next pixel's).
  struct Tap {
    int first;
    int share;
  };
  static std::vector<Tap> Taps(int source, int target);
  // The window columns (or rows) that show picture pixels [from, to).
  static void Span(const std::vector<Tap>& taps, int from, int to, int& first, int& last);

  Box placement_;
  int width_ = 0, height_ = 0;  // the picture's
  std::vector<Tap> columns_, rows_;
};

}  // namespace mvk
