// Code page 437, the character set of the screen, the keyboard and every text
// of the game, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mvk {

// The full block, drawn in the background colour to erase a text.
inline constexpr uint8_t kFullBlock = 219;

// The character that code page 437 shows for `code`: the pictures for the
// control codes 1 to 31 and 127, a space for 0.
char32_t Cp437ToUnicode(uint8_t code);

// The code of a character typed or written in Unicode: ASCII (0 to 127) as it
// is, and the characters of codes 128 to 255. The pictures of the control
// codes have no code here.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

void AppendUtf8(std::string& out, char32_t c);

// Reads UTF-8 one byte at a time: the one decoder of typed and scripted text
// (a terminal's bytes, a key script, a window's text input). Overlong forms,
// surrogates and values beyond U+10FFFF are no characters.
class Utf8Decoder {
 public:
  enum class Step : uint8_t {
    More,     // a character is under way
    Char,     // the byte completed the character put in `c`
    Dropped,  // the byte is no UTF-8 here and was dropped (with what came before it of its character)
    Cut,      // the character under way was cut short by this byte, which was not taken: feed it again
  };
  Step Feed(uint8_t byte, char32_t& c);
  void Reset() { left_ = 0; }

 private:
  char32_t value_ = 0;
  char32_t smallest_ = 0;  // the smallest value the sequence's length may encode
  int left_ = 0;           // continuation bytes still to come
};

// One byte of typed text (a window's or a page's): the code page 437 code of
// the character it completes, where it completes one that has a code. A
// character cut short is dropped and the byte read anew.
std::optional<uint8_t> TypedCp437(Utf8Decoder& decoder, uint8_t byte);

}  // namespace mvk
