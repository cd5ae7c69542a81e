// The run-time library's random numbers, seeded from the clock.
#include "platform/run.h"
#include "platform/system.h"

void SeedRandomFromClock() {
  mvk::Run& run = mvk::TheRun();
  const int64_t t = run.host.TimeOfDay();
  const uint32_t hour = static_cast<uint32_t>(t / 3600000);
  const uint32_t minute = static_cast<uint32_t>(t / 60000 % 60);
  const uint32_t second = static_cast<uint32_t>(t / 1000 % 60);
  const uint32_t hundredths = static_cast<uint32_t>(t % 1000 / 10);
  run.machine.randomSeed = (second * 256 + hundredths) * 65536 + hour * 256 + minute;
  TraceCall(run, "SeedRandomFromClock ->", run.machine.randomSeed);
}

uint16_t RandomBelow(uint16_t n) {
  mvk::Run& run = mvk::TheRun();
  uint32_t& seed = run.machine.randomSeed;
  seed = seed * 134775813u + 1u;
  const uint16_t r = n == 0 ? 0 : static_cast<uint16_t>((seed >> 16) % n);
  TraceCall(run, "RandomBelow", n, "->", r);
  return r;
}
