#include "screen/sound.h"

#include <cstdint>

#include "platform/system.h"

namespace {

// Each tone is held for a time that follows from its own frequency.
constexpr uint16_t ClickTones[] = {100, 300, 500, 700};
constexpr uint16_t VictoryTones[] = {50, 75, 250, 275, 450, 475, 650, 675};

}  // namespace

void PlayClick() {
  for (uint16_t f : ClickTones) {
    ToneOn(f);
    DelayMs(f / 10);
  }
  ToneOff();
}

void PlayVictoryTune() {
  for (;;) {
    // The keyboard is looked at only after a whole pass.
    for (uint16_t f : VictoryTones) {
      ToneOn(f);
      DelayMs(f / 2);
    }
    if (KeyAvailable()) {
      ToneOff();
      return;
    }
  }
}
