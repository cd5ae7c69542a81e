// The pixel forms' partial redraws: which cells a change covers, and that a
// terminal shown the partial images ends up with exactly the picture a
// whole redraw gives. A small terminal model decodes the renderer's bytes
// (cursor positions, sixel images, kitty images and their deletions).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/frontends/terminal/renderer.h"

namespace mvk {
namespace {

// --- what the terminal shows -------------------------------------------------

class TerminalModel {
 public:
  explicit TerminalModel(const TerminalSize& size)
      : size_(size), width_(size.columns * size.cellWidth), height_(size.rows * size.cellHeight),
        sixels_(static_cast<size_t>(width_ * height_), 0) {}

  void Feed(const std::string& bytes) {
    imagePixels_ = 0;
    size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] != '\x1b' || i + 1 >= bytes.size()) {
        ++i;
        continue;
      }
      const char kind = bytes[i + 1];
      if (kind == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Csi(bytes.substr(i + 2, end - i - 2), end < bytes.size() ? bytes[end] : 0);
        i = end + 1;
      } else if (kind == 'P' || kind == '_') {
        const size_t end = bytes.find("\x1b\\", i);
        const std::string body = bytes.substr(i + 2, end - i - 2);
        if (kind == 'P') Sixel(body);
        if (kind == '_' && body.rfind("G", 0) == 0) Kitty(body.substr(1));
        i = end == std::string::npos ? bytes.size() : end + 2;
      } else {
        i += 2;
      }
    }
  }

  // The screen's pixels: sixels below, kitty images above in z order.
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> px = sixels_;
    std::vector<const Image*> order;
    for (const Image& im : images_) order.push_back(&im);
    std::stable_sort(order.begin(), order.end(), [](const Image* a, const Image* b) { return a->z < b->z; });
    for (const Image* im : order) {
      for (int y = 0; y < im->height; ++y) {
        for (int x = 0; x < im->width; ++x) Put(px, im->x + x, im->y + y, im->rgb[static_cast<size_t>(y * im->width + x)]);
      }
    }
    return px;
  }

  size_t ImageCount() const { return images_.size(); }
  // The pixels of the images the last Feed drew.
  int ImagePixels() const { return imagePixels_; }
  bool DrewOutside() const { return outside_; }

 private:
  struct Image {
    uint32_t id = 0;
    int z = 0, x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> rgb;
  };

  void Put(std::vector<uint32_t>& px, int x, int y, uint32_t colour) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
      outside_ = true;
      return;
    }
    px[static_cast<size_t>(y * width_ + x)] = colour;
  }

  void Csi(const std::string& params, char final) {
    if (final == 'H') {
      int row = 1, column = 1;
      std::sscanf(params.c_str(), "%d;%d", &row, &column);
      row_ = row - 1;
      column_ = column - 1;
    }
    if (final == 'J' && params == "2") std::fill(sixels_.begin(), sixels_.end(), 0);
  }

  static int Number(const std::string& s, size_t& i) {
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
    return n;
  }

  void Sixel(const std::string& body) {
    size_t i = body.find('q');
    ASSERT_NE(i, std::string::npos);
    ++i;
    const int left = column_ * size_.cellWidth, top = row_ * size_.cellHeight;
    std::map<int, uint32_t> registers;
    uint32_t pen = 0;
    int x = 0, y = 0;
    while (i < body.size()) {
      const char c = body[i];
      if (c == '"') {
        ++i;
        int v[4] = {};
        for (int k = 0; k < 4; ++k) {
          v[k] = Number(body, i);
          if (i < body.size() && body[i] == ';') ++i;
        }
        imagePixels_ += v[2] * v[3];
      } else if (c == '#') {
        ++i;
        const int n = Number(body, i);
        if (i < body.size() && body[i] == ';') {
          ++i;
          int v[4] = {};
          for (int k = 0; k < 4; ++k) {
            v[k] = Number(body, i);
            if (k < 3 && i < body.size() && body[i] == ';') ++i;
          }
          registers[n] = 0xFF000000u | static_cast<uint32_t>(v[1] << 16 | v[2] << 8 | v[3]);
        } else {
          pen = registers[n];
        }
      } else if (c == '$') {
        x = 0;
        ++i;
      } else if (c == '-') {
        x = 0;
        y += 6;
        ++i;
      } else {
        int count = 1;
        if (c == '!') {
          ++i;
          count = Number(body, i);
        }
        const int bits = body[i++] - '?';
        for (int n = 0; n < count; ++n, ++x) {
          for (int b = 0; b < 6; ++b) {
            if (bits & (1 << b)) Put(sixels_, left + x, top + y + b, pen);
          }
        }
      }
    }
  }

  void Kitty(const std::string& body) {
    const size_t semi = body.find(';');
    std::map<std::string, std::string> keys;
    const std::string control = body.substr(0, semi);
    for (size_t p = 0; p < control.size();) {
      size_t comma = control.find(',', p);
      if (comma == std::string::npos) comma = control.size();
      const std::string kv = control.substr(p, comma - p);
      keys[kv.substr(0, kv.find('='))] = kv.substr(kv.find('=') + 1);
      p = comma + 1;
    }
    const bool first = keys.count("a") > 0;
    if (first && keys["a"] == "d") {
      if (keys["d"] == "A") images_.clear();
      if (keys["d"] == "I") {
        const uint32_t id = static_cast<uint32_t>(std::stoul(keys["i"]));
        std::erase_if(images_, [&](const Image& im) { return im.id == id; });
      }
      return;
    }
    if (first) pendingKeys_ = keys;
    pendingData_ += body.substr(semi + 1);
    if (keys["m"] != "0") return;
    std::map<std::string, std::string>& k = pendingKeys_;
    ASSERT_EQ(k["a"], "T");
    ASSERT_EQ(k["f"], "24");
    Image im;
    im.id = k.count("i") ? static_cast<uint32_t>(std::stoul(k["i"])) : 0;
    im.z = k.count("z") ? std::stoi(k["z"]) : 0;
    im.width = std::stoi(k["s"]);
    im.height = std::stoi(k["v"]);
    imagePixels_ += im.width * im.height;
    im.x = column_ * size_.cellWidth;
    im.y = row_ * size_.cellHeight;
    std::string packed;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : pendingData_) {
      const char* at = std::strchr(kBase64, c);
      if (c == '=' || !at || !c) continue;
      acc = (acc << 6) | static_cast<uint32_t>(at - kBase64);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        packed += static_cast<char>((acc >> bits) & 0xFF);
      }
    }
    pendingData_.clear();
    std::vector<uint8_t> rgb(static_cast<size_t>(im.width * im.height * 3));
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    ASSERT_EQ(size, rgb.size());
    for (size_t p = 0; p < rgb.size(); p += 3) {
      im.rgb.push_back(0xFF000000u | static_cast<uint32_t>(rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2]));
    }
    std::erase_if(images_, [&](const Image& old) { return old.id == im.id; });
    images_.push_back(std::move(im));
  }

  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  TerminalSize size_;
  int width_, height_;
  int column_ = 0, row_ = 0;
  std::vector<uint32_t> sixels_;
  std::vector<Image> images_;
  std::map<std::string, std::string> pendingKeys_;
  std::string pendingData_;
  mutable bool outside_ = false;
  int imagePixels_ = 0;
};

