// Four in a row, looked for in the playing area only: columns, rows, rising
// and falling diagonals, each scan run to its end.
#include "game/board.h"
#include "game/state.h"

namespace {

constexpr char ProgramMark = '7';
constexpr char PlayerMark = '8';

int16_t ProgramCount;
int16_t PlayerCount;
char WinnerMark;

// Counting along a column or a diagonal: a disc extends its side's run and
// ends the other side's; an empty square changes neither.
void CountSquare(Cell cell) {
  if (HoldsProgramDisc(cell)) {
    ++ProgramCount;
    PlayerCount = 0;
  } else if (HoldsPlayerDisc(cell)) {
    ++PlayerCount;
    ProgramCount = 0;
  }
}

void RecordFour() {
  if (ProgramCount >= 4) WinnerMark = ProgramMark;
  if (PlayerCount >= 4) WinnerMark = PlayerMark;
}

void ScanColumns() {
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    ProgramCount = 0;
    PlayerCount = 0;
    for (int16_t row = 1; row <= BoardRows; ++row) CountSquare(Board[column][row]);
    RecordFour();
  }
}

// Along a row a count that has reached 4 is never reset, and while it stands
// the other side's discs are not counted, so a four is found wherever it lies.
void ScanRows() {
  for (int16_t row = 1; row <= BoardRows; ++row) {
    ProgramCount = 0;
    PlayerCount = 0;
    for (int16_t column = 1; column <= BoardColumns; ++column) {
      const Cell cell = Board[column][row];
      if (HoldsProgramDisc(cell)) {
        if (PlayerCount < 4) {
          ++ProgramCount;
          PlayerCount = 0;
        }
      } else if (HoldsPlayerDisc(cell)) {
        if (ProgramCount < 4) {
          ++PlayerCount;
          ProgramCount = 0;
        }
      } else if (IsEmpty(cell)) {
        if (ProgramCount < 4) ProgramCount = 0;
        if (PlayerCount < 4) PlayerCount = 0;
      }
    }
    RecordFour();
  }
}

// The twelve windows of four squares in one diagonal direction: `step` is +1
// for windows rising to the right, -1 for those rising to the left.
void ScanDiagonals(int16_t firstColumn, int16_t step) {
  for (int16_t i = 0; i < 4; ++i) {
    const int16_t column = static_cast<int16_t>(firstColumn + step * i);
    for (int16_t row = 1; row <= 3; ++row) {
      ProgramCount = 0;
      PlayerCount = 0;
      for (int16_t k = 0; k < 4; ++k) CountSquare(Board[column + step * k][row + k]);
      RecordFour();
    }
  }
}

}  // namespace

int16_t CheckWinner() {
  WinnerMark = 0;
  ScanColumns();
  ScanRows();
  ScanDiagonals(1, 1);
  ScanDiagonals(7, -1);
  if (WinnerMark == ProgramMark) return StatusProgramWon;
  if (WinnerMark == PlayerMark) return StatusPlayerWon;
  return StatusRunning;
}
