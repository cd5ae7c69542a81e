#include "platform/frontends/terminal/renderer.h"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>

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

bool SameTexts(const std::vector<GraphicsText>& a, const std::vector<GraphicsText>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const GraphicsText& x, const GraphicsText& y) {
    return x.x == y.x && x.y == y.y && x.size == y.size && x.colour == y.colour && x.text == y.text;
  });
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
std::vector<uint8_t> WithoutTexts(const Machine& m) {
  std::vector<uint8_t> pixels = m.pixels;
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
  return pixels;
}

// A kitty graphics image of the picture at its own 640x480, which the
// terminal scales to the cells: RGB, zlib-compressed, in chunks of base64.
// libchafa 1.12 sends kitty images uncompressed at the terminal's pixel size
// (megabytes a frame); a 16-colour picture compresses to a few kilobytes.
void AppendKittyImage(const Machine& m, const PictureLayout& at, std::string& out) {
  std::vector<uint8_t> rgb(m.pixels.size() * 3);
  for (size_t i = 0; i < m.pixels.size(); ++i) {
    const Rgb& c = m.palette[m.pixels[i] & 15];
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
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
      // q=2: no answers, which would come back as input.
      out += "a=T,f=24,o=z,q=2,C=1,s=640,v=480,c=" + std::to_string(at.columns) + ",r=" + std::to_string(at.rows) + ",";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, i, kChunk);
    out += "\x1b\\";
  }
}

std::vector<uint8_t> ToRgba(const std::vector<uint8_t>& pixels, const std::array<Rgb, 16>& palette) {
  std::vector<uint8_t> rgba(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Rgb& c = palette[pixels[i] & 15];
    rgba[4 * i] = c.r;
    rgba[4 * i + 1] = c.g;
    rgba[4 * i + 2] = c.b;
    rgba[4 * i + 3] = 0xFF;
  }
  return rgba;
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

// The libchafa objects, made once and kept: the symbols of the block form
// and the terminal sequences of the pixel forms.
struct ScreenRenderer::Chafa {
  ChafaSymbolMap* symbols = nullptr;
  ChafaTermInfo* termInfo = nullptr;
  Chafa() {
    symbols = chafa_symbol_map_new();
    // Block elements (halves, quadrants, eighths, the full block) and the
    // space: in nearly every terminal font, and the discs' round edges
    // come out well enough in them.
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK |
                                                                        CHAFA_SYMBOL_TAG_SPACE));
    // The fallback description knows every sequence, sixel and kitty among
    // them; which one is used was found out by asking the terminal.
    termInfo = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  }
  ~Chafa() {
    chafa_term_info_unref(termInfo);
    chafa_symbol_map_unref(symbols);
  }
  Chafa(const Chafa&) = delete;
  Chafa& operator=(const Chafa&) = delete;

  ChafaCanvas* NewCanvas(int columns, int rows, ChafaPixelMode mode, int cellWidth, int cellHeight) const {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(config, mode);
    if (cellWidth > 0 && cellHeight > 0) chafa_canvas_config_set_cell_geometry(config, cellWidth, cellHeight);
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_canvas_config_set_work_factor(config, 1.0f);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    return canvas;
  }
};

ScreenRenderer::ScreenRenderer(GraphicsForm form, bool truecolour)
    : form_(form), truecolour_(truecolour), chafa_(std::make_unique<Chafa>()) {}

ScreenRenderer::~ScreenRenderer() = default;

void ScreenRenderer::Invalidate() { cleared_ = false; }

void ScreenRenderer::Render(const Machine& m, const TerminalSize& size, std::string& out) {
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
  const int minColumns = graphics ? kMinColumnsGraphics : m.text.columns == 40 ? kMinColumnsText40 : kMinColumnsText80;
  const int minRows = graphics ? kMinRowsGraphics : kMinRowsText;
  if (size.columns < minColumns || size.rows < minRows) {
    char line[160];
    std::snprintf(line, sizeof line, "MORVIKANTA needs a terminal of at least %dx%d; this one is %dx%d.", minColumns,
                  minRows, size.columns, size.rows);
    RenderTooSmall(line, grid);
  } else if (!graphics) {
    RenderText(m, grid);
    const int width = m.text.columns == 40 && size.columns >= 80 ? 2 : 1;
    const int left = (size.columns - m.text.columns * width) / 2, top = (size.rows - kTextRows) / 2;
    cursor = true;
    cursorColumn = left + m.text.cursorColumn * width;
    cursorRow = top + m.text.cursorRow;
  } else if (form_ == GraphicsForm::Blocks || size.cellWidth <= 0 || size.cellHeight <= 0) {
    const PictureLayout at = FitPicture(size, 0);
    RenderBlocks(m, at, grid);
  }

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
  if (graphics && form_ != GraphicsForm::Blocks && size.cellWidth > 0 && size.cellHeight > 0 &&
      size.columns >= minColumns && size.rows >= minRows) {
    RenderPixels(m, FitPicture(size, 1), size, out);
  }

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

void ScreenRenderer::RenderTooSmall(const std::string& line, std::vector<Cell>& grid) const {
  for (size_t i = 0; i < line.size() && i < static_cast<size_t>(size_.columns); ++i) {
    grid[i].ch = static_cast<unsigned char>(line[i]);
  }
}

void ScreenRenderer::RenderText(const Machine& m, std::vector<Cell>& grid) const {
  const TextScreen& t = m.text;
  const int width = t.columns == 40 && size_.columns >= 80 ? 2 : 1;
  const int left = (size_.columns - t.columns * width) / 2, top = (size_.rows - kTextRows) / 2;
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < t.columns; ++col) {
      const TextCell& tc = t.At(col, row);
      Cell c;
      c.ch = Cp437ToUnicode(tc.ch);
      if (t.colour) {
        c.fg.value = Colour::kIndexed | (tc.attr & 0x0F);
        c.bg.value = Colour::kIndexed | ((tc.attr >> 4) & 0x07);
      }
      Cell* dst = &grid[static_cast<size_t>((top + row) * size_.columns + left + col * width)];
      dst[0] = c;
      // The 40-column mode's wide characters: the character, then a space
      // in its colours.
      if (width == 2) {
        dst[1] = c;
        dst[1].ch = ' ';
      }
    }
  }
}