// --- pictures ----------------------------------------------------------------

// A busy background: a one-pixel shift anywhere shows.
Machine BusyPicture() {
  Machine m;
  m.mode = VideoMode::Graphics;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      m.pixels[static_cast<size_t>(y * kScreenWidth + x)] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
    }
  }
  return m;
}

void Disc(Machine& m, int cx, int cy, int radius, uint8_t colour) {
  for (int y = std::max(0, cy - radius); y <= std::min(kScreenHeight - 1, cy + radius); ++y) {
    for (int x = std::max(0, cx - radius); x <= std::min(kScreenWidth - 1, cx + radius); ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
        m.pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
      }
    }
  }
}

void Box(Machine& m, int x0, int y0, int x1, int y1, uint8_t colour) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) m.pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
  }
}

// --- which cells a change covers --------------------------------------------

TEST(PixelChanges, CellsMapToTheSourcePixelsTheirScreenPixelsShow) {
  struct Case {
    const char* what;
    int cell, count, cells, cellPixels, source;
    SourceSpan expected;
  } cases[] = {
      {"one to one, first cell", 0, 1, 80, 8, 640, {0, 8}},
      {"one to one, last cell", 79, 1, 80, 8, 640, {632, 640}},
      {"one to one, three cells", 10, 3, 80, 8, 640, {80, 104}},
      {"1.5 times, first cell", 0, 1, 96, 10, 640, {0, 7}},
      {"1.5 times, last cell ends at the edge", 95, 1, 96, 10, 640, {633, 640}},
      {"1.5 times, all cells", 0, 96, 96, 10, 640, {0, 640}},
      {"half size: every other pixel, the first left out", 0, 1, 40, 8, 640, {1, 16}},
      {"rows, odd cell height", 30, 1, 31, 19, 480, {464, 480}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellsToSource(c.cell, c.count, c.cells, c.cellPixels, c.source), c.expected) << c.what;
  }
}

