// The key script of a headless run: the keys to press, in order, some of them
// timed. See --help for the syntax.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mvk {

struct KeyItem {
  enum class Kind { Key, TwoCode, Break };
  Kind kind = Kind::Key;
  uint8_t code = 0;              // Key: its code; TwoCode: the scan code after the 0
  std::optional<int64_t> waitMs;  // pressed this long after the item before it
  friend bool operator==(const KeyItem&, const KeyItem&) = default;
};

// Reads a UTF-8 key script. On a malformed one it returns nothing and sets
// `error` to one line naming the fault.
std::optional<std::vector<KeyItem>> ParseKeyScript(std::string_view script, std::string& error);

}  // namespace mvk
