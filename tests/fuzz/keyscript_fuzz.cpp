// The key script parser on any bytes: no crash, a one-line message that sends
// the terminal nothing but text, and a parsed script written back in its
// canonical spelling reads as the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  const auto items = mvk::ParseKeyScript(script);
  if (!items) {
    for (char c : items.Why().message) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
    }
    return 0;
  }
  const std::string canonical = mvk::FormatKeyScript(*items);
  const auto reread = mvk::ParseKeyScript(canonical);
  if (!reread || *reread != *items) std::abort();
  if (mvk::FormatKeyScript(*reread) != canonical) std::abort();
  return 0;
}
