#include "platform/frontends/headless/headless.h"

#include "platform/files/recording.h"
#include "platform/files/wholefile.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

class HeadlessFrontend final : public Frontend {
 public:
  HeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs, std::optional<int64_t> inputEndMs)
      : items_(std::move(script)), startOfDay_(startTimeOfDayMs), inputEnd_(inputEndMs) {}

  void Show(const Machine&) override {}

  void Take(const Machine& m, KeyRead read, std::vector<Input>& into) override {
    PressDue(clock_);
    // The tune's key poll is the program waiting: an untimed item is pressed
    // now. The poll of the think never presses one.
    if (read == KeyRead::PollAsWait && m.keyboard.codes.empty() && !m.keyboard.breakNoted && pressed_.empty() &&
        next_ < items_.size() && !items_[next_].waitMs) {
      Press(clock_);
    }
    for (const KeyEvent& key : pressed_) into.push_back(Input::Of(key));
    pressed_.clear();
    if (next_ == items_.size() && (!inputEnd_ || clock_ >= *inputEnd_)) into.push_back(Input::Of(KeyEvent::End()));
  }

  void Wait(std::optional<int64_t> until) override {
    if (until) {
      // A delay: the clock runs to the deadline, pressing the timed items
      // that fall due on the way at their own moments.
      PressDue(*until);
      if (*until > clock_) clock_ = *until;
    } else if (next_ < items_.size()) {
      // The program waits for a key: the next item is pressed now or, if it
      // is timed, the clock jumps forward to its moment.
      const KeyItem& item = items_[next_];
      if (item.waitMs && lastPress_ + *item.waitMs > clock_) clock_ = lastPress_ + *item.waitMs;
      Press(clock_);
    } else if (inputEnd_ && *inputEnd_ > clock_) {
      // Every key pressed: the clock runs on to where the input ends.
      clock_ = *inputEnd_;
    }
  }

  int64_t Now() override { return clock_; }
  int64_t TimeOfDay() override { return (startOfDay_ + clock_) % kDayMs; }
  void Close(const Machine&) override {}

 private:
  // Presses, in order, the timed items whose moment has come by `until`.
  void PressDue(int64_t until) {
    while (next_ < items_.size() && items_[next_].waitMs && lastPress_ + *items_[next_].waitMs <= until) {
      Press(lastPress_ + *items_[next_].waitMs);
    }
  }

  void Press(int64_t at) {
    lastPress_ = at;
    pressed_.push_back(items_[next_++].key);
  }

  std::vector<KeyItem> items_;
  size_t next_ = 0;
  std::vector<KeyEvent> pressed_;  // pressed, for the next Take
  int64_t startOfDay_;
  std::optional<int64_t> inputEnd_;  // a recording's: not before this moment
  int64_t clock_ = 0;      // milliseconds since the run started
  int64_t lastPress_ = 0;  // when the item before the next one was pressed
};

// The longest key script file or recording: millions of keys, far beyond
// any run that plays games, whose items take a bounded memory (12 bytes a
// key at most).
constexpr size_t kMaxScriptBytes = 16 << 20;

// The script from --keys or --keys-file; a file's one final line end (LF or
// CRLF) belongs to the file, not to the script.
Result<std::string> ReadScript(const ScriptSettings& s) {
  if (!s.keysFile) return s.keys.value_or("");
  auto script = ReadWholeFile(*s.keysFile, Tr("the key script file"), kMaxScriptBytes);
  if (!script) return script;
  if (!script->empty() && script->back() == '\n') {
    script->pop_back();
    if (!script->empty() && script->back() == '\r') script->pop_back();
  }
  return script;
}

// --replay: the recording's keys from its clock, ending where its input
// ended.
Result<std::unique_ptr<Frontend>> MakeReplay(const std::string& path) {
  const auto text = ReadWholeFile(path, Tr("the recording"), kMaxScriptBytes);
  if (!text) return text.Why();
  const auto malformed = [&](const Failure& why) {
    return Failure{FillIn(Tr("the recording '%s' is malformed: %s"), {SafeForMessage(path), why.message})};
  };
  auto recording = ParseRecording(*text);
  if (!recording) return malformed(recording.Why());
  auto items = ParseKeyScript(recording->script);
  if (!items) return malformed(items.Why());
  return std::unique_ptr<Frontend>(
      std::make_unique<HeadlessFrontend>(std::move(*items), recording->clockMs, recording->endMs));
}

Result<std::unique_ptr<Frontend>> Make(const FrontendSettings& settings) {
  if (settings.script.replay) return MakeReplay(*settings.script.replay);
  const auto script = ReadScript(settings.script);
  if (!script) return script.Why();
  auto items = ParseKeyScript(*script);
  if (!items) return items.Why();
  return MakeHeadlessFrontend(std::move(*items), settings.script.clockMs);
}

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs) {
  return std::make_unique<HeadlessFrontend>(std::move(script), startTimeOfDayMs, std::nullopt);
}

const FrontendPart& HeadlessPart() {
  static const FrontendPart part{
      "headless",
      TrLater("      headless         no screen: keys from --keys or --keys-file on a virtual\n"
              "                       clock (for tests and automation)\n"),
      nullptr, Make};
  return part;
}

}  // namespace mvk
