#include "platform/frontends/terminal/renderer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

// The PC's colour order (blue is 1) to the terminal's (red is 1).
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

uint32_t Pack(const Rgb& c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }

// The nearest colour of the 256-colour palette's cube and grey ramp (the
// first 16 are each terminal's own, so a picture avoids them).
int Nearest256(uint32_t rgb) {
  const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
            b = static_cast<int>(rgb & 0xFF);
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  auto value = [](int l) { return l == 0 ? 0 : 55 + 40 * l; };
  const int lr = level(r), lg = level(g), lb = level(b);
  const int cube = 16 + 36 * lr + 6 * lg + lb;
  const int cr = value(lr), cg = value(lg), cb = value(lb);
  const int grey = std::clamp((r + g + b) / 3 - 3, 0, 237) / 10;  // 0..23
  const int gv = 8 + 10 * grey;
  auto dist = [&](int x, int y, int z) { return (r - x) * (r - x) + (g - y) * (g - y) + (b - z) * (b - z); };
  return dist(gv, gv, gv) < dist(cr, cg, cb) ? 232 + grey : cube;
}

void AppendNumber(std::string& out, int n) {
  char buf[16];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<size_t>(len));
}

void MoveTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

// The colour most of the pixels in the rectangle have, leaving out `except`:
// what stands behind a text.
uint8_t Background(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1, uint8_t except) {
  std::array<int, 16> count{};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ++count[pixels[static_cast<size_t>(y * kScreenWidth + x)] & 15];
  }
  count[except & 15] = -1;
  const auto best = std::max_element(count.begin(), count.end());
  return *best > 0 ? static_cast<uint8_t>(best - count.begin()) : 0;
}

// The picture without the glyphs of the texts that stand on it (their
// pixels take the colour behind them): the block form shows those texts as
// terminal characters instead, which blocks could not make legible.
void WithoutTexts(const Machine& m, std::vector<uint8_t>& pixels) {
  pixels = m.pixels;
  for (const GraphicsText& t : m.graphicsTexts) {
    const int cell = 8 * std::max(1, t.size);
    const int x0 = std::clamp(t.x, 0, kScreenWidth), y0 = std::clamp(t.y, 0, kScreenHeight);
    const int x1 = std::clamp(t.x + cell * static_cast<int>(t.text.size()), 0, kScreenWidth);
    const int y1 = std::clamp(t.y + cell, 0, kScreenHeight);
    if (x0 >= x1 || y0 >= y1) continue;
    const uint8_t behind = Background(m.pixels, x0, y0, x1, y1, t.colour);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        uint8_t& p = pixels[static_cast<size_t>(y * kScreenWidth + x)];
        if (p == t.colour) p = behind;
      }
    }
  }
}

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

// A kitty graphics image of `width` x `height` palette indices, shown at the
// terminal's own pixels where the cursor stands: RGB, zlib-compressed (a
// 16-colour picture shrinks to a few kilobytes), in chunks of base64.
// `keys` names and places the image.
void AppendKittyImage(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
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

// A sixel image of `width` x `height` palette indices where the cursor
// stands, at one screen pixel per image pixel. Only the colours it uses are
// defined, as colour registers of the same numbers. The last band of six
// rows may reach below the image: its bits there stay 0, which leave the
// screen as it was (P2 = 1), so the image covers exactly its own pixels.
void AppendSixel(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                 std::string& out) {
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, height);
  std::array<bool, 16> used{};
  for (uint8_t p : pixels) used[p & 15] = true;
  auto percent = [](uint8_t v) { return (v * 100 + 127) / 255; };
  for (int k = 0; k < 16; ++k) {
    if (!used[static_cast<size_t>(k)]) continue;
    const Rgb& c = palette[static_cast<size_t>(k)];
    out += '#';
    AppendNumber(out, k);
    out += ";2;";
    AppendNumber(out, percent(c.r));
    out += ';';
    AppendNumber(out, percent(c.g));
    out += ';';
    AppendNumber(out, percent(c.b));
  }
  std::vector<uint8_t> bits(static_cast<size_t>(width));
  auto flush = [&](char ch, int count) {
    if (count >= 4) {
      out += '!';
      AppendNumber(out, count);
      out += ch;
    } else {
      out.append(static_cast<size_t>(count), ch);
    }
  };
  for (int band = 0; band < height; band += 6) {
    const int bandRows = std::min(6, height - band);
    std::array<bool, 16> inBand{};
    for (int y = band; y < band + bandRows; ++y) {
      for (int x = 0; x < width; ++x) inBand[pixels[static_cast<size_t>(y * width + x)] & 15] = true;
    }
    bool firstColour = true;
    for (int k = 0; k < 16; ++k) {
      if (!inBand[static_cast<size_t>(k)]) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int row = 0; row < bandRows; ++row) {
        const uint8_t* line = &pixels[static_cast<size_t>((band + row) * width)];
        for (int x = 0; x < width; ++x) {
          if ((line[x] & 15) == k) bits[static_cast<size_t>(x)] |= static_cast<uint8_t>(1 << row);
        }
      }
      int end = width;  // a run of empty sixels at the end is left out
      while (end > 0 && bits[static_cast<size_t>(end - 1)] == 0) --end;
      if (!firstColour) out += '$';  // back to the band's left edge
      firstColour = false;
      out += '#';
      AppendNumber(out, k);
      char run = 0;
      int count = 0;
      for (int x = 0; x < end; ++x) {
        const char ch = static_cast<char>('?' + bits[static_cast<size_t>(x)]);
        if (ch == run) {
          ++count;
          continue;
        }
        if (count > 0) flush(run, count);
        run = ch;
        count = 1;
      }
      if (count > 0) flush(run, count);
    }
    if (band + 6 < height) out += '-';  // the next band
  }
  out += "\x1b\\";
}

}  // namespace

