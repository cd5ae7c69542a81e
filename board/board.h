// The Board: 9 x 8 cells indexed [column][row], the playing area columns 1 to
// 7 (A to G) and rows 1 to 6 (row 1 at the bottom), with a border of empty
// cells around it that the move evaluation's walks may step onto.
#pragma once

#include <cstdint>

using Cell = double;

inline constexpr Cell EmptyCell = 0.0;
inline constexpr Cell PlayerDisc = 1.0;
inline constexpr Cell ProgramDisc = 1.1;

inline constexpr int16_t BoardColumns = 7;
inline constexpr int16_t BoardRows = 6;

extern Cell Board[BoardColumns + 2][BoardRows + 2];

// The only tests ever made on a cell: exact comparisons with the three values.
inline bool HoldsProgramDisc(Cell c) { return c == ProgramDisc; }
inline bool HoldsPlayerDisc(Cell c) { return c == PlayerDisc; }
inline bool IsEmpty(Cell c) { return c == EmptyCell; }
inline bool IsFilled(Cell c) { return c > EmptyCell; }

// Every cell, the border included, becomes EmptyCell.
void ClearBoard();

// The number of filled cells in rows 1 to 6 of `column` (1 to 7). A column
// has room while this is below 6; its next disc lands in row CountFilled + 1.
int16_t CountFilled(int16_t column);

// StatusProgramWon, StatusPlayerWon or StatusRunning for the Board as it is.
int16_t CheckWinner();
