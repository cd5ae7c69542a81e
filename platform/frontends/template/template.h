// The template of a front end, to copy: a new front end is a copy of this
// folder under its own name, with its names changed, and that name as a
// line in the list of front ends (platform/frontends/CMakeLists.txt);
// CONTRIBUTING.md ("A new front end") gives the five steps. The host does
// the rest: the wait loop, the delivery of keys, the game's hints and click
// places, the end in its order (frontend.h).
//
//  [x] keys: each byte of standard input a key, its end the input's end
//  [ ] a screen: nothing is shown
//  [ ] pointing; the keys that matter; sound
//
// Limits: as it stands it is a working front end of the plainest kind,
// built and tested with the others but in no program's table (it is in no
// list). Configuration: none. Dependencies: none beyond the platform.
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& TemplatePart();

}  // namespace mvk
