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

// Appends the SGR parameters that set `k` as the foreground (`fg`) or the
// background.
void AppendColour(const Colour& k, bool fg, bool truecolour, std::string& out) {
  if (k.value == Colour::kDefault) {
    out += fg ? "39" : "49";
    return;
  }
  uint32_t rgb = k.value & 0xFFFFFF;
  if (k.value & Colour::kIndexed) {
    const int index = static_cast<int>(k.value & 15);
    if (!truecolour) {
      const int base = fg ? (index >= 8 ? 90 : 30) : (index >= 8 ? 100 : 40);
      AppendNumber(out, base + kAnsiOrder[static_cast<size_t>(index & 7)]);
      return;
    }
    rgb = Colour::Of(kStandardPalette[static_cast<size_t>(index)]).value;
  }
  if (truecolour) {
    out += fg ? "38;2;" : "48;2;";
    AppendNumber(out, static_cast<int>(rgb >> 16));
    out += ';';
    AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    AppendNumber(out, static_cast<int>(rgb & 0xFF));
  } else {
    out += fg ? "38;5;" : "48;5;";
    AppendNumber(out, Nearest256(rgb));
  }
}

void Separate(std::string& params) {
  if (!params.empty()) params += ';';
}

}  // namespace

bool ShowsTheSame(char32_t ch, const Pen& a, const Pen& b) {
  return a.bg == b.bg && (ch == U' ' || (a.fg == b.fg && a.bold == b.bold && a.dim == b.dim));
}

Pen AppendPenChange(const std::optional<Pen>& from, const Pen& to, char32_t ch, bool truecolour, std::string& out) {
  if (from && ShowsTheSame(ch, *from, to)) return *from;
  const bool space = ch == U' ';
  // From the defaults: a reset, then what differs from them.
  std::string reset = "0";
  Pen afterReset;
  if (!space) {
    if (to.bold) reset += ";1";
    if (to.dim) reset += ";2";
    if (to.fg.value != Colour::kDefault) {
      reset += ';';
      AppendColour(to.fg, true, truecolour, reset);
    }
    afterReset.fg = to.fg;
    afterReset.bold = to.bold;
    afterReset.dim = to.dim;
  }
  if (to.bg.value != Colour::kDefault) {
    reset += ';';
    AppendColour(to.bg, false, truecolour, reset);
  }
  afterReset.bg = to.bg;
  if (reset == "0") reset.clear();  // ESC [ m alone is the reset

  // From the pen as it is: only what changes.
  std::string change;
  Pen afterChange;
  if (from) {
    afterChange = *from;
    if (!space && (from->bold != to.bold || from->dim != to.dim)) {
      // 22 takes both bold and dim away; 1 and 2 add them.
      if ((from->bold && !to.bold) || (from->dim && !to.dim)) {
        change = "22";
        afterChange.bold = afterChange.dim = false;
      }
      if (to.bold && !afterChange.bold) {
        Separate(change);
        change += '1';
      }
      if (to.dim && !afterChange.dim) {
        Separate(change);
        change += '2';
      }
      afterChange.bold = to.bold;
      afterChange.dim = to.dim;
    }
    if (!space && from->fg != to.fg) {
      Separate(change);
      AppendColour(to.fg, true, truecolour, change);
      afterChange.fg = to.fg;
    }
    if (from->bg != to.bg) {
      Separate(change);
      AppendColour(to.bg, false, truecolour, change);
      afterChange.bg = to.bg;
    }
  }
  const bool byChange = from && change.size() <= reset.size();
  out += "\x1b[";
  out += byChange ? change : reset;
  out += 'm';
  return byChange ? afterChange : afterReset;
}

}  // namespace mvk
