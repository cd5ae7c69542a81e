#include "platform/frontends/window/scaling.h"

#include <algorithm>
#include <cstring>

namespace mvk {

Box PlacePicture(int width, int height, int windowWidth, int windowHeight) {
  if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
  int w = windowWidth, h = windowHeight;
  // Compared as products, so that a whole multiple is met exactly.
  if (static_cast<int64_t>(windowWidth) * height <= static_cast<int64_t>(windowHeight) * width) {
    h = static_cast<int>((static_cast<int64_t>(windowWidth) * height * 2 + width) / (2 * width));
  } else {
    w = static_cast<int>((static_cast<int64_t>(windowHeight) * width * 2 + height) / (2 * height));
  }
  w = std::clamp(w, 1, windowWidth);
  h = std::clamp(h, 1, windowHeight);
  const int x = (windowWidth - w) / 2, y = (windowHeight - h) / 2;
  return {x, y, x + w, y + h};
}

Box ChangedBox(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return {0, 0, b.width, b.height};
  Box box{a.width, a.height, 0, 0};
  const size_t rowBytes = static_cast<size_t>(a.width) * sizeof(Rgb);
  for (int y = 0; y < a.height; ++y) {
    const Rgb* ra = &a.pixels[static_cast<size_t>(y) * a.width];
    const Rgb* rb = &b.pixels[static_cast<size_t>(y) * b.width];
    if (std::memcmp(ra, rb, rowBytes) == 0) continue;
    int first = 0, last = a.width - 1;
    while (ra[first] == rb[first]) ++first;
    while (ra[last] == rb[last]) --last;
    box.x0 = std::min(box.x0, first);
    box.x1 = std::max(box.x1, last + 1);
    box.y0 = std::min(box.y0, y);
    box.y1 = y + 1;
  }
  return box.Empty() ? Box{} : box;
}

std::vector<Scaler::Tap> Scaler::Taps(int source, int target) {
  std::vector<Tap> taps(static_cast<size_t>(target));
  for (int o = 0; o < target; ++o) {
    // Window pixel o covers picture pixels [o * source, (o + 1) * source) /
    // target; picture pixel i covers [i * target, (i + 1) * target) of the
    // same units.
    const int64_t start = static_cast<int64_t>(o) * source;
    if (target < source) {
      const int centre = static_cast<int>((2 * start + source) / (2 * static_cast<int64_t>(target)));
      taps[static_cast<size_t>(o)] = {std::min(centre, source - 1), 256};
      continue;
    }
    const int first = static_cast<int>(start / target);
    const int64_t boundary = static_cast<int64_t>(first + 1) * target;
    int share = 256;
    if (start + source > boundary) {
      share = static_cast<int>(((boundary - start) * 256 + source / 2) / source);
    }
    taps[static_cast<size_t>(o)] = {first, share};
  }
  return taps;
}

void Scaler::Span(const std::vector<Tap>& taps, int from, int to, int& first, int& last) {
  const int n = static_cast<int>(taps.size());
  first = 0;
  while (first < n && taps[static_cast<size_t>(first)].first + (taps[static_cast<size_t>(first)].share < 256 ? 1 : 0) < from) {
    ++first;
  }
  last = first;
  while (last < n && taps[static_cast<size_t>(last)].first < to) ++last;
}

Box Scaler::DrawAll(const RgbImage& picture, const PixelBuffer& target) {
  placement_ = PlacePicture(picture.width, picture.height, target.width, target.height);
  // Black around the picture; the picture's place is drawn over below.
  const uint32_t black = target.layout.Pack(0, 0, 0);
  for (int y = 0; y < target.height; ++y) {
    uint32_t* row = target.pixels + static_cast<size_t>(y) * target.pitch;
    if (y < placement_.y0 || y >= placement_.y1) {
      std::fill_n(row, target.width, black);
    } else {
      std::fill(row, row + placement_.x0, black);
      std::fill(row + placement_.x1, row + target.width, black);
    }
  }
  width_ = picture.width;
  height_ = picture.height;
  columns_ = Taps(picture.width, placement_.x1 - placement_.x0);
  rows_ = Taps(picture.height, placement_.y1 - placement_.y0);
  Draw(picture, {0, 0, picture.width, picture.height}, target);
  return {0, 0, target.width, target.height};
}

Box Scaler::Draw(const RgbImage& picture, Box changed, const PixelBuffer& target) {
  if (changed.Empty() || picture.width != width_ || picture.height != height_ || placement_.Empty()) return {};
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  Span(columns_, changed.x0, changed.x1, c0, c1);
  Span(rows_, changed.y0, changed.y1, r0, r1);
  const PixelLayout& layout = target.layout;
  const auto at = [&](int x, int y) -> const Rgb& {
    return picture.pixels[static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)];
  };
  for (int r = r0; r < r1; ++r) {
    const Tap row = rows_[static_cast<size_t>(r)];
    uint32_t* out = target.pixels + static_cast<size_t>(placement_.y0 + r) * target.pitch + placement_.x0;
    // A row that shows the same picture row as the one above it, wholly:
    // the same pixels (a picture row enlarged to several window rows).
    if (r > r0 && row.share == 256 && rows_[static_cast<size_t>(r - 1)].share == 256 &&
        rows_[static_cast<size_t>(r - 1)].first == row.first) {
      std::copy(out - target.pitch + c0, out - target.pitch + c1, out + c0);
      continue;
    }
    for (int c = c0; c < c1; ++c) {
      const Tap col = columns_[static_cast<size_t>(c)];
      const Rgb& p = at(col.first, row.first);
      if (row.share == 256 && col.share == 256) {
        out[c] = layout.Pack(p.r, p.g, p.b);
        continue;
      }
      // The shares of up to four picture pixels, in 1/65536.
      const int x1 = col.share < 256 ? col.first + 1 : col.first;
      const int y1 = row.share < 256 ? row.first + 1 : row.first;
      const int w00 = col.share * row.share, w10 = (256 - col.share) * row.share;
      const int w01 = col.share * (256 - row.share), w11 = (256 - col.share) * (256 - row.share);
      const Rgb& q = at(x1, row.first);
      const Rgb& s = at(col.first, y1);
      const Rgb& t = at(x1, y1);
      const auto mix = [&](uint8_t a, uint8_t b, uint8_t c2, uint8_t d) {
        return static_cast<uint8_t>((a * w00 + b * w10 + c2 * w01 + d * w11 + 32768) >> 16);
      };
      out[c] = layout.Pack(mix(p.r, q.r, s.r, t.r), mix(p.g, q.g, s.g, t.g), mix(p.b, q.b, s.b, t.b));
    }
  }
  return {placement_.x0 + c0, placement_.y0 + r0, placement_.x0 + c1, placement_.y0 + r1};
}

}  // namespace mvk
