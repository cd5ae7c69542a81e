// The graphics screen's operations, drawn into the machine's framebuffer.
#include "platform/graphics.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/driver/driversearch.h"
#include "platform/graphicsmemory.h"
#include "platform/machine/cp437.h"
#include "platform/run.h"

namespace mvk {

namespace {

// What a drawing works on: the machine's pixels, and the graphics service's
// own memory.
struct Canvas {
  uint8_t* pixels;
  GraphicsMemory& memory;
};

// A drawing on the screen begins: from now on the screen may not be clear.
Canvas StartDrawing(Run& run) {
  run.graphics.screenClear = false;
  return {run.machine.pixels.data(), run.graphics};
}

// Every graphics operation first makes sure graphics are open; otherwise the
// run ends here, before anything is drawn.
void RequireGraphics(Run& run) {
  if (!run.machine.graphics.ready) {
    EndWithConsoleLine(run, "BGI Error: Graphics not initialized (use InitGraph)", kExitNoGraphics);
  }
}

void Plot(Canvas& c, int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  c.pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
}

// The graphics screen opened: cleared, the driver's colours, the settings
// as they start.
void OpenScreen(Run& run) {
  Machine& m = run.machine;
  GraphicsMemory& g = run.graphics;
  m.mode = VideoMode::Graphics;
  if (!g.screenClear) std::fill(m.pixels.begin(), m.pixels.end(), uint8_t{0});
  g.screenClear = true;
  m.graphicsTexts.clear();
  m.palette = g.driver->palette;
  m.graphics.colour = 15;
  m.graphics.fillPattern = SolidFill;
  m.graphics.fillColour = 15;
  m.graphics.textSize = 1;
}

// Paints `count` pixels from `at` in `colour`, eight bytes at a time. (The
// library's memset starts slowly, and most spans are short: whole games run
// markedly slower with it.)
void FillSpan(uint8_t* at, int count, uint8_t colour) {
  const uint64_t word = 0x0101010101010101ull * colour;
  uint8_t* const end = at + count;
  if (count < 8) {
    while (at < end) *at++ = colour;
    return;
  }
  for (; end - at >= 32; at += 32) {
    std::memcpy(at, &word, 8);
    std::memcpy(at + 8, &word, 8);
    std::memcpy(at + 16, &word, 8);
    std::memcpy(at + 24, &word, 8);
  }
  for (; end - at >= 8; at += 8) std::memcpy(at, &word, 8);
  std::memcpy(end - 8, &word, 8);  // the last few, over some already painted
}

// A rectangle of pixels [x0, x1) x [y0, y1).
struct Box {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

void PaintBox(Canvas& c, const Box& box, uint8_t colour) {
  for (int py = box.y0; py < box.y1; ++py) {
    FillSpan(c.pixels + static_cast<size_t>(py) * kScreenWidth + box.x0, box.x1 - box.x0, colour);
  }
}

void DrawLine(Canvas& c, int x1, int y1, int x2, int y2, uint8_t colour) {
  if (y1 == y2) {  // a row: one span
    const int from = std::max(0, std::min(x1, x2)), to = std::min(kScreenWidth, std::max(x1, x2) + 1);
    if (y1 >= 0 && y1 < kScreenHeight && from < to) {
      FillSpan(c.pixels + static_cast<size_t>(y1) * kScreenWidth + from, to - from, colour);
    }
    return;
  }
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(c, x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

// Calls `plot(dx, dy)` for each pixel of the outline of a circle of radius
// `r` around (0, 0), eight at a time, in the order they are drawn.
template <typename Plot8>
void ForEachCirclePixel(int r, Plot8 plot) {
  int x = r;
  int y = 0;
  int err = 1 - r;
  while (x >= y) {
    const int px[8] = {x, y, -y, -x, -x, -y, y, x};
    const int py[8] = {y, x, x, y, -y, -x, -x, -y};
    for (int i = 0; i < 8; ++i) plot(px[i], py[i]);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

bool WhollyOnScreen(int cx, int cy, int r) {
  return cx - r >= 0 && cy - r >= 0 && cx + r < kScreenWidth && cy + r < kScreenHeight;
}

// A circle of radius `radius` wholly on the screen, relative to its centre:
// its outline's pixels (as offsets into the screen, each once), and what a
// fill from its centre covers when nothing but the outline bounds it, for
// each row from dy = -radius to radius the span [left, right) (empty where
// the outline leaves no room). The inside is found by filling a small
// picture of the circle alone; `closed` is false where that fill got out
// (no radius the game draws). Made for the last radius asked for.
struct CircleShape {
  int radius = -1;
  std::vector<int> outline;
  bool closed = false;
  std::vector<std::pair<int, int>> inside;
};

const CircleShape& ShapeOfCircle(int r) {
  static CircleShape shape;
  if (shape.radius == r) return shape;
  shape = {r, {}, false, {}};
  // The outline in a square with a margin of one pixel all round: a fill
  // that reaches the margin has got out.
  const int side = 2 * r + 3;
  std::vector<uint8_t> picture(static_cast<size_t>(side * side), 0);
  auto at = [&](int dx, int dy) -> uint8_t& { return picture[static_cast<size_t>((dy + r + 1) * side + dx + r + 1)]; };
  ForEachCirclePixel(r, [&](int dx, int dy) {
    if (!at(dx, dy)) shape.outline.push_back(dy * kScreenWidth + dx);
    at(dx, dy) = 1;
  });
  if (at(0, 0)) return shape;
  std::vector<std::pair<int, int>> todo = {{0, 0}};
  at(0, 0) = 2;
  while (!todo.empty()) {
    const auto [dx, dy] = todo.back();
    todo.pop_back();
    if (std::abs(dx) > r || std::abs(dy) > r) return shape;  // on the margin
    for (auto [nx, ny] : {std::pair{dx - 1, dy}, {dx + 1, dy}, {dx, dy - 1}, {dx, dy + 1}}) {
      if (at(nx, ny) == 0) {
        at(nx, ny) = 2;
        todo.emplace_back(nx, ny);
      }
    }
  }
  // Each row's filled pixels must be one run.
  for (int dy = -r; dy <= r; ++dy) {
    int left = 0, right = 0;
    for (int dx = -r; dx <= r; ++dx) {
      if (at(dx, dy) != 2) continue;
      if (left == right) left = dx;
      else if (right != dx) return shape;
      right = dx + 1;
    }
    shape.inside.emplace_back(left, right);
  }
  shape.closed = true;
  return shape;
}

void DrawCircle(Canvas& c, int cx, int cy, int r, uint8_t colour) {
  if (r < 0) return;
  c.memory.lastCircle = {cx, cy, r};
  // A circle wholly on the screen (every one the game draws) needs no
  // clipping of its pixels.
  if (WhollyOnScreen(cx, cy, r)) {
    uint8_t* const centre = c.pixels + static_cast<size_t>(cy * kScreenWidth + cx);
    for (const int at : ShapeOfCircle(r).outline) centre[at] = colour;
  } else {
    ForEachCirclePixel(r, [&](int dx, int dy) { Plot(c, cx + dx, cy + dy, colour); });
  }
}

// Scan-line fills: each row segment is painted once, and each pixel is looked
// at a small, fixed number of times. Every fill the game makes is in its
// border's colour, which has a path of its own.

// Where a row's run of `value` ends (a plain loop: the whole games run no
// quicker with a search a word at a time), and where the next `value` is.
const uint8_t* FirstNot(const uint8_t* from, const uint8_t* end, uint8_t value) {
  while (from < end && *from == value) ++from;
  return from;
}

const uint8_t* FirstIs(const uint8_t* from, const uint8_t* end, uint8_t value) {
  const void* at = std::memchr(from, value, static_cast<size_t>(end - from));
  return at ? static_cast<const uint8_t*>(at) : end;
}

// The fill of a region in its border's own colour: a painted pixel is a
// border pixel, so nothing else marks what is done.
void FillInBorderColour(Canvas& c, int x, int y, uint8_t border) {
  uint8_t* pixels = c.pixels;
  GraphicsMemory& g = c.memory;
  g.seeds.clear();
  g.seeds.push_back({x, y});
  while (!g.seeds.empty()) {
    const GraphicsMemory::Seed seed = g.seeds.back();
    g.seeds.pop_back();
    uint8_t* row = pixels + static_cast<size_t>(seed.y) * kScreenWidth;
    if (row[seed.x] == border) continue;
    int left = seed.x;
    while (left > 0 && row[left - 1] != border) --left;
    // One past the span's end: the pixels up to `openTo` are still open
    // (a span is painted whole), and often the one there ends it.
    int right = std::max(seed.openTo, seed.x + 1);
    if (right < kScreenWidth && row[right] != border) {
      right = static_cast<int>(FirstIs(row + right, row + kScreenWidth, border) - row);
    }
    FillSpan(row + left, right - left, border);
    // A seed at the start of each run of open pixels over the span, in the
    // rows above and below; of the row the fill came from, only what lies
    // beside the span it painted there.
    auto seedRuns = [&](int ny, int from, int to) {
      const uint8_t* next = pixels + static_cast<size_t>(ny) * kScreenWidth;
      for (const uint8_t* p = next + from; p < next + to;) {
        p = FirstNot(p, next + to, border);
        if (p == next + to) break;
        const uint8_t* open = p;
        p = FirstIs(p, next + to, border);
        g.seeds.push_back({static_cast<int>(open - next), ny, static_cast<int>(p - next), seed.y, left, right});
      }
    };
    for (int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
      if (ny == seed.fromY) {
        seedRuns(ny, left, std::min(right, seed.fromLeft));
        seedRuns(ny, std::max(left, seed.fromRight), right);
      } else {
        seedRuns(ny, left, right);
      }
    }
  }
}

// The general fill: it notes each pixel it paints, so that it also ends
// where the fill colour differs from the border colour. (The game never
// fills so.)
void FillMarked(Canvas& c, int x, int y, uint8_t border, uint8_t colour) {
  uint8_t* pixels = c.pixels;
  GraphicsMemory& g = c.memory;
  g.painted.assign(static_cast<size_t>(kScreenWidth * kScreenHeight), 0);
  uint8_t* painted = g.painted.data();
  g.seeds.clear();
  auto open = [&](size_t i) { return pixels[i] != border && !painted[i]; };
  g.seeds.push_back({x, y});
  while (!g.seeds.empty()) {
    const int sx = g.seeds.back().x;
    const int sy = g.seeds.back().y;
    g.seeds.pop_back();
    const size_t row = static_cast<size_t>(sy) * kScreenWidth;
    if (!open(row + static_cast<size_t>(sx))) continue;
    int left = sx;
    int right = sx;
    while (left > 0 && open(row + static_cast<size_t>(left - 1))) --left;
    while (right < kScreenWidth - 1 && open(row + static_cast<size_t>(right + 1))) ++right;
    std::fill(pixels + row + left, pixels + row + right + 1, colour);
    std::fill(painted + row + left, painted + row + right + 1, uint8_t{1});
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
      const size_t next = static_cast<size_t>(ny) * kScreenWidth;
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(next + static_cast<size_t>(px));
        if (o && !inRun) g.seeds.push_back({px, ny});
        inRun = o;
      }
    }
  }
}

// Whether any pixel of `rows` (spans [left, right) around `centre`, from
// dy = -(rows - 1) / 2 down) is `value`; sixteen at a time where the
// processor can.
bool SpansHold(const uint8_t* centre, const std::vector<std::pair<int, int>>& rows, uint8_t value) {
  const int top = -static_cast<int>(rows.size() - 1) / 2;
#if defined(__SSE2__)
  const __m128i all = _mm_set1_epi8(static_cast<char>(value));
  __m128i found = _mm_setzero_si128();
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto [left, right] = rows[i];
    const uint8_t* row = centre + (top + static_cast<int>(i)) * kScreenWidth;
    const int count = right - left;
    if (count < 16) {
      for (int px = left; px < right; ++px) {
        if (row[px] == value) return true;
      }
      continue;
    }
    for (int px = left; px < right - 16; px += 16) {
      found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + px)), all));
    }
    // The last sixteen, some looked at already.
    found = _mm_or_si128(found, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + right - 16)), all));
  }
  return _mm_movemask_epi8(found) != 0;
