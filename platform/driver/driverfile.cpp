#include "platform/driver/driverfile.h"

#include <cstring>

namespace mvk {

namespace {

constexpr char kMagic[8] = {'M', 'V', 'K', 'B', 'G', 'I', '\r', '\n'};
constexpr uint16_t kVersion = 1;
constexpr size_t kBodySize = sizeof kMagic + 2 + 16 * 3 + 256 * 8;
constexpr size_t kFileSize = kBodySize + 4;

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> EncodeDriver(const GraphicsDriver& driver) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion & 0xFF);
  out.push_back(kVersion >> 8);
  for (const Rgb& c : driver.palette) out.insert(out.end(), {c.r, c.g, c.b});
  for (const auto& glyph : driver.font) out.insert(out.end(), glyph.begin(), glyph.end());
  const uint32_t crc = Crc32(out.data(), out.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return out;
}

std::optional<GraphicsDriver> DecodeDriver(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != kFileSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  const uint16_t version = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  if (version != kVersion) return std::nullopt;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(bytes[kBodySize + static_cast<size_t>(i)]) << (8 * i);
  if (stored != Crc32(bytes.data(), kBodySize)) return std::nullopt;
  GraphicsDriver driver;
  size_t at = sizeof kMagic + 2;
  for (Rgb& c : driver.palette) {
    c = Rgb{bytes[at], bytes[at + 1], bytes[at + 2]};
    at += 3;
  }
  for (auto& glyph : driver.font) {
    for (uint8_t& row : glyph) row = bytes[at++];
  }
  return driver;
}

}  // namespace mvk
