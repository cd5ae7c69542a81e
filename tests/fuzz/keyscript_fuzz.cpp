// The key script parser on any bytes: no crash, a one-line message that sends
// the terminal nothing but text, and a parsed script written back in its
// canonical spelling reads as the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/frontends/headless/keyscript.h"
#include "platform/machine/cp437.h"

namespace {

// A script in its canonical spelling: every character that is not plain
// text as \xHH, a two-code key as \x00\xHH, {wait N} and {break}.
std::string FormatKeyScript(const std::vector<mvk::KeyItem>& items) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto hex = [](std::string& out, uint8_t code) {
    out += "\\x";
    out.push_back(kHex[code >> 4]);
    out.push_back(kHex[code & 15]);
  };
  std::string out;
  for (const mvk::KeyItem& item : items) {
    if (item.waitMs) out += "{wait " + std::to_string(*item.waitMs) + "}";
    const uint8_t code = item.key.code;
    switch (item.key.kind) {
      case mvk::KeyEvent::Kind::Break: out += "{break}"; break;
      case mvk::KeyEvent::Kind::TwoCode:
        out += "\\x00";
        hex(out, code);
        break;
      case mvk::KeyEvent::Kind::Character:
        if (code == '\\' || code == '{' || code < 32 || code == 127) {
          hex(out, code);
        } else {
          mvk::AppendUtf8(out, mvk::Cp437ToUnicode(code));
        }
        break;
      case mvk::KeyEvent::Kind::EndOfInput: break;  // not a script item
    }
  }
  return out;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto items = mvk::ParseKeyScript(script, error);
  if (!items) {
    for (char c : error) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
    }
    return 0;
  }
  const std::string canonical = FormatKeyScript(*items);
  std::string again;
  const auto reread = mvk::ParseKeyScript(canonical, again);
  if (!reread || *reread != *items) std::abort();
  if (FormatKeyScript(*reread) != canonical) std::abort();
  return 0;
}
