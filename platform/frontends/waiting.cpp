#include "platform/frontends/waiting.h"

#include <cstdlib>

namespace mvk {

Waiting WhatTheProgramWaitsFor(KeyRead read, const Machine& m) {
  switch (read) {
    case KeyRead::Poll: return Waiting::Nothing;
    case KeyRead::PollAfterDelay:
    case KeyRead::Line: return Waiting::AfterGame;
    case KeyRead::Key: return m.mode == VideoMode::Graphics ? Waiting::Move : Waiting::Menu;
  }
  return Waiting::Nothing;
}

std::optional<uint8_t> ColumnLetterAt(const Machine& m, int x, int y) {
  if (m.mode != VideoMode::Graphics) return std::nullopt;
  const GraphicsText* nearest = nullptr;
  int best = 0, first = kScreenWidth, last = 0, count = 0;
  for (const GraphicsText& t : m.graphicsTexts) {
    if (t.text.size() != 1 || t.text[0] < 'A' || t.text[0] > 'Z') continue;
    const int centre = t.x + 4 * t.size;
    if (y > t.y + 8 * t.size) continue;
    ++count;
    first = std::min(first, centre);
    last = std::max(last, centre);
    if (!nearest || std::abs(centre - x) < best) {
      nearest = &t;
      best = std::abs(centre - x);
    }
  }
  if (count < 2) return std::nullopt;
  const int half = (last - first) / (count - 1) / 2;
  if (x < first - half || x > last + half) return std::nullopt;
  return static_cast<uint8_t>(nearest->text[0]);
}

}  // namespace mvk
