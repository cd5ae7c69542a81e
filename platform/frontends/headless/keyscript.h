// The key script of a headless run: the keys to press, in order, some of them
// timed. See --help for the syntax.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

struct KeyItem {
  KeyEvent key;                   // a character, a two-code key or Ctrl-Break
  std::optional<int32_t> waitMs;  // pressed this long after the item before it
  friend bool operator==(const KeyItem&, const KeyItem&) = default;
};
// A long script's items are many.
static_assert(sizeof(KeyItem) <= 12);

// Reads a UTF-8 key script. On a malformed one it returns nothing and sets
// `error` to one line naming the fault and where it is (counted in
// characters), with the script's own text shown safely.
std::optional<std::vector<KeyItem>> ParseKeyScript(std::string_view script, std::string& error);

}  // namespace mvk
