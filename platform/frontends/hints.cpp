/*
 * Answers what a front end asks about the game's current wait. Describe picks the table entry that
 * HintLine, HintedKeyWaiting and KeyAtPoint then read. A click goes through PointOnScreen first,
 * since KeyAtPoint compares in the machine screen's own units.
 */
#include "platform/frontends/hints.h"

#include <algorithm>

#include "platform/machine/machine.h"
#include "platform/os/words.h"

namespace mvk {

std::string_view WaitName(Wait wait) {
  switch (wait) {
    case Wait::Menu: return "Menu";
    case Wait::Move: return "Move";
    case Wait::AfterGame: return "AfterGame";
    case Wait::Think: return "Think";
    case Wait::Nothing: break;
  }
  return "Nothing";
}

const WaitDescription& Describe(const WaitTable& table, Wait wait) {
  // Static because a reference to it is returned; the other results point into `table`, which must
  // outlive them.
  static const WaitDescription kNone;
  switch (wait) {
    case Wait::Menu: return table.menu;
    case Wait::Move: return table.move;
    case Wait::AfterGame: return table.afterGame;
    case Wait::Think: return table.think;
    case Wait::Nothing: break;
  }
  return kNone;
}

std::string HintLine(const WaitDescription& d, const char* orPoint) {
  std::string line;
  for (const KeyHint& h : d.hints) {
    if (!line.empty()) line += ", ";
    std::string keys;
    for (const KeyWord& key : h.keys) keys += (keys.empty() ? "" : "/") + std::string(Tr(key.word));
    // Comparing addresses singles out the first hint: keys "1/2" with "%s or click" give "1/2 or
    // click".
    line += orPoint && &h == &d.hints.front() && !d.zones.empty() ? FillIn(orPoint, {keys}) : keys;
    line += ": ";
    line += Tr(h.does);
  }
  return line;
}

bool HintedKeyWaiting(const WaitDescription& d, const std::deque<uint8_t>& codes) {
  for (const KeyHint& hint : d.hints) {
    for (const KeyWord& key : hint.keys) {
      if (key.code != 0 && std::find(codes.begin(), codes.end(), key.code) != codes.end()) return true;
    }
  }
  return false;
}

std::optional<uint8_t> KeyAtPoint(const WaitDescription& d, const ScreenPoint& p) {
  for (const ClickZone& z : d.zones) {
    if (z.screen == p.screen && p.x >= z.left && p.x <= z.right && p.y >= z.top && p.y <= z.bottom) return z.key;
  }
  return std::nullopt;
}

ScreenPoint PointOnScreen(const Machine& m, int x, int y, int width, int height) {
  // A picture of zero size would otherwise divide by zero below.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (m.mode == VideoMode::Graphics) {
    // Multiplied in 64 bits before dividing: x 320 of 1280 gives 160. Nothing is clamped, so x
    // equal to `width` gives 640, past the last pixel.
    return {ZoneScreen::Graphics, static_cast<int>(int64_t{x} * kScreenWidth / width),
            static_cast<int>(int64_t{y} * kScreenHeight / height)};
  }
  return {ZoneScreen::Text, static_cast<int>(int64_t{x} * m.text.columns / width) + 1,
          static_cast<int>(int64_t{y} * kTextRows / height) + 1};
}

}  // namespace mvk
