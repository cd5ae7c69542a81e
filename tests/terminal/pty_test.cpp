// The real program in a terminal of the test's own (a pseudo-terminal), ended
// by signals: its outputs are whole, and a terminal that stops reading
// cannot hold it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures-and-sounds/sound.h"
#include "tests/terminal/pty_read.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a test waits for the program: long enough for a machine ten
// times slower than a loaded one. A wait ends as soon as what it waits for
// is there.
constexpr auto kPatience = std::chrono::seconds(120);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last bytes of `s`, control codes as \xHH: for a failure's message.
std::string ShownTail(const std::string& s) {
  std::string shown;
  for (const char c : s.substr(s.size() - std::min<size_t>(s.size(), 300))) {
    if (c >= 32 && c < 127) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      shown += hex;
    }
  }
  return shown;
}

// The program is blocked in poll() with no timeout: waiting for a key, or
// for a terminal that does not read to take its output.
bool BlockedWithoutTimeout(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string nr, fds, count, timeout;
  if (!(in >> nr >> fds >> count >> timeout) || nr != "7") return false;
  return static_cast<int32_t>(std::strtoull(timeout.c_str(), nullptr, 16)) == -1;
}

// The bytes the program has handed to write() so far (its terminal's and
// its files').
int64_t Written(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; in >> name;) {
    int64_t value = 0;
    in >> value;
    if (name == "wchar:") return value;
  }
  return -1;
}

std::string Temp(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("morvikanta-pty-" + std::to_string(getpid()) + "-" + name))
      .string();
}