PictureLayout FitPicture(const TerminalSize& size, int spareRows) {
  const int rows = std::max(1, size.rows - spareRows);
  // The cells' shape: height over width, 2 where the terminal does not say.
  const double aspect = size.cellWidth > 0 && size.cellHeight > 0
                            ? static_cast<double>(size.cellHeight) / size.cellWidth
                            : 2.0;
  const double cellsWide = 4.0 / 3.0 * aspect;  // picture columns per picture row
  PictureLayout p;
  if (size.columns >= rows * cellsWide) {
    p.rows = rows;
    p.columns = std::max(1, static_cast<int>(rows * cellsWide + 0.5));
  } else {
    p.columns = size.columns;
    p.rows = std::max(1, static_cast<int>(size.columns / cellsWide + 0.5));
  }
  p.columns = std::min(p.columns, size.columns);
  p.rows = std::min(p.rows, rows);
  p.column = (size.columns - p.columns) / 2;
  p.row = (rows - p.rows) / 2;
  return p;
}

namespace {

// The source pixel that screen pixel `screen` (of `screenPixels` along the
// axis) shows: the one its centre falls on.
int SourceAt(int screen, int screenPixels, int sourcePixels) {
  return static_cast<int>((2 * int64_t{screen} + 1) * sourcePixels / (2 * int64_t{screenPixels}));
}

int Area(const CellRect& r) { return r.columns * r.rows; }

}  // namespace

SourceSpan CellsToSource(int cell, int count, int cells, int cellPixels, int sourcePixels, int screenPixels) {
  if (screenPixels <= 0) screenPixels = cells * cellPixels;
  // Pixels past the picture show nothing: the cells' span ends at its edge.
  const int first = std::min(cell * cellPixels, screenPixels - 1);
  const int last = std::min((cell + count) * cellPixels, screenPixels) - 1;
  if (last < first) return {sourcePixels, sourcePixels};
  return {SourceAt(first, screenPixels, sourcePixels), SourceAt(last, screenPixels, sourcePixels) + 1};
}

PixelPlace PlacePixels(const PictureLayout& area, const TerminalSize& size, int largestWidth, int largestHeight) {
  PixelPlace place{area, PixelPicture{area.columns, area.rows, size.cellWidth, size.cellHeight}};
  const int cw = size.cellWidth, ch = size.cellHeight;
  if (largestWidth <= 0 || largestHeight <= 0 || cw <= 0 || ch <= 0) return place;
  if (area.columns * cw <= largestWidth && area.rows * ch <= largestHeight) return place;
  // The room: the terminal's rows above the last, and the largest graphic.
  const int roomRows = std::max(1, size.rows - 1);  // the last row is the hint's
  const int roomWidth = std::min(size.columns * cw, largestWidth);
  const int roomHeight = std::min(roomRows * ch, largestHeight);
  const int scale = std::min(roomWidth / kScreenWidth, roomHeight / kScreenHeight);
  int width = kScreenWidth * scale, height = kScreenHeight * scale;
  if (scale < 1) {
    width = std::min(roomWidth, roomHeight * 4 / 3);
    height = width * 3 / 4;
  }
  if (width <= 0 || height <= 0) return place;
  PictureLayout& at = place.at;
  at.columns = std::min(size.columns, (width + cw - 1) / cw);
  at.rows = std::min(roomRows, (height + ch - 1) / ch);
  at.column = (size.columns - at.columns) / 2;
  at.row = (roomRows - at.rows) / 2;
  place.picture = PixelPicture{at.columns, at.rows, cw, ch, width, height};
  return place;
}

