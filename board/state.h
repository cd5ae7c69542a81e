// The state that the game's parts share for the whole run.
#pragma once

#include <cstdint>

// The outcome of a game, and the colour its result message is drawn in.
inline constexpr int16_t StatusRunning = 0;
inline constexpr int16_t StatusPlayerWon = 1;
inline constexpr int16_t StatusProgramWon = 4;
inline constexpr int16_t StatusDraw = 5;

// Set by the game loop and the program's move, read by the menu after a game.
inline int16_t GameStatus = StatusRunning;

// The computer's strategy: chosen on the menu, read by every move evaluation.
inline constexpr int16_t Defence = 0;
inline constexpr int16_t Attack = 1;
inline int16_t StrategyMode = Defence;
