/*
 * Keeps the shared grid, resets it and counts a column's discs.
 */
#include "board/board.h"

Cell Board[BoardColumns + 2][BoardRows + 2];

void ClearBoard() {
  for (auto& column : Board) {
    for (Cell& cell : column) cell = EmptyCell;
  }
}

int16_t CountFilled(int16_t column) {
  int16_t filled = 0;
  for (int16_t row = 1; row <= BoardRows; ++row) {
    // An empty cell does not end the count.
    if (IsFilled(Board[column][row])) ++filled;
  }
  return filled;
}
