#include "platform/frontends/headless/headless.h"

namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

class HeadlessFrontend final : public Frontend {
 public:
  HeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs)
      : items_(std::move(script)), startOfDay_(startTimeOfDayMs) {}

  void Present(const Machine&) override {}

  void Collect(Machine& m, bool programWaits) override {
    PressDue(m, clock_);
    if (programWaits && m.keyboard.codes.empty() && !m.keyboard.breakNoted && next_ < items_.size() &&
        !items_[next_].waitMs) {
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
    }
    NoteEnd(m);
  }

  void Sound(int) override {}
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
    const KeyItem& item = items_[next_++];
    lastPress_ = at;
    switch (item.kind) {
      case KeyItem::Kind::Key: m.keyboard.Press(item.code); break;
      case KeyItem::Kind::TwoCode: m.keyboard.PressTwoCode(item.code); break;
      case KeyItem::Kind::Break: m.keyboard.PressBreak(); break;
    }
  }

  void NoteEnd(Machine& m) const {
    if (next_ == items_.size()) m.keyboard.EndInput();
  }

  std::vector<KeyItem> items_;
  size_t next_ = 0;
  int64_t startOfDay_;
  int64_t clock_ = 0;      // milliseconds since the run started
  int64_t lastPress_ = 0;  // when the item before the next one was pressed
};

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs) {
  return std::make_unique<HeadlessFrontend>(std::move(script), startTimeOfDayMs);
}

}  // namespace mvk