#else
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto [left, right] = rows[i];
    const uint8_t* row = centre + (top + static_cast<int>(i)) * kScreenWidth;
    if (FirstIs(row + left, row + right, value) != row + right) return true;
  }
  return false;
#endif
}

// A fill in its border's colour from the centre of the circle drawn last,
// when the circle's whole outline still stands in that colour and nothing
// inside it has that colour: then the outline alone bounds the fill, which
// covers just what it covered in the circle's picture alone. Paints that
// and says so; otherwise paints nothing.
bool FillCircleFromCentre(Canvas& c, int x, int y, uint8_t border) {
  const GraphicsMemory::CircleDrawn& circle = c.memory.lastCircle;
  if (circle.x != x || circle.y != y || circle.radius < 1 || !WhollyOnScreen(circle.x, circle.y, circle.radius)) return false;
  const CircleShape& shape = ShapeOfCircle(circle.radius);
  if (!shape.closed) return false;
  uint8_t* const centre = c.pixels + static_cast<size_t>(y * kScreenWidth + x);
  bool whole = true;
  for (const int at : shape.outline) whole &= centre[at] == border;
  if (!whole || SpansHold(centre, shape.inside, border)) return false;
  for (int dy = -circle.radius; dy <= circle.radius; ++dy) {
    const auto [left, right] = shape.inside[static_cast<size_t>(dy + circle.radius)];
    FillSpan(centre + dy * kScreenWidth + left, right - left, border);
  }
  return true;
}

