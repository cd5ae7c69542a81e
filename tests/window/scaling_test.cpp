// The picture in the window: placed with its shape kept, whole multiples
// exact, every picture pixel covering the same area between them, and a
// partial redraw that leaves the window as a full one would.
#include "platform/frontends/window/scaling.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace mvk {

void PrintTo(const Box& b, std::ostream* out) { *out << "(" << b.x0 << ", " << b.y0 << ") to (" << b.x1 << ", " << b.y1 << ")"; }

namespace {

RgbImage RandomPicture(int width, int height, uint32_t seed) {
  std::mt19937 random(seed);
  RgbImage p{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    p.pixels.push_back({static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
  }
  return p;
}

struct Window {
  std::vector<uint32_t> pixels;
  PixelBuffer buffer;
  Window(int width, int height, int pitch = 0) {
    if (pitch == 0) pitch = width;
    pixels.assign(static_cast<size_t>(pitch) * height, 0xDEADBEEF);
    buffer = {pixels.data(), width, height, pitch, {}};
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * buffer.pitch + x]; }
};

uint32_t Packed(const Rgb& c) { return PixelLayout{}.Pack(c.r, c.g, c.b); }

TEST(PlacePicture, KeepsTheShapeCentredAndMeetsWholeMultiplesExactly) {
  struct Case {
    int width, height, windowWidth, windowHeight;
    Box expected;
  };
  for (const Case& c : {
           Case{640, 480, 640, 480, {0, 0, 640, 480}},
           Case{640, 480, 1280, 960, {0, 0, 1280, 960}},
           Case{640, 400, 640, 480, {0, 40, 640, 440}},      // the text screen in the first window
           Case{640, 480, 1920, 1080, {240, 0, 1680, 1080}},  // full screen, wider than 4:3
           Case{640, 480, 500, 1000, {0, 312, 500, 687}},     // taller than 4:3
           Case{640, 480, 1, 1, {0, 0, 1, 1}},
           Case{640, 480, 0, 480, {}},
       }) {
    EXPECT_EQ(PlacePicture(c.width, c.height, c.windowWidth, c.windowHeight), c.expected)
        << c.windowWidth << "x" << c.windowHeight;
  }
}

TEST(ChangedBox, HoldsEveryPixelThatDiffers) {
  const RgbImage a = RandomPicture(40, 30, 1);
  RgbImage b = a;
  EXPECT_TRUE(ChangedBox(a, b).Empty());
  b.pixels[5 * 40 + 7].r ^= 1;
  EXPECT_EQ(ChangedBox(a, b), (Box{7, 5, 8, 6}));
  b.pixels[20 * 40 + 2].b ^= 1;
  EXPECT_EQ(ChangedBox(a, b), (Box{2, 5, 8, 21}));
  EXPECT_EQ(ChangedBox(a, RandomPicture(40, 25, 1)), (Box{0, 0, 40, 25})) << "a new size: all of it";
}

// At a whole multiple each picture pixel is a square of its own colour, and
// around the picture the window is black; the rows' padding is left alone.
TEST(Scaler, WholeMultiplesAreSquaresOfOneColourInABlackFrame) {
  const RgbImage picture = RandomPicture(7, 5, 2);
  for (int scale : {1, 2, 3}) {
    // Wider than the picture's shape, then taller.
    for (const auto& [width, height] : {std::pair{7 * scale + 6, 5 * scale}, {7 * scale, 5 * scale + 2}}) {
      Window window(width, height, width + 3);
      Scaler scaler;
      EXPECT_EQ(scaler.DrawAll(picture, window.buffer), (Box{0, 0, width, height}));
      const Box place = scaler.Placement();
      ASSERT_EQ(place, (Box{(width - 7 * scale) / 2, (height - 5 * scale) / 2, (width + 7 * scale) / 2,
                            (height + 5 * scale) / 2}));
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < window.buffer.pitch; ++x) {
          uint32_t want = 0xDEADBEEF;
          if (x < width && (x < place.x0 || x >= place.x1 || y < place.y0 || y >= place.y1)) {
            want = Packed({0, 0, 0});
          } else if (x < width) {
            want = Packed(picture.pixels[static_cast<size_t>((y - place.y0) / scale * 7 + (x - place.x0) / scale)]);
          }
          ASSERT_EQ(window.At(x, y), want) << "scale " << scale << " at " << x << "," << y;
        }
      }
    }
  }
}

// Between whole multiples every picture pixel covers the same area: a lone
// white pixel anywhere on black sums to the same light, so that strokes of
// one width stay of one width.
TEST(Scaler, BetweenWholeMultiplesEveryPixelCoversTheSameArea) {
  for (const auto& [width, height] : {std::pair{13, 7}, {17, 9}, {25, 11}}) {
    double first = -1;
    for (int at = 0; at < 10 * 6; ++at) {
      RgbImage picture{10, 6, std::vector<Rgb>(60, Rgb{0, 0, 0})};
      picture.pixels[static_cast<size_t>(at)] = {255, 255, 255};
      Window window(width, height);
      Scaler scaler;
      scaler.DrawAll(picture, window.buffer);
      double light = 0;
      for (uint32_t p : window.pixels) light += p & 0xFF;
      const Box place = scaler.Placement();
      const double area = 255.0 * (place.x1 - place.x0) * (place.y1 - place.y0) / 60;
      EXPECT_NEAR(light, area, 255.0 * 0.1) << width << "x" << height << " pixel " << at;
      if (first < 0) first = light;
      EXPECT_NEAR(light, first, 255.0 * 0.1) << width << "x" << height << " pixel " << at;
    }
  }
}

TEST(Scaler, SmallerThanThePictureTakesThePixelAtEachCentre) {
  const RgbImage picture = RandomPicture(8, 4, 3);
  Window window(4, 2);
  Scaler scaler;
  scaler.DrawAll(picture, window.buffer);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(window.At(x, y), Packed(picture.pixels[(2 * y + 1) * 8 + 2 * x + 1]));
  }
}

// What changed, drawn over the old picture, leaves the window exactly as
// drawing the new picture whole does, and says which part it drew.
TEST(Scaler, APartialDrawingEqualsAFullOne) {
  for (const auto& [width, height] : {std::pair{40, 30}, {100, 61}, {57, 44}, {20, 15}}) {
    RgbImage before = RandomPicture(40, 30, 4), after = before;
    for (int y = 11; y < 14; ++y) {
      for (int x = 20; x < 23; ++x) after.pixels[static_cast<size_t>(y * 40 + x)] = {1, 2, 3};
    }
    Window partial(width, height), full(width, height);
    Scaler a, b;
    a.DrawAll(before, partial.buffer);
    const std::vector<uint32_t> old = partial.pixels;
    const Box drawn = a.Draw(after, ChangedBox(before, after), partial.buffer);
    b.DrawAll(after, full.buffer);
    EXPECT_EQ(partial.pixels, full.pixels) << width << "x" << height;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = x >= drawn.x0 && x < drawn.x1 && y >= drawn.y0 && y < drawn.y1;
        if (!inside) {
          EXPECT_EQ(partial.At(x, y), old[static_cast<size_t>(y * width + x)]) << x << "," << y;
        }
      }
    }
  }
}

TEST(PixelLayout, PacksEachColourInItsPlaceWithTheOpaqueBits) {
  const PixelLayout bgra{8, 16, 24, 0xFF};
  EXPECT_EQ(bgra.Pack(0x11, 0x22, 0x33), 0x332211FFu);
  EXPECT_EQ(PixelLayout{}.Pack(0x11, 0x22, 0x33), 0x00112233u);
}

}  // namespace
}  // namespace mvk
