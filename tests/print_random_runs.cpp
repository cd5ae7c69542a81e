// Prints random runs of the whole program (tests/random_runs.h), one a line:
// its clock, a tab, its key script. The end-to-end scripts play them, so
// that they draw on the same runs as the soak and the drawing check.
//   print_random_runs COUNT [SEED]     (seed 1 unless told)
#include <cstdio>
#include <random>
#include <string>

#include "tests/random_runs.h"

namespace {

// A whole number from 0 to `most`, or -1.
long Number(const char* text, long most) {
  const std::string s = text;
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return -1;
  const long n = std::stol(s);
  return n <= most ? n : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc == 2 || argc == 3 ? Number(argv[1], 100000000) : -1;
  const long seed = argc == 3 ? Number(argv[2], 0xFFFFFFFF) : 1;
  if (count < 0 || seed < 0) {
    std::fprintf(stderr, "usage: print_random_runs COUNT [SEED] (whole numbers)\n");
    return 2;
  }
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  for (long i = 0; i < count; ++i) {
    const mvk::test::RandomRun run = mvk::test::MakeRandomRun(rng);
    std::printf("%s\t%s\n", run.clock.c_str(), run.keys.c_str());
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