void Fill(Canvas& c, int x, int y, uint8_t border, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight || c.pixels[static_cast<size_t>(y * kScreenWidth + x)] == border) return;
  if (colour == border && FillCircleFromCentre(c, x, y, border)) return;
  if (colour == border) {
    FillInBorderColour(c, x, y, border);
  } else {
    FillMarked(c, x, y, border, colour);
  }
}

// A glyph row (bit 7 leftmost) as it stands on the screen in text size
// `size`: 8 x size bytes, 0xFF where the row's bit is set, as `size` words
// (each word's first byte lowest). One table per size, made when first used.
const uint64_t* GlyphRowMasks(int size, uint8_t bits) {
  static std::array<std::vector<uint64_t>, 11> tables;
  std::vector<uint64_t>& table = tables[static_cast<size_t>(size)];
  if (table.empty()) {
    table.assign(static_cast<size_t>(256 * size), 0);
    for (int b = 0; b < 256; ++b) {
      for (int px = 0; px < 8 * size; ++px) {
        if (b & (0x80 >> (px / size))) {
          table[static_cast<size_t>(b * size + px / 8)] |= uint64_t{0xFF} << (8 * (px % 8));
        }
      }
    }
  }
  return table.data() + static_cast<size_t>(bits) * static_cast<size_t>(size);
}

