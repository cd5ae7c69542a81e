// The codes the PC's keyboard gives, named once for every front end, the key
// script and the console: the keys with a code of their own, and the scan
// codes of the keys without a character (which come as 0 and the scan code).
#pragma once

#include <cstdint>

namespace mvk {

namespace key {
inline constexpr uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;
}  // namespace key

// The PC keyboard's scan codes of the keys without a character.
namespace scan {
inline constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79;
inline constexpr uint8_t kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83;
inline constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kF11 = 133;  // (F12, 134, is the host's key in every front end)
}  // namespace scan

}  // namespace mvk
