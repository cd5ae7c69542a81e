#include "platform/frontends/terminal/sixel.h"

#include <algorithm>

#include "platform/frontends/terminal/escapes.h"

namespace mvk {

void AppendSixel(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                 std::string& out) {
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  std::array<bool, 16> used{};
  for (uint8_t p : pixels) used[p & 15] = true;
  auto percent = [](uint8_t v) { return (v * 100 + 127) / 255; };
  for (int k = 0; k < 16; ++k) {
    if (!used[static_cast<size_t>(k)]) continue;
    const Rgb& c = palette[static_cast<size_t>(k)];
    out += '#';
    AppendNumber(out, k);
    out += ";2;";
    AppendNumber(out, percent(c.r));
    out += ';';
    AppendNumber(out, percent(c.g));
    out += ';';
    AppendNumber(out, percent(c.b));
  }
  std::vector<uint8_t> bits(static_cast<size_t>(width));
  auto flush = [&](char ch, int count) {
    if (count >= 4) {
      out += '!';
      AppendNumber(out, count);
      out += ch;
    } else {
      out.append(static_cast<size_t>(count), ch);
    }
  };
  for (int band = 0; band < height; band += 6) {
    const int bandRows = std::min(6, height - band);
    std::array<bool, 16> inBand{};
    for (int y = band; y < band + bandRows; ++y) {
      for (int x = 0; x < width; ++x) inBand[pixels[static_cast<size_t>(y * width + x)] & 15] = true;
    }
    bool firstColour = true;
    for (int k = 0; k < 16; ++k) {
      if (!inBand[static_cast<size_t>(k)]) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int row = 0; row < bandRows; ++row) {
        const uint8_t* line = &pixels[static_cast<size_t>((band + row) * width)];
        for (int x = 0; x < width; ++x) {
          if ((line[x] & 15) == k) bits[static_cast<size_t>(x)] |= static_cast<uint8_t>(1 << row);
        }
      }
      int end = width;  // a run of empty sixels at the end is left out
      while (end > 0 && bits[static_cast<size_t>(end - 1)] == 0) --end;
      if (!firstColour) out += '$';  // back to the band's left edge
      firstColour = false;
      out += '#';
      AppendNumber(out, k);
      char run = 0;
      int count = 0;
      for (int x = 0; x < end; ++x) {
        const char ch = static_cast<char>('?' + bits[static_cast<size_t>(x)]);
        if (ch == run) {
          ++count;
          continue;
        }
        if (count > 0) flush(run, count);
        run = ch;
        count = 1;
      }
      if (count > 0) flush(run, count);
    }
    if (band + 6 < height) out += '-';  // the next band
  }
  out += "\x1b\\";
}

}  // namespace mvk