TEST(PixelChanges, ChangedCellsTable) {
  const PixelPicture oneToOne{80, 60, 8, 8};
  const PixelPicture larger{96, 36, 10, 20};  // 960x720
  struct Case {
    const char* what;
    PixelPicture picture;
    std::vector<std::array<int, 4>> boxes;  // x0, y0, x1, y1 changed
    std::vector<CellRect> expected;
  } cases[] = {
      {"nothing changed", oneToOne, {}, {}},
      {"top-left pixel", oneToOne, {{0, 0, 1, 1}}, {{0, 0, 1, 1}}},
      {"bottom-right pixel", oneToOne, {{639, 479, 640, 480}}, {{79, 59, 1, 1}}},
      {"last pixel of a cell", oneToOne, {{7, 7, 8, 8}}, {{0, 0, 1, 1}}},
      {"first pixel of the next cell", oneToOne, {{8, 8, 9, 9}}, {{1, 1, 1, 1}}},
      {"a pixel shown in two cells", larger, {{13, 0, 14, 1}}, {{1, 0, 2, 1}}},
      {"the right and bottom edges, scaled", larger, {{639, 479, 640, 480}}, {{95, 35, 1, 1}}},
      {"two areas far apart stay apart", oneToOne, {{100, 100, 150, 150}, {8, 400, 600, 456}},
       {{12, 12, 7, 7}, {1, 50, 74, 7}}},
      {"a wide row under a narrow one stays apart", oneToOne, {{296, 296, 312, 312}, {8, 312, 600, 320}},
       {{37, 37, 2, 2}, {1, 39, 74, 1}}},
      // Narrower than the screen, a picture shows only some source pixels:
      // a change in the others is nowhere to be seen.
      {"tiny cells, a change no cell shows, left", {40, 30, 1, 1}, {{0, 0, 3, 480}}, {}},
      {"tiny cells, a change no cell shows, right", {40, 30, 1, 1}, {{637, 0, 640, 480}}, {}},
      {"tiny cells, a pixel shown", {40, 30, 1, 1}, {{8, 8, 9, 9}}, {{0, 0, 1, 1}}},
  };
  for (const Case& c : cases) {
    Machine before = BusyPicture(), after = before;
    for (const auto& b : c.boxes) {
      for (int y = b[1]; y < b[3]; ++y) {
        for (int x = b[0]; x < b[2]; ++x) after.pixels[static_cast<size_t>(y * kScreenWidth + x)] ^= 8;
      }
    }
    EXPECT_EQ(ChangedCells(before.pixels, after.pixels, c.picture), c.expected) << c.what;
  }

  // A disc's rows, narrow at the top and bottom, make one rectangle.
  Machine before = BusyPicture(), after = before;
  Disc(after, 320, 200, 25, 15);
  const std::vector<CellRect> disc = ChangedCells(before.pixels, after.pixels, oneToOne);
  ASSERT_EQ(disc.size(), 1u);
  EXPECT_EQ(disc[0], (CellRect{36, 21, 8, 8}));
}

