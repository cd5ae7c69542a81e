// The graphics driver file's reader on any bytes: no crash; what it decodes,
// written again, is the same file; and any contents, written, decode to
// themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/driverfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  if (const auto driver = mvk::DecodeDriver(bytes)) {
    if (mvk::EncodeDriver(*driver) != bytes) std::abort();
  }
  // The bytes as a driver's contents: palette, then font.
  mvk::GraphicsDriver contents;
  size_t at = 0;
  for (mvk::Rgb& c : contents.palette) {
    if (at + 3 > size) break;
    c = {data[at], data[at + 1], data[at + 2]};
    at += 3;
  }
  for (auto& glyph : contents.font) {
    for (uint8_t& row : glyph) row = at < size ? data[at++] : 0;
  }
  const auto decoded = mvk::DecodeDriver(mvk::EncodeDriver(contents));
  if (!decoded || decoded->palette != contents.palette || decoded->font != contents.font) std::abort();
  return 0;
}
