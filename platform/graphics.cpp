// The graphics screen's operations, drawn into the machine's framebuffer.
#include "platform/graphics.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/message.h"
#include "platform/runtime.h"

using mvk::Rt;
using mvk::TraceCall;

namespace mvk {

namespace {

// The codes InitGraph writes back when it fails.
constexpr int16_t kFileNotFound = -3;
constexpr int16_t kInvalidDriver = -4;
// Nothing bigger is read as a driver file.
constexpr size_t kMaxDriverBytes = 1 << 16;

GraphicsState& G() { return Rt().graphics; }

// Every graphics operation first makes sure graphics are open; otherwise the
// run ends here, before anything is drawn.
void RequireGraphics() {
  if (!G().ready) EndWithConsoleLine("BGI Error: Graphics not initialized (use InitGraph)", 1);
}

void Plot(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  Rt().machine.pixels[static_cast<size_t>(y * kScreenWidth + x)] = colour;
}

void OpenScreen() {
  Runtime& rt = Rt();
  GraphicsState& g = rt.graphics;
  rt.machine.mode = VideoMode::Graphics;
  std::fill(rt.machine.pixels.begin(), rt.machine.pixels.end(), uint8_t{0});
  rt.machine.graphicsTexts.clear();
  rt.machine.palette = g.driver->palette;
  g.colour = 15;
  g.fillPattern = SolidFill;
  g.fillColour = 15;
  g.textSize = 1;
}

std::string DriverPath(std::string_view path) {
  std::string file = std::string(path);
  if (!file.empty() && file.back() != '/') file += '/';
  return file + kDriverFileName;
}

// Where the driver file is looked for when the game names no folder: in the
// current folder, as always; then beside the program (a build folder); then
// in the installed data folder, found from the program's own folder first
// (so that a copy installed under any prefix, or moved whole, finds its own)
// and then where the build was configured to install it. The first good
// file is taken: a damaged one (an old driver of another program, say)
// hides no good one after it.
std::vector<std::string> DriverFiles() {
  std::vector<std::string> files = {DriverPath("")};
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    files.push_back(DriverPath(dir));
#ifdef MORVIKANTA_DATA_FROM_PROGRAM
    files.push_back(DriverPath(dir + MORVIKANTA_DATA_FROM_PROGRAM));
#endif
  }
#ifdef MORVIKANTA_DATA_DIR
  files.push_back(DriverPath(MORVIKANTA_DATA_DIR));
#endif
  return files;
}

// Where no good driver was found: the folders looked in, and the folder the
// file belongs in (where installing the program puts it), for a person to
// mend it. The current folder is named as a path of its own.
std::string WhereTheDriverBelongs(const std::vector<std::string>& files) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  std::vector<std::filesystem::path> folders;
  for (const std::string& file : files) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!ec) folder = here / folder;  // the current folder's own name
    folder = folder.lexically_normal();
    if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();  // no trailing '/'
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  std::string line = std::string("the graphics driver file ") + kDriverFileName + " was looked for in ";
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) line += ", ";
    line += folders[i].empty() ? std::string("the current folder") : Shown(folders[i].string());
    if (!ec && folders[i] == here.lexically_normal()) line += " (the current folder)";
  }
#ifdef MORVIKANTA_DATA_DIR
  std::filesystem::path home = std::filesystem::path(MORVIKANTA_DATA_DIR).lexically_normal();
  if (home.has_relative_path() && !home.has_filename()) home = home.parent_path();
  line += "; it belongs in " + Shown(home.string()) + ", where installing the program puts it";
#else
  line += "; it belongs beside the program";
#endif
  return line;
}

