#include "platform/host/recorder.h"

#include <algorithm>

namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

}  // namespace

Recorder::Recorder(KeySource& inner, std::unique_ptr<OutputFile> file) : inner_(inner), file_(std::move(file)) {
  Begin();
}

void Recorder::StartAgain() {
  if (file_) file_->StartAgain();
  clock_ = 0;
  lastRead_ = -1;
  lastStamp_ = 0;
  heldCodes_.clear();
  heldBreak_ = heldEnd_ = heldStop_ = stopped_ = false;
  text_.clear();
  Begin();
}

void Recorder::Begin() {
  // The --clock of the replay: whole hundredths.
  start_ = std::clamp<int64_t>(inner_.TimeOfDay(), 0, kDayMs - 1) / 10 * 10;
  Append(RecordingClockLine(start_));
}

void Recorder::Collect(Machine& m, KeyRead read) {
  const Mark mark = MarkOf(m.keyboard);
  inner_.Collect(m, read);
  Hold(m, mark);
  // All the reads at one moment are one read: what came after the first of
  // them waits for the clock to move.
  if (clock_ != lastRead_) Release(m);
  lastRead_ = clock_;
}

void Recorder::Delayed(Machine& m, int64_t ms) {
  clock_ += ms;
  // Released here rather than in the delay's wait, which a machine that
  // fell behind its tones may not make at all.
  if (clock_ > lastRead_) Release(m);
  // Its end moves with the clock: kept now (as a page saves it during the
  // tune), the recording plays to this moment.
  inner_.Recorded({}, LastLines());
}

void Recorder::Wait(Machine& m, std::optional<int64_t> deadline) {
  if (deadline) {
    // A delay: its length is on the clock already, and what comes during it
    // is seen at its end.
    const Mark mark = MarkOf(m.keyboard);
    inner_.Wait(m, deadline);
    Hold(m, mark);
    if (clock_ > lastRead_) Release(m);
    return;
  }
  // The program waits for a key: the clock runs with the real time waited,
  // and what comes is seen at least 1 ms after the read that found nothing.
  if (!Holding()) {
    Flush();
    const Mark mark = MarkOf(m.keyboard);
    const int64_t before = inner_.Now();
    inner_.Wait(m, std::nullopt);
    Hold(m, mark);
    clock_ += std::max<int64_t>(0, inner_.Now() - before);
  }
  if (Holding()) {
    clock_ = std::max(clock_, lastRead_ + 1);
    Release(m);
  }
}

int64_t Recorder::TimeOfDay() { return (start_ + clock_) % kDayMs; }

void Recorder::Hold(Machine& m, const Mark& mark) {
  Keyboard& k = m.keyboard;
  heldCodes_.insert(heldCodes_.end(), k.codes.begin() + static_cast<std::ptrdiff_t>(mark.codes), k.codes.end());
  k.codes.resize(mark.codes);
  const auto take = [](bool& noted, bool before, bool& held) {
    if (noted && !before) {
      held = true;
      noted = false;
    }
  };
  take(k.breakNoted, mark.breakNoted, heldBreak_);
  take(k.inputEnded, mark.inputEnded, heldEnd_);
  take(k.stopped, mark.stopped, heldStop_);
}

bool Recorder::Holding() const {
  // A 0 alone is half a key: its scan code is still to come.
  const bool key = !heldCodes_.empty() && !(heldCodes_.size() == 1 && heldCodes_[0] == 0);
  return key || heldBreak_ || heldEnd_ || heldStop_;
}

void Recorder::Release(Machine& m) {
  std::vector<KeyEvent> keys;
  size_t i = 0;
  while (i < heldCodes_.size()) {
    if (heldCodes_[i] != 0) {
      keys.push_back(KeyEvent::Char(heldCodes_[i]));
      ++i;
    } else if (i + 1 < heldCodes_.size()) {
      keys.push_back(KeyEvent::Scan(heldCodes_[i + 1]));
      i += 2;
    } else {
      break;
    }
  }
  heldCodes_.erase(heldCodes_.begin(), heldCodes_.begin() + static_cast<std::ptrdiff_t>(i));
  if (heldBreak_) keys.push_back(KeyEvent::CtrlBreak());
  heldBreak_ = false;
  std::string lines;
  for (const KeyEvent& key : keys) {
    m.keyboard.Post(key);
    lines += RecordingKeyLines(key, clock_ - lastStamp_);
    lastStamp_ = clock_;
  }
  if (heldEnd_) m.keyboard.Post(KeyEvent::End());
  heldEnd_ = false;
  // The stop reaches the program with the clock as it stands: the program
  // acts on it at once, and the last line says where.
  if (heldStop_) {
    m.keyboard.Post(KeyEvent::Stopped());
    stopped_ = true;
    heldStop_ = false;
  }
  if (!lines.empty() || stopped_) Append(lines);
}

void Recorder::Append(const std::string& lines) {
  text_ += lines;
  if (file_) file_->Write(lines.data(), lines.size());
  inner_.Recorded(lines, LastLines());
}

void Recorder::Flush() {
  if (file_) file_->Flush();
}

Result<Done> Recorder::Finish() {
  if (!file_) return kDone;
  const std::string last = LastLines();
  file_->Write(last.data(), last.size());
  auto whole = file_->Finish(/*wholeLines=*/true);
  file_.reset();
  return whole;
}

}  // namespace mvk
