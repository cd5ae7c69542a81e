// Plays random whole games headless, in this process, as fast as it can, and
// reports games per second and any run that did not end in one of the
// program's own ways. Usage: soak [--pixels] GAMES [SEED] [WORKERS]
//
// The runs are those of tests/random_runs.h. With --pixels every screen of
// every run is also held against the plain drawing of the same calls, pixel
// by pixel after every graphics call (tests/drawing_check.h). Each worker is
// a process of its own. A failing script is printed with its clock, so that
// `morvikanta --frontend=headless --clock C --keys S` plays it again.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/run.h"
#include "pictures-and-sounds/picture.h"
#include "tests/drawing_check.h"
#include "tests/random_runs.h"

namespace {

struct Tally {
  long runs = 0, games = 0, programWins = 0, humanWins = 0, draws = 0, quits = 0, failures = 0;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

size_t Count(const std::string& trace, const std::string& line) {
  size_t n = 0;
  for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
  return n;
}

void Soak(long games, unsigned seed, bool pixels, Tally& t) {
  std::mt19937 rng(seed);
  const std::string tracePath = "/tmp/morvikanta-soak-" + std::to_string(getpid()) + ".trace";
  const mvk::FrontendPart parts[] = {mvk::HeadlessPart()};
  while (t.games < games) {
    mvk::test::RandomRun run = mvk::test::MakeRandomRun(rng);
    std::vector<std::string> args = {"morvikanta", "--frontend=headless", "--clock", run.clock, "--keys", run.keys,
                                     "--trace", tracePath};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    GraphDriver = 0;
    GraphMode = 0;
    mvk::Machine after;
    const int status =
        mvk::RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu, pixels ? &after : nullptr);
    std::ifstream in(tracePath, std::ios::binary);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++t.runs;
    const long started = static_cast<long>(Count(trace, "SetGraphMode 2\n") / 2);
    t.games += started;
    t.programWins += static_cast<long>(Count(trace, "\"Jag vann Hurra!\"\n"));
    t.humanWins += static_cast<long>(Count(trace, "\"Du vann, ren tur!!\"\n"));
    t.draws += static_cast<long>(Count(trace, "\"HA! Ingen vann!\"\n"));
    const bool quit = trace.size() >= 14 && trace.compare(trace.size() - 14, 14, "ExitProgram 1\n") == 0;
    t.quits += quit;
    // The program's own ways out: quitting (1), Ctrl-Break or the end of the
    // keys (255); the trace ends on a whole line.
    const bool ok = (status == 1 && quit) || (status == 255 && !quit);
    std::string why = ok && !trace.empty() && trace.back() == '\n' ? "" : "status " + std::to_string(status);
    if (why.empty() && pixels) why = mvk::test::FirstDrawingDifference(Lines(trace), &after.pixels);
    if (!why.empty()) {
      ++t.failures;
      std::fprintf(stderr, "FAILED %s: --clock %s --keys '%s'\n", why.c_str(), run.clock.c_str(), run.keys.c_str());
    }
  }
  std::remove(tracePath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const bool pixels = argc > 1 && std::string(argv[1]) == "--pixels";
  if (pixels) --argc, ++argv;
  const long games = argc > 1 ? std::atol(argv[1]) : 10000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
  const int workers = argc > 3 ? std::atoi(argv[3]) : static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::pair<pid_t, int>> children;
  for (int w = 0; w < workers; ++w) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFd[0]);
      // The runs' last lines (^C) are no news here.
      if (!std::freopen("/dev/null", "w", stdout)) _exit(1);
      Tally t;
      Soak(games / workers + (w < games % workers ? 1 : 0), seed * 1000 + static_cast<unsigned>(w), pixels, t);
      std::fflush(stdout);
      if (write(pipeFd[1], &t, sizeof t) != sizeof t) _exit(1);
      _exit(0);
    }
    close(pipeFd[1]);
    children.emplace_back(pid, pipeFd[0]);
  }
  Tally all;
  bool lost = false;
  for (const auto& [pid, fd] : children) {
    Tally t;
    if (read(fd, &t, sizeof t) == sizeof t) {
      all.runs += t.runs, all.games += t.games, all.programWins += t.programWins, all.humanWins += t.humanWins;
      all.draws += t.draws, all.quits += t.quits, all.failures += t.failures;
    } else {
      lost = true;  // the worker died: a crash is a failure
    }
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    lost = lost || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld games in %ld runs, %.1f s, %.0f games/s with %d workers: program won %ld, human won %ld, "
              "draws %ld, quit %ld; failures %ld%s\n",
              all.games, all.runs, seconds, static_cast<double>(all.games) / seconds, workers, all.programWins,
              all.humanWins, all.draws, all.quits, all.failures, lost ? ", a worker died" : "");
  return all.failures == 0 && !lost ? 0 : 1;
}
