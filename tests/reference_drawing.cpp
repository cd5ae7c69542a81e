#include "tests/reference_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace mvk::test {

namespace {

bool OnScreen(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }

// num / den (den > 0) to the nearest whole number, a half away from zero.
int RoundAway(int64_t num, int64_t den) {
  const auto q = static_cast<int>((2 * std::abs(num) + den) / (2 * den));
  return num < 0 ? -q : q;
}

}  // namespace

void ReferenceDrawing::Plot(int x, int y, uint8_t colour) {
  if (OnScreen(x, y)) pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
}

void ReferenceDrawing::OpenScreen() {
  std::fill(pixels.begin(), pixels.end(), uint8_t{0});
  colour_ = 15;
  fillPattern_ = 1;
  fillColour_ = 15;
  textSize_ = 1;
}

void ReferenceDrawing::Line(int x1, int y1, int x2, int y2) {
  const int dx = x2 - x1, dy = y2 - y1;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  if (steps == 0) return Plot(x1, y1, colour_);
  for (int i = 0; i <= steps; ++i) {
    Plot(x1 + RoundAway(int64_t{i} * dx, steps), y1 + RoundAway(int64_t{i} * dy, steps), colour_);
  }
}

void ReferenceDrawing::Circle(int x, int y, int r) {
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      const int a = std::max(std::abs(dx), std::abs(dy)), b = std::min(std::abs(dx), std::abs(dy));
      if (a == std::lround(std::sqrt(static_cast<double>(r * r - b * b)))) Plot(x + dx, y + dy, colour_);
    }
  }
}

void ReferenceDrawing::SetFillStyle(int pattern, int colour) {
  fillPattern_ = pattern;
  fillColour_ = static_cast<uint8_t>(colour & 15);
}

void ReferenceDrawing::FloodFill(int x, int y, int border) {
  const uint8_t edge = static_cast<uint8_t>(border & 15);
  const uint8_t colour = fillPattern_ == 0 ? 0 : fillColour_;
  // A pixel is painted as it is reached: one not reached yet still has its
  // colour from before the fill.
  std::vector<uint8_t> reached(pixels.size(), 0);
  std::vector<std::pair<int, int>> todo;  // reached, their neighbours not yet looked at
  auto reach = [&](int px, int py) {
    if (!OnScreen(px, py)) return;
    const size_t i = static_cast<size_t>(py * kScreenWidth + px);
    if (reached[i] || pixels[i] == edge) return;
    reached[i] = 1;
    pixels[i] = colour;
    todo.emplace_back(px, py);
  };
  reach(x, y);
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    reach(px - 1, py);
    reach(px + 1, py);
    reach(px, py - 1);
    reach(px, py + 1);
  }
}

void ReferenceDrawing::SetTextStyle(int size) { textSize_ = std::clamp(size, 1, 10); }

void ReferenceDrawing::OutTextXY(int x, int y, std::string_view text) {
  const int s = textSize_;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = font_[static_cast<uint8_t>(text[i])];
    const int left = x + 8 * s * static_cast<int>(i);
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (!(glyph[static_cast<size_t>(row)] & (0x80 >> col))) continue;
        for (int py = 0; py < s; ++py) {
          for (int px = 0; px < s; ++px) Plot(left + col * s + px, y + row * s + py, colour_);
        }
      }
    }
  }
}

}  // namespace mvk::test