std::vector<CellRect> ChangedCells(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                   const PixelPicture& picture) {
  const size_t size = static_cast<size_t>(kScreenWidth * kScreenHeight);
  if (picture.columns <= 0 || picture.rows <= 0 || picture.cellWidth <= 0 || picture.cellHeight <= 0) return {};
  if (before.size() != size || after.size() != size) return {CellRect{0, 0, picture.columns, picture.rows}};
  std::vector<SourceSpan> columnSpans(static_cast<size_t>(picture.columns));
  for (int c = 0; c < picture.columns; ++c) {
    columnSpans[static_cast<size_t>(c)] =
        CellsToSource(c, 1, picture.columns, picture.cellWidth, kScreenWidth, picture.Width());
  }
  std::vector<CellRect> rects;
  CellRect open;  // the rectangle still growing downwards, if any rows
  for (int r = 0; r < picture.rows; ++r) {
    const SourceSpan ys = CellsToSource(r, 1, picture.rows, picture.cellHeight, kScreenHeight, picture.Height());
    int minX = kScreenWidth, maxX = -1;
    for (int y = ys.first; y < ys.last; ++y) {
      const uint8_t* a = &before[static_cast<size_t>(y * kScreenWidth)];
      const uint8_t* b = &after[static_cast<size_t>(y * kScreenWidth)];
      if (std::equal(a, a + kScreenWidth, b)) continue;
      int x = 0;
      while (a[x] == b[x]) ++x;
      minX = std::min(minX, x);
      x = kScreenWidth - 1;
      while (a[x] == b[x]) --x;
      maxX = std::max(maxX, x);
    }
    if (maxX < 0) {
      if (open.rows > 0) rects.push_back(open);
      open = {};
      continue;
    }
    // The cells whose pixels show a source pixel in [minX, maxX]; next to
    // each other, cells may share a source pixel. A picture narrower than
    // the source shows only some source pixels: a change in none of them
    // shows nowhere.
    int c0 = 0;
    while (c0 < picture.columns && columnSpans[static_cast<size_t>(c0)].last <= minX) ++c0;
    int c1 = picture.columns - 1;
    while (c1 >= 0 && columnSpans[static_cast<size_t>(c1)].first > maxX) --c1;
    if (c0 > c1) {
      if (open.rows > 0) rects.push_back(open);
      open = {};
      continue;
    }
    const CellRect row{c0, r, c1 - c0 + 1, 1};
    if (open.rows > 0) {
      const int left = std::min(open.column, row.column);
      const int right = std::max(open.column + open.columns, row.column + row.columns);
      const CellRect both{left, open.row, right - left, open.rows + 1};
      // Cells drawn for nothing cost less than a second image while they
      // are no more than the row itself, or a few.
      constexpr int kFewCells = 8;
      if (Area(both) - Area(open) - Area(row) <= std::max(Area(row), kFewCells)) {
        open = both;
        continue;
      }
      rects.push_back(open);
    }
    open = row;
  }
  if (open.rows > 0) rects.push_back(open);
  return rects;
}

std::vector<uint8_t> ScaledPixels(const std::vector<uint8_t>& pixels, const PixelPicture& picture,
                                  const CellRect& rect) {
  const int screenWidth = picture.Width();
  const int screenHeight = picture.Height();
  const int left = rect.column * picture.cellWidth, top = rect.row * picture.cellHeight;
  // Clipped at the picture's edge.
  const int width = std::min(rect.columns * picture.cellWidth, screenWidth - left);
  const int height = std::min(rect.rows * picture.cellHeight, screenHeight - top);
  if (width <= 0 || height <= 0) return {};
  std::vector<int> sourceX(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) sourceX[static_cast<size_t>(x)] = SourceAt(left + x, screenWidth, kScreenWidth);
  std::vector<uint8_t> scaled(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = &pixels[static_cast<size_t>(SourceAt(top + y, screenHeight, kScreenHeight) * kScreenWidth)];
    uint8_t* dst = &scaled[static_cast<size_t>(y) * static_cast<size_t>(width)];
    for (int x = 0; x < width; ++x) dst[x] = line[sourceX[static_cast<size_t>(x)]] & 15;
  }
  return scaled;
}

