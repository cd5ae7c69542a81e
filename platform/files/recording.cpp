#include "platform/files/recording.h"

#include <algorithm>
#include <cctype>

#include "platform/os/digits.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

bool TwoDigits(const std::string& s, size_t at, int max, int& value) {
  if (!std::isdigit(static_cast<unsigned char>(s[at])) || !std::isdigit(static_cast<unsigned char>(s[at + 1]))) {
    return false;
  }
  value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return value <= max;
}

// One line of `text` from `at` (its line end, LF or CRLF, left out); `at`
// moves past the line end. Nothing when no line starts at `at`.
std::optional<std::string_view> NextLine(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  size_t end = text.find('\n', at);
  const size_t next = end == std::string_view::npos ? text.size() : end + 1;
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at = next;
  return line;
}

}  // namespace

std::optional<int64_t> ParseClock(const std::string& text) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return std::nullopt;
  int h = 0, m = 0, s = 0, hh = 0;
  if (!TwoDigits(text, 0, 23, h) || !TwoDigits(text, 3, 59, m) || !TwoDigits(text, 6, 59, s) ||
      !TwoDigits(text, 9, 99, hh)) {
    return std::nullopt;
  }
  return ((static_cast<int64_t>(h) * 60 + m) * 60 + s) * 1000 + hh * 10;
}

Result<Recording> ParseRecording(std::string_view text) {
  size_t at = 0;
  const auto first = NextLine(text, at);
  Recording r;
  const auto clock = first && first->starts_with("clock ") ? ParseClock(std::string(first->substr(6))) : std::nullopt;
  if (!clock) return Failure{Tr("its first line is not the clock of its start (clock HH:MM:SS.hh)")};
  r.clockMs = *clock;
  const auto script = NextLine(text, at);
  if (script) r.script = *script;
  if (const auto last = NextLine(text, at)) {
    const bool number = last->size() > 4 && last->size() <= 4 + 15 && last->starts_with("end ") &&
                        std::all_of(last->begin() + 4, last->end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!number) return Failure{Tr("its third line is not the end of its input (end N)")};
    r.endMs = std::stoll(std::string(last->substr(4)));
  }
  if (at < text.size()) return Failure{Tr("it goes on after the end of its input")};
  return r;
}

std::string RecordingClockLine(int64_t ms) {
  const auto two = [](int64_t n) { return Digits(static_cast<uint32_t>(n), 2); };
  return "clock " + two(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + "." + two(ms % 1000 / 10) + "\n";
}

std::string RecordingEndLine(int64_t clockMs) { return "end " + std::to_string(clockMs) + "\n"; }

}  // namespace mvk
