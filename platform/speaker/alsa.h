// The speaker on this machine's sound card through ALSA, for the terminal
// front end. libasound is loaded when the first tone sounds, not at start,
// so a run that never sounds (or --version) never pays for it; where it or
// a sound device is missing, the speaker is silent, never an error.
#pragma once

#include <memory>

#include "platform/speaker/speaker.h"

namespace mvk {

// An output of the speaker that plays it on the default ALSA device, timed on
// `now` (the run's clock, milliseconds). Attach it to the speaker. Where
// the device cannot be opened, `failed` (if any) is told why, once.
std::unique_ptr<Speaker::Output> MakeAlsaOutput(int64_t (*now)(), SoundFailure failed = {});

}  // namespace mvk
