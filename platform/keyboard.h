// What the console's line read shares with the keyboard's services: the wait
// for the next key code, and the end that a Ctrl-Break is.
#pragma once

#include <cstdint>

#include "platform/run.h"

namespace mvk {

// Shows the screen, then waits for the next key code and takes it; a noted
// Ctrl-Break, an ending signal or the end of the input ends the run here.
uint8_t ReadCode(Run& run, KeyRead read);

// Ctrl-Break: "^C" and a line end on the console, exit status 255.
[[noreturn]] void ActOnBreak(Run& run);

}  // namespace mvk