// One character of text size `Size` whose whole cell lies on the screen,
// its cell's top-left pixel at `topLeft`: each set pixel of its rows' masks
// (the table of GlyphRowMasks for the size) in `colours`.
template <int Size>
void PaintGlyph(uint8_t* topLeft, const std::array<uint8_t, 8>& glyph, const uint64_t* masks, uint64_t colours) {
  for (int row = 0; row < 8; ++row) {
    const uint8_t bits = glyph[static_cast<size_t>(row)];
    if (!bits) continue;
    const uint64_t* rowMasks = masks + static_cast<size_t>(bits) * Size;
    uint8_t* line = topLeft + static_cast<ptrdiff_t>(row * Size * kScreenWidth);
    for (int py = 0; py < Size; ++py, line += kScreenWidth) {
      for (int w = 0; w < Size; ++w) {
        uint64_t word;
        std::memcpy(&word, line + 8 * w, 8);
        word = (word & ~rowMasks[w]) | (colours & rowMasks[w]);
        std::memcpy(line + 8 * w, &word, 8);
      }
    }
  }
}

// A text in the driver's 8x8 font with its first cell's top-left corner at
// (x, y), each set pixel a size x size block, clipped at the screen's edge.
// A character wholly inside the screen's width is painted a word at a time
// through its rows' masks; one cut by an edge pixel by pixel.
void DrawText(Canvas& c, std::string_view text, int x, int y, int size, uint8_t colour) {
  uint8_t* pixels = c.pixels;
  const Font8x8& font = c.memory.driver->font;
  // Only the characters whose cells reach onto the screen are looked at: a
  // long eraser at the right-hand side mostly falls off it.
  const int cell = 8 * size;
  if (x >= kScreenWidth || y >= kScreenHeight || y + cell <= 0) return;
  const int first = x >= 0 ? 0 : (-x) / cell;
  const int count = std::min(static_cast<int>(text.size()), (kScreenWidth - x + cell - 1) / cell);
  if (first >= count) return;
  const Box onScreen{std::max(0, x + first * cell), std::max(0, y), std::min(kScreenWidth, x + count * cell),
                     std::min(kScreenHeight, y + cell)};
  // A row of full blocks (an eraser) is one solid rectangle.
  if (std::all_of(text.begin() + first, text.begin() + count,
                  [](char ch) { return static_cast<uint8_t>(ch) == kFullBlock; }) &&
      std::all_of(font[kFullBlock].begin(), font[kFullBlock].end(), [](uint8_t bits) { return bits == 0xFF; })) {
    PaintBox(c, onScreen, colour);
    return;
  }
  const uint64_t colours = 0x0101010101010101ull * colour;
  const uint64_t* const masks = GlyphRowMasks(size, 0);
  // The characters wholly inside the screen, in the sizes the game uses, go
  // through a loop made for their size.
  const bool rowsInside = y >= 0 && y + cell <= kScreenHeight;
  for (int i = first; i < count; ++i) {
    const auto& glyph = font[static_cast<uint8_t>(text[static_cast<size_t>(i)])];
    const int left = x + i * cell;
    const bool whole = left >= 0 && left + cell <= kScreenWidth;
    if (whole && rowsInside) {
      uint8_t* const topLeft = pixels + static_cast<size_t>(y) * kScreenWidth + left;
      switch (size) {
        case 1: PaintGlyph<1>(topLeft, glyph, masks, colours); continue;
        case 2: PaintGlyph<2>(topLeft, glyph, masks, colours); continue;
        case 3: PaintGlyph<3>(topLeft, glyph, masks, colours); continue;
        default: break;
      }
    }
    for (int row = 0; row < 8; ++row) {
      const uint8_t bits = glyph[static_cast<size_t>(row)];
      if (!bits) continue;
      const uint64_t* rowMasks = masks + static_cast<size_t>(bits) * static_cast<size_t>(size);
      for (int py = std::max(0, y + row * size); py < std::min(kScreenHeight, y + (row + 1) * size); ++py) {
        uint8_t* line = pixels + static_cast<size_t>(py) * kScreenWidth;
        if (whole) {
          for (int w = 0; w < size; ++w) {
            uint64_t word;
            std::memcpy(&word, line + left + 8 * w, 8);
            word = (word & ~rowMasks[w]) | (colours & rowMasks[w]);
            std::memcpy(line + left + 8 * w, &word, 8);
          }
        } else {
          for (int px = std::max(0, left); px < std::min(kScreenWidth, left + cell); ++px) {
            if (bits & (0x80 >> ((px - left) / size))) line[px] = colour;
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace mvk

void InitGraphicsService() {
  // The driver is read at the first InitGraph; nothing to do on the screen.
  mvk::Run& run = mvk::TheRun();
  run.graphics = mvk::GraphicsMemory{};
  run.machine.graphics = mvk::GraphicsSettings{};
}

void InitGraph(int16_t& driver, int16_t& mode, std::string_view path) {
  mvk::Run& run = mvk::TheRun();
  const int16_t driverIn = driver;
  const int16_t modeIn = mode;
  mvk::GraphicsMemory& g = run.graphics;
  if (!g.driver) {
    auto found = mvk::FindDriver(path.empty() ? mvk::DriverFileCandidates() : std::vector{mvk::DriverFileIn(path)});
    if (found) {
      g.driver = std::move(*found);
      run.host.SetDriverFaults({});
    } else {
      driver = found.Why().code;
      run.host.SetDriverFaults(found.Why().faults);
    }
  }
  run.machine.graphics.ready = g.driver.has_value();
  if (g.driver) {
    driver = VGA;
    mode = VGAHi;
    mvk::OpenScreen(run);
  }
  TraceCall(run, "InitGraph", driverIn, modeIn, mvk::Quoted{path}, "->", driver, mode);
}

void SetGraphMode(int16_t mode) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "SetGraphMode", mode);
  mvk::OpenScreen(run);
}

void SetColor(int16_t colour) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "SetColor", colour);
  run.machine.graphics.colour = static_cast<uint8_t>(colour & 15);
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "Line", x1, y1, x2, y2);
  mvk::Canvas c = mvk::StartDrawing(run);
  mvk::DrawLine(c, x1, y1, x2, y2, run.machine.graphics.colour);
}

void Circle(int16_t x, int16_t y, int16_t radius) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "Circle", x, y, radius);
  mvk::Canvas c = mvk::StartDrawing(run);
  mvk::DrawCircle(c, x, y, radius, run.machine.graphics.colour);
}