// Reads the driver from the first of `files` that holds a good one. The
// failure code when none does: the file is not there (-3), or is no driver
// (-4); then the files that are there but could not be used, and where the
// file was looked for and belongs, are kept, to be named as the run ends.
std::optional<int16_t> LoadDriver(const std::vector<std::string>& files) {
  std::vector<std::string> faults;
  std::vector<std::pair<dev_t, ino_t>> tried;  // one file by two names is read once
  bool anyThere = false;
  for (const std::string& file : files) {
    // Only a regular file is a driver: a FIFO would block the read, a device
    // would never end. Opened without blocking, then looked at.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        faults.push_back("cannot read the graphics driver file '" + Shown(file) + "': " + std::strerror(errno));
      }
      continue;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        std::find(tried.begin(), tried.end(), std::pair{st.st_dev, st.st_ino}) != tried.end()) {
      ::close(fd);
      continue;
    }
    tried.emplace_back(st.st_dev, st.st_ino);
    std::vector<uint8_t> bytes(static_cast<size_t>(kMaxDriverBytes) + 1);
    size_t got = 0;
    int readError = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) readError = errno;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    auto driver = readError ? std::nullopt : DecodeDriver(bytes);
    if (driver) {
      G().driver = std::move(*driver);
      Rt().driverFaults.clear();
      return std::nullopt;
    }
    anyThere = true;
    faults.push_back(readError ? "cannot read the graphics driver file '" + Shown(file) +
                                     "': " + std::strerror(readError)
                               : "the graphics driver file '" + Shown(file) + "' is damaged");
  }
  faults.push_back(WhereTheDriverBelongs(files));
  Rt().driverFaults = std::move(faults);
  return anyThere ? kInvalidDriver : kFileNotFound;
}

void DrawLine(int x1, int y1, int x2, int y2, uint8_t colour) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, colour);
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

void DrawCircle(int cx, int cy, int r, uint8_t colour) {
  if (r < 0) return;
  int x = r;
  int y = 0;
  int err = 1 - r;
  while (x >= y) {
    const int px[8] = {x, y, -y, -x, -x, -y, y, x};
    const int py[8] = {y, x, x, y, -y, -x, -x, -y};
    for (int i = 0; i < 8; ++i) Plot(cx + px[i], cy + py[i], colour);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

// Scan-line fills: each row segment is painted once, and each pixel is looked
// at a small, fixed number of times. Every fill the game makes is in its
// border's colour, which has a path of its own.

// Where a row's run of `value` ends: a word at a time (the word's first byte
// is its lowest).
static_assert(std::endian::native == std::endian::little);
const uint8_t* FirstNot(const uint8_t* from, const uint8_t* end, uint8_t value) {
  const uint64_t all = 0x0101010101010101ull * value;
  while (end - from >= 8) {
    uint64_t word;
    std::memcpy(&word, from, 8);
    const uint64_t diff = word ^ all;
    if (diff) return from + std::countr_zero(diff) / 8;
    from += 8;
  }
  while (from < end && *from == value) ++from;
  return from;
}

const uint8_t* FirstIs(const uint8_t* from, const uint8_t* end, uint8_t value) {
  const void* at = std::memchr(from, value, static_cast<size_t>(end - from));
  return at ? static_cast<const uint8_t*>(at) : end;
}

// The fill of a region in its border's own colour: a painted pixel is a
// border pixel, so nothing else marks what is done. Runs are found with
// memchr (the border pixels) and a word-at-a-time search (the others).
void FillInBorderColour(int x, int y, uint8_t border) {
  uint8_t* pixels = Rt().machine.pixels.data();
  GraphicsState& g = G();
  g.seeds.clear();
  g.seeds.emplace_back(x, y);
  while (!g.seeds.empty()) {
    const auto [sx, sy] = g.seeds.back();
    g.seeds.pop_back();
    uint8_t* row = pixels + static_cast<size_t>(sy) * kScreenWidth;
    if (row[sx] == border) continue;
    int left = sx;
    while (left > 0 && row[left - 1] != border) --left;
    const int right = static_cast<int>(FirstIs(row + sx, row + kScreenWidth, border) - row);  // one past
    std::fill(row + left, row + right, border);
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
      const uint8_t* next = pixels + static_cast<size_t>(ny) * kScreenWidth;
      // A seed at the start of each run of open pixels over the span.
      for (const uint8_t* p = next + left; p < next + right;) {
        p = FirstNot(p, next + right, border);
        if (p == next + right) break;
        g.seeds.emplace_back(static_cast<int>(p - next), ny);
        p = FirstIs(p, next + right, border);
      }
    }
  }
}

// The general fill: each pixel notes the number of the fill that painted it,
// so the fill also ends where the fill colour differs from the border colour.
void FillMarked(int x, int y, uint8_t border, uint8_t colour) {
  uint8_t* pixels = Rt().machine.pixels.data();
  GraphicsState& g = G();
  if (g.paintedBy.empty() || ++g.fillNumber == 0) {
    // Numbers wrap: the notes start again.
    g.paintedBy.assign(static_cast<size_t>(kScreenWidth * kScreenHeight), 0);
    g.fillNumber = 1;
  }
  uint8_t* painted = g.paintedBy.data();
  const uint8_t number = g.fillNumber;
  g.seeds.clear();
  auto open = [&](size_t i) { return pixels[i] != border && painted[i] != number; };
  g.seeds.emplace_back(x, y);
  while (!g.seeds.empty()) {
    const auto [sx, sy] = g.seeds.back();
    g.seeds.pop_back();
    const size_t row = static_cast<size_t>(sy) * kScreenWidth;
    if (!open(row + static_cast<size_t>(sx))) continue;
    int left = sx;
    int right = sx;
    while (left > 0 && open(row + static_cast<size_t>(left - 1))) --left;
    while (right < kScreenWidth - 1 && open(row + static_cast<size_t>(right + 1))) ++right;
    std::fill(pixels + row + left, pixels + row + right + 1, colour);
    std::fill(painted + row + left, painted + row + right + 1, number);
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= kScreenHeight) continue;
      const size_t next = static_cast<size_t>(ny) * kScreenWidth;
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(next + static_cast<size_t>(px));
        if (o && !inRun) g.seeds.emplace_back(px, ny);
        inRun = o;
      }
    }
  }
}

