// A recording file (--record writes one, --replay reads one): text in lines,
// each with a line end (LF or CRLF):
// - first, "clock HH:MM:SS.hh", the time of day of its start;
// - then the keys, as lines of a key script, each of whole items: --record
//   writes one item a line, so that a file cut short (a full disk, a limit
//   on file sizes) keeps every whole key before the cut; a file of an
//   earlier version has all of them on one line;
// - among them, "wait N" (N up to the longest {wait}): N ms more before the
//   next item than its own {wait} says (or before the end), for a gap longer
//   than one {wait} can say (days of the tune after a game);
// - last, "end N": the input ended at N ms on the program's clock; or
//   "stop N": the session was stopped there (an ending signal, a closed
//   terminal), and its replay stops where it did. N comes at most the longest
//   {wait} after the moment the waits before it add up to. A file without
//   this line ends its input where its keys run out.
// A line that reads "end N", "stop N" or "wait N" is that line, never keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/keyscript.h"
#include "platform/os/result.h"

namespace mvk {

// Time that passes before item `before` beyond its own wait (`before` is the
// number of items: before the end).
struct ScriptPause {
  size_t before;
  int64_t ms;
  friend bool operator==(const ScriptPause&, const ScriptPause&) = default;
};

// How a played script's input ends once every item is pressed.
struct ScriptEnd {
  enum class Kind : uint8_t {
    KeysRunOut,  // at once: the next key read finds nothing (a key script)
    Input,       // the end of the input, not before `atMs`
    Stop,        // the session's stop, not before `atMs`
  };
  Kind kind = Kind::KeysRunOut;
  int64_t atMs = 0;
  friend bool operator==(const ScriptEnd&, const ScriptEnd&) = default;
};

// What a recording file holds.
struct Recording {
  int64_t clockMs = 0;  // the time of day of the start, in ms since midnight
  std::vector<KeyItem> items;
  std::vector<ScriptPause> pauses;  // in order, at most one before each item
  ScriptEnd end;
};

// "HH:MM:SS.hh" (--clock, and a recording's start) to milliseconds since
// midnight.
std::optional<int64_t> ParseClock(const std::string& text);

// Reads a recording file's text, its key script too; a malformed one's
// failure says why (and on which line) in one line.
Result<Recording> ParseRecording(std::string_view text);

// The recording file at `path`, read and parsed; a failure in one line says
// why it cannot be read, or how it is malformed.
Result<Recording> ReadRecording(const std::string& path);

// The file's first line, for a start at `timeOfDayMs` (whole hundredths).
std::string RecordingClockLine(int64_t timeOfDayMs);
// The lines of `key`, pressed `gapMs` after the item before it (or the
// start): its "wait" lines where the gap is longer than a {wait} says, then
// the item.
std::string RecordingKeyLines(const KeyEvent& key, int64_t gapMs);
// The last lines, for the input's end (or, `stopped`, the session's stop) at
// `clockMs`, `gapMs` after the last item (or the start).
std::string RecordingEndLines(bool stopped, int64_t clockMs, int64_t gapMs);

}  // namespace mvk