void SetFillStyle(int16_t pattern, int16_t colour) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "SetFillStyle", pattern, colour);
  run.machine.graphics.fillPattern = pattern;
  run.machine.graphics.fillColour = static_cast<uint8_t>(colour & 15);
}

void FloodFill(int16_t x, int16_t y, int16_t border) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "FloodFill", x, y, border);
  const mvk::GraphicsSettings& settings = run.machine.graphics;
  // The empty pattern fills with the background; the game fills solid only.
  const uint8_t colour = settings.fillPattern == EmptyFill ? 0 : settings.fillColour;
  mvk::Canvas c = mvk::StartDrawing(run);
  mvk::Fill(c, x, y, static_cast<uint8_t>(border & 15), colour);
}

void SetTextStyle(int16_t font, int16_t direction, int16_t size) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "SetTextStyle", font, direction, size);
  run.machine.graphics.textSize = std::clamp<int>(size, 1, 10);
}

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
  mvk::Run& run = mvk::TheRun();
  mvk::RequireGraphics(run);
  TraceCall(run, "OutTextXY", x, y, mvk::Quoted{text});
  const mvk::GraphicsSettings& settings = run.machine.graphics;
  mvk::Canvas c = mvk::StartDrawing(run);
  mvk::DrawText(c, text, x, y, settings.textSize, settings.colour);
  mvk::NoteGraphicsText(run.machine, x, y, settings.textSize, settings.colour, text);
}
