// The headless front end: keys from a key script, a virtual clock that moves
// only when the program delays or waits for a key, no screen and no sound
// device (a --sound-file still records the speaker, on the virtual clock).
// A run is fully deterministic and never sleeps.
//
// Configuration: --keys SCRIPT or --keys-file FILE (the script; none is an
// empty script), --clock HH:MM:SS.hh (the time of day at the start).
// Dependencies: the key script's and the recording's readers (platform/files).
#pragma once

#include <memory>
#include <vector>

#include "platform/frontends/frontend.h"
#include "platform/files/keyscript.h"

namespace mvk {

std::unique_ptr<Frontend> MakeHeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs);

// This front end as a part of the build.
const FrontendPart& HeadlessPart();

}  // namespace mvk