ScreenRenderer::ScreenRenderer(GraphicsForm form, bool truecolour) : form_(form), truecolour_(truecolour) {}

ScreenRenderer::~ScreenRenderer() = default;

void ScreenRenderer::Invalidate() { cleared_ = false; }

void ScreenRenderer::SetHint(std::string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  besideChanged_ = true;
}

void ScreenRenderer::SetHeldKeys(int held) {
  if (held == held_) return;
  held_ = held;
  besideChanged_ = true;
}

void ScreenRenderer::SetLargestPicture(int width, int height) {
  largestWidth_ = width;
  largestHeight_ = height;
  cleared_ = false;
}

bool ScreenRenderer::Fits(const Machine& m, const TerminalSize& size) {
  const bool graphics = m.mode == VideoMode::Graphics;
  const int minColumns = graphics ? kMinColumnsGraphics : m.text.columns == 40 ? kMinColumnsText40 : kMinColumnsText80;
  const int minRows = graphics ? kMinRowsGraphics : kMinRowsText;
  return size.columns >= minColumns && size.rows >= minRows;
}

bool ScreenRenderer::ScreenChanged(const Machine& m, const TerminalSize& size) {
  bool changed = std::exchange(besideChanged_, false) || m.mode != seenMode_;
  seenMode_ = m.mode;
  const TextScreen& t = m.text;
  if (changed || t.columns != seenText_.columns || t.colour != seenText_.colour || t.cursorColumn != seenText_.cursorColumn ||
      t.cursorRow != seenText_.cursorRow || t.cells != seenText_.cells) {
    seenText_ = t;
    changed = true;
  }
  if (m.mode == VideoMode::Graphics && !changed) {
    // Against what each form last drew the picture from, which it keeps
    // anyway (a picture not drawn, as in too small a terminal, counts as a
    // change: that frame costs little).
    if (form_ == GraphicsForm::Blocks || size.cellWidth <= 0 || size.cellHeight <= 0) {
      changed = lastPixels_ != m.pixels || lastPalette_ != m.palette || lastTexts_ != m.graphicsTexts;
    } else {
      changed = sentPixels_ != m.pixels || sentPalette_ != m.palette;
    }
  }
  return changed;
}

void ScreenRenderer::Render(const Machine& m, const TerminalSize& size, std::string& out) {
  // Nothing to do where nothing changed: no frame.
  if (!ScreenChanged(m, size) && cleared_ && size == size_) return;
  const size_t start = out.size();
  // Synchronized output: a terminal that knows it shows the frame at once,
  // not half-drawn; others ignore it.
  out += "\x1b[?2026h";
  const size_t body = out.size();

  if (!cleared_ || !(size == size_)) {
    size_ = size;
    out += "\x1b[0m\x1b[H\x1b[2J";
    if (form_ == GraphicsForm::Kitty) out += "\x1b_Ga=d,d=A\x1b\\";
    shown_.assign(static_cast<size_t>(size.columns * size.rows), Cell{});
    cursorShown_ = -1;
    cursorColumn_ = cursorRow_ = -1;
    imageShown_ = false;
    lastPixels_.clear();
    cleared_ = true;
  }

  std::vector<Cell> grid(static_cast<size_t>(size.columns * size.rows), Cell{});
  bool cursor = false;
  int cursorColumn = 0, cursorRow = 0;
  const bool graphics = m.mode == VideoMode::Graphics;
  const bool blocks = form_ == GraphicsForm::Blocks || size.cellWidth <= 0 || size.cellHeight <= 0;
  const int minColumns = graphics ? kMinColumnsGraphics : m.text.columns == 40 ? kMinColumnsText40 : kMinColumnsText80;
  const int minRows = graphics ? kMinRowsGraphics : kMinRowsText;
  const bool fits = Fits(m, size);
  picture_.reset();
  textLeft_.reset();
  PixelPicture pixels;
  if (!fits) {
    RenderLine(TooSmallLine(minColumns, minRows, size), 0, false, grid);
    if (held_ > 0) RenderLine(HeldLine(held_, size), 1, false, grid);
  } else if (!graphics) {
    const TextPlace place = RenderText(m, grid);
    cursorColumn = place.cursorColumn;
    cursorRow = place.cursorRow;
    cursor = true;
  } else {
    // The last row is the hint's; in the pixel forms an image that reached
    // it would also scroll the screen in some terminals.
    PictureLayout at = FitPicture(size, 1);
    if (blocks) {
      RenderBlocks(m, at, grid);
    } else {
      const PixelPlace place = PlacePixels(at, size, form_ == GraphicsForm::Sixel ? largestWidth_ : 0,
                                           form_ == GraphicsForm::Sixel ? largestHeight_ : 0);
      at = place.at;
      pixels = place.picture;
    }
    picture_ = at;
  }
  if (fits && !hint_.empty()) RenderLine(FitHint(hint_, size.columns), size.rows - 1, true, grid);

  // A picture in pixels stays until the screen leaves graphics; the cells
  // under it are left alone.
  if (imageShown_ && !graphics) {
    if (form_ == GraphicsForm::Kitty) out += "\x1b_Ga=d,d=A\x1b\\";
    out += "\x1b[0m\x1b[2J";
    std::fill(shown_.begin(), shown_.end(), Cell{});
    imageShown_ = false;
    lastPixels_.clear();
  }
  Diff(grid, out);
  if (graphics && !blocks && fits) RenderPixels(m, *picture_, pixels, out);

  if (cursor && (cursorColumn != cursorColumn_ || cursorRow != cursorRow_ || out.size() != body)) {
    MoveTo(out, cursorColumn, cursorRow);
    cursorColumn_ = cursorColumn;
    cursorRow_ = cursorRow;
  }
  if (static_cast<int>(cursor) != cursorShown_) {
    out += cursor ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = cursor;
  }
  if (out.size() == body) {
    out.resize(start);
  } else {
    out += "\x1b[?2026l";
  }
}

