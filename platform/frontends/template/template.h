// The template of a front end: copy this folder, rename "template" in it
// (the folder, the files, TemplatePart, the part's name in TemplatePart()),
// fill in what the comments in template.cpp ask for, and add one line to
// the table of parts in app/main.cpp (and the part's name to
// MORVIKANTA_FRONTENDS in the top CMakeLists.txt). The host does the rest:
// the wait loop, the delivery of keys, the game's hints and click places,
// the end in its order (see platform/frontends/frontend.h).
//
// As it stands it is a working front end of the plainest kind, built and
// tested with the others but in no program's table: it shows nothing, and
// takes each byte of standard input as a key (the end of standard input is
// the end of the input).
//
// Implements: keys from standard input. Limits: no screen, no sound, no
// pointing. Configuration: none. Dependencies: none beyond the platform.
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& TemplatePart();

}  // namespace mvk
