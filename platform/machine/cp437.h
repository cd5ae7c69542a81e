// Code page 437, the character set of the screen, the keyboard and every text
// of the game, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mvk {

// The character that code page 437 shows for `code`: the pictures for the
// control codes 1 to 31 and 127, a space for 0.
char32_t Cp437ToUnicode(uint8_t code);

// The code of a character typed or written in Unicode: ASCII (0 to 127) as it
// is, and the characters of codes 128 to 255. The pictures of the control
// codes have no code here.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

void AppendUtf8(std::string& out, char32_t c);

}  // namespace mvk
