#include "platform/frontends/terminal/sixel.h"

#include <algorithm>

#include "platform/frontends/terminal/escapes.h"

namespace mvk {

namespace {

// Appends `count` sixels of `bits`: a repeat where it is shorter.
void AppendRun(char bits, int count, std::string& out) {
  if (count >= 4) {
    out += '!';
    AppendNumber(out, count);
    out += bits;
  } else {
    out.append(static_cast<size_t>(count), bits);
  }
}

// Appends one colour's sixels across a band: from the band's left edge
// `skip` empty ones, then for each of the `span` columns a sixel with at
// least the bits `need` has and only bits `may` has, in the fewest runs
// (each as long as one sixel fits all of its columns). Columns at the end
// that need nothing are left out.
void AppendFitted(int skip, const uint8_t* need, const uint8_t* may, size_t span, std::string& out) {
  size_t end = span;
  while (end > 0 && need[end - 1] == 0) --end;
  char run = '?';
  int count = skip;
  for (size_t x = 0; x < end;) {
    uint8_t lo = need[x], hi = may[x];
    size_t y = x + 1;
    for (; y < end && ((lo | need[y]) & ~(hi & may[y])) == 0; ++y) {
      lo |= need[y];
      hi &= may[y];
    }
    const char ch = static_cast<char>('?' + lo);
    if (ch != run) {
      if (count > 0) AppendRun(run, count, out);
      run = ch;
      count = 0;
    }
    count += static_cast<int>(y - x);
    x = y;
  }
  if (end > 0) AppendRun(run, count, out);
}

// One band of six rows (or fewer, at the image's foot), from column x0 on:
// each colour's bits in each column, and of those the pixels that change.
struct Band {
  int x0 = 0;
  size_t span = 0;
  std::array<std::vector<uint8_t>, 16> own, changed;
  std::array<bool, 16> present{}, changes{};
};

// The band with every pixel painted: each turn the colour whose going
// leaves the others, together, the fewest bytes, painting their pixels too
// (they paint over it), so the first is one run.
std::string PaintedWhole(const Band& b, std::array<bool, 16>& used) {
  std::array<bool, 16> left = b.present;
  std::vector<uint8_t> together(b.span);
  std::string out, trial;
  auto unionOf = [&](int except) {
    std::fill(together.begin(), together.end(), 0);
    for (size_t j = 0; j < 16; ++j) {
      if (!left[j] || static_cast<int>(j) == except) continue;
      for (size_t x = 0; x < b.span; ++x) together[x] |= b.own[j][x];
    }
  };
  for (int count = static_cast<int>(std::count(left.begin(), left.end(), true)); count > 0; --count) {
    int pick = -1;
    size_t pickLength = 0;
    for (int k = 0; k < 16; ++k) {
      if (!left[static_cast<size_t>(k)]) continue;
      if (count == 1) {
        pick = k;
        break;
      }
      unionOf(k);
      trial.clear();
      AppendFitted(0, together.data(), together.data(), b.span, trial);
      if (pick < 0 || trial.size() < pickLength) {
        pick = k;
        pickLength = trial.size();
      }
    }
    unionOf(-1);
    left[static_cast<size_t>(pick)] = false;
    used[static_cast<size_t>(pick)] = true;
    if (!out.empty()) out += '$';  // back to the band's left edge
    out += '#';
    AppendNumber(out, pick);
    AppendFitted(b.x0, together.data(), together.data(), b.span, out);
  }
  return out;
}

// The band with only the pixels that change painted, each colour on its
// own (it may paint its unchanged pixels too, where that joins runs).
std::string PaintedChanges(const Band& b, std::array<bool, 16>& used) {
  std::string out;
  for (size_t k = 0; k < 16; ++k) {
    if (!b.changes[k]) continue;
    used[k] = true;
    if (!out.empty()) out += '$';
    out += '#';
    AppendNumber(out, static_cast<int>(k));
    AppendFitted(b.x0, b.changed[k].data(), b.own[k].data(), b.span, out);
  }
  return out;
}

}  // namespace

void AppendSixel(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>* shown, int width, int height,
                 const std::array<Rgb, 16>& palette, SixelColours colours, std::string& out) {
  auto changed = [&](size_t i) { return !shown || (*shown)[i] != pixels[i]; };
  std::array<bool, 16> used{};
  std::string body;
  Band b;
  int bandsToGo = 0;  // unchanged bands passed since the last one drawn
  for (int band = 0; band < height; band += 6) {
    const int bandRows = std::min(6, height - band);
    // The span of changed columns.
    int x0 = width, x1 = -1;
    for (int y = band; y < band + bandRows; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
      for (int x = 0; x < x0; ++x) {
        if (changed(row + static_cast<size_t>(x))) x0 = x;
      }
      for (int x = width - 1; x > x1; --x) {
        if (changed(row + static_cast<size_t>(x))) x1 = x;
      }
    }
    if (x1 < 0) {
      ++bandsToGo;
      continue;
    }
    body.append(static_cast<size_t>(bandsToGo), '-');
    bandsToGo = 1;
    b.x0 = x0;
    b.span = static_cast<size_t>(x1 - x0 + 1);
    b.present.fill(false);
    b.changes.fill(false);
    for (size_t k = 0; k < 16; ++k) {
      b.own[k].assign(b.span, 0);
      b.changed[k].assign(b.span, 0);
    }
    for (int row = 0; row < bandRows; ++row) {
      const size_t start = static_cast<size_t>(band + row) * static_cast<size_t>(width) + static_cast<size_t>(x0);
      for (size_t x = 0; x < b.span; ++x) {
        const size_t k = pixels[start + x] & 15;
        const auto bit = static_cast<uint8_t>(1 << row);
        b.own[k][x] |= bit;
        b.present[k] = true;
        if (changed(start + x)) {
          b.changed[k][x] |= bit;
          b.changes[k] = true;
        }
      }
    }
    std::array<bool, 16> usedWhole{}, usedChanges{};
    const std::string whole = PaintedWhole(b, usedWhole);
    const std::string changes = shown ? PaintedChanges(b, usedChanges) : whole;
    const bool byChanges = changes.size() < whole.size();
    body += byChanges ? changes : whole;
    for (size_t k = 0; k < 16; ++k) used[k] = used[k] || (byChanges ? usedChanges[k] : usedWhole[k]);
  }
  if (shown) {
    // A change: square pixels (9), over what is there (1); the size is the
    // pixels'.
    out += "\x1bP9;1q";
  } else {
    // Square pixels also by the raster attributes, which give the size.
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, width);
    out += ';';
    AppendNumber(out, height);
  }
  // The colours painted, each defined once.
  auto percent = [](uint8_t v) { return (v * 100 + 127) / 255; };
  for (int k = 0; k < 16; ++k) {
    if (colours == SixelColours::Kept || (colours == SixelColours::Used && !used[static_cast<size_t>(k)])) continue;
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
  out += body;
  out += "\x1b\\";
}

}  // namespace mvk
