// The headless front end: keys from a key script, a virtual clock that moves
// only when the program delays or waits for a key, no screen and no sound.
// A run is fully deterministic and never sleeps.
#pragma once

#include <memory>
#include <vector>

#include "platform/frontends/frontend.h"
#include "platform/frontends/headless/keyscript.h"

namespace mvk {

std::unique_ptr<Frontend> MakeHeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs);

}  // namespace mvk
