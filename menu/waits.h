// The game's waits as a person sees them: the keys that matter at the menu,
// at the human's move and after a game, and the board's columns as places
// to click. Given to the platform once, at start.
#pragma once

#include <cstdint>

#include "platform/waits.h"

// The key that chooses at the menu and ends the wait after a game.
inline constexpr uint8_t EnterKey = 13;

const WaitTable& GameWaits();
