#include "platform/frontends/terminal/kittygraphics.h"

#include <zlib.h>

namespace mvk {

namespace {

// Palette indices as bytes of colour: R, G, B and, with `alpha`, an opaque A.
std::vector<uint8_t> ColourBytes(const std::vector<uint8_t>& pixels, const std::array<Rgb, 16>& palette, bool alpha) {
  const size_t step = alpha ? 4 : 3;
  std::vector<uint8_t> bytes(pixels.size() * step, 0xFF);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Rgb& c = palette[pixels[i] & 15];
    bytes[step * i] = c.r;
    bytes[step * i + 1] = c.g;
    bytes[step * i + 2] = c.b;
  }
  return bytes;
}

// An image of `width` x `height` palette indices where the cursor stands.
// `keys` names and places the image.
void AppendImage(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                 const std::string& keys, std::string& out) {
  const std::vector<uint8_t> rgb = ColourBytes(pixels, palette, false);
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 6) != Z_OK) return;
  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string data;
  data.reserve((packedSize + 2) / 3 * 4);
  for (size_t i = 0; i < packedSize; i += 3) {
    const uint32_t n = (uint32_t{packed[i]} << 16) | (i + 1 < packedSize ? uint32_t{packed[i + 1]} << 8 : 0) |
                       (i + 2 < packedSize ? packed[i + 2] : 0u);
    data += kBase64[(n >> 18) & 63];
    data += kBase64[(n >> 12) & 63];
    data += i + 1 < packedSize ? kBase64[(n >> 6) & 63] : '=';
    data += i + 2 < packedSize ? kBase64[n & 63] : '=';
  }
  constexpr size_t kChunk = 4096;  // the protocol's largest chunk
  for (size_t i = 0; i < data.size(); i += kChunk) {
    const bool last = i + kChunk >= data.size();
    out += "\x1b_G";
    if (i == 0) {
      // q=2: no answers, which would come back as input. C=1: the cursor
      // stays.
      out += "a=T,f=24,o=z,q=2,C=1,s=" + std::to_string(width) + ",v=" + std::to_string(height) + "," + keys + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, i, kChunk);
    out += "\x1b\\";
  }
}

}  // namespace

void KittyImages::Erase(std::string& out) {
  out += "\x1b_Ga=d,d=A\x1b\\";
  pieces_.clear();
  nextId_ = 2;
}

void KittyImages::StartWhole(bool shown, std::string& out) {
  if (shown) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
  pieces_.clear();
  nextId_ = 2;
}

void KittyImages::AppendWhole(const std::vector<uint8_t>& pixels, int width, int height,
                              const std::array<Rgb, 16>& palette, std::string& out) {
  AppendImage(pixels, width, height, palette, "i=1", out);
}

void KittyImages::AppendPiece(const CellRect& rect, const std::vector<uint8_t>& pixels, int width, int height,
                              const std::array<Rgb, 16>& palette, std::string& out) {
  const uint32_t id = nextId_++;
  std::erase_if(pieces_, [&](const Piece& p) {
    const bool hidden = p.rect.column >= rect.column && p.rect.row >= rect.row &&
                        p.rect.column + p.rect.columns <= rect.column + rect.columns &&
                        p.rect.row + p.rect.rows <= rect.row + rect.rows;
    if (hidden) out += "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(p.id) + "\x1b\\";
    return hidden;
  });
  AppendImage(pixels, width, height, palette, "i=" + std::to_string(id) + ",z=" + std::to_string(id), out);
  pieces_.push_back({id, rect});
}

}  // namespace mvk
