// The terminal front end's figures for every move of a whole game, at 80x25
// and at 200x60, in each output form. A move's work is all that a key sets
// off: from writing the key until the program waits for the next one with
// nothing left to write (the disc drawn, the human's click, the computer's
// think, its disc and click, the texts after it). For each move: the frames
// written (what the program writes between the synchronized-output marks,
// each a change of the screen), their bytes, the processor time and the wall
// time (which holds the two clicks' 160 ms of sound each); per changed frame,
// the bytes and the processor time; and the time from the key to the end of
// its first frame (the disc shown). Figures before this counted only that
// first frame. It plays the real program on a pseudo-terminal of its own,
// with cells of 10x20 pixels, and answers the program's questions as a
// terminal of the form would: for sixel as xterm does (sixel in its device
// attributes, colour registers of each picture its own unless set to keep
// them), but with room for the whole picture; for kitty with kitty's OK;
// for blocks with neither. --truecolour: COLORTERM=truecolor.
//
// In the block form, each move's bytes stand beside the fewest a writer
// could send for the cells that changed (libvterm shows what the bytes do
// to the terminal's cells): each changed cell's character once, a colour
// set where it differs from the cell written before (the shortest SGR, in
// the colour's form on screen: a system colour, the 256-colour palette or
// 24-bit), and the cursor moved once per run of changed cells, by the
// shortest move, or the cells between rewritten where fewer. Dim, which
// libvterm does not keep, counts nothing; the synchronized-output marks and
// the cursor's showing are not counted either. So it is a bound from below.
//
// The program's state tells when it waits: blocked in poll() with no
// timeout (/proc/PID/syscall) and nothing left to read is a wait for a key
// (a frame still being written blocks the same way, with output
// waiting); a run of time with no
// output, finite sleeps only and almost no processor use is the tune after
// a game. Processor time comes from /proc/PID/schedstat (nanoseconds).
// Prints figures; nothing here fails on a slow machine.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

