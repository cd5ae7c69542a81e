#include "platform/frontends/terminal/colours.h"

#include <algorithm>
#include <array>

#include "platform/frontends/terminal/escapes.h"

namespace mvk {

namespace {

// The PC's colour order (blue is 1) to the terminal's (red is 1).
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// The nearest colour of the 256-colour palette's cube and grey ramp (the
// first 16 are each terminal's own, so a picture avoids them).
int Nearest256(uint32_t rgb) {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  auto value = [](int l) { return l == 0 ? 0 : 55 + 40 * l; };
  const int lr = level(r), lg = level(g), lb = level(b);
  const int cube = 16 + 36 * lr + 6 * lg + lb;
  const int cr = value(lr), cg = value(lg), cb = value(lb);
  const int grey = std::clamp((r + g + b) / 3 - 3, 0, 237) / 10;  // 0..23
  const int gv = 8 + 10 * grey;
  auto dist = [&](int x, int y, int z) { return (r - x) * (r - x) + (g - y) * (g - y) + (b - z) * (b - z); };
  return dist(gv, gv, gv) < dist(cr, cg, cb) ? 232 + grey : cube;
}

void AppendColour(const Colour& k, bool fg, bool truecolour, std::string& out) {
  if (k.value == Colour::kDefault) return;
  uint32_t rgb = k.value & 0xFFFFFF;
  if (k.value & Colour::kIndexed) {
    const int index = static_cast<int>(k.value & 15);
    if (!truecolour) {
      const int base = fg ? (index >= 8 ? 90 : 30) : (index >= 8 ? 100 : 40);
      out += ';';
      AppendNumber(out, base + kAnsiOrder[static_cast<size_t>(index & 7)]);
      return;
    }
    rgb = Colour::Of(kStandardPalette[static_cast<size_t>(index)]).value;
  }
  if (truecolour) {
    out += fg ? ";38;2;" : ";48;2;";
    AppendNumber(out, static_cast<int>(rgb >> 16));
    out += ';';
    AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(rgb & 0xFF));
  } else {
    out += fg ? ";38;5;" : ";48;5;";
    AppendNumber(out, Nearest256(rgb));
  }
}

}  // namespace

void AppendPen(const Pen& pen, bool truecolour, std::string& out) {
  out += pen.bold ? "\x1b[0;1" : pen.dim ? "\x1b[0;2" : "\x1b[0";
  AppendColour(pen.fg, true, truecolour, out);
  AppendColour(pen.bg, false, truecolour, out);
  out += 'm';
}

}  // namespace mvk