std::string TooSmallLine(int neededColumns, int neededRows, const TerminalSize& size) {
  const std::string need = std::to_string(neededColumns) + "x" + std::to_string(neededRows);
  const std::string is = std::to_string(size.columns) + "x" + std::to_string(size.rows);
  // From the whole sentence down to the size alone: the longest that fits.
  const std::string lines[] = {
      "MORVIKANTA needs a terminal of at least " + need + " (this one is " + is + "). Ctrl-C quits.",
      "MORVIKANTA needs at least " + need + " (this is " + is + "). Ctrl-C quits.",
      "Needs " + need + " (is " + is + "). Ctrl-C quits.",
      "Needs " + need + ". Ctrl-C quits.",
      need + ", ^C quits",
  };
  for (const std::string& line : lines) {
    if (static_cast<int>(line.size()) <= size.columns) return line;
  }
  return need.substr(0, static_cast<size_t>(std::max(0, size.columns)));
}

std::string FitHint(const std::string& hint, int columns) {
  // Its parts stand three spaces apart: the last ones go first.
  std::string line = hint;
  for (size_t cut; static_cast<int>(line.size()) > columns && (cut = line.rfind("   ")) != std::string::npos;) {
    line.resize(cut);
  }
  return line;
}

std::string HeldLine(int held, const TerminalSize& size) {
  const std::string n = std::to_string(held);
  const std::string keys = n + (held == 1 ? " key" : " keys");
  const std::string lines[] = {
      keys + " held until the game shows again.",
      keys + " held until it fits.",
      keys + " held.",
      n + " held",
  };
  for (const std::string& line : lines) {
    if (static_cast<int>(line.size()) <= size.columns) return line;
  }
  return n.substr(0, static_cast<size_t>(std::max(0, size.columns)));
}

void ScreenRenderer::RenderLine(const std::string& line, int row, bool dim, std::vector<Cell>& grid) const {
  if (row < 0 || row >= size_.rows) return;
  const int width = static_cast<int>(line.size());
  const int left = std::max(0, dim ? (size_.columns - width) / 2 : 0);
  for (int i = 0; i < width && left + i < size_.columns; ++i) {
    Cell& c = grid[static_cast<size_t>(row * size_.columns + left + i)];
    c.ch = static_cast<unsigned char>(line[static_cast<size_t>(i)]);
    c.dim = dim;
  }
}