class PtyRun {
 public:
  // Starts the program in the build folder on a terminal of `size`
  // (columns, rows, and pixels), with `env` added; `typedBefore` is typed
  // before it starts, in the terminal's line mode.
  PtyRun(const std::vector<std::string>& args, winsize size, const std::vector<std::string>& env,
         const std::string& typedBefore = "") {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    (void)!write(master_, typedBefore.data(), typedBefore.size());
    pid_ = fork();
    if (pid_ == 0) {
      // The terminal, also on a desktop where a window would be the default.
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      close(master_);
      if (login_tty(slave) != 0) _exit(127);
      // A terminal that says what it is, wherever the tests run.
      setenv("TERM", "xterm", 1);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv;
      std::string binary = MORVIKANTA_BINARY;
      argv.push_back(binary.data());
      std::vector<std::string> copy = args;
      for (std::string& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    close(slave);
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads what the program writes until `text` has come; on failure, says
  // what came last.
  testing::AssertionResult ReadUntil(const std::string& text) {
    if (mvk::test::ReadPtyUntil(master_, out_, text, 0, kPatience)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "waited for '" << text << "' in the output, which ends: '"
                                       << ShownTail(out_) << "'";
  }

  // Reads until the program waits for a key with all it wrote read.
  testing::AssertionResult ReadUntilWaiting() {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        const ssize_t n = read(master_, buf_, sizeof buf_);
        if (n <= 0) break;
        out_.append(buf_, static_cast<size_t>(n));
      } else if (BlockedWithoutTimeout(pid_)) {
        return testing::AssertionSuccess();
      }
    }
    return testing::AssertionFailure() << "the program never waited with its output read; it ends: '"
                                       << ShownTail(out_) << "'";
  }

  void Type(const std::string& keys) const { (void)!write(master_, keys.data(), keys.size()); }

  // Waits for the end; its wait status, or -1 when it did not come.
  int WaitForEnd() {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      usleep(2000);
    }
    return -1;
  }

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  const std::string& Output() const { return out_; }

  // Reads until one of `texts` stands in the output at `from` or after: its
  // index, or -1 when none came.
  int ReadUntilOneOf(const std::vector<std::string>& texts, size_t from,
                     std::chrono::milliseconds patience = kPatience) {
    for (const auto end = Clock::now() + patience; Clock::now() < end;) {
      for (size_t i = 0; i < texts.size(); ++i) {
        if (out_.find(texts[i], from) != std::string::npos) return static_cast<int>(i);
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master_, buf_, sizeof buf_);
      if (n <= 0) return -1;
      out_.append(buf_, static_cast<size_t>(n));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string out_;
  char buf_[65536];
};


bool ValidUtf8Lines(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return !s.empty() && s.back() == '\n';
}

// SIGTERM and SIGHUP during a game: the run ends by the signal, with the
// whole trace and the screenshot of the board written, and the terminal's
// modes given back.
TEST(TerminalSignals, EndTheRunWithWholeOutputs) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string trace = Temp("trace.txt"), shot = Temp("shot.png");
    PtyRun run({"--trace", trace, "--screenshot", shot}, winsize{25, 80, 0, 0}, {"MORVIKANTA_GRAPHICS=blocks"});
    ASSERT_TRUE(run.ReadUntil("MORVIKANTA"));
    run.Type("\r");
    ASSERT_TRUE(run.ReadUntil("Ditt drag..."));
    kill(run.pid(), sig);
    const int status = run.WaitForEnd();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    const std::string lines = ReadAll(trace);
    EXPECT_GT(lines.size(), 4096u);
    EXPECT_TRUE(ValidUtf8Lines(lines)) << "the trace is cut";
    EXPECT_NE(lines.find("OutTextXY 0 440 \"Ditt drag...\"\n"), std::string::npos);
    const std::string png = ReadAll(shot);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xE0", 8)) << "640x480";
    termios modes{};
    ASSERT_EQ(tcgetattr(run.master(), &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    std::remove(trace.c_str());
    std::remove(shot.c_str());
  }
}

// A terminal that stops reading (a frozen link) while a large frame is being
// written: SIGTERM still ends the run (this test never reads again), with a
// whole trace.
TEST(TerminalSignals, AStalledTerminalEndsOnSigterm) {
  const std::string trace = Temp("stalled.txt");
  // Large sixel frames: the terminal's buffer fills at the board's first.
  PtyRun run({"--trace", trace}, winsize{60, 200, 4000, 2400}, {"MORVIKANTA_GRAPHICS=sixel"});
  ASSERT_TRUE(run.ReadUntil("MORVIKANTA"));
  ASSERT_TRUE(run.ReadUntilWaiting());
  const int64_t menuWritten = Written(run.pid());
  run.Type("\r");
  // No more reading: once the program writes again, its only wait without a
  // timeout before the human's move is a write that cannot go on.
  bool blocked = false;
  for (const auto end = Clock::now() + kPatience; !blocked && Clock::now() < end; usleep(10000)) {
    blocked = Written(run.pid()) > menuWritten && BlockedWithoutTimeout(run.pid());
  }
  ASSERT_TRUE(blocked) << "the program never blocked after the Enter";
  kill(run.pid(), SIGTERM);
  const int status = run.WaitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_NE(ReadAll(trace).find("GetKey -> 13\n"), std::string::npos) << "the Enter was not read";
  // Frames are written only when the screen changed and a stalled one is
  // kept while the game goes on, so the program may reach the human's move
  // before its first wait; the terminal still holds the board's frame unread.
  EXPECT_TRUE(ValidUtf8Lines(ReadAll(trace)));
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "the modes are given back even so";
  std::remove(trace.c_str());
}

// A limit on file sizes that the trace passes (as `ulimit -f` sets it) is
// a failed write, not the end: the game goes on, and as it ends the trace is
// cut at a whole line, the status is 74 and the terminal is given back.
TEST(TerminalSignals, AFileSizeLimitEndsWithTheTerminalGivenBack) {
  const std::string trace = Temp("limited.txt");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const rlimit limit{5000, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);  // for the program, which inherits it
  PtyRun run({"--trace", trace}, winsize{25, 80, 0, 0}, {"MORVIKANTA_GRAPHICS=blocks"});
  setrlimit(RLIMIT_FSIZE, &before);
  ASSERT_TRUE(run.ReadUntil("MORVIKANTA"));
  run.Type("\r");
  ASSERT_TRUE(run.ReadUntil("Ditt drag..."));
  run.Type("\x03");
  const int status = run.WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 74);
  const std::string lines = ReadAll(trace);
  EXPECT_LE(lines.size(), 5000u);
  EXPECT_TRUE(ValidUtf8Lines(lines)) << "the trace ends on a whole line";
  termios modes{};
  ASSERT_EQ(tcgetattr(run.master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  std::remove(trace.c_str());
}

// Keys typed while the program starts are kept: an Enter typed before it
// took the terminal (a line feed by then, in the shell's line mode) starts
// the game from the menu.
TEST(TerminalStart, AnEnterTypedBeforeTheStartIsKept) {
  for (const char* form : {"MORVIKANTA_GRAPHICS=blocks", "TERM=xterm"}) {
    SCOPED_TRACE(form);
    const std::string trace = Temp("typed.txt");
    PtyRun run({"--trace", trace}, winsize{25, 80, 0, 0}, {form}, "\r");
    ASSERT_TRUE(run.ReadUntil("Ditt drag...")) << "the Enter was lost";
    EXPECT_NE(ReadAll(trace).find("GetKey -> 13\n"), std::string::npos);
    std::remove(trace.c_str());
  }
}

// The tones of a recording of 16-bit samples at 48000 Hz, as (frequency in
// Hz, length in ms): runs of equal half-periods between sign changes. A
// lone half-period of another length, where one tone is cut by the next,
// counts with the tone after it.
std::vector<std::pair<int, double>> Tones(const std::string& raw) {
  std::vector<int> crossings;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) {
    const auto before = static_cast<int16_t>(static_cast<uint8_t>(raw[i - 2]) | (static_cast<uint8_t>(raw[i - 1]) << 8));
    const auto now = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
    if ((before > 0) != (now > 0)) crossings.push_back(static_cast<int>(i / 2));
  }
  struct Run {
    int start, end, half;
  };
  std::vector<Run> runs;
  for (size_t k = 1; k < crossings.size(); ++k) {
    const int half = crossings[k] - crossings[k - 1];
    if (!runs.empty() && std::abs(runs.back().half - half) <= 1) {
      runs.back().end = crossings[k];
    } else {
      runs.push_back({crossings[k - 1], crossings[k], half});
    }
  }
  std::vector<std::pair<int, double>> tones;
  for (size_t k = 0; k < runs.size(); ++k) {
    if (runs[k].end - runs[k].start == runs[k].half && k + 1 < runs.size()) {
      runs[k + 1].start = runs[k].start;  // a cut half-period
      continue;
    }
    tones.emplace_back(24000 / runs[k].half, (runs[k].end - runs[k].start) / 48.0);
  }
  return tones;
}

// The real sound: the sound card is ALSA's file plugin (through a
// configuration in the run's own HOME), and the click after the human's
// disc comes out as its four tones, 100, 300, 500 and 700 Hz for 10, 30, 50
// and 70 ms. On an idle machine each is exact to the millisecond. A loaded
// one may wake the program so late that a tone change comes after the
// device has played past its moment: that tone runs on and the next starts
// late. So the test holds that no tone starts early within the click, and
// that the click does not end early (less a millisecond each).
TEST(TerminalSound, TheClickComesOutWhole) {
  const std::string home = Temp("home");
  std::filesystem::create_directories(home);
  const std::string raw = home + "/sound.raw";
  {
    std::ofstream rc(home + "/.asoundrc");
    rc << "pcm.!default { type file; slave.pcm null; file \"" << raw << "\"; format raw }\n";
  }
  PtyRun run({"--sound=on"}, winsize{25, 80, 0, 0}, {"HOME=" + home, "MORVIKANTA_GRAPHICS=blocks"});
  ASSERT_TRUE(run.ReadUntil("MORVIKANTA"));
  run.Type("\r");
  ASSERT_TRUE(run.ReadUntil("Ditt drag..."));
  run.Type("d");
  // The click after the human's disc, once it has been played whole.
  std::vector<std::pair<int, double>> click;
  for (uint16_t hz : ClickTones) click.emplace_back(hz, ClickToneMs(hz));
  auto heardTheClick = [&](const std::vector<std::pair<int, double>>& tones) {
    for (size_t k = 0; k + click.size() <= tones.size(); ++k) {
      bool all = true;
      double heardEnd = 0, askedEnd = 0;  // each tone's end within the click
      for (size_t j = 0; j < click.size(); ++j) {
        const bool startsInTime = heardEnd >= askedEnd - 1.0;
        heardEnd += tones[k + j].second;
        askedEnd += click[j].second;
        all = all && std::abs(tones[k + j].first - click[j].first) <= click[j].first / 20 && startsInTime;
      }
      if (all && heardEnd >= askedEnd - 1.0) return true;
    }
    return false;
  };
  std::vector<std::pair<int, double>> tones;
  for (const auto end = Clock::now() + kPatience; Clock::now() < end; usleep(20000)) {
    tones = Tones(ReadAll(raw));
    if (heardTheClick(tones)) break;
  }
  run.Type("\x03");
  ASSERT_TRUE(WIFEXITED(run.WaitForEnd()));
  tones = Tones(ReadAll(raw));
  ASSERT_FALSE(tones.empty()) << "nothing was played into " << raw;
  std::string heard;
  for (const auto& [hz, ms] : tones) heard += std::to_string(hz) + " Hz " + std::to_string(ms) + " ms\n";
  EXPECT_TRUE(heardTheClick(tones)) << heard;
  std::filesystem::remove_all(home);
}

// The terminal says how large a sixel picture it shows (xterm drops a larger
// one whole): the board is drawn inside that, at a whole multiple of the
// screen where one fits, else at the largest 4:3 size that does, and within
// its rows; a terminal that does not say is held to xterm's default,
// 1000x1000.
TEST(TerminalPictures, TheBoardFitsTheLargestSixelPictureTheTerminalShows) {
  struct Case {
    const char* answer;  // to the question for the largest picture
    int width, height;   // of the board's picture
  };
  // 200x60 cells of 10x20 pixels: 59 rows for the picture, 2000x1180 pixels.
  const Case cases[] = {
      {"", 640, 480},
      {"\x1b[?2;0;1000;1000S", 640, 480},
      {"\x1b[?2;0;3000;3000S", 1570, 1180},
      {"\x1b[?2;0;1400;1000S", 1280, 960},
      {"\x1b[?2;0;500;400S", 500, 375},
      {"\x1b[?2;3;0;0S", 640, 480},  // the terminal cannot tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer).substr(std::min<size_t>(1, std::string(c.answer).size())));
    PtyRun run({"--sound=off"}, winsize{60, 200, 2000, 1200}, {"TMUX=", "TERM=xterm"});
    ASSERT_TRUE(run.ReadUntil("\x1b[?2;1S"));
    ASSERT_TRUE(run.ReadUntil("\x1b[c"));
    run.Type(std::string(c.answer) + "\x1b[?63;4c");  // a VT340's attributes: sixel
    ASSERT_TRUE(run.ReadUntil("MORVIKANTA"));
    const size_t menu = run.Output().size();
    run.Type("\r");
    const std::string sixel = "\x1bP0;1;0q\"1;1;";
    ASSERT_EQ(run.ReadUntilOneOf({sixel}, menu), 0);
    const size_t at = run.Output().find(sixel, menu) + sixel.size();
    ASSERT_EQ(run.ReadUntilOneOf({"#"}, at), 0);  // the first colour, after the size
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(run.Output().c_str() + at, "%d;%d", &width, &height), 2);
    EXPECT_EQ(std::pair(width, height), std::pair(c.width, c.height));
  }
}

// A sixel terminal that can keep its colour registers from one picture to
// the next (xterm: each picture has its own unless mode 1070 is reset) is
// set to keep them with the board, whose picture defines every colour, and
// the changes after it define none; on the way out the mode is as it was.
// Where the terminal cannot, or says nothing, each picture defines its own.
TEST(TerminalPictures, SixelColourRegistersAreKeptWhereTheTerminalCan) {
  struct Case {
    const char* answer;  // to the question about mode 1070
    bool kept, restored;
  };
  const Case cases[] = {{"\x1b[?1070;1$y", true, true},
                        {"\x1b[?1070;2$y", true, false},
                        {"\x1b[?1070;3$y", false, false},
                        {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer[0] ? c.answer + 1 : "no answer");
    PtyRun run({"--sound=off"}, winsize{30, 100, 1000, 600}, {"TMUX=", "TERM=xterm"});
    ASSERT_TRUE(run.ReadUntil("\x1b[?1070$p"));
    ASSERT_TRUE(run.ReadUntil("\x1b[c"));
    run.Type(std::string(c.answer) + "\x1b[?63;4c");
    ASSERT_TRUE(run.ReadUntilWaiting());
    run.Type("\r");
    ASSERT_TRUE(run.ReadUntilWaiting());
    const size_t board = run.Output().size();
    run.Type("d");
    ASSERT_TRUE(run.ReadUntilWaiting());
    const std::string& out = run.Output();
    EXPECT_EQ(out.find("\x1b[?1070l") != std::string::npos, c.kept);
    // The changes: each defines colours unless they are kept.
    const size_t change = out.find("\x1bP9;1q", board);
    ASSERT_NE(change, std::string::npos);
    const size_t defined = out.find(";2;", change);
    EXPECT_EQ(defined < out.find("\x1b\\", change), !c.kept);
    run.Type("\x03");
    ASSERT_TRUE(WIFEXITED(run.WaitForEnd()));
    ASSERT_TRUE(run.ReadUntil("\x1b[?1049l"));
    EXPECT_EQ(out.find("\x1b[?1070h") != std::string::npos, c.restored);
  }
}

// The key line is the last row at the usual 80x24 too; the frame that shows
// a game's result shows at once the key that goes back to the menu, and a
// click anywhere on the board then is that key.
TEST(TerminalHints, AfterAGameTheKeyLineNamesEnterAtOnceAndAClickIsEnter) {
  const std::string trace = Temp("after.txt");
  PtyRun run({"--trace", trace, "--sound=off"}, winsize{24, 80, 0, 0}, {"MORVIKANTA_GRAPHICS=blocks"});
  ASSERT_TRUE(run.ReadUntil("1/2 or click: change, Enter: choose"));
  run.Type("\r");
  ASSERT_TRUE(run.ReadUntil("A-G or click: your move"));
  const std::vector<std::string> results = {"Hurra!", "tur!!", "Ingen vann"};
  auto keysRead = [&] {
    const std::string lines = ReadAll(trace);
    size_t n = 0;
    for (size_t at = lines.find("GetKey -> "); at != std::string::npos; at = lines.find("GetKey -> ", at + 1)) ++n;
    return n;
  };
  int seen = -1;
  for (int i = 0; i < 200 && seen < 0; ++i) {
    ASSERT_TRUE(run.ReadUntilWaiting());
    const size_t from = run.Output().size();
    const size_t read = keysRead();
    run.Type(std::string(1, static_cast<char>('a' + i % 7)));
    // Once the key is read: the game's result, or the program waiting for
    // the next key (a full column takes no move).
    for (const auto end = Clock::now() + kPatience; seen < 0 && Clock::now() < end;) {
      seen = run.ReadUntilOneOf(results, from, std::chrono::milliseconds(20));
      if (seen < 0 && keysRead() > read && BlockedWithoutTimeout(run.pid())) break;
    }
  }
  ASSERT_GE(seen, 0) << "no result after 200 keys";
  const std::string& out = run.Output();
  const size_t result = out.rfind(results[static_cast<size_t>(seen)]);
  ASSERT_EQ(run.ReadUntilOneOf({"\x1b[?2026l"}, result), 0);
  const size_t frameStart = out.rfind("\x1b[?2026h", result);
  const size_t frameEnd = out.find("\x1b[?2026l", result);
  EXPECT_NE(out.substr(frameStart, frameEnd - frameStart).find("back to the menu"), std::string::npos)
      << ShownTail(out.substr(frameStart, frameEnd - frameStart));
  EXPECT_EQ(ReadAll(trace).find("KeyAvailable -> 1"), std::string::npos);
  run.Type("\x1b[<0;40;5M");  // a click on the board, during the tune
  // The tune ends after its pass, and the line read after it takes the
  // click's Enter.
  bool read = false;
  for (const auto end = Clock::now() + kPatience; !read && Clock::now() < end;) {
    run.ReadUntilOneOf({}, 0, std::chrono::milliseconds(20));
    read = ReadAll(trace).find("KeyAvailable -> 1\nToneOff\nConsoleReadLine -> \"\"\n") != std::string::npos;
  }
  EXPECT_TRUE(read) << ReadAll(trace).substr(ReadAll(trace).size() - 300);
  std::remove(trace.c_str());
}

// --sound=on where no sound device opens (ALSA's default is a card that is
// not there): the game plays on silent, and once the terminal is given back
// one line says so, however many tones went nowhere. Without --sound=on
// nothing is said.
TEST(TerminalSound, ADeviceThatDoesNotOpenIsSaidOnceWhenAskedFor) {
  const std::string home = Temp("nocard");
  std::filesystem::create_directories(home);
  {
    std::ofstream rc(home + "/.asoundrc");
    rc << "pcm.!default { type hw; card 99 }\n";
  }
  for (const auto& [sound, lines] : {std::pair{"--sound=on", 1}, {"--sound=auto", 0}}) {
    SCOPED_TRACE(sound);
    PtyRun run({sound}, winsize{25, 80, 0, 0}, {"HOME=" + home, "MORVIKANTA_GRAPHICS=blocks"});
    ASSERT_TRUE(run.ReadUntil("MORVIKANTA"));
    run.Type("\r");
    ASSERT_TRUE(run.ReadUntil("Ditt drag..."));  // after the computer's move and its click
    run.Type("d");
    ASSERT_TRUE(run.ReadUntilWaiting());  // two clicks more
    run.Type("\x03");
    ASSERT_TRUE(WIFEXITED(run.WaitForEnd()));
    run.ReadUntil("\x01");  // all the rest, to the terminal's close
    const std::string& out = run.Output();
    const std::string line = "morvikanta: --sound=on, but no sound device opens (ALSA's default device: ";
    size_t count = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
    EXPECT_EQ(count, static_cast<size_t>(lines)) << ShownTail(out);
    if (lines) {
      EXPECT_GT(out.find(line), out.rfind("^C")) << "said on the terminal given back";
    }
  }
  std::filesystem::remove_all(home);
}

// An output form that does not exist is named in one line, before the
// terminal is touched.
TEST(TerminalStart, AnUnknownGraphicsFormIsAnError) {
  const std::string command = std::string("MORVIKANTA_GRAPHICS='pixels\x1b]0;x\x07' ") + MORVIKANTA_BINARY +
                              " </dev/null 2>&1; echo \"status $?\"";
  std::FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  EXPECT_NE(out.find("MORVIKANTA_GRAPHICS is blocks, sixel or kitty, not 'pixels\\x1B]0;x\\x07'\nstatus 2\n"),
            std::string::npos)
      << out;
}

}  // namespace
