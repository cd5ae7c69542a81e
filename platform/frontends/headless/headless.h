// The headless front end: a key script on a virtual clock, for tests and
// automation. A run is fully deterministic and never sleeps.
//
//  [x] keys from a key script (--keys, --keys-file) or a recording
//      (--replay), each pressed when the program waits or at its {wait N},
//      by the player a watched recording shares (scriptplayer.h)
//  [x] a virtual clock that moves only when the program delays or waits
//  [ ] a screen (--screenshot and --trace keep what a run did, here too)
//  [ ] a sound device (--sound-file records the speaker, on the virtual clock)
//  [ ] pointing; the keys that matter
//
// Configuration: --keys SCRIPT or --keys-file FILE (none: an empty script),
// --clock HH:MM:SS.hh (the time of day at the start), --replay FILE.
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
