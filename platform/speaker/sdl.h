// The speaker on SDL's audio device: the square wave of the platform's
// speaker core, pulled by SDL's audio callback.
//
// The device is opened on a thread of its own at the first tone (opening a
// sound server can take a while, and the game does not wait for it), and
// closed again when the speaker has been silent for a few seconds, so that a
// waiting program keeps no audio thread busy. No device, or none that opens:
// silence, never an error.
#pragma once

#include <cstdint>
#include <memory>

#include <SDL.h>

#include "platform/speaker/speaker.h"

namespace mvk {

// The SDL functions the sound uses, from whoever loaded SDL (the window loads
// it at run time).
struct SdlAudioApi {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&::SDL_GetError) GetError;
};

// `now`: the run's clock, on which the tones' moments are given. Where no
// device opens, `failed` (if any) is told why, once.
std::unique_ptr<Speaker::Output> MakeSdlSound(const SdlAudioApi& sdl, int64_t (*now)(), SoundFailure failed = {});

}  // namespace mvk