// Whatever the cell shape: every screen pixel that shows a changed source
// pixel lies in a rectangle, and each rectangle's edges hold one.
TEST(PixelChanges, RectanglesCoverEveryChangedScreenPixelAndNoMore) {
  const PixelPicture pictures[] = {{96, 36, 10, 20}, {91, 31, 7, 13}, {40, 18, 8, 16}, {133, 50, 9, 19}};
  for (const PixelPicture& p : pictures) {
    Machine before = BusyPicture(), after = before;
    Disc(after, 93, 377, 25, 15);
    Disc(after, 639, 0, 5, 15);
    Box(after, 8, 400, 333, 456, 4);
    Box(after, 0, 479, 640, 480, 1);
    const std::vector<CellRect> rects = ChangedCells(before.pixels, after.pixels, p);
    const int width = p.columns * p.cellWidth, height = p.rows * p.cellHeight;
    std::vector<bool> covered(static_cast<size_t>(p.columns * p.rows), false);
    for (const CellRect& r : rects) {
      for (int y = r.row; y < r.row + r.rows; ++y) {
        for (int x = r.column; x < r.column + r.columns; ++x) covered[static_cast<size_t>(y * p.columns + x)] = true;
      }
    }
    std::vector<bool> changedCell(static_cast<size_t>(p.columns * p.rows), false);
    for (int y = 0; y < height; ++y) {
      const int sy = static_cast<int>((y + 0.5) * kScreenHeight / height);
      for (int x = 0; x < width; ++x) {
        const int sx = static_cast<int>((x + 0.5) * kScreenWidth / width);
        const size_t s = static_cast<size_t>(sy * kScreenWidth + sx);
        if (before.pixels[s] == after.pixels[s]) continue;
        const size_t cell = static_cast<size_t>(y / p.cellHeight * p.columns + x / p.cellWidth);
        changedCell[cell] = true;
        ASSERT_TRUE(covered[cell]) << p.columns << "x" << p.rows << " pixel " << x << "," << y;
      }
    }
    for (const CellRect& r : rects) {
      bool top = false, bottom = false, left = false, right = false;
      for (int x = r.column; x < r.column + r.columns; ++x) {
        top = top || changedCell[static_cast<size_t>(r.row * p.columns + x)];
        bottom = bottom || changedCell[static_cast<size_t>((r.row + r.rows - 1) * p.columns + x)];
      }
      for (int y = r.row; y < r.row + r.rows; ++y) {
        left = left || changedCell[static_cast<size_t>(y * p.columns + r.column)];
        right = right || changedCell[static_cast<size_t>(y * p.columns + r.column + r.columns - 1)];
      }
      EXPECT_TRUE(top && bottom && left && right) << p.columns << "x" << p.rows;
    }
  }
}

// --- what the renderer sends -------------------------------------------------

struct Form {
  const char* name;
  GraphicsForm form;
};
const Form kForms[] = {{"sixel", GraphicsForm::Sixel}, {"kitty", GraphicsForm::Kitty}};
const TerminalSize kSizes[] = {{100, 37, 10, 20}, {100, 32, 9, 19}, {80, 25, 8, 16}, {120, 40, 7, 15}};

std::string Frame(ScreenRenderer& r, const Machine& m, const TerminalSize& size) {
  std::string out;
  r.Render(m, size, out);
  return out;
}

// What a terminal shows after a whole redraw of `m`.
std::vector<uint32_t> WholeRedraw(GraphicsForm form, const Machine& m, const TerminalSize& size) {
  ScreenRenderer fresh(form, true);
  TerminalModel t(size);
  t.Feed(Frame(fresh, m, size));
  return t.Pixels();
}

TEST(PixelRenderer, MovesRedrawOnlyTheirCellsAndLookLikeAWholeRedraw) {
  for (const Form& f : kForms) {
    for (const TerminalSize& size : kSizes) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                   " cells " + std::to_string(size.cellWidth) + "x" + std::to_string(size.cellHeight));
      ScreenRenderer r(f.form, true);
      TerminalModel t(size);
      Machine m = BusyPicture();
      const std::string first = Frame(r, m, size);
      t.Feed(first);
      EXPECT_TRUE(Frame(r, m, size).empty()) << "nothing changed";

      // A disc, the status texts, then a disc over the first one's cells.
      const PictureLayout at = FitPicture(size, 1);
      const PixelPicture picture{at.columns, at.rows, size.cellWidth, size.cellHeight};
      for (int move = 0; move < 3; ++move) {
        const Machine before = m;
        if (move == 0) Disc(m, 93, 377, 25, 4);
        if (move == 1) Box(m, 8, 400, 333, 456, 1);
        if (move == 2) Disc(m, 100, 370, 25, 9);
        const std::string frame = Frame(r, m, size);
        // The first image stands at the first changed rectangle's top-left
        // cell, and the images are the changed rectangles, no more.
        const std::vector<CellRect> rects = ChangedCells(before.pixels, m.pixels, picture);
        ASSERT_FALSE(rects.empty());
        int changedPixels = 0;
        for (const CellRect& c : rects) changedPixels += c.columns * size.cellWidth * c.rows * size.cellHeight;
        EXPECT_LT(changedPixels * 8, picture.columns * size.cellWidth * picture.rows * size.cellHeight);
        const std::string image = f.form == GraphicsForm::Sixel ? "\x1bP" : "\x1b_Ga=T";
        const size_t imageAt = frame.find(image);
        ASSERT_NE(imageAt, std::string::npos);
        const std::string place = "\x1b[" + std::to_string(at.row + rects[0].row + 1) + ";" +
                                  std::to_string(at.column + rects[0].column + 1) + "H";
        EXPECT_EQ(frame.rfind("\x1b[", imageAt), frame.rfind(place, imageAt)) << "move " << move;
        t.Feed(frame);
        EXPECT_EQ(t.ImagePixels(), changedPixels) << "move " << move;
        EXPECT_FALSE(t.DrewOutside());
        EXPECT_TRUE(t.Pixels() == WholeRedraw(f.form, m, size)) << "move " << move;
      }
    }
  }
}

