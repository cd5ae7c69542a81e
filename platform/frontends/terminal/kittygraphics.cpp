#include "platform/frontends/terminal/kittygraphics.h"

#include <zlib.h>

#include <algorithm>

namespace mvk {

namespace {

void AppendBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void AppendChunk(std::string& png, const char* type, const std::string& data) {
  AppendBigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png += type;
  png += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + start);
  AppendBigEndian(png, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(png.size() - start))));
}

// zlib's compressor with its working memory (a quarter of a megabyte) set
// up once: setting it up for each of a frame's small images took longer
// than compressing them.
class Deflater {
 public:
  Deflater() { ready_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (ready_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // `bytes` zlib-compressed at `level`; empty where zlib fails.
  std::string Compress(const void* bytes, size_t size, int level) {
    if (!ready_ || deflateReset(&stream_) != Z_OK || deflateParams(&stream_, level, Z_DEFAULT_STRATEGY) != Z_OK) {
      return {};
    }
    std::string packed(deflateBound(&stream_, static_cast<uLong>(size)), '\0');
    stream_.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    stream_.avail_in = static_cast<uInt>(size);
    stream_.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream_.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return {};
    packed.resize(stream_.total_out);
    return packed;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// `bytes` zlib-compressed at `level`; empty where zlib fails.
std::string Deflated(const void* bytes, size_t size, int level) {
  static Deflater deflater;
  return deflater.Compress(bytes, size, level);
}

// `width` x `height` palette indices as a PNG of their own colours: a
// palette of only the colours used, in as few bits a pixel as they need (a
// piece of the board has two or three). Empty where zlib fails.
std::string Png(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette) {
  std::array<int, 16> slot;
  slot.fill(-1);
  std::string colours;
  for (uint8_t p : pixels) {
    int& s = slot[p & 15];
    if (s >= 0) continue;
    s = static_cast<int>(colours.size() / 3);
    const Rgb& c = palette[p & 15];
    colours += static_cast<char>(c.r);
    colours += static_cast<char>(c.g);
    colours += static_cast<char>(c.b);
  }
  const size_t count = colours.size() / 3;
  const int depth = count <= 2 ? 1 : count <= 4 ? 2 : 4;
  const int perByte = 8 / depth;
  const size_t rowBytes = 1 + static_cast<size_t>((width + perByte - 1) / perByte);  // a filter byte (none) first
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &rows[rowBytes * static_cast<size_t>(y) + 1];
    const uint8_t* line = &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    unsigned byte = 0;
    int filled = 0;  // pixels in `byte`, from its high bits down
    for (int x = 0; x < width; ++x) {
      byte = (byte << depth) | static_cast<unsigned>(slot[line[x] & 15]);
      if (++filled == perByte) {
        *row++ = static_cast<uint8_t>(byte);
        byte = 0;
        filled = 0;
      }
    }
    if (filled > 0) *row = static_cast<uint8_t>(byte << (depth * (perByte - filled)));
  }
  // zlib's default level: its best takes half as long again for some 2%
  // fewer bytes.
  const std::string packed = Deflated(rows.data(), rows.size(), Z_DEFAULT_COMPRESSION);
  if (packed.empty()) return {};
  std::string header;
  AppendBigEndian(header, static_cast<uint32_t>(width));
  AppendBigEndian(header, static_cast<uint32_t>(height));
  header += static_cast<char>(depth);
  header += '\3';            // indexed colour
  header.append(3, '\0');    // deflate, the adaptive filters, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "PLTE", colours);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", "");
  return png;
}

// The same pixels as RGB, zlib-compressed: none of a PNG's chunks around
// them, which in a small image outweigh its three bytes a pixel. Empty
// where zlib fails.
std::string PackedRgb(const std::vector<uint8_t>& pixels, const std::array<Rgb, 16>& palette) {
  std::string rgb;
  rgb.reserve(3 * pixels.size());
  for (uint8_t p : pixels) {
    const Rgb& c = palette[p & 15];
    rgb += static_cast<char>(c.r);
    rgb += static_cast<char>(c.g);
    rgb += static_cast<char>(c.b);
  }
  // Level 8: RGB's three-byte repeats need zlib's longer searches (level 6
  // leaves a tenth more bytes), and its longest (9) takes half as long again
  // for 1% fewer.
  return Deflated(rgb.data(), rgb.size(), 8);
}

// An image of `width` x `height` palette indices where the cursor stands,
// as a PNG or, where that is shorter in a small one, as packed RGB. `keys`
// names and places the image.
void AppendImage(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                 const std::string& keys, std::string& out) {
  std::string image = Png(pixels, width, height, palette);
  std::string format = "f=100";
  constexpr size_t kSmall = 8192;  // pixels: where RGB may win
  if (pixels.size() <= kSmall) {
    const std::string rgb = PackedRgb(pixels, palette);
    const std::string rgbFormat = "f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height);
    if (!rgb.empty() && (image.empty() || 4 * rgb.size() + 3 * rgbFormat.size() < 4 * image.size() + 3 * format.size())) {
      image = rgb;
      format = rgbFormat;
    }
  }
  if (image.empty()) return;
  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string data;
  data.reserve((image.size() + 2) / 3 * 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  for (size_t i = 0; i < image.size(); i += 3) {
    const size_t n = image.size();
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (i + 1 < n ? uint32_t{bytes[i + 1]} << 8 : 0) |
                       (i + 2 < n ? bytes[i + 2] : 0u);
    data += kBase64[(v >> 18) & 63];
    data += kBase64[(v >> 12) & 63];
    data += i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
    data += i + 2 < n ? kBase64[v & 63] : '=';
  }
  constexpr size_t kChunk = 4096;  // the protocol's largest chunk
  for (size_t i = 0; i < data.size(); i += kChunk) {
    const bool last = i + kChunk >= data.size();
    out += "\x1b_G";
    if (i == 0) {
      // q=2: no answers, which would come back as input. C=1: the cursor
      // stays. A lone chunk needs no m (0 is the default).
      out += "a=T," + format + ",q=2,C=1," + keys;
      if (!last) out += ",m=1";
    } else {
      out += last ? "m=0" : "m=1";
    }
    out += ';';
    out.append(data, i, kChunk);
    out += "\x1b\\";
  }
}

}  // namespace

void KittyImages::Erase(std::string& out) {
  out += "\x1b_Ga=d,d=A\x1b\\";
  pieces_.clear();
  nextId_ = 2;
  nextZ_ = 1;
}

void KittyImages::StartWhole(bool shown, std::string& out) {
  if (shown) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
  pieces_.clear();
  nextId_ = 2;
  nextZ_ = 1;
}

void KittyImages::AppendWhole(const std::vector<uint8_t>& pixels, int width, int height,
                              const std::array<Rgb, 16>& palette, std::string& out) {
  AppendImage(pixels, width, height, palette, "i=1", out);
}

void KittyImages::AppendPiece(const PixelRect& rect, int cellWidth, int cellHeight, const std::vector<uint8_t>& pixels,
                              const std::array<Rgb, 16>& palette, std::string& out) {
  // Where in the cell it starts, and above all before it.
  std::string place = ",p=1,z=" + std::to_string(nextZ_++);
  if (rect.x % cellWidth) place += ",X=" + std::to_string(rect.x % cellWidth);
  if (rect.y % cellHeight) place += ",Y=" + std::to_string(rect.y % cellHeight);
  for (Piece& p : pieces_) p.hidden = p.hidden || rect.Holds(p.rect);
  const auto same = std::find_if(pieces_.begin(), pieces_.end(),
                                 [&](const Piece& p) { return p.rect == rect && p.pixels == pixels; });
  if (same != pieces_.end()) {
    // Its one placement (p=1) moved to the top.
    out += "\x1b_Ga=p,i=" + std::to_string(same->id) + place + ",q=2,C=1\x1b\\";
    Piece again = std::move(*same);
    again.hidden = false;
    pieces_.erase(same);
    pieces_.push_back(std::move(again));
  } else {
    const uint32_t id = nextId_++;
    AppendImage(pixels, rect.width, rect.height, palette, "i=" + std::to_string(id) + place, out);
    pieces_.push_back({id, rect, pixels});
  }
  // The hidden pieces beyond the last few go, the longest hidden first.
  size_t hidden = static_cast<size_t>(std::count_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.hidden; }));
  std::erase_if(pieces_, [&](const Piece& p) {
    if (!p.hidden || hidden <= kKeptHidden) return false;
    --hidden;
    out += "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(p.id) + "\x1b\\";
    return true;
  });
}

}  // namespace mvk
