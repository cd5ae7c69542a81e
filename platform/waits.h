// What the game waits for, told by the game itself: once at start, a table
// with, for each of its waits, the keys that matter in words and the places
// on the screen that stand for a key (platform/frontends/hints.h), the
// words in English and marked for the catalogues (mvk::TrLater); then,
// before each wait, which one it is. The front ends show the words (the
// terminal's dim line, the window's title, the page's bar) and a click or
// tap becomes the key of the place it falls on; none of them knows the game.
//
// Both calls are untraced: the game's trace stays the one its services
// write, whatever the front end shows.
#pragma once

#include "platform/frontends/hints.h"

// Given once, before the first wait; kept for the run.
void DescribeWaits(const WaitTable& table);
// Says which wait comes next; it holds until the game says another.
void SayWaiting(Wait wait);

