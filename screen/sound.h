// The speaker's two cues.
#pragma once

// Four rising tones after every move, 160 ms in all.
void PlayClick();
// The end-of-game tune, 1448 ms a pass, repeated until a key waits; the key
// is left waiting for whoever reads next.
void PlayVictoryTune();
