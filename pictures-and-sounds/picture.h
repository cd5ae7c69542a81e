// The graphics screen of a game: opening it and drawing the empty board.
#pragma once

#include <cstdint>

extern int16_t GraphDriver;
extern int16_t GraphMode;

// Seeds the random numbers, opens the graphics screen and clears the Board.
void StartNewGame();
// Draws the yellow board with its 42 holes and the letters A to G, and
// leaves text size 2 set for every later text.
void DrawBoard();
