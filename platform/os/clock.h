// The real clocks, for the front ends that play in real time (terminal,
// window): the run's clock and the time of day.
#pragma once

#include <cstdint>

namespace mvk {

// Milliseconds on a clock that never goes back (CLOCK_MONOTONIC).
int64_t MonotonicMs();

// The local time of day in milliseconds since midnight (0 to 86399999).
int64_t LocalTimeOfDayMs();

}  // namespace mvk
