#include "platform/files/recording.h"

#include <algorithm>
#include <cctype>

#include "platform/files/wholefile.h"
#include "platform/os/digits.h"
#include "platform/os/words.h"
#include "platform/os/message.h"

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

// The lines that are no keys, each a word and a number.
struct Marked {
  std::string_view word;
  const char* is;  // what the line is, for a message
};
constexpr Marked kWait{"wait", TrLater("a wait (wait N)")};
constexpr Marked kEnd{"end", TrLater("the end of its input (end N)")};
constexpr Marked kStop{"stop", TrLater("a stop (stop N)")};

// Whether `line` is one of those: the word alone or followed by a space.
bool Is(std::string_view line, const Marked& m) {
  return line.starts_with(m.word) && (line.size() == m.word.size() || line[m.word.size()] == ' ');
}

// The number after the word and its space: digits only, leading zeros
// saying nothing; nothing when there is none, or it is larger than `max`.
std::optional<int64_t> NumberOf(std::string_view line, const Marked& m, int64_t max) {
  std::string_view digits = line.substr(std::min(line.size(), m.word.size() + 1));
  if (line.size() <= m.word.size() + 1 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (digits.size() > 18) return std::nullopt;  // past every bound, and past int64_t soon after
  int64_t n = 0;
  for (char d : digits) n = n * 10 + (d - '0');
  if (n > max) return std::nullopt;
  return n;
}

std::string WaitLines(int64_t& gapMs) {
  std::string lines;
  while (gapMs > kMaxWaitMs) {
    lines += "wait " + std::to_string(kMaxWaitMs) + "\n";
    gapMs -= kMaxWaitMs;
  }
  return lines;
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
  // Where the waits so far have brought the clock at least: the end may
  // come no later than a wait's longest after it.
  int64_t reached = 0;
  bool ended = false;
  for (size_t number = 2; const auto line = NextLine(text, at); ++number) {
    const std::string where = FillIn(Tr("its line %s"), {std::to_string(number)});
    if (ended) return Failure{Tr("it goes on after the end of its input")};
    if (Is(*line, kWait)) {
      const auto ms = NumberOf(*line, kWait, kMaxWaitMs);
      if (!ms) return Failure{FillIn(Tr("%s is not %s, N up to %s"), {where, Tr(kWait.is), std::to_string(kMaxWaitMs)})};
      if (r.pauses.empty() || r.pauses.back().before != r.items.size()) r.pauses.push_back({r.items.size(), 0});
      r.pauses.back().ms += *ms;
      reached += *ms;
    } else if (Is(*line, kEnd) || Is(*line, kStop)) {
      const Marked& m = Is(*line, kEnd) ? kEnd : kStop;
      if (!NumberOf(*line, m, INT64_MAX / 2)) return Failure{FillIn(Tr("%s is not %s"), {where, Tr(m.is)})};
      const auto ms = NumberOf(*line, m, reached + kMaxWaitMs);
      if (!ms) {
        return Failure{FillIn(Tr("its end comes more than %s ms after its last key"), {std::to_string(kMaxWaitMs)})};
      }
      r.end = {&m == &kEnd ? ScriptEnd::Kind::Input : ScriptEnd::Kind::Stop, *ms};
      ended = true;
    } else {
      auto items = ParseKeyScript(*line);
      if (!items) return Failure{where + ": " + items.Why().message};
      for (const KeyItem& item : *items) reached += item.waitMs.value_or(0);
      if (r.items.empty()) {
        r.items = std::move(*items);
      } else {
        r.items.insert(r.items.end(), items->begin(), items->end());
      }
    }
  }
  return r;
}

Result<Recording> ReadRecording(const std::string& path) {
  const auto text = ReadWholeFile(path, Tr("the recording"), kMaxScriptBytes);
  if (!text) return text.Why();
  auto recording = ParseRecording(*text);
  if (!recording) {
    return Failure{FillIn(Tr("the recording '%s' is malformed: %s"), {SafeForMessage(path), recording.Why().message})};
  }
  return recording;
}

std::string RecordingClockLine(int64_t ms) {
  const auto two = [](int64_t n) { return Digits(static_cast<uint32_t>(n), 2); };
  return "clock " + two(ms / 3600000) + ":" + two(ms / 60000 % 60) + ":" + two(ms / 1000 % 60) + "." + two(ms % 1000 / 10) + "\n";
}

std::string RecordingKeyLines(const KeyEvent& key, int64_t gapMs) {
  std::string lines = WaitLines(gapMs);
  return lines + FormatKeyScript({{key, static_cast<int32_t>(gapMs)}}) + "\n";
}

std::string RecordingEndLines(bool stopped, int64_t clockMs, int64_t gapMs) {
  std::string lines = WaitLines(gapMs);
  return lines + (stopped ? "stop " : "end ") + std::to_string(clockMs) + "\n";
}

}  // namespace mvk
