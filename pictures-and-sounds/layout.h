// Where things stand on the graphics screen (640 x 480, y downwards). Every
// part that draws a disc or a text takes its place from here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/cp437.h"

inline constexpr int16_t ScreenWidth = 640;
inline constexpr int16_t ScreenHeight = 480;

// A disc or hole of column c (1 to 7) and row r (1 to 6, row 1 at the bottom).
inline constexpr int16_t ColumnPitch = 84;  // from one column to the next
inline constexpr int16_t DiscRadius = 25;
constexpr int16_t DiscX(int16_t column) { return static_cast<int16_t>(ColumnPitch * column - 22); }
constexpr int16_t DiscY(int16_t row) { return static_cast<int16_t>(360 - 55 * row); }

// The column letters under the board, in text size 3.
constexpr int16_t LetterX(int16_t column) { return static_cast<int16_t>(ColumnPitch * column - 32); }
inline constexpr int16_t LetterY = 360;
inline constexpr int16_t LetterSize = 3;
// The middle of a column's letter, and the letters' bottom edge: a click on
// the board counts for the column whose letter is nearest, above that edge.
constexpr int16_t LetterMiddleX(int16_t column) { return static_cast<int16_t>(LetterX(column) + 4 * LetterSize); }
inline constexpr int16_t LetterBottom = LetterY + 8 * LetterSize;

// Every other text is in size 2: 16 x 16 pixels per character.
inline constexpr int16_t TextSize = 2;
inline constexpr int16_t StatusLineX = 0;
inline constexpr int16_t StatusLineY = 440;
inline constexpr int16_t PlayerWonY = 400;
inline constexpr int16_t ReadoutScoreX = 420;
inline constexpr int16_t ReadoutColumnX = 540;
inline constexpr int16_t ReadoutY = 420;

// A text is erased by drawing as many full blocks in Black over it.
inline std::string EraseText(int length) {
  return std::string(static_cast<size_t>(length), static_cast<char>(mvk::kFullBlock));
}
inline constexpr int StatusEraseLength = 23;        // "Programmets drag." and the result lines
inline constexpr int PlayerStatusEraseLength = 22;  // "Ditt drag..."
inline constexpr int ReadoutEraseLength = 38;