size_t Count(const std::string& s, std::string_view what, size_t from) {
  size_t n = 0;
  for (size_t at = s.find(what, from); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// --- the bytes the block form needs at least --------------------------------

int Digits(int n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// A cell as it shows: a space only its background.
struct Shown {
  uint32_t ch = ' ';
  VTermColor fg{}, bg{};
  bool bold = false;
};

bool SameColour(const VTermColor& a, const VTermColor& b) {
  if ((a.type & VTERM_COLOR_DEFAULT_MASK) || (b.type & VTERM_COLOR_DEFAULT_MASK)) {
    return (a.type & VTERM_COLOR_DEFAULT_MASK) == (b.type & VTERM_COLOR_DEFAULT_MASK);
  }
  if (VTERM_COLOR_IS_INDEXED(&a) || VTERM_COLOR_IS_INDEXED(&b)) {
    return VTERM_COLOR_IS_INDEXED(&a) && VTERM_COLOR_IS_INDEXED(&b) && a.indexed.idx == b.indexed.idx;
  }
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

bool SameCell(const Shown& a, const Shown& b) {
  return a.ch == b.ch && SameColour(a.bg, b.bg) &&
         (a.ch == ' ' || (SameColour(a.fg, b.fg) && a.bold == b.bold));
}

// The length of the SGR parameters that set `c`: 39, 34, 94, 38;5;n, 38;2;r;g;b.
int ColourLength(const VTermColor& c) {
  if (c.type & VTERM_COLOR_DEFAULT_MASK) return 2;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx < 16 ? 2 : 5 + Digits(c.indexed.idx);
  return 8 + Digits(c.rgb.red) + Digits(c.rgb.green) + Digits(c.rgb.blue);
}

size_t Utf8Length(uint32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

// The terminal's cells after the program's bytes, in libvterm.
class Cells {
 public:
  Cells(int columns, int rows) : columns_(columns), rows_(rows), vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Cells() { vterm_free(vt_); }
  Cells(const Cells&) = delete;
  Cells& operator=(const Cells&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  std::vector<Shown> Now() const {
    std::vector<Shown> cells;
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        cells.push_back({cell.chars[0] ? cell.chars[0] : ' ', cell.fg, cell.bg, cell.attrs.bold != 0});
      }
    }
    return cells;
  }

  // The fewest bytes that bring the terminal from `before` to `after`.
  size_t Needed(const std::vector<Shown>& before, const std::vector<Shown>& after) const {
    size_t bytes = 0;
    int atColumn = -1, atRow = -1;  // where the last changed cell left the cursor
    std::optional<Shown> pen;       // the colours set, where any are
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < columns_; ++c) {
        const size_t i = static_cast<size_t>(r * columns_ + c);
        const Shown& cell = after[i];
        if (SameCell(before[i], cell)) continue;
        if (r != atRow || c != atColumn) bytes += MoveLength(atColumn, atRow, c, r);
        if (pen) {
          int params = 0, length = 0;
          if (!SameColour(pen->bg, cell.bg)) ++params, length += ColourLength(cell.bg);
          if (cell.ch != ' ' && !SameColour(pen->fg, cell.fg)) ++params, length += ColourLength(cell.fg);
          if (cell.ch != ' ' && pen->bold != cell.bold) ++params, length += cell.bold ? 1 : 2;
          if (params > 0) bytes += static_cast<size_t>(3 + length + params - 1);
        }
        if (!pen || cell.ch != ' ') pen = cell;
        pen->bg = cell.bg;
        bytes += Utf8Length(cell.ch);
        atColumn = c + 1;
        atRow = r;
      }
    }
    return bytes;
  }

 private:
  // The shortest move there, or the skipped cells rewritten (a byte each at
  // least).
  static size_t MoveLength(int fromColumn, int fromRow, int toColumn, int toRow) {
    if (fromRow < 0) return static_cast<size_t>(3 + Digits(toRow + 1) + 1 + Digits(toColumn + 1));
    const int absolute = 3 + Digits(toRow + 1) + (toColumn > 0 ? 1 + Digits(toColumn + 1) : 0);
    const int dr = std::abs(toRow - fromRow), dc = std::abs(toColumn - fromColumn);
    const int vertical = dr == 0 ? 0 : 3 + (dr > 1 ? Digits(dr) : 0);
    int along = dc == 0 ? 0 : toColumn == 0 ? 1 : 3 + (dc > 1 ? Digits(dc) : 0);
    if (dr == 0 && toColumn > fromColumn) along = std::min(along, dc);
    return static_cast<size_t>(std::min(absolute, vertical + along));
  }

  int columns_, rows_;
  VTerm* vt_;
  VTermScreen* screen_;
};

// --- the program on a pseudo-terminal ------------------------------------------

struct Child {
  pid_t pid = -1;
  int fd = -1;      // the terminal's side of the pseudo-terminal
  std::string out;  // everything the program wrote

  std::string Proc(const char* file) const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A "Name:  N kB" line of /proc/PID/status, in kB; -1 when there is none.
  long StatusKb(const std::string& name) const {
    std::istringstream in(Proc("status"));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
    }
    return -1;
  }

  // Nanoseconds on a processor so far, and how many times it was run.
  std::pair<int64_t, int64_t> Cpu() const {
    std::istringstream in(Proc("schedstat"));
    int64_t ns = 0, waited = 0, runs = 0;
    in >> ns >> waited >> runs;
    return {ns, runs};
  }

  // Blocked in poll() with no timeout: the program waits for a key.
  bool WaitsForKey() const {
    std::istringstream in(Proc("syscall"));
    std::string nr, fds, count, timeout;
    if (!(in >> nr >> fds >> count >> timeout) || nr != "7") return false;
    return static_cast<int32_t>(std::strtoull(timeout.c_str(), nullptr, 16)) == -1;
  }

  // Reads what has come within `ms`.
  void Read(int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }

  // Reads until the program waits for a key (true) or, having run since
  // `runsBefore`, has written nothing for 1.5 s while sleeping with
  // deadlines and using almost no processor: the tune (false). Gives up
  // after `limitMs`.
  bool UntilWaiting(int64_t runsBefore, int limitMs) {
    const auto start = Clock::now();
    auto quietSince = Clock::now();
    int64_t cpuAtQuiet = Cpu().first;
    size_t seen = out.size();
    while (Ms(Clock::now() - start) < limitMs) {
      Read(5);
      const auto [ns, runs] = Cpu();
      if (out.size() != seen) {
        seen = out.size();
        quietSince = Clock::now();
        cpuAtQuiet = ns;
      }
      if (runs == runsBefore) continue;  // the key is not read yet
      // A program blocked writing a frame polls without a timeout too,
      // but then its output waits here to be read.
      pollfd p{fd, POLLIN, 0};
      if (WaitsForKey() && poll(&p, 1, 0) == 0) return true;
      const double quiet = Ms(Clock::now() - quietSince);
      if (quiet > 1500 && static_cast<double>(ns - cpuAtQuiet) < 0.1 * quiet * 1e6) return false;
    }
    return false;
  }
};

Child Start(const char* program, bool truecolour, int columns, int rows) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_xpixel = static_cast<unsigned short>(10 * columns);
  ws.ws_ypixel = static_cast<unsigned short>(20 * rows);
  Child c;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    unsetenv("MORVIKANTA_GRAPHICS");
    unsetenv("TMUX");
    unsetenv("STY");
    setenv("TERM", "xterm-256color", 1);
    if (truecolour) {
      setenv("COLORTERM", "truecolor", 1);
    } else {
      unsetenv("COLORTERM");
    }
    execl(program, program, "--sound=off", static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

void Finish(Child& c) {
  kill(c.pid, SIGTERM);
  for (int i = 0; i < 20; ++i) c.Read(5);
  waitpid(c.pid, nullptr, 0);
  close(c.fd);
}

struct Move {
  int frames = 0;
  size_t bytes = 0;
  size_t needed = 0;        // blocks: the fewest bytes for the cells that changed
  double cpuMs = 0;         // the program's processor time from the key until it waits again
  double wallMs = 0;        // from writing the key until it waits again, all written (to about 5 ms)
  double firstFrameMs = 0;  // from writing the key to reading the end of its first frame
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Max(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// The answers to the program's start-up questions (the device attributes
// asked last) of a terminal of `form`.
bool Answer(Child& c, std::string_view form) {
  const auto start = Clock::now();
  while (c.out.find("\x1b[c") == std::string::npos) {
    if (Ms(Clock::now() - start) > 10000) return false;
    c.Read(5);
  }
  const std::string answers = form == "kitty"   ? "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c"
                              : form == "sixel" ? "\x1b[?2;0;4000;4000S\x1b[?1070;1$y\x1b[?63;4c"
                                                : "\x1b[?62;22c";
  return write(c.fd, answers.data(), answers.size()) == static_cast<ssize_t>(answers.size());
}

void PlayOne(const char* program, const char* form, bool truecolour, int columns, int rows) {
  const auto started = Clock::now();
  Child c = Start(program, truecolour, columns, rows);
  if (c.pid < 0) {
    std::printf("%s %dx%d: cannot start the program\n", form, columns, rows);
    return;
  }
  if (!Answer(c, form)) {
    std::printf("%s %dx%d: the program asked nothing\n", form, columns, rows);
    Finish(c);
    return;
  }
  if (!c.UntilWaiting(-1, 10000)) {
    std::printf("%s %dx%d: the menu never waited for a key\n", form, columns, rows);
    Finish(c);
    return;
  }
  const double startMs = Ms(Clock::now() - started);
  const long rssKb = c.StatusKb("VmHWM:");
  const int64_t menuNs = c.Cpu().first;
  usleep(1000000);
  const double idleMs = static_cast<double>(c.Cpu().first - menuNs) / 1e6;

  size_t from = c.out.size();
  auto [cpu0, runs0] = c.Cpu();
  if (write(c.fd, "\r", 1) != 1 || !c.UntilWaiting(runs0, 20000)) {
    std::printf("%s %dx%d: the game did not start\n", form, columns, rows);
    Finish(c);
    return;
  }
  const size_t boardFrames = Count(c.out, kFrameEnd, from);
  const size_t boardBytes = c.out.size() - from;

  std::printf("%s at %dx%d: the board %zu B in %zu frames\n"
              "  move  frames  bytes  at least  bytes/frame  cpu ms  cpu ms/frame  wall ms  first frame ms\n",
              form, columns, rows, boardBytes, boardFrames);
  // The block form's cells as the terminal shows them, fed up to `fed`.
  const bool blocks = std::string_view(form) == "blocks";
  Cells cells(columns, rows);
  size_t fed = 0;
  auto feed = [&](size_t to) {
    cells.Feed(std::string_view(c.out).substr(fed, to - fed));
    fed = to;
  };
  std::vector<Move> moves;
  const std::string keys = "dcebfag";
  bool over = false;
  for (int i = 0; i < 100 && !over; ++i) {
    from = c.out.size();
    if (blocks) feed(from);
    const char key = keys[static_cast<size_t>(i) % keys.size()];
    std::tie(cpu0, runs0) = c.Cpu();
    // The clock starts before the write: the program, woken by the key, may
    // run its whole frame before this process runs again.
    const auto start = Clock::now();
    if (write(c.fd, &key, 1) != 1) break;
    // The first frame after the key: its disc.
    double firstMs = -1;
    while (Ms(Clock::now() - start) < 5000) {
      c.Read(1);
      if (c.out.find(kFrameEnd, from) != std::string::npos) {
        firstMs = Ms(Clock::now() - start);
        break;
      }
      if (c.Cpu().second != runs0 && c.WaitsForKey()) break;  // a full column: no move
    }
    // The rest of the move: until the program waits again, all written.
    over = !c.UntilWaiting(runs0, 60000);
    const double wallMs = Ms(Clock::now() - start);
    const double cpuMs = static_cast<double>(c.Cpu().first - cpu0) / 1e6;
    const size_t frames = Count(c.out, kFrameEnd, from);
    if (firstMs < 0 || frames == 0) continue;
    size_t needed = 0;
    if (blocks) {
      std::vector<Shown> before = cells.Now();
      for (size_t end = c.out.find(kFrameEnd, from); end != std::string::npos; end = c.out.find(kFrameEnd, end + 1)) {
        feed(end + kFrameEnd.size());
        std::vector<Shown> after = cells.Now();
        needed += cells.Needed(before, after);
        before = std::move(after);
      }
    }
    const Move m{static_cast<int>(frames), c.out.size() - from, needed, cpuMs, wallMs, firstMs};
    std::printf("  %4zu  %6d  %5zu  %8s  %11.0f  %6.3f  %12.3f  %7.1f  %14.2f%s\n", moves.size() + 1, m.frames,
                m.bytes, blocks ? std::to_string(m.needed).c_str() : "-", static_cast<double>(m.bytes) / m.frames,
                m.cpuMs, m.cpuMs / m.frames, m.wallMs, m.firstFrameMs,
                over ? "  (the game's end: timed to the tune, left out)" : "");
    if (!over) moves.push_back(m);
  }
  std::vector<double> frames, cpu, wall, first, bytesPerFrame, cpuPerFrame, bytes, needed, ratio;
  for (const Move& m : moves) {
    bytes.push_back(static_cast<double>(m.bytes));
    needed.push_back(static_cast<double>(m.needed));
    if (m.needed > 0) ratio.push_back(static_cast<double>(m.bytes) / static_cast<double>(m.needed));
    frames.push_back(m.frames);
    cpu.push_back(m.cpuMs);
    wall.push_back(m.wallMs);
    first.push_back(m.firstFrameMs);
    bytesPerFrame.push_back(static_cast<double>(m.bytes) / m.frames);
    cpuPerFrame.push_back(m.cpuMs / m.frames);
  }
  std::printf("  %s %dx%d: %zu moves; per key: frames median %.0f, processor time median %.3f ms, max %.3f ms, "
              "wall time median %.1f ms; per changed frame: bytes median %.0f, max %.0f, processor time median "
              "%.3f ms, max %.3f ms; key to its first frame median %.2f ms; a waiting menu used %.1f ms of "
              "processor time in 1 s; start to the menu %.1f ms, %ld kB resident at most; per key: bytes median "
              "%.0f, max %.0f",
              form, columns, rows, moves.size(), Median(frames), Median(cpu), Max(cpu), Median(wall),
              Median(bytesPerFrame), Max(bytesPerFrame), Median(cpuPerFrame), Max(cpuPerFrame), Median(first), idleMs,
              startMs, rssKb, Median(bytes), Max(bytes));
  if (blocks) {
    std::printf(", at least median %.0f for the cells that changed (bytes over that: median %.2f, max %.2f)",
                Median(needed), Median(ratio), Max(ratio));
  }
  std::printf("\n\n");
  Finish(c);
}

}  // namespace

// terminal_bench [PROGRAM [--truecolour] [COLUMNSxROWS ...]]: 80x25 and
// 200x60 by default.
int main(int argc, char** argv) {
  const char* program = argc > 1 ? argv[1] : MORVIKANTA_BINARY;
  std::vector<std::pair<int, int>> sizes;
  bool truecolour = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--truecolour") {
      truecolour = true;
      continue;
    }
    int columns = 0, rows = 0;
    if (std::sscanf(argv[i], "%dx%d", &columns, &rows) != 2 || columns < 1 || rows < 1) {
      std::fprintf(stderr, "terminal_bench: a size is COLUMNSxROWS, not '%s'\n", argv[i]);
      return 2;
    }
    sizes.emplace_back(columns, rows);
  }
  if (sizes.empty()) sizes = {{80, 25}, {200, 60}};
  std::printf("Whole games on pseudo-terminals of 10x20 pixel cells. A move is all that the person's key sets off:\n"
              "its disc, the click, the program's think, reply and click, and the texts after it, until the program\n"
              "waits for the next key with nothing left to write; a frame is one synchronized update of the terminal.\n\n");
  for (const auto& [columns, rows] : sizes) {
    for (const char* form : {"blocks", "sixel", "kitty"}) PlayOne(program, form, truecolour, columns, rows);
  }
  return 0;
}