void Fill(int x, int y, uint8_t border, uint8_t colour) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight || Rt().machine.Pixel(x, y) == border) return;
  if (colour == border) {
    FillInBorderColour(x, y, border);
  } else {
    FillMarked(x, y, border, colour);
  }
}

// The runs of set pixels in a glyph row (bit 7 leftmost), for every row
// value: at most four runs of [start, end) columns.
struct RowRuns {
  uint8_t count = 0;
  std::array<std::pair<uint8_t, uint8_t>, 4> runs{};
};
const std::array<RowRuns, 256>& RunsOfRows() {
  static const std::array<RowRuns, 256> table = [] {
    std::array<RowRuns, 256> t{};
    for (int bits = 0; bits < 256; ++bits) {
      for (int col = 0; col < 8;) {
        if (!(bits & (0x80 >> col))) {
          ++col;
          continue;
        }
        int end = col;
        while (end < 8 && (bits & (0x80 >> end))) ++end;
        RowRuns& r = t[static_cast<size_t>(bits)];
        r.runs[r.count++] = {static_cast<uint8_t>(col), static_cast<uint8_t>(end)};
        col = end;
      }
    }
    return t;
  }();
  return table;
}

// A text in the driver's 8x8 font with its first cell's top-left corner at
// (x, y), each set pixel a size x size block, clipped at the screen's edge.
// Row by row across the whole text, runs of set pixels (across neighbouring
// characters too: a row of full blocks is one run) are painted as spans.
void DrawText(std::string_view text, int x, int y, int size, uint8_t colour) {
  uint8_t* pixels = Rt().machine.pixels.data();
  const Font8x8& font = G().driver->font;
  const auto& runsOf = RunsOfRows();
  const int count = static_cast<int>(text.size());
  for (int row = 0; row < 8; ++row) {
    int runStart = -1, runEnd = -1;  // the run not yet painted, in font pixels from x
    auto paint = [&] {
      const int x0 = std::max(0, x + runStart * size), x1 = std::min(kScreenWidth, x + runEnd * size);
      for (int dy = 0; dy < size && x0 < x1; ++dy) {
        const int py = y + row * size + dy;
        if (py >= 0 && py < kScreenHeight) std::fill(pixels + static_cast<size_t>(py) * kScreenWidth + x0,
                                                     pixels + static_cast<size_t>(py) * kScreenWidth + x1, colour);
      }
    };
    for (int i = 0; i < count; ++i) {
      const RowRuns& r = runsOf[font[static_cast<uint8_t>(text[static_cast<size_t>(i)])][static_cast<size_t>(row)]];
      for (int k = 0; k < r.count; ++k) {
        const int start = i * 8 + r.runs[static_cast<size_t>(k)].first;
        const int end = i * 8 + r.runs[static_cast<size_t>(k)].second;
        if (start == runEnd) {
          runEnd = end;  // goes on from the character before
          continue;
        }
        if (runStart >= 0) paint();
        runStart = start;
        runEnd = end;
      }
    }
    if (runStart >= 0) paint();
  }
}

}  // namespace