namespace {

// A row of the text screen that holds nothing: spaces (or the blank codes
// 0 and 255) on one background.
bool BlankRow(const TextScreen& t, int row) {
  const int background = t.At(0, row).attr & 0x70;
  for (int col = 0; col < t.columns; ++col) {
    const TextCell& c = t.At(col, row);
    if ((c.ch != ' ' && c.ch != 0 && c.ch != 255) || (t.colour && (c.attr & 0x70) != background)) return false;
  }
  return true;
}

// The rows of the text screen shown in `rows` terminal rows, top to bottom:
// all 25 where they fit; else blank rows are left out from the bottom up
// (never the cursor's), and where that is not enough, the rows around the
// cursor's.
std::vector<int> ShownTextRows(const TextScreen& t, int rows) {
  std::vector<int> shown;
  for (int r = 0; r < kTextRows; ++r) shown.push_back(r);
  int drop = kTextRows - rows;
  for (int r = kTextRows - 1; r >= 0 && drop > 0; --r) {
    if (r == t.cursorRow || !BlankRow(t, r)) continue;
    shown.erase(shown.begin() + r);
    --drop;
  }
  if (static_cast<int>(shown.size()) > rows) {
    const int at = static_cast<int>(std::find(shown.begin(), shown.end(), t.cursorRow) - shown.begin());
    const int first = std::clamp(at - rows + 1, 0, static_cast<int>(shown.size()) - rows);
    shown = std::vector<int>(shown.begin() + first, shown.begin() + first + rows);
  }
  return shown;
}

// The terminal column of each graphics text's first character. The texts
// keep their places on the picture, but a row of one-letter texts at even
// distances (the board's column letters) stays evenly spaced, centred where
// the row is centred: rounding each on its own would space them unevenly.
std::vector<int> TextColumns(const std::vector<GraphicsText>& texts, const PictureLayout& at) {
  std::vector<int> columns(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const int x0 = std::clamp(texts[i].x, 0, kScreenWidth);
    columns[i] = at.column + (x0 * at.columns + kScreenWidth / 2) / kScreenWidth;
  }
  std::vector<bool> done(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (done[i] || texts[i].text.size() != 1) continue;
    std::vector<size_t> row;
    for (size_t j = i; j < texts.size(); ++j) {
      if (texts[j].text.size() == 1 && texts[j].y == texts[i].y && texts[j].size == texts[i].size) row.push_back(j);
    }
    if (row.size() < 3) continue;
    std::sort(row.begin(), row.end(), [&](size_t a, size_t b) { return texts[a].x < texts[b].x; });
    const int n = static_cast<int>(row.size());
    const int step = texts[row[1]].x - texts[row[0]].x;
    bool even = step > 0;
    for (int k = 2; k < n && even; ++k) {
      even = std::abs(texts[row[static_cast<size_t>(k)]].x - texts[row[static_cast<size_t>(k - 1)]].x - step) <= 1;
    }
    if (!even) continue;
    const int cells = std::max(1, static_cast<int>(std::lround(static_cast<double>(step) * at.columns / kScreenWidth)));
    // The middle of the row, in cells, and the first letter's cell.
    const double middle = (texts[row.front()].x + texts[row.back()].x + 8.0 * texts[i].size) / 2.0 * at.columns /
                          kScreenWidth;
    const long first = std::lround(middle - 0.5 - (n - 1) * cells / 2.0);
    for (int k = 0; k < n; ++k) {
      columns[row[static_cast<size_t>(k)]] = at.column + static_cast<int>(first) + k * cells;
      done[row[static_cast<size_t>(k)]] = true;
    }
  }
  return columns;
}

}  // namespace

ScreenRenderer::TextPlace ScreenRenderer::RenderText(const Machine& m, std::vector<Cell>& grid) {
  const TextScreen& t = m.text;
  // The last row is the hint's.
  const std::vector<int> rows = ShownTextRows(t, size_.rows - 1);
  // One terminal column per cell, the screen's columns centred as a block:
  // whole words, which read, copy and sound as words.
  const int left = (size_.columns - t.columns) / 2;
  const int top = (size_.rows - 1 - static_cast<int>(rows.size())) / 2;
  TextPlace place;
  textLeft_ = left;
  textColumns_ = t.columns;
  textRowAt_.fill(-1);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i];
    const int terminalRow = top + static_cast<int>(i);
    textRowAt_[static_cast<size_t>(row)] = terminalRow;
    if (row == t.cursorRow) place.cursorRow = terminalRow;
    for (int col = 0; col < t.columns; ++col) {
      const TextCell& tc = t.At(col, row);
      Cell& c = grid[static_cast<size_t>(terminalRow * size_.columns + left + col)];
      c.ch = Cp437ToUnicode(tc.ch);
      if (t.colour) {
        c.fg.value = Colour::kIndexed | (tc.attr & 0x0F);
        c.bg.value = Colour::kIndexed | ((tc.attr >> 4) & 0x07);
      }
    }
  }
  place.cursorColumn = left + t.cursorColumn;
  place.lastRow = top + static_cast<int>(rows.size()) - 1;
  return place;
}

