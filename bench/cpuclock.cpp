// The processor's clock as a program on this machine gets it now, measured
// (a shared or virtual machine's clock moves with the load of its host, and
// the figures of the benchmarks with it):
//   cpuclock
// prints one line, "clock_mhz=4480 adds_per_cycle=5.9": the rate of a chain
// of dependent additions (each waits for the one before it, one a cycle on
// every x86-64 and AArch64 core), and how many independent additions (eight
// chains side by side) the core completes a cycle beside it, which falls
// when another program shares the core. Each is the median of nine timings
// of about 10 ms. On another processor it prints nothing and exits with 1.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr long kBlocks = 10000;  // of 1000 additions: about 2 ms at 5 GHz per pass

// Seconds for kBlocks blocks of 1000 additions, in one chain or in eight.
template <bool Independent>
double Time() {
  uint64_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kBlocks; ++i) {
    if constexpr (Independent) {
#if defined(__x86_64__)
      asm volatile(".rept 125\n\tadd $1, %0\n\tadd $1, %1\n\tadd $1, %2\n\tadd $1, %3\n\tadd $1, %4\n\tadd $1, %5\n"
                   "\tadd $1, %6\n\tadd $1, %7\n\t.endr"
                   : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g), "+r"(h));
#elif defined(__aarch64__)
      asm volatile(".rept 125\n\tadd %0, %0, #1\n\tadd %1, %1, #1\n\tadd %2, %2, #1\n\tadd %3, %3, #1\n"
                   "\tadd %4, %4, #1\n\tadd %5, %5, #1\n\tadd %6, %6, #1\n\tadd %7, %7, #1\n\t.endr"
                   : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f), "+r"(g), "+r"(h));
#endif
    } else {
#if defined(__x86_64__)
      asm volatile(".rept 1000\n\tadd $1, %0\n\t.endr" : "+r"(a));
#elif defined(__aarch64__)
      asm volatile(".rept 1000\n\tadd %0, %0, #1\n\t.endr" : "+r"(a));
#endif
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Additions per second: the median of nine timings, each of five passes.
template <bool Independent>
double Rate() {
  std::vector<double> rates;
  for (int timing = 0; timing < 9; ++timing) {
    double seconds = 0;
    for (int pass = 0; pass < 5; ++pass) seconds += Time<Independent>();
    rates.push_back(5.0 * kBlocks * 1000 / seconds);
  }
  std::nth_element(rates.begin(), rates.begin() + 4, rates.end());
  return rates[4];
}

}  // namespace

int main() {
#if defined(__x86_64__) || defined(__aarch64__)
  const double clock = Rate<false>();
  const double independent = Rate<true>();
  std::printf("clock_mhz=%.0f adds_per_cycle=%.1f\n", clock / 1e6, independent / clock);
  return 0;
#else
  return 1;
#endif
}
