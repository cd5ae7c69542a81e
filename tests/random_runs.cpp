#include "tests/random_runs.h"

#include <cstdio>
#include <iterator>

namespace mvk::test {

namespace {

int Pick(std::mt19937& rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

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
  std::string keys = "\\r";
  for (const char* m = g.moves; *m; ++m) {
    keys += *m;
    if (Pick(rng, 3) == 0) keys += Pick(rng, 2) ? "{wait 0}x" : "{wait 0}\\x00\\x48";
  }
  return keys + "{wait " + std::to_string(Pick(rng, 3000)) + "}\\r2\\r";
}

std::string RandomScript(std::mt19937& rng) {
  static const char* junk[] = {"1", "2", "x", " ", "\\e", "\\b", "\\t", "H", "0", "\xC3\xA5", "\xC3\xB6", "\\xFF",
                               "\\x00\\x48", "\\x00\\x3B", "\\x00\\x41", "\\n"};
  std::string keys;
  if (Pick(rng, 2)) keys += "1";  // the other strategy
  const int games = 1 + Pick(rng, 3);
  for (int game = 0; game < games; ++game) {
    keys += "\\r";
    const int moves = 4 + Pick(rng, 30);
    for (int m = 0; m < moves; ++m) {
      const int kind = Pick(rng, 100);
      if (kind < 70) {
        keys += static_cast<char>((kind % 2 ? 'a' : 'A') + Pick(rng, 7));
      } else if (kind < 85) {
        keys += junk[Pick(rng, static_cast<int>(std::size(junk)))];
      } else if (kind < 95) {
        // A key with the one before or 1 or 2 ms after it (in that move's
        // click, seen by the think after it), or long after.
        keys += "{wait " + std::to_string(Pick(rng, 4) == 0 ? Pick(rng, 3000) : Pick(rng, 3)) + "}";
        keys += Pick(rng, 2) ? "\\x00\\x47" : std::string(1, static_cast<char>('a' + Pick(rng, 7)));
      } else if (kind < 97) {
        keys += "{wait " + std::to_string(Pick(rng, 40)) + "}x";  // later in the click
      } else if (kind < 99) {
        keys += "\\r";
      } else {
        keys += "{break}";
      }
    }
    // The tune ends at a key, at once, a little later or long after, which
    // stays for the line read after it: Enter ends both, another key needs
    // Enter after it.
    switch (Pick(rng, 3)) {
      case 0: keys += "{wait " + std::to_string(Pick(rng, 3500)) + "}\\r"; break;
      case 1: keys += "{wait " + std::to_string(Pick(rng, 5000)) + "}x\\r"; break;
      default: keys += "x\\r";
    }
  }
  if (Pick(rng, 4)) keys += "2\\r";  // quit, or run out
  return keys;
}

}  // namespace

RandomRun MakeRandomRun(std::mt19937& rng) {
  if (rng() % 10 == 0) {
    const KnownGame& g = kKnownGames[rng() % std::size(kKnownGames)];
    return {g.clock, KnownScript(rng, g)};
  }
  RandomRun run;
  run.keys = RandomScript(rng);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%02d", static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                static_cast<int>(rng() % 60), static_cast<int>(rng() % 100));
  run.clock = clock;
  return run;
}

}  // namespace mvk::test
