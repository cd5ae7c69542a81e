// A recording file (--record writes one, --replay reads one): the clock of
// its start ("clock HH:MM:SS.hh"), the keys as a key script on one line, and
// "end N", the program's clock in ms when its input ended; each line with a
// line end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace mvk {

// What a recording file holds.
struct Recording {
  int64_t clockMs = 0;           // the time of day of the start, in ms since midnight
  std::string script;            // the key script
  std::optional<int64_t> endMs;  // when the input ended, on the program's clock
};

// "HH:MM:SS.hh" (--clock, and a recording's start) to milliseconds since
// midnight.
std::optional<int64_t> ParseClock(const std::string& text);

// Reads a recording file's text; a malformed one's failure says why in one
// line. The script itself is not read here.
Result<Recording> ParseRecording(std::string_view text);

// The file's first line, for a start at `timeOfDayMs` (whole hundredths),
// and its last, for an end at `clockMs`.
std::string RecordingClockLine(int64_t timeOfDayMs);
std::string RecordingEndLine(int64_t clockMs);

}  // namespace mvk
