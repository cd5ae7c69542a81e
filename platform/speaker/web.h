// The speaker on a web page (Emscripten only): the square wave rendered here,
// while the program runs, and handed to the page (page.js), which plays it on
// its audio clock a short lead after it happened. Nothing is rendered ahead
// of the moment up to which no tone can change any more: the front end says
// which (a delay's deadline, or now) by calling Pump.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/speaker/speaker.h"

namespace mvk {

class PageSpeaker final : public Speaker::Output {
 public:
  void Tone(int64_t momentMs, int hz) override;
  // The page's sound, already handed over too, silent at once (page.js).
  void Mute(bool muted) override;

  // Renders the samples of the moments up to `untilMs` (none of which can
  // change any more) and hands them to the page.
  void Pump(int64_t nowMs, int64_t untilMs);

  bool Playing() const { return playing_; }

 private:
  // The sound a moment is heard after it happened: time for the program to
  // wake from a delay and hand over the next tone before the page needs it.
  static constexpr int kSoundLeadMs = 50;

  DeviceFeed feed_{kSoundLeadMs};
  std::vector<int16_t> samples_ = std::vector<int16_t>(16384);
  bool pending_ = false;  // a tone waits to be started
  bool playing_ = false;
  bool fresh_ = false;    // the next samples start the sound anew
};

}  // namespace mvk
