#include "platform/files/png.h"

#include <algorithm>
#include <string>

#ifdef MORVIKANTA_HAVE_ZLIB
#include <zlib.h>
#endif

namespace mvk {

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The CRC-32 of PNG's chunks (ISO 3309), a bit at a time: the chunks it is
// taken of are small but for a picture kept as it is, and that once.
uint32_t Crc32(const std::string& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= static_cast<uint8_t>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  Put32(out, Crc32(out, start));
}

#ifdef MORVIKANTA_HAVE_ZLIB
// `raw` as a zlib stream, deflated at zlib's level 6.
Result<std::string> Packed(const std::string& raw) {
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return Failure{"zlib could not pack the picture"};
  }
  packed.resize(packedSize);
  return packed;
}
#else
// Without zlib (the web page's build): `raw` as a zlib stream of stored
// blocks, the bytes as they are, which every PNG reader reads as it reads
// deflated ones.
Result<std::string> Packed(const std::string& raw) {
  constexpr size_t kMostInABlock = 65535;
  std::string packed = "\x78\x01";  // deflate, a 32K window, no dictionary
  for (size_t at = 0; at < raw.size() || at == 0; at += kMostInABlock) {
    const size_t size = std::min(kMostInABlock, raw.size() - at);
    const bool last = at + size >= raw.size();
    packed += static_cast<char>(last ? 1 : 0);  // a stored block, the last or not
    for (const uint16_t v : {static_cast<uint16_t>(size), static_cast<uint16_t>(~size)}) {
      packed += static_cast<char>(v & 0xFF);
      packed += static_cast<char>(v >> 8);
    }
    packed.append(raw, at, size);
    if (last) break;
  }
  // Adler-32 of the bytes, last.
  uint32_t a = 1, b = 0;
  for (const char c : raw) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  Put32(packed, (b << 16) | a);
  return packed;
}
#endif

// The PNG of `raw`: each row its filter byte (none) and its pixels, in
// `colourType` (2: RGB, 6: RGBA), 8 bits a channel.
Result<std::string> Encode(int width, int height, char colourType, const std::string& raw) {
  const auto packed = Packed(raw);
  if (!packed) return packed;
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header += std::string{'\x08', colourType, '\0', '\0', '\0'};  // 8 bits, the colour type, deflate, no filter, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", *packed);
  Chunk(out, "IEND", "");
  return out;
}

}  // namespace

Result<std::string> EncodePng(const RgbImage& image) {
  std::string raw;
  raw.reserve(static_cast<size_t>(image.height) * (1 + static_cast<size_t>(image.width) * 3));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < image.width; ++x) {
      const Rgb& p = image.pixels[static_cast<size_t>(y * image.width + x)];
      raw.push_back(static_cast<char>(p.r));
      raw.push_back(static_cast<char>(p.g));
      raw.push_back(static_cast<char>(p.b));
    }
  }
  return Encode(image.width, image.height, 2, raw);
}

Result<std::string> EncodePngRgba(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string raw;
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<size_t>(y) * stride, stride);
  }
  return Encode(width, height, 6, raw);
}

}  // namespace mvk
