#include "platform/speaker/speaker.h"

#include <algorithm>

namespace mvk {

void SquareWave::Change(int64_t at, int hz) { pending_.push_back({std::max(at, position_), hz}); }

void SquareWave::Render(int16_t* out, size_t count) {
  const int64_t end = position_ + static_cast<int64_t>(count);
  while (position_ < end) {
    while (!pending_.empty() && pending_.front().at <= position_) {
      // A tone that only repeats the one sounding goes on without a break.
      if (pending_.front().hz != hz_) {
        hz_ = pending_.front().hz;
        toneStart_ = position_;
      }
      pending_.pop_front();
    }
    const int64_t until = pending_.empty() ? end : std::min(end, pending_.front().at);
    if (hz_ == 0) {
      std::fill(out, out + (until - position_), int16_t{0});
      out += until - position_;
      position_ = until;
      continue;
    }
    // Sample i lies in half period floor((i - start) * 2 * hz / rate):
    // high in the even ones, low in the odd ones.
    for (; position_ < until; ++position_) {
      const int64_t half = (position_ - toneStart_) * 2 * hz_ / kSampleRate;
      *out++ = half % 2 == 0 ? kSpeakerAmplitude : static_cast<int16_t>(-kSpeakerAmplitude);
    }
  }
}

void Speaker::Attach(Output* output) {
  outputs_.push_back(output);
  if (muted_) output->Mute(true);
}

void Speaker::Detach(Output* output) { std::erase(outputs_, output); }

void Speaker::Tone(int64_t momentMs, int hz) {
  last_ = std::max(last_, momentMs);
  for (Output* o : outputs_) o->Tone(last_, hz);
}

void Speaker::Mute(bool muted) {
  muted_ = muted;
  for (Output* o : outputs_) o->Mute(muted);
}

void Speaker::End(int64_t momentMs) {
  last_ = std::max(last_, momentMs);
  for (Output* o : outputs_) o->End(last_);
}

void DeviceFeed::Tone(int64_t momentMs, int hz) {
  {
    std::lock_guard lock(mutex_);
    if (!playing_ && queued_.empty() && hz == 0) return;  // silence while silent
    queued_.emplace_back(momentMs, hz);
  }
  wake_.notify_one();
}

bool DeviceFeed::WaitForSound() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return stopped_ || !queued_.empty(); });
  return !stopped_;
}

void DeviceFeed::Start(int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (playing_) return;
  playing_ = true;
  wave_ = SquareWave();
  // The first change falls on a sample of its own even when the device was
  // slow to wake (it was just opened).
  originMs_ = queued_.empty() ? nowMs - delayMs_ : std::min(nowMs - delayMs_, queued_.front().first);
}

void DeviceFeed::Render(int16_t* out, size_t count) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [moment, hz] : queued_) wave_.Change(SampleOf(moment, originMs_), hz);
    queued_.clear();
  }
  wave_.Render(out, count);
  if (muted_) std::fill(out, out + count, int16_t{0});
}

size_t DeviceFeed::RenderUntil(int64_t nowMs, int16_t* out, size_t max) {
  const int64_t due = SampleOf(nowMs, originMs_) - wave_.Position();
  const size_t count = due <= 0 ? 0 : std::min(max, static_cast<size_t>(due));
  Render(out, count);
  return count;
}

bool DeviceFeed::Done() {
  std::lock_guard lock(mutex_);
  if (!queued_.empty() || !wave_.Silent() || wave_.Position() < wave_.SettledAt()) return false;
  playing_ = false;
  return true;
}

void DeviceFeed::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_one();
}

}  // namespace mvk