void ScreenRenderer::RenderBlocks(const Machine& m, const PictureLayout& at, std::vector<Cell>& grid) {
  if (GraphicsChanged(m) || !(at == lastLayout_) || blocks_.empty()) {
    lastLayout_ = at;
    WithoutTexts(m, withoutTexts_);
    const std::vector<BlockCell>& cells = converter_.Convert(withoutTexts_, at.columns, at.rows);
    blocks_.resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      Cell& c = blocks_[i];
      c.ch = cells[i].glyph;
      c.fg.value = Pack(m.palette[cells[i].fg & 15]);
      c.bg.value = Pack(m.palette[cells[i].bg & 15]);
    }
  }
  for (int y = 0; y < at.rows; ++y) {
    for (int x = 0; x < at.columns; ++x) {
      grid[static_cast<size_t>((at.row + y) * size_.columns + at.column + x)] =
          blocks_[static_cast<size_t>(y * at.columns + x)];
    }
  }
  // The texts as terminal characters where they stand on the picture.
  const std::vector<int> columns = TextColumns(m.graphicsTexts, at);
  for (size_t k = 0; k < m.graphicsTexts.size(); ++k) {
    const GraphicsText& t = m.graphicsTexts[k];
    const int cell = 8 * std::max(1, t.size);
    const int row = at.row + (std::clamp(t.y, 0, kScreenHeight - 1) + cell / 2) * at.rows / kScreenHeight;
    if (row < at.row || row >= at.row + at.rows) continue;
    const int x0 = std::clamp(t.x, 0, kScreenWidth);
    const int y0 = std::clamp(t.y, 0, kScreenHeight - 1);
    const uint8_t behind = Background(m.pixels, x0, y0, std::min(kScreenWidth, x0 + cell),
                                      std::min(kScreenHeight, y0 + cell), t.colour);
    for (size_t i = 0; i < t.text.size(); ++i) {
      const int col = columns[k] + static_cast<int>(i);
      if (col < 0) continue;
      if (col >= size_.columns) break;
      Cell& c = grid[static_cast<size_t>(row * size_.columns + col)];
      c.ch = Cp437ToUnicode(static_cast<uint8_t>(t.text[i]));
      c.fg.value = Pack(m.palette[t.colour & 15]);
      c.bg.value = Pack(m.palette[behind]);
      c.bold = t.size > 1;
    }
  }
}

std::optional<std::pair<int, int>> ScreenRenderer::PixelAt(int column, int row) const {
  if (!picture_) return std::nullopt;
  const PictureLayout& at = *picture_;
  const int x = column - at.column, y = row - at.row;
  if (x < 0 || y < 0 || x >= at.columns || y >= at.rows) return std::nullopt;
  return std::pair{(2 * x + 1) * kScreenWidth / (2 * at.columns), (2 * y + 1) * kScreenHeight / (2 * at.rows)};
}

std::optional<std::pair<int, int>> ScreenRenderer::TextCellAt(int column, int row) const {
  if (!textLeft_) return std::nullopt;
  const int x = column - *textLeft_;
  if (x < 0 || x >= textColumns_) return std::nullopt;
  for (int r = 0; r < kTextRows; ++r) {
    if (textRowAt_[static_cast<size_t>(r)] == row) return std::pair{x + 1, r + 1};
  }
  return std::nullopt;
}

