// The pixels a terminal shows after a renderer's bytes: sixel images (where
// the cursor stands, painting only the pixels they set, square whether the
// raster attributes or P1 = 9 say so), kitty images (PNG of palette
// indices or zlib-compressed RGB, from a pixel of the cursor's cell,
// stacked by z, placed again, deleted by id or all at once) and the cursor
// positions that place them; text and colours are left out.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/terminalsize.h"

namespace mvk::test {

class TerminalModel {
 public:
  explicit TerminalModel(const TerminalSize& size)
      : size_(size), width_(size.columns * size.cellWidth), height_(size.rows * size.cellHeight),
        sixels_(static_cast<size_t>(width_ * height_), 0) {}

  void Feed(const std::string& bytes) {
    imageSizes_.clear();
    drawn_.assign(static_cast<size_t>(width_ * height_), false);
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
  // The screen's pixels the last Feed's images drew on (a sixel's that it
  // set, a kitty image's all), row by row.
  const std::vector<bool>& Drawn() const { return drawn_; }
  // The width and height of each image the last Feed drew.
  const std::vector<std::pair<int, int>>& ImageSizes() const { return imageSizes_; }
  bool DrewOutside() const { return outside_; }

 private:
  struct Image {
    uint32_t id = 0;
    int z = 0, x = 0, y = 0, width = 0, height = 0;
    std::vector<uint32_t> rgb;
  };

  // A kitty image at the cursor's cell, from the pixel X, Y of it.
  void Place(Image& im, std::map<std::string, std::string>& keys) const {
    const int x = keys.count("X") ? std::stoi(keys["X"]) : 0, y = keys.count("Y") ? std::stoi(keys["Y"]) : 0;
    EXPECT_TRUE(x >= 0 && y >= 0 && x < size_.cellWidth && y < size_.cellHeight) << x << "," << y;
    im.x = column_ * size_.cellWidth + x;
    im.y = row_ * size_.cellHeight + y;
  }

  // A kitty image placed: it draws on all of its pixels.
  void Shown(const Image& im) {
    imageSizes_.emplace_back(im.width, im.height);
    for (int y = 0; y < im.height; ++y) {
      for (int x = 0; x < im.width; ++x) Draw(im.x + x, im.y + y);
    }
  }

  void Draw(int x, int y) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) drawn_[static_cast<size_t>(y * width_ + x)] = true;
  }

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
    if (params == "?1070" && (final == 'l' || final == 'h')) sharedRegisters_ = final == 'l';
  }

  static int Number(const std::string& s, size_t& i) {
    int n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
    return n;
  }

  void Sixel(const std::string& body) {
    size_t i = body.find('q');
    ASSERT_NE(i, std::string::npos);
    // Square pixels: P1 = 7, 8 or 9, or raster attributes of 1:1 first.
    const int p1 = std::atoi(body.substr(0, i).c_str());
    EXPECT_TRUE(p1 >= 7 || body.compare(i + 1, 4, "\"1;1") == 0) << body.substr(0, i + 5);
    ++i;
    const int left = column_ * size_.cellWidth, top = row_ * size_.cellHeight;
    // A terminal set to keep its registers (mode 1070 reset) keeps them
    // from one picture to the next; else each picture starts with none of
    // ours (an undefined one draws a colour no picture has).
    std::map<int, uint32_t> own;
    std::map<int, uint32_t>& registers = sharedRegisters_ ? shared_ : own;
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
        imageSizes_.emplace_back(v[2], v[3]);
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
          // Percentages, as a terminal takes them to 8 bits.
          auto level = [](int percent) { return static_cast<uint32_t>((percent * 255 + 50) / 100); };
          registers[n] = 0xFF000000u | level(v[1]) << 16 | level(v[2]) << 8 | level(v[3]);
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
            if (bits & (1 << b)) Draw(left + x, top + y + b);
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
    if (first && keys["a"] == "p") {
      // An image the terminal holds, placed again where the cursor stands.
      const uint32_t id = static_cast<uint32_t>(std::stoul(keys["i"]));
      const auto im = std::find_if(images_.begin(), images_.end(), [&](const Image& i) { return i.id == id; });
      ASSERT_NE(im, images_.end()) << "a placement of image " << id << ", which the terminal does not hold";
      im->z = keys.count("z") ? std::stoi(keys["z"]) : 0;
      Place(*im, keys);
      Shown(*im);
      return;
    }
    if (first) pendingKeys_ = keys;
    pendingData_ += body.substr(semi + 1);
    if (keys["m"] == "1") return;  // more chunks follow
    std::map<std::string, std::string>& k = pendingKeys_;
    ASSERT_EQ(k["a"], "T");
    ASSERT_TRUE(k["f"] == "100" || (k["f"] == "24" && k["o"] == "z")) << k["f"];
    Image im;
    im.id = k.count("i") ? static_cast<uint32_t>(std::stoul(k["i"])) : 0;
    im.z = k.count("z") ? std::stoi(k["z"]) : 0;
    Place(im, k);
    std::string png;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : pendingData_) {
      const char* at = std::strchr(kBase64, c);
      if (c == '=' || !at || !c) continue;
      acc = (acc << 6) | static_cast<uint32_t>(at - kBase64);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        png += static_cast<char>((acc >> bits) & 0xFF);
      }
    }
    pendingData_.clear();
    if (k["f"] == "100") {
      DecodePng(png, im);
    } else {
      DecodeRgb(png, std::stoi(k["s"]), std::stoi(k["v"]), im);
    }
    Shown(im);
    std::erase_if(images_, [&](const Image& old) { return old.id == im.id; });
    images_.push_back(std::move(im));
  }

  static uint32_t BigEndian(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
    return v;
  }

  // zlib-compressed RGB of `width` x `height`.
  static void DecodeRgb(const std::string& packed, int width, int height, Image& im) {
    im.width = width;
    im.height = height;
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    ASSERT_EQ(size, rgb.size());
    for (size_t p = 0; p < rgb.size(); p += 3) {
      im.rgb.push_back(0xFF000000u | static_cast<uint32_t>(rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2]));
    }
  }

  // A PNG of palette indices (1, 2, 4 or 8 bits, no filters), as the kitty
  // encoder writes one.
  static void DecodePng(const std::string& png, Image& im) {
    ASSERT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    int depth = 0;
    std::string palette, packed;
    for (size_t at = 8; at + 12 <= png.size();) {
      const uint32_t length = BigEndian(png, at);
      const std::string type = png.substr(at + 4, 4), data = png.substr(at + 8, length);
      ASSERT_EQ(BigEndian(png, at + 8 + length),
                crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4))
          << type;
      if (type == "IHDR") {
        im.width = static_cast<int>(BigEndian(data, 0));
        im.height = static_cast<int>(BigEndian(data, 4));
        depth = data[8];
        ASSERT_EQ(data[9], 3) << "indexed colour";
      }
      if (type == "PLTE") palette = data;
      if (type == "IDAT") packed += data;
      at += 12 + length;
    }
    ASSERT_TRUE(depth == 1 || depth == 2 || depth == 4 || depth == 8) << depth;
    const size_t rowBytes = 1 + (static_cast<size_t>(im.width) * static_cast<size_t>(depth) + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(im.height));
    uLongf size = static_cast<uLongf>(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         static_cast<uLong>(packed.size())),
              Z_OK);
    ASSERT_EQ(size, rows.size());
    for (int y = 0; y < im.height; ++y) {
      const uint8_t* row = &rows[rowBytes * static_cast<size_t>(y)];
      ASSERT_EQ(row[0], 0) << "no filter";
      for (int x = 0; x < im.width; ++x) {
        const int bit = x * depth;
        const size_t slot = static_cast<size_t>((row[1 + bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1));
        ASSERT_LT(3 * slot + 2, palette.size());
        const auto* c = reinterpret_cast<const uint8_t*>(palette.data() + 3 * slot);
        im.rgb.push_back(0xFF000000u | static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]));
      }
    }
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
  std::vector<std::pair<int, int>> imageSizes_;
  std::vector<bool> drawn_;
  bool sharedRegisters_ = false;
  std::map<int, uint32_t> shared_;
};

}  // namespace mvk::test
