// Plays random whole games headless, in this process, as fast as it can, and
// reports games per second and any run that did not end in one of the
// program's own ways. Usage: soak GAMES [SEED] [WORKERS]
//
// The scripts mix both strategies, whole games of column letters (so that
// every outcome comes up), junk keys, two-code keys, keys during the program's
// think (timed {wait 0} keys), and now and then a Ctrl-Break. Each worker is a
// process of its own. A failing script is printed with its clock, so that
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

namespace {

struct Tally {
  long runs = 0, games = 0, programWins = 0, humanWins = 0, draws = 0, quits = 0, failures = 0;
};

// Games known to end in a human win and in a draw (random keys seldom get
// there), played with keys that arrive during the program's think and are
// dropped, as any such key is.
struct KnownGame {
  const char* clock;
  const char* moves;
};
const KnownGame kKnownGames[] = {{"00:34:05.00", "dfbdeg"}, {"00:00:00.00", "ebffcfedbbacecaaggdgg"},
                                 {"00:22:00.00", "aaaaa"}};

std::string KnownScript(std::mt19937& rng, const KnownGame& g) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::string keys = "\\r";
  for (const char* m = g.moves; *m; ++m) {
    keys += *m;
    if (pick(3) == 0) keys += pick(2) ? "{wait 0}x" : "{wait 0}\\x00\\x48";
  }
  return keys + "{wait " + std::to_string(pick(3000)) + "}\\r2\\r";
}

std::string RandomScript(std::mt19937& rng, int& gamesWanted) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  static const char* junk[] = {"1", "x", " ", "\\e", "\\b", "\\t", "H", "0", "\xC3\xA5", "\xC3\xB6", "\\xFF", "\\x00\\x48",
                               "\\x00\\x3B", "\\x00\\x41", "\\n"};
  std::string keys;
  if (pick(2)) keys += "1";  // the other strategy
  gamesWanted = 1 + pick(3);
  for (int game = 0; game < gamesWanted; ++game) {
    keys += "\\r";
    const int moves = 4 + pick(30);
    for (int m = 0; m < moves; ++m) {
      const int kind = pick(100);
      if (kind < 70) {
        keys += static_cast<char>((kind % 2 ? 'a' : 'A') + pick(7));
      } else if (kind < 85) {
        keys += junk[pick(static_cast<int>(std::size(junk)))];
      } else if (kind < 97) {
        keys += "{wait " + std::to_string(pick(4) == 0 ? pick(3000) : 0) + "}";
        keys += pick(2) ? "\\x00\\x47" : std::string(1, static_cast<char>('a' + pick(7)));
      } else if (kind < 99) {
        keys += "\\r";
      } else {
        keys += "{break}";
      }
    }
    keys += "{wait " + std::to_string(pick(3500)) + "}\\r";  // ends the tune and the line read
  }
  if (pick(4)) keys += "2\\r";  // quit, or run out
  return keys;
}

size_t Count(const std::string& trace, const std::string& line) {
  size_t n = 0;
  for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
  return n;
}

void Soak(long games, unsigned seed, Tally& t) {
  std::mt19937 rng(seed);
  const std::string tracePath = "/tmp/morvikanta-soak-" + std::to_string(getpid()) + ".trace";
  const mvk::FrontendPart parts[] = {mvk::HeadlessPart()};
  while (t.games < games) {
    int wanted = 0;
    std::string keys;
    char clock[16];
    if (rng() % 10 == 0) {
      const KnownGame& g = kKnownGames[rng() % std::size(kKnownGames)];
      keys = KnownScript(rng, g);
      std::snprintf(clock, sizeof clock, "%s", g.clock);
    } else {
      keys = RandomScript(rng, wanted);
      std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%02d", static_cast<int>(rng() % 24),
                    static_cast<int>(rng() % 60), static_cast<int>(rng() % 60), static_cast<int>(rng() % 100));
    }
    std::vector<std::string> args = {"morvikanta", "--frontend=headless", "--clock", clock, "--keys", keys,
                                     "--trace", tracePath};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    GraphDriver = 0;
    GraphMode = 0;
    const int status = mvk::RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu);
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
    if (!ok || trace.empty() || trace.back() != '\n') {
      ++t.failures;
      std::fprintf(stderr, "FAILED status %d: --clock %s --keys '%s'\n", status, clock, keys.c_str());
    }
  }
  std::remove(tracePath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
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
      Soak(games / workers + (w < games % workers ? 1 : 0), seed * 1000 + static_cast<unsigned>(w), t);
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
