// The key script: the keys a headless run presses, in order, some of them
// timed (see --help for the syntax), and the keys a recorded session wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/os/result.h"

namespace mvk {

// The longest wait a script may ask for: far beyond any real run, far below
// any overflow of the virtual clock (or of an item's wait).
inline constexpr int32_t kMaxWaitMs = 1'000'000'000;

// The longest key script file or recording: millions of keys, far beyond
// any run that plays games, whose items take a bounded memory (12 bytes a
// key at most).
inline constexpr size_t kMaxScriptBytes = 16 << 20;

struct KeyItem {
  KeyEvent key;                   // a character, a two-code key or Ctrl-Break
  std::optional<int32_t> waitMs;  // pressed this long after the item before it
  friend bool operator==(const KeyItem&, const KeyItem&) = default;
};
// A long script's items are many.
static_assert(sizeof(KeyItem) <= 12);

// Reads a UTF-8 key script. A malformed one's failure names the fault and
// where it is (counted in characters) in one line, with the script's own
// text shown safely.
Result<std::vector<KeyItem>> ParseKeyScript(std::string_view script);

// The script of `items` in its one canonical spelling, which reads back as
// the same items (a recording's keys).
std::string FormatKeyScript(const std::vector<KeyItem>& items);

}  // namespace mvk
