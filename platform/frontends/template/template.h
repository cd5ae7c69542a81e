// The template of a front end, to copy. A new front end NAME, in one place:
//   1. cp -r platform/frontends/template platform/frontends/NAME
//   2. in the copy, template.* become NAME.*, and "template" NAME and
//      "Template" Name in its files (TemplatePart becomes NamePart)
//   3. fill in what template.cpp's comments ask for, and the part's
//      libraries in its CMakeLists.txt
//   4. add the line NAME to the list of front ends in
//      platform/frontends/CMakeLists.txt, where it is to be tried
//   5. build: NAME is in --help and plays with --frontend=NAME
// The host does the rest: the wait loop, the delivery of keys, the game's
// hints and click places, the end in its order (frontend.h).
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
