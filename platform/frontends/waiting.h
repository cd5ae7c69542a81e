// What a front end may tell a person about the program's wait, from what it
// can see itself (the kind of key read, the screen shown), knowing nothing
// of the game: which keys matter now, and which column a click points at.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/frontends/frontend.h"
#include "platform/machine/machine.h"

namespace mvk {

enum class Waiting : uint8_t {
  Nothing,    // the program works (its think), or nothing waits
  Menu,       // a key on a text screen: the menu
  Move,       // a key on the graphics screen: the human's move
  AfterGame,  // the tune's key poll or the line read after a game
};

Waiting WhatTheProgramWaitsFor(KeyRead read, const Machine& m);

// The letter of the column at `x`, `y` (the graphics screen's pixels) while
// the graphics screen shows one-letter texts in a row under a picture (the
// board's column letters): the letter nearest to `x`, if the point lies above
// the letters' bottom and within half a column of the outer ones.
std::optional<uint8_t> ColumnLetterAt(const Machine& m, int x, int y);

}  // namespace mvk
