#include "platform/host/recorder.h"

#include <algorithm>
#include <cstdio>


namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

}  // namespace

Recorder::Recorder(KeySource& inner, std::unique_ptr<OutputFile> file) : inner_(inner), file_(std::move(file)) {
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
    inner_.Recorded(Text());
    const Mark mark = MarkOf(m.keyboard);
    const int64_t before = inner_.Now();
    inner_.Wait(m, std::nullopt);
    Hold(m, mark);
    const int64_t waited = std::max<int64_t>(0, inner_.Now() - before);
    // No wait between two keys longer than a script can say.
    clock_ += std::min(waited, std::max<int64_t>(0, lastStamp_ + kMaxWaitMs - clock_));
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
  if (k.breakNoted && !mark.breakNoted) {
    heldBreak_ = true;
    k.breakNoted = false;
  }
  if (k.inputEnded && !mark.inputEnded) {
    heldEnd_ = true;
    k.inputEnded = false;
  }
}

bool Recorder::Holding() const {
  // A 0 alone is half a key: its scan code is still to come.
  const bool key = !heldCodes_.empty() && !(heldCodes_.size() == 1 && heldCodes_[0] == 0);
  return key || heldBreak_ || heldEnd_;
}

void Recorder::Release(Machine& m) {
  std::vector<KeyItem> items;
  size_t i = 0;
  while (i < heldCodes_.size()) {
    if (heldCodes_[i] != 0) {
      items.push_back({KeyEvent::Char(heldCodes_[i]), {}});
      ++i;
    } else if (i + 1 < heldCodes_.size()) {
      items.push_back({KeyEvent::Scan(heldCodes_[i + 1]), {}});
      i += 2;
    } else {
      break;
    }
  }
  heldCodes_.erase(heldCodes_.begin(), heldCodes_.begin() + static_cast<std::ptrdiff_t>(i));
  if (heldBreak_) items.push_back({KeyEvent::CtrlBreak(), {}});
  heldBreak_ = false;
  for (KeyItem& item : items) {
    m.keyboard.Post(item.key);
    item.waitMs = static_cast<int32_t>(clock_ - lastStamp_);
    lastStamp_ = clock_;
  }
  if (!items.empty()) Append(FormatKeyScript(items));
  if (heldEnd_) m.keyboard.Post(KeyEvent::End());
  heldEnd_ = false;
}

void Recorder::Append(const std::string& text) {
  text_ += text;
  if (file_) file_->Write(text.data(), text.size());
}

void Recorder::Flush() {
  if (file_) file_->Flush();
}

std::string Recorder::Text() const { return text_ + "\n" + RecordingEndLine(clock_); }

Result<Done> Recorder::Finish() {
  if (!file_) return kDone;
  const std::string last = "\n" + RecordingEndLine(clock_);
  file_->Write(last.data(), last.size());
  auto whole = file_->Finish(/*wholeLines=*/true);
  file_.reset();
  return whole;
}

}  // namespace mvk
