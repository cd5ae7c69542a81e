// The game's waits as a front end shows them: for each wait (the menu, a
// move, after a game) the keys that matter in words, and the places on the
// screen that stand for a key. The game gives the table once
// (platform/waits.h); the host tells a front end which wait comes, and turns
// a point a person pointed at into the key of the place it falls on.
//
// The table's words are English, each marked for the catalogues (TrLater in
// platform/os/words.h); a front end shows them in the player's language.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/words.h"

// The game's waits.
enum class Wait : uint8_t {
  Nothing,    // the game works (its drawing), or waits for nothing a person should press
  Menu,       // the menu's key
  Move,       // the human's move
  AfterGame,  // the tune and the line read after a game
  Think,      // a game goes on between the human's moves (the computer's turn, the moves' clicks):
              // no key is asked for, but a key typed now counts by the game's own rules
};

// A key named in words, and the code it gives (0: the words name several
// keys, as "A-G" does, and no one key stands for them).
struct KeyWord {
  const char* word;
  uint8_t code;
};

// Keys and what they do: "1/2: change".
struct KeyHint {
  std::vector<KeyWord> keys;
  const char* does;
};

// The screen a place is on, and its units: the graphics screen in its
// pixels (0 to 639, 0 to 479), or a text screen in its character cells,
// counted from 1 as MoveCursor counts them.
enum class ZoneScreen : uint8_t { Graphics, Text };

// A place on a screen (edges included) that stands for a key. Where places
// overlap, the first one listed counts.
struct ClickZone {
  int16_t left, top, right, bottom;
  uint8_t key;
  ZoneScreen screen = ZoneScreen::Graphics;
};

// A point a person pointed at, on the screen the machine shows, in that
// screen's units (see ZoneScreen).
struct ScreenPoint {
  ZoneScreen screen;
  int x, y;
};

struct WaitDescription {
  std::vector<KeyHint> hints;
  std::vector<ClickZone> zones;
  const char* zoneIs = nullptr;  // what one place is, with its article ("a column")
  // What to say instead of the hints once one of their keys waits unread
  // because the game reads it only later (Enter during the tune); none:
  // nothing else to say.
  const char* keyWaiting = nullptr;
};

struct WaitTable {
  WaitDescription menu, move, afterGame, think;
};

namespace mvk {

struct Machine;

// The name of a wait ("Nothing", "Menu", "Move", "AfterGame", "Think").
std::string_view WaitName(Wait wait);

// The description of `wait` in `table`: Nothing has an empty one.
const WaitDescription& Describe(const WaitTable& table, Wait wait);

// The description's words in the player's language: the hints joined by
// ", ", each its keys joined by "/" (the first one's keys put into
// `orPoint`, "%s or click", where the wait has places to point at and it is
// given), then ": " and what they do. Empty for none.
std::string HintLine(const WaitDescription& d, const char* orPoint);

// Whether one of the keys the description's hints name waits in `codes`
// (the keys posted that the game has not read yet).
bool HintedKeyWaiting(const WaitDescription& d, const std::deque<uint8_t>& codes);

// The key of the first place that `p` falls on.
std::optional<uint8_t> KeyAtPoint(const WaitDescription& d, const ScreenPoint& p);

// The point of the machine's screen shown at (x, y) of a picture of it
// `width` x `height` pixels (as RenderScreen draws it, at any scale): for
// the front ends that show the screen as one picture.
ScreenPoint PointOnScreen(const Machine& m, int x, int y, int width, int height);

}  // namespace mvk
