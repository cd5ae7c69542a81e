#include "platform/speaker/web.h"

#include <emscripten.h>

// Plays `count` samples (48 kHz) straight after the ones handed before, or,
// when `fresh`, a short while from now.
EM_JS(void, WebPageSound, (const int16_t* samples, int count, int fresh), {
  Module.page.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count), fresh != 0);
});

// The page's sound silent from now on while `muted`, even what it was
// handed ahead.
EM_JS(void, WebPageMute, (int muted), { Module.page.mute(muted != 0); });

namespace mvk {

void PageSpeaker::Mute(bool muted) { WebPageMute(muted ? 1 : 0); }

void PageSpeaker::Tone(int64_t momentMs, int hz) {
  // The feed keeps no silence while it is silent; neither does this.
  if (hz != 0 || playing_) pending_ = true;
  feed_.Tone(momentMs, hz);
}

void PageSpeaker::Pump(int64_t nowMs, int64_t untilMs) {
  if (!playing_) {
    if (!pending_) return;
    feed_.Start(nowMs);
    playing_ = true;
    fresh_ = true;
  }
  while (size_t n = feed_.RenderUntil(untilMs, samples_.data(), samples_.size())) {
    WebPageSound(samples_.data(), static_cast<int>(n), fresh_ ? 1 : 0);
    fresh_ = false;
  }
  if (feed_.Done()) playing_ = pending_ = false;
}

}  // namespace mvk