std::vector<std::string> DriverFileCandidates() { return DriverFiles(); }

}  // namespace mvk

void InitGraph(int16_t& driver, int16_t& mode, std::string_view path) {
  const int16_t driverIn = driver;
  const int16_t modeIn = mode;
  mvk::GraphicsState& g = mvk::G();
  std::optional<int16_t> failure;
  if (!g.driver) failure = mvk::LoadDriver(path.empty() ? mvk::DriverFiles() : std::vector{mvk::DriverPath(path)});
  if (failure) {
    g.ready = false;
    driver = *failure;
  } else {
    g.ready = true;
    driver = VGA;
    mode = VGAHi;
    mvk::OpenScreen();
  }
  TraceCall("InitGraph", driverIn, modeIn, mvk::Quoted{path}, "->", driver, mode);
}

void SetGraphMode(int16_t mode) {
  mvk::RequireGraphics();
  TraceCall("SetGraphMode", mode);
  mvk::OpenScreen();
}

void SetColor(int16_t colour) {
  mvk::RequireGraphics();
  TraceCall("SetColor", colour);
  mvk::G().colour = static_cast<uint8_t>(colour & 15);
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  mvk::RequireGraphics();
  TraceCall("Line", x1, y1, x2, y2);
  mvk::DrawLine(x1, y1, x2, y2, mvk::G().colour);
}

void Circle(int16_t x, int16_t y, int16_t radius) {
  mvk::RequireGraphics();
  TraceCall("Circle", x, y, radius);
  mvk::DrawCircle(x, y, radius, mvk::G().colour);
}

void SetFillStyle(int16_t pattern, int16_t colour) {
  mvk::RequireGraphics();
  TraceCall("SetFillStyle", pattern, colour);
  mvk::G().fillPattern = pattern;
  mvk::G().fillColour = static_cast<uint8_t>(colour & 15);
}

void FloodFill(int16_t x, int16_t y, int16_t border) {
  mvk::RequireGraphics();
  TraceCall("FloodFill", x, y, border);
  const mvk::GraphicsState& g = mvk::G();
  // The empty pattern fills with the background; the game fills solid only.
  const uint8_t colour = g.fillPattern == EmptyFill ? 0 : g.fillColour;
  mvk::Fill(x, y, static_cast<uint8_t>(border & 15), colour);
}

void SetTextStyle(int16_t font, int16_t direction, int16_t size) {
  mvk::RequireGraphics();
  TraceCall("SetTextStyle", font, direction, size);
  mvk::G().textSize = std::clamp<int>(size, 1, 10);
}

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
  mvk::RequireGraphics();
  TraceCall("OutTextXY", x, y, mvk::Quoted{text});
  mvk::Runtime& rt = Rt();
  const mvk::GraphicsState& g = rt.graphics;
  mvk::DrawText(text, x, y, g.textSize, g.colour);
  mvk::NoteGraphicsText(rt.machine, x, y, g.textSize, g.colour, std::string(text));
}
