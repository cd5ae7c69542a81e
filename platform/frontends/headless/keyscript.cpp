#include "platform/frontends/headless/keyscript.h"

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

// The longest wait a script may ask for: far beyond any real run, far below
// any overflow of the virtual clock.
constexpr int64_t kMaxWaitMs = 1'000'000'000;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one UTF-8 character at `at`; nothing on a malformed sequence.
std::optional<char32_t> DecodeUtf8(std::string_view s, size_t& at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  int extra = 0;
  char32_t c = 0;
  if (b0 < 0x80) {
    ++at;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + static_cast<size_t>(extra) >= s.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += static_cast<size_t>(extra) + 1;
  return c;
}

}  // namespace

std::optional<std::vector<KeyItem>> ParseKeyScript(std::string_view s, std::string& error) {
  std::vector<KeyItem> items;
  std::optional<int64_t> pendingWait;
  bool pendingTwoCode = false;
  size_t at = 0;
  auto fail = [&](const std::string& what, size_t where) {
    error = "key script: " + what + " at character " + std::to_string(where + 1);
    return std::nullopt;
  };
  while (at < s.size()) {
    const size_t start = at;
    KeyItem item;
    if (s[at] == '\\') {
      if (at + 1 >= s.size()) return fail("a '\\' with nothing after it", start);
      const char e = s[at + 1];
      at += 2;
      switch (e) {
        case 'r': item.code = 13; break;
        case 'e': item.code = 27; break;
        case 'b': item.code = 8; break;
        case 't': item.code = 9; break;
        case 'n': item.code = 10; break;
        case '\\': item.code = 92; break;
        case '{': item.code = 123; break;
        case 'x': {
          const int hi = at < s.size() ? HexValue(s[at]) : -1;
          const int lo = at + 1 < s.size() ? HexValue(s[at + 1]) : -1;
          if (hi < 0 || lo < 0) return fail("\\x wants two hex digits", start);
          item.code = static_cast<uint8_t>(hi * 16 + lo);
          at += 2;
          break;
        }
        default:
          return fail(std::string("unknown escape '\\") + e + "'", start);
      }
    } else if (s[at] == '{') {
      const size_t close = s.find('}', at);
      if (close == std::string_view::npos) return fail("a '{' item without its '}'", start);
      const std::string_view body = s.substr(at + 1, close - at - 1);
      at = close + 1;
      if (body == "break") {
        if (pendingTwoCode) return fail("\\x00 wants a key after it, not {break}", start);
        item.kind = KeyItem::Kind::Break;
      } else if (body.rfind("wait ", 0) == 0 && body.size() > 5 &&
                 body.find_first_not_of("0123456789", 5) == std::string_view::npos) {
        if (pendingWait) return fail("{wait} wants a key or {break} after it, not another {wait}", start);
        if (pendingTwoCode) return fail("\\x00 wants a key after it, not {wait}", start);
        if (body.size() - 5 > 10) return fail("a {wait} longer than " + std::to_string(kMaxWaitMs) + " ms", start);
        const int64_t ms = std::stoll(std::string(body.substr(5)));
        if (ms > kMaxWaitMs) return fail("a {wait} longer than " + std::to_string(kMaxWaitMs) + " ms", start);
        pendingWait = ms;
        continue;
      } else {
        return fail("unknown item '{" + std::string(body) + "}'", start);
      }
    } else {
      const auto c = DecodeUtf8(s, at);
      if (!c) return fail("bytes that are not UTF-8", start);
      const auto code = UnicodeToCp437(*c);
      if (!code) {
        std::string shown;
        AppendUtf8(shown, *c);
        return fail("a character without a code page 437 code ('" + shown + "')", start);
      }
      item.code = *code;
    }

    if (pendingTwoCode) {
      // The key after \x00 is the scan code of the same key press.
      items.back().kind = KeyItem::Kind::TwoCode;
      items.back().code = item.code;
      pendingTwoCode = false;
      continue;
    }
    item.waitMs = pendingWait;
    pendingWait.reset();
    items.push_back(item);
    if (item.kind == KeyItem::Kind::Key && item.code == 0) pendingTwoCode = true;
  }
  if (pendingTwoCode) return fail("\\x00 wants a key after it", s.size() - 1);
  if (pendingWait) return fail("{wait} wants a key or {break} after it", s.size() - 1);
  return items;
}

}  // namespace mvk
