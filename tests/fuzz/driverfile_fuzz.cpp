// The graphics driver file's reader on any bytes: no crash; what it decodes,
// written again, is the same file; and any contents, written, decode to
// themselves. Its inputs are whole files (2,110 bytes), and most of them are
// given the checksum they need, so that past the checks the decoder itself
// is fuzzed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/driver/driverfile.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// libFuzzer's own mutation, then, for three mutants in four, the CRC-32 of
// all but the last four bytes written into them; the fourth keeps its own,
// so that the check is tried too.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 4 != 0 && size >= 4) {
    const uint32_t crc = mvk::Crc32(data, size - 4);
    for (size_t i = 0; i < 4; ++i) data[size - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  return size;
}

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
