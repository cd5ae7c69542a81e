// The tones' timing: the speaker's and the clock's services (ToneOn,
// ToneOff, DelayMs in platform/tones.cpp) keep their moments apart from the
// machine, as the PC's timer chip kept its own count; the run holds them
// beside the machine.
#pragma once

#include <cstdint>
#include <optional>

namespace mvk {

struct ToneTiming {
  // The last service the game called was DelayMs: a KeyAvailable now is the
  // program waiting for a key while it sounds (the end-of-game tune).
  bool afterDelay = false;
  // While the game goes straight from tones to delays and back (a click, a
  // pass of the tune), the time they count from: the last delay's deadline,
  // or the last tone's moment. So a machine that wakes late from a delay
  // does not stretch the tone before it, nor shorten the next. Any other
  // service call ends it (TraceCall, in platform/run.h).
  std::optional<int64_t> toneTime;
};

}  // namespace mvk