void ScreenRenderer::RenderPixels(const Machine& m, const PictureLayout& at, const PixelPicture& picture,
                                  std::string& out) {
  const CellRect whole{0, 0, at.columns, at.rows};
  // A kitty image left in the terminal costs its memory: past this many,
  // the whole picture is sent again and the pieces go.
  constexpr size_t kMaxKittyPieces = 64;
  bool full = !imageShown_ || !(at == lastLayout_) || sentPalette_ != m.palette || sentPixels_.size() != m.pixels.size();
  std::vector<CellRect> rects;
  if (!full) {
    if (sentPixels_ == m.pixels) return;
    rects = ChangedCells(sentPixels_, m.pixels, picture);
    if (rects.empty()) return;
    int area = 0;
    for (const CellRect& r : rects) area += Area(r);
    full = 2 * area > Area(whole) ||
           (form_ == GraphicsForm::Kitty && kittyPieces_.size() + rects.size() > kMaxKittyPieces);
  }
  if (full) rects.assign(1, whole);
  lastLayout_ = at;
  sentPixels_ = m.pixels;
  sentPalette_ = m.palette;

  out += "\x1b[0m";
  if (full && form_ == GraphicsForm::Kitty) {
    // The old images first: a new one would stand over them, and all stay
    // in the terminal's memory.
    if (imageShown_) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
    kittyPieces_.clear();
    nextKittyId_ = 2;
  }
  for (const CellRect& r : rects) {
    MoveTo(out, at.column + r.column, at.row + r.row);
    const std::vector<uint8_t> pixels = ScaledPixels(m.pixels, picture, r);
    const int width = std::min(r.columns * picture.cellWidth, picture.Width() - r.column * picture.cellWidth);
    const int height = std::min(r.rows * picture.cellHeight, picture.Height() - r.row * picture.cellHeight);
    if (width <= 0 || height <= 0) continue;
    if (form_ == GraphicsForm::Sixel) {
      // A sixel paints over what was there.
      AppendSixel(pixels, width, height, m.palette, out);
      continue;
    }
    if (full) {
      AppendKittyImage(pixels, width, height, m.palette, "i=1", out);
      continue;
    }
    // A piece over the whole picture, above the pieces before it; those it
    // hides go.
    const uint32_t id = nextKittyId_++;
    std::erase_if(kittyPieces_, [&](const KittyPiece& p) {
      const bool hidden = p.rect.column >= r.column && p.rect.row >= r.row &&
                          p.rect.column + p.rect.columns <= r.column + r.columns &&
                          p.rect.row + p.rect.rows <= r.row + r.rows;
      if (hidden) out += "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(p.id) + "\x1b\\";
      return hidden;
    });
    AppendKittyImage(pixels, width, height, m.palette, "i=" + std::to_string(id) + ",z=" + std::to_string(id), out);
    kittyPieces_.push_back({id, r});
  }
  imageShown_ = true;
  cursorColumn_ = cursorRow_ = -1;  // the image moved it
}

bool ScreenRenderer::GraphicsChanged(const Machine& m) {
  if (lastPixels_ == m.pixels && lastPalette_ == m.palette && lastTexts_ == m.graphicsTexts) return false;
  lastPixels_ = m.pixels;
  lastPalette_ = m.palette;
  lastTexts_ = m.graphicsTexts;
  return true;
}

void ScreenRenderer::AppendColours(const Cell& c, std::string& out) const {
  out += c.bold ? "\x1b[0;1" : c.dim ? "\x1b[0;2" : "\x1b[0";
  auto colour = [&](const Colour& k, bool fg) {
    if (k.value == Colour::kDefault) return;
    uint32_t rgb = k.value & 0xFFFFFF;
    if (k.value & Colour::kIndexed) {
      const int index = static_cast<int>(k.value & 15);
      if (!truecolour_) {
        const int base = fg ? (index >= 8 ? 90 : 30) : (index >= 8 ? 100 : 40);
        out += ';';
        AppendNumber(out, base + kAnsiOrder[static_cast<size_t>(index & 7)]);
        return;
      }
      rgb = Pack(kStandardPalette[static_cast<size_t>(index)]);
    }
    if (truecolour_) {
      out += fg ? ";38;2;" : ";48;2;";
      AppendNumber(out, static_cast<int>(rgb >> 16));
      out += ';';
      AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
      out += ';';
      AppendNumber(out, static_cast<int>(rgb & 0xFF));
    } else {
      out += fg ? ";38;5;" : ";48;5;";
      AppendNumber(out, Nearest256(rgb));
    }
  };
  colour(c.fg, true);
  colour(c.bg, false);
  out += 'm';
}

void ScreenRenderer::Diff(const std::vector<Cell>& grid, std::string& out) {
  int atColumn = -1, atRow = -1;  // where the terminal's cursor stands, if known
  const Cell* pen = nullptr;      // the colours last set in this frame
  for (int row = 0; row < size_.rows; ++row) {
    for (int col = 0; col < size_.columns; ++col) {
      const size_t i = static_cast<size_t>(row * size_.columns + col);
      if (grid[i] == shown_[i]) continue;
      if (col != atColumn || row != atRow) MoveTo(out, col, row);
      const Cell& c = grid[i];
      // A space shows only its background.
      const bool sameFg = pen && (pen->fg == c.fg || (c.ch == ' ' && !c.bold && !c.dim));
      if (!pen || !sameFg || pen->bg != c.bg || pen->bold != c.bold || pen->dim != c.dim) {
        AppendColours(c, out);
        pen = &grid[i];
      }
      AppendUtf8(out, c.ch);
      shown_[i] = c;
      atColumn = col + 1;
      atRow = row;
      if (atColumn == size_.columns) atColumn = -1;  // the cursor waits at the edge: position again
    }
  }
  if (pen) {
    out += "\x1b[0m";
    cursorColumn_ = cursorRow_ = -1;
  }
}

}  // namespace mvk
