// Random runs of the whole program, for the soak, the drawing check and the
// end-to-end scripts (which play them as print_random_runs prints them): key
// scripts that mix both strategies, whole games of column letters (so that
// every outcome comes up), junk keys, two-code keys, keys during a move's
// click and the program's think (timed {wait 0} keys and a little later),
// keys that end the tune at once, later or long after, and now and then a
// Ctrl-Break; one run in ten is a game known to end in a human win or a
// draw, with keys typed during its thinks.
#pragma once

#include <random>
#include <string>

namespace mvk::test {

struct RandomRun {
  std::string clock;  // for --clock
  std::string keys;   // for --keys
};

// The next run drawn from `rng`: the same runs for the same seed.
RandomRun MakeRandomRun(std::mt19937& rng);

}  // namespace mvk::test