void ScreenRenderer::RenderBlocks(const Machine& m, const PictureLayout& at, std::vector<Cell>& grid) {
  if (GraphicsChanged(m) || !(at == lastLayout_) || blocks_.empty()) {
    lastLayout_ = at;
    const std::vector<uint8_t> rgba = ToRgba(WithoutTexts(m), m.palette);
    ChafaCanvas* canvas = chafa_->NewCanvas(at.columns, at.rows, CHAFA_PIXEL_MODE_SYMBOLS, 0, 0);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), kScreenWidth, kScreenHeight,
                                 kScreenWidth * 4);
    blocks_.assign(static_cast<size_t>(at.columns * at.rows), Cell{});
    for (int y = 0; y < at.rows; ++y) {
      for (int x = 0; x < at.columns; ++x) {
        Cell& c = blocks_[static_cast<size_t>(y * at.columns + x)];
        c.ch = chafa_canvas_get_char_at(canvas, x, y);
        if (c.ch == 0) c.ch = ' ';
        gint fg = 0, bg = 0;
        chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
        c.fg.value = static_cast<uint32_t>(fg) & 0xFFFFFF;
        c.bg.value = static_cast<uint32_t>(bg) & 0xFFFFFF;
      }
    }
    chafa_canvas_unref(canvas);
  }
  for (int y = 0; y < at.rows; ++y) {
    for (int x = 0; x < at.columns; ++x) {
      grid[static_cast<size_t>((at.row + y) * size_.columns + at.column + x)] =
          blocks_[static_cast<size_t>(y * at.columns + x)];
    }
  }
  // The texts as terminal characters where they stand on the picture.
  for (const GraphicsText& t : m.graphicsTexts) {
    const int cell = 8 * std::max(1, t.size);
    const int row = at.row + (std::clamp(t.y, 0, kScreenHeight - 1) + cell / 2) * at.rows / kScreenHeight;
    if (row < at.row || row >= at.row + at.rows) continue;
    const int x0 = std::clamp(t.x, 0, kScreenWidth);
    const int column = at.column + (x0 * at.columns + kScreenWidth / 2) / kScreenWidth;
    const int y0 = std::clamp(t.y, 0, kScreenHeight - 1);
    const uint8_t behind = Background(m.pixels, x0, y0, std::min(kScreenWidth, x0 + cell),
                                      std::min(kScreenHeight, y0 + cell), t.colour);
    for (size_t i = 0; i < t.text.size(); ++i) {
      const int col = column + static_cast<int>(i);
      if (col >= size_.columns) break;
      Cell& c = grid[static_cast<size_t>(row * size_.columns + col)];
      c.ch = Cp437ToUnicode(static_cast<uint8_t>(t.text[i]));
      c.fg.value = Pack(m.palette[t.colour & 15]);
      c.bg.value = Pack(m.palette[behind]);
      c.bold = t.size > 1;
    }
  }
}

void ScreenRenderer::RenderPixels(const Machine& m, const PictureLayout& at, const TerminalSize& size,
                                  std::string& out) {
  if (imageShown_ && !GraphicsChanged(m) && at == lastLayout_) return;
  lastLayout_ = at;
  if (form_ == GraphicsForm::Kitty) {
    // The old image first: a new one would stand over it, and both stay in
    // the terminal's memory.
    if (imageShown_) out += "\x1b_Ga=d,d=A,q=2\x1b\\";
    out += "\x1b[0m";
    MoveTo(out, at.column, at.row);
    AppendKittyImage(m, at, out);
    imageShown_ = true;
    cursorColumn_ = cursorRow_ = -1;
    return;
  }
  const std::vector<uint8_t> rgba = ToRgba(m.pixels, m.palette);
  ChafaCanvas* canvas =
      chafa_->NewCanvas(at.columns, at.rows,
                        form_ == GraphicsForm::Sixel ? CHAFA_PIXEL_MODE_SIXELS : CHAFA_PIXEL_MODE_KITTY,
                        size.cellWidth, size.cellHeight);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), kScreenWidth, kScreenHeight,
                               kScreenWidth * 4);
  GString* image = chafa_canvas_print(canvas, chafa_->termInfo);
  // A sixel paints over the one before.
  out += "\x1b[0m";
  MoveTo(out, at.column, at.row);
  out.append(image->str, image->len);
  g_string_free(image, TRUE);
  chafa_canvas_unref(canvas);
  imageShown_ = true;
  cursorColumn_ = cursorRow_ = -1;  // the image moved it
}

bool ScreenRenderer::GraphicsChanged(const Machine& m) {
  if (lastPixels_ == m.pixels && lastPalette_ == m.palette && SameTexts(lastTexts_, m.graphicsTexts)) return false;
  lastPixels_ = m.pixels;
  lastPalette_ = m.palette;
  lastTexts_ = m.graphicsTexts;
  return true;
}

void ScreenRenderer::AppendColours(const Cell& c, std::string& out) const {
  out += c.bold ? "\x1b[0;1" : "\x1b[0";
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
      if (!pen || pen->fg != c.fg || pen->bg != c.bg || pen->bold != c.bold) {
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
