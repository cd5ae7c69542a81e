// The speaker's two cues.
#pragma once

#include <cstdint>

// Each tone is held for a time that follows from its own frequency: a
// click's for a tenth of it in milliseconds, the tune's for half of it.
inline constexpr uint16_t ClickTones[] = {100, 300, 500, 700};
inline constexpr uint16_t VictoryTones[] = {50, 75, 250, 275, 450, 475, 650, 675};
constexpr uint16_t ClickToneMs(uint16_t hz) { return hz / 10; }
constexpr uint16_t VictoryToneMs(uint16_t hz) { return hz / 2; }

// Four rising tones after every move, 160 ms in all.
void PlayClick();
// The end-of-game tune, 1448 ms a pass, repeated until a key waits; the key
// is left waiting for whoever reads next.
void PlayVictoryTune();
