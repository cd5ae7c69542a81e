// The game's waits as a person sees them: the keys that matter at the menu,
// at the human's move and after a game, and the board's columns as places
// to click. Given to the platform once, at start.
#pragma once

#include "platform/waits.h"

const WaitTable& GameWaits();
