#include "platform/frontends/headless/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/message.h"
#include "platform/host/options.h"
#include "platform/host/recorder.h"
#include "platform/os/signals.h"

namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

class HeadlessFrontend final : public Frontend {
 public:
  HeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs, std::optional<int64_t> inputEndMs)
      : items_(std::move(script)), startOfDay_(startTimeOfDayMs), inputEnd_(inputEndMs) {}

  void Present(const Machine&) override {}

  void Collect(Machine& m, KeyRead read) override {
    PressDue(m, clock_);
    // The tune's key poll is the program waiting: an untimed item is pressed
    // now. The poll of the think never presses one.
    if (read == KeyRead::PollAfterDelay && m.keyboard.codes.empty() && !m.keyboard.breakNoted &&
        next_ < items_.size() && !items_[next_].waitMs) {
      Press(m, clock_);
    }
    NoteEnd(m);
  }

  void Wait(Machine& m, std::optional<int64_t> deadline) override {
    if (deadline) {
      // A delay: the clock runs to the deadline, pressing the timed items
      // that fall due on the way at their own moments.
      PressDue(m, *deadline);
      if (*deadline > clock_) clock_ = *deadline;
    } else if (next_ < items_.size()) {
      // The program waits for a key: the next item is pressed now or, if it
      // is timed, the clock jumps forward to its moment.
      const KeyItem& item = items_[next_];
      if (item.waitMs && lastPress_ + *item.waitMs > clock_) clock_ = lastPress_ + *item.waitMs;
      Press(m, clock_);
    } else if (inputEnd_ && *inputEnd_ > clock_) {
      // Every key pressed: the clock runs on to where the input ends.
      clock_ = *inputEnd_;
    }
    NoteEnd(m);
  }

  int64_t Now() override { return clock_; }
  int64_t TimeOfDay() override { return (startOfDay_ + clock_) % kDayMs; }
  void Close(const Machine&) override {}

 private:
  // Presses, in order, the timed items whose moment has come by `until`.
  void PressDue(Machine& m, int64_t until) {
    while (next_ < items_.size() && items_[next_].waitMs && lastPress_ + *items_[next_].waitMs <= until) {
      Press(m, lastPress_ + *items_[next_].waitMs);
    }
  }

  void Press(Machine& m, int64_t at) {
    lastPress_ = at;
    m.keyboard.Post(items_[next_++].key);
  }

  void NoteEnd(Machine& m) const {
    if (next_ == items_.size() && (!inputEnd_ || clock_ >= *inputEnd_)) m.keyboard.Post(KeyEvent::End());
  }

  std::vector<KeyItem> items_;
  size_t next_ = 0;
  int64_t startOfDay_;
  std::optional<int64_t> inputEnd_;  // a recording's: not before this moment
  int64_t clock_ = 0;      // milliseconds since the run started
  int64_t lastPress_ = 0;  // when the item before the next one was pressed
};

// The longest key script file: millions of keys, far beyond any run that
// plays games, whose items take a bounded memory (12 bytes a key at most).
constexpr size_t kMaxScriptBytes = 16 << 20;

// The whole of the file at `path` (`what` names it in messages). The file is
// read in pieces, up to its limit; an ending signal stops the read (and so
// the run).
std::optional<std::string> ReadWhole(const std::string& path, const std::string& what, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = "cannot read the " + what + " '" + Shown(path) + "': " + why;
    return std::nullopt;
  };
  int fd;
  // A FIFO opens once something writes to it.
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR && !EndingSignal()) {
  }
  if (fd < 0) return fail(std::strerror(errno));
  std::string script;
  char buffer[1 << 16];
  int readError = 0;
  while (!EndingSignal()) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readError = n < 0 ? errno : 0;
      break;
    }
    if (script.size() + static_cast<size_t>(n) > kMaxScriptBytes) {
      ::close(fd);
      error = "the " + what + " '" + Shown(path) + "' is longer than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
      return std::nullopt;
    }
    script.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (EndingSignal()) return fail(std::strerror(EINTR));
  if (readError) return fail(std::strerror(readError));
  return script;
}

// The script from --keys or --keys-file; a file's one final line end (LF or
// CRLF) belongs to the file, not to the script.
std::optional<std::string> ReadScript(const Options& o, std::string& error) {
  if (!o.keysFile) return o.keys.value_or("");
  auto script = ReadWhole(*o.keysFile, "key script file", error);
  if (!script) return std::nullopt;
  if (!script->empty() && script->back() == '\n') {
    script->pop_back();
    if (!script->empty() && script->back() == '\r') script->pop_back();
  }
  return script;
}

// --replay: the recording's keys from its clock, ending where its input
// ended.
std::unique_ptr<Frontend> MakeReplay(const std::string& path, std::string& error) {
  const auto text = ReadWhole(path, "recording", error);
  if (!text) return nullptr;
  std::string why;
  auto recording = ParseRecording(*text, why);
  std::optional<std::vector<KeyItem>> items;
  if (recording) items = ParseKeyScript(recording->script, why);
  if (!items) {
    error = "the recording '" + Shown(path) + "' is malformed: " + why;
    return nullptr;
  }
  return std::make_unique<HeadlessFrontend>(std::move(*items), recording->clockMs, recording->endMs);
}

std::unique_ptr<Frontend> Make(const FrontendSettings& settings, std::string& error) {
  if (settings.options.replayPath) return MakeReplay(*settings.options.replayPath, error);
  const auto script = ReadScript(settings.options, error);
  if (!script) return nullptr;
  auto items = ParseKeyScript(*script, error);
  if (!items) return nullptr;
  return MakeHeadlessFrontend(std::move(*items), settings.options.clockMs);
}

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs) {
  return std::make_unique<HeadlessFrontend>(std::move(script), startTimeOfDayMs, std::nullopt);
}

const FrontendPart& HeadlessPart() {
  static const FrontendPart part{
      "headless",
      "      headless         no screen: keys from --keys or --keys-file on a virtual\n"
      "                       clock (for tests and automation)\n",
      nullptr, Make};
  return part;
}

}  // namespace mvk
