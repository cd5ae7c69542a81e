#include "platform/files/png.h"

#include <string>

#ifdef MORVIKANTA_HAVE_ZLIB
#include <zlib.h>

namespace mvk {

namespace {

void Put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  Put32(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

// The PNG of `raw`: each row its filter byte (none) and its pixels, in
// `colourType` (2: RGB, 6: RGBA), 8 bits a channel.
Result<std::string> Encode(int width, int height, char colourType, const std::string& raw) {
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK) {
    return Failure{"zlib could not pack the picture"};
  }
  packed.resize(packedSize);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header += std::string{'\x08', colourType, '\0', '\0', '\0'};  // 8 bits, the colour type, deflate, no filter, no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", packed);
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

#else

namespace mvk {

// A build without zlib (the web page's) makes no PNG: the run's end reports
// that the screenshot could not be made.
Result<std::string> EncodePng(const RgbImage&) { return Failure{"this build makes no PNG"}; }

}  // namespace mvk

#endif
