#include "platform/os/message.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/machine/cp437.h"
#include "platform/os/digits.h"

namespace mvk {

namespace {

// A longer text keeps its first and its last characters, "..." between.
constexpr size_t kWhole = 60;
constexpr size_t kHead = 40;
constexpr size_t kTail = 17;

// The format characters (Unicode's category Cf: invisible, some of them
// turning the text's direction) and the line and paragraph separators, which
// a terminal may show as nothing or act on.
constexpr std::pair<char32_t, char32_t> kUnshown[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

bool Unshown(char32_t c) {
  // C0 and C1 controls and DEL: a terminal would act on them.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  const auto* range = std::lower_bound(std::begin(kUnshown), std::end(kUnshown), c,
                                       [](const auto& r, char32_t value) { return r.second < value; });
  return range != std::end(kUnshown) && range->first <= c;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (char ch : bytes) out += "\\x" + Digits(static_cast<uint8_t>(ch), 2, 16);
}

// Calls `each(bytes, safe)` for every character of `text` in turn: a UTF-8
// character, or the bytes that are none (one piece, not safe).
template <typename Each>
void ForEachCharacter(std::string_view text, Each each) {
  Utf8Decoder decoder;
  size_t start = 0;  // where the character under way began
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = 0;
    switch (decoder.Feed(static_cast<uint8_t>(text[i]), c)) {
      case Utf8Decoder::Step::More: break;
      case Utf8Decoder::Step::Char:
        each(text.substr(start, i + 1 - start), !Unshown(c));
        start = i + 1;
        break;
      case Utf8Decoder::Step::Dropped:
        each(text.substr(start, i + 1 - start), false);
        start = i + 1;
        break;
      case Utf8Decoder::Step::Cut:
        each(text.substr(start, i - start), false);
        start = i;
        --i;  // the byte starts afresh
        break;
    }
  }
  if (start < text.size()) each(text.substr(start), false);
}

}  // namespace

std::string SafeForMessage(std::string_view text) {
  size_t count = 0;
  ForEachCharacter(text, [&](std::string_view, bool) { ++count; });
  std::string out;
  size_t at = 0;
  ForEachCharacter(text, [&](std::string_view bytes, bool safe) {
    const size_t n = at++;
    if (count > kWhole && n >= kHead && n < count - kTail) {
      if (n == kHead) out += "...";
      return;
    }
    if (safe) {
      out += bytes;
    } else {
      AppendEscaped(out, bytes);
    }
  });
  return out;
}

void SayOnStandardError(std::string_view line) {
  std::string text = "morvikanta: ";
  text += line;
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace mvk
