#include "platform/message.h"

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

void AppendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    out += "\\x";
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  Utf8Decoder decoder;
  std::string pending;  // the bytes of the character under way
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    char32_t c = 0;
    switch (decoder.Feed(b, c)) {
      case Utf8Decoder::Step::More:
        pending.push_back(text[i]);
        break;
      case Utf8Decoder::Step::Char:
        pending.push_back(text[i]);
        // C0 and C1 controls and DEL: a terminal would act on them.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          AppendEscaped(out, pending);
        } else {
          out += pending;
        }
        pending.clear();
        break;
      case Utf8Decoder::Step::Dropped:
        pending.push_back(text[i]);
        AppendEscaped(out, pending);
        pending.clear();
        break;
      case Utf8Decoder::Step::Cut:
        AppendEscaped(out, pending);
        pending.clear();
        --i;  // the byte starts afresh
        break;
    }
  }
  AppendEscaped(out, pending);
  return out;
}

}  // namespace mvk
