#include "platform/files/keyscript.h"

#include "platform/machine/cp437.h"
#include "platform/os/digits.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one UTF-8 character at `at`; nothing on bytes that are no UTF-8.
std::optional<char32_t> NextCharacter(std::string_view s, size_t& at) {
  Utf8Decoder decoder;
  for (size_t i = at; i < s.size(); ++i) {
    char32_t c = 0;
    switch (decoder.Feed(static_cast<uint8_t>(s[i]), c)) {
      case Utf8Decoder::Step::More: continue;
      case Utf8Decoder::Step::Char: at = i + 1; return c;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

// The characters before byte `at`: a position as a person counts it.
size_t CharactersBefore(std::string_view s, size_t at) {
  size_t n = 0;
  for (size_t i = 0; i < at && i < s.size(); ++i) n += (static_cast<uint8_t>(s[i]) & 0xC0) != 0x80;
  return n;
}

}  // namespace

Result<std::vector<KeyItem>> ParseKeyScript(std::string_view s) {
  std::vector<KeyItem> items;
  // Every item takes a byte of the script at least: no growing (which
  // would hold the items twice over for a moment).
  items.reserve(s.size());
  std::optional<int32_t> pendingWait;
  bool pendingTwoCode = false;
  size_t at = 0;
  auto fail = [&](const std::string& what, size_t where) {
    return Failure{
        FillIn(Tr("key script: %s at character %s"), {what, std::to_string(CharactersBefore(s, where) + 1)})};
  };
  while (at < s.size()) {
    const size_t start = at;
    KeyItem item;
    if (s[at] == '\\') {
      if (at + 1 >= s.size()) return fail(Tr("a '\\' with nothing after it"), start);
      const char e = s[at + 1];
      at += 2;
      switch (e) {
        case 'r': item.key = KeyEvent::Char(key::kEnter); break;
        case 'e': item.key = KeyEvent::Char(key::kEscape); break;
        case 'b': item.key = KeyEvent::Char(key::kBackspace); break;
        case 't': item.key = KeyEvent::Char(key::kTab); break;
        case 'n': item.key = KeyEvent::Char(10); break;
        case '\\': item.key = KeyEvent::Char(92); break;
        case '{': item.key = KeyEvent::Char(123); break;
        case 'x': {
          const int hi = at < s.size() ? HexValue(s[at]) : -1;
          const int lo = at + 1 < s.size() ? HexValue(s[at + 1]) : -1;
          if (hi < 0 || lo < 0) return fail(Tr("\\x wants two hex digits"), start);
          item.key = KeyEvent::Char(static_cast<uint8_t>(hi * 16 + lo));
          at += 2;
          break;
        }
        default: {
          // The whole character after the '\', however many bytes it has.
          size_t next = start + 1;
          const bool whole = NextCharacter(s, next).has_value();
          const std::string escape = SafeForMessage(s.substr(start + 1, whole ? next - start - 1 : 1));
          return fail(FillIn(Tr("unknown escape '\\%s'"), {escape}), start);
        }
      }
    } else if (s[at] == '{') {
      const size_t close = s.find('}', at);
      if (close == std::string_view::npos) return fail(Tr("a '{' item without its '}'"), start);
      const std::string_view body = s.substr(at + 1, close - at - 1);
      at = close + 1;
      if (body == "break") {
        if (pendingTwoCode) return fail(Tr("\\x00 wants a key after it, not {break}"), start);
        item.key = KeyEvent::CtrlBreak();
      } else if (body.rfind("wait ", 0) == 0 && body.size() > 5 &&
                 body.find_first_not_of("0123456789", 5) == std::string_view::npos) {
        if (pendingWait) return fail(Tr("{wait} wants a key or {break} after it, not another {wait}"), start);
        if (pendingTwoCode) return fail(Tr("\\x00 wants a key after it, not {wait}"), start);
        // Leading zeros say nothing: 007 is 7.
        std::string_view digits = body.substr(5);
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        const auto tooLong = [&] {
          return fail(FillIn(Tr("a {wait} longer than %s ms"), {std::to_string(kMaxWaitMs)}), start);
        };
        if (digits.size() > 10) return tooLong();
        int64_t ms = 0;
        for (char d : digits) ms = ms * 10 + (d - '0');
        if (ms > kMaxWaitMs) return tooLong();
        pendingWait = static_cast<int32_t>(ms);
        continue;
      } else {
        return fail(FillIn(Tr("unknown item '{%s}'"), {SafeForMessage(body)}), start);
      }
    } else {
      const auto c = NextCharacter(s, at);
      if (!c) return fail(Tr("bytes that are not UTF-8"), start);
      const auto code = UnicodeToCp437(*c);
      if (!code) {
        std::string shown;
        AppendUtf8(shown, *c);
        return fail(FillIn(Tr("a character without a code page 437 code ('%s')"), {SafeForMessage(shown)}), start);
      }
      item.key = KeyEvent::Char(*code);
    }

    if (pendingTwoCode) {
      // The key after \x00 is the scan code of the same key press.
      items.back().key = KeyEvent::Scan(item.key.code);
      pendingTwoCode = false;
      continue;
    }
    item.waitMs = pendingWait;
    pendingWait.reset();
    items.push_back(item);
    if (item.key == KeyEvent::Char(0)) pendingTwoCode = true;
  }
  if (pendingTwoCode) return fail(Tr("\\x00 wants a key after it"), s.size() - 1);
  if (pendingWait) return fail(Tr("{wait} wants a key or {break} after it"), s.size() - 1);
  return items;
}

std::string FormatKeyScript(const std::vector<KeyItem>& items) {
  auto hex = [](std::string& out, uint8_t code) { out += "\\x" + Digits(code, 2, 16); };
  std::string out;
  for (const KeyItem& item : items) {
    if (item.waitMs) out += "{wait " + std::to_string(*item.waitMs) + "}";
    const uint8_t code = item.key.code;
    switch (item.key.kind) {
      case KeyEvent::Kind::Break: out += "{break}"; break;
      case KeyEvent::Kind::TwoCode:
        out += "\\x00";
        hex(out, code);
        break;
      case KeyEvent::Kind::Character:
        if (code == '\\' || code == '{' || code < 32 || code == 127) {
          hex(out, code);
        } else {
          AppendUtf8(out, Cp437ToUnicode(code));
        }
        break;
      case KeyEvent::Kind::EndOfInput:
      case KeyEvent::Kind::Stop: break;  // not script items
    }
  }
  return out;
}

}  // namespace mvk
