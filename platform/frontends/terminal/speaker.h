// The PC speaker through ALSA: a square wave of the tone the program sets.
//
// A thread of its own keeps a short buffer filled while a tone sounds and
// sleeps on a condition variable in silence, so a waiting program uses no
// processor time and a tone starts and stops within a few milliseconds of
// ToneOn and ToneOff.
#pragma once

#include <memory>

namespace mvk {

class Speaker {
 public:
  // The default sound device, or nothing (silence) when there is none.
  static std::unique_ptr<Speaker> Open();
  virtual ~Speaker() = default;
  // `hz` Hz from now on; 0: silence.
  virtual void Tone(int hz) = 0;
};

}  // namespace mvk