TEST(PixelRenderer, WholeRedrawWhenTheChangeIsLargeThePaletteOrTheSizeChanges) {
  const TerminalSize size{100, 37, 10, 20};
  const TerminalSize larger{110, 40, 10, 20};
  struct Case {
    const char* what;
    void (*change)(Machine&);
    TerminalSize to;
  } cases[] = {
      {"over half the picture", [](Machine& m) { Box(m, 0, 0, 640, 300, 2); }, size},
      {"the palette", [](Machine& m) { m.palette[3] = {1, 2, 3}; }, size},
      {"the terminal's size", [](Machine&) {}, larger},
  };
  for (const Form& f : kForms) {
    for (const Case& c : cases) {
      ScreenRenderer r(f.form, true);
      Machine m = BusyPicture();
      const std::string first = Frame(r, m, size);
      c.change(m);
      const std::string frame = Frame(r, m, c.to);
      const PictureLayout at = FitPicture(c.to, 1);
      const std::string wholeSize = std::to_string(at.columns * c.to.cellWidth) +
                                    (f.form == GraphicsForm::Sixel ? ";" : ",v=") +
                                    std::to_string(at.rows * c.to.cellHeight);
      EXPECT_NE(frame.find(wholeSize), std::string::npos) << f.name << ": " << c.what;
      TerminalModel t(c.to);
      t.Feed(frame);
      EXPECT_TRUE(t.Pixels() == WholeRedraw(f.form, m, c.to)) << f.name << ": " << c.what;
    }
  }
}

// A terminal may report any cell size, down to one pixel: the picture is
// drawn, and moves on it end as a whole redraw would.
TEST(PixelRenderer, TinyCellsDraw) {
  const TerminalSize sizes[] = {{80, 24, 1, 1}, {80, 24, 1, 2}, {200, 60, 2, 1}, {41, 13, 3, 3}, {40, 12, 1, 1}};
  for (const Form& f : kForms) {
    for (const TerminalSize& size : sizes) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                   " cells " + std::to_string(size.cellWidth) + "x" + std::to_string(size.cellHeight));
      ScreenRenderer r(f.form, true);
      TerminalModel t(size);
      Machine m = BusyPicture();
      t.Feed(Frame(r, m, size));
      for (int i = 0; i < 12; ++i) {
        Disc(m, i % 2 ? 1 : 638, (i * 41) % 480, 1 + i % 3, static_cast<uint8_t>(i));
        Disc(m, (i * 97) % 640, (i * 61) % 480, 2 + i % 25, static_cast<uint8_t>(15 - i));
        t.Feed(Frame(r, m, size));
        EXPECT_FALSE(t.DrewOutside());
      }
      EXPECT_TRUE(t.Pixels() == WholeRedraw(f.form, m, size));
    }
  }
}

TEST(PixelRenderer, KittyPiecesDoNotPileUp) {
  const TerminalSize size{100, 37, 10, 20};
  ScreenRenderer r(GraphicsForm::Kitty, true);
  TerminalModel t(size);
  Machine m = BusyPicture();
  t.Feed(Frame(r, m, size));
  size_t most = 0;
  for (int i = 0; i < 300; ++i) {
    // Small changes all over, some hiding earlier ones, some not.
    Disc(m, (i * 97) % 640, (i * 61) % 480, 5 + i % 20, static_cast<uint8_t>(i % 16));
    t.Feed(Frame(r, m, size));
    most = std::max(most, t.ImageCount());
  }
  EXPECT_LE(most, 65u);
  EXPECT_TRUE(t.Pixels() == WholeRedraw(GraphicsForm::Kitty, m, size));
}

}  // namespace
}  // namespace mvk
