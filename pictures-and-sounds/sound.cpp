#include "pictures-and-sounds/sound.h"

#include <cstdint>

#include "platform/system.h"

void PlayClick() {
  for (uint16_t f : ClickTones) {
    ToneOn(f);
    DelayMs(ClickToneMs(f));
  }
  ToneOff();
}

void PlayVictoryTune() {
  for (;;) {
    // The keyboard is looked at only after a whole pass.
    for (uint16_t f : VictoryTones) {
      ToneOn(f);
      DelayMs(VictoryToneMs(f));
    }
    if (KeyAvailable()) {
      ToneOff();
      return;
    }
  }
}
