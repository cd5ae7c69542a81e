// The terminal front end's figures for a whole game, in each output form:
// the bytes written to the terminal per move, the time from a key's byte
// arriving to the end of the frame that shows its disc, and the processor
// time a waiting menu takes. It plays the real program on a pseudo-terminal
// of its own, forcing the form with MORVIKANTA_GRAPHICS. Prints figures;
// nothing here fails on a slow machine.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kFrameEnd = "\x1b[?2026l";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Child {
  pid_t pid = -1;
  int fd = -1;  // the terminal's side of the pseudo-terminal
  std::string out;  // everything the program wrote

  // Reads what comes until `quietMs` pass with nothing; returns the bytes.
  size_t Drain(int quietMs) {
    const size_t before = out.size();
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) break;
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out.size() - before;
  }

  // Sends a key; returns the milliseconds until the first whole frame after
  // it has been read (negative: none came within `limitMs`).
  double KeyToFrame(char key, int limitMs) {
    const size_t from = out.size();
    const auto start = Clock::now();
    if (write(fd, &key, 1) != 1) return -1;
    while (Ms(Clock::now() - start) < limitMs) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[65536];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return -1;
      out.append(buf, static_cast<size_t>(n));
      if (out.find(kFrameEnd, from) != std::string::npos) return Ms(Clock::now() - start);
    }
    return -1;
  }

  long Field(const char* file, const std::string& name) const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + name.size());
    }
    return -1;
  }

  // utime + stime in clock ticks.
  long CpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string f;
    long ticks = 0;
    for (int i = 3; i <= 15 && rest >> f; ++i) {
      if (i == 14 || i == 15) ticks += std::atol(f.c_str());
    }
    return ticks;
  }

  // True while the program keeps waking (the end-of-game tune plays),
  // false when it sleeps waiting for a key.
  bool Busy() const {
    const long before = Field("status", "voluntary_ctxt_switches:");
    usleep(400000);
    return Field("status", "voluntary_ctxt_switches:") > before;
  }
};

Child Start(const char* program, const char* form) {
  winsize ws{};
  ws.ws_col = 100;
  ws.ws_row = 37;
  ws.ws_xpixel = 1000;  // 10 x 20 pixel cells
  ws.ws_ypixel = 740;
  Child c;
  c.pid = forkpty(&c.fd, nullptr, nullptr, &ws);
  if (c.pid == 0) {
    setenv("MORVIKANTA_GRAPHICS", form, 1);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

void Finish(Child& c) {
  kill(c.pid, SIGTERM);
  c.Drain(100);
  waitpid(c.pid, nullptr, 0);
  close(c.fd);
}

void PlayOne(const char* program, const char* form) {
  Child c = Start(program, form);
  if (c.pid < 0) {
    std::printf("%-7s cannot start the program\n", form);
    return;
  }
  c.Drain(500);  // start-up and the menu
  const size_t menuBytes = c.out.size();

  const long t0 = c.CpuTicks();
  usleep(2000000);
  const long idleTicks = c.CpuTicks() - t0;

  const size_t gameStart = c.out.size();
  c.KeyToFrame('\r', 5000);
  c.Drain(300);
  const size_t boardBytes = c.out.size() - gameStart;

  std::vector<double> latencies;
  int moves = 0;
  const std::string keys = "abcdefg";
  for (int i = 0; i < 200; ++i) {
    const double ms = c.KeyToFrame(keys[static_cast<size_t>(i) % keys.size()], 500);
    c.Drain(200);  // the click, the program's move and its click
    if (ms >= 0) {
      latencies.push_back(ms);
      ++moves;
    }
    if (c.Busy()) break;  // the tune: the game is over
  }
  const size_t gameBytes = c.out.size() - gameStart - boardBytes;
  std::sort(latencies.begin(), latencies.end());
  const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
  const double worst = latencies.empty() ? 0 : latencies.back();
  std::printf("%-7s menu %7zu B  board %8zu B  moves %2d  per move %8.0f B  key->frame median %6.2f ms  max %6.2f ms"
              "  waiting menu %ld ticks in 2 s (%.1f%% CPU)\n",
              form, menuBytes, boardBytes, moves, moves ? static_cast<double>(gameBytes) / moves : 0.0, median,
              worst, idleTicks, 100.0 * static_cast<double>(idleTicks) / (2.0 * static_cast<double>(sysconf(_SC_CLK_TCK))));
  Finish(c);
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 1 ? argv[1] : MORVIKANTA_BINARY;
  // The program reads its graphics driver from the current folder.
  std::string dir = program;
  dir = dir.substr(0, dir.rfind('/') + 1);
  if (!dir.empty() && chdir(dir.c_str()) != 0) return 1;
  std::printf("A whole game on a 100x37 terminal of 10x20 pixel cells; a move is the person's and the program's.\n");
  for (const char* form : {"blocks", "sixel", "kitty"}) PlayOne(program, form);
  return 0;
}
