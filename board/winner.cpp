// Four in a row, looked for in the playing area only: columns, rows, rising
// and falling diagonals, each scan run to its end.
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/board.h"
#include "board/state.h"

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

// A quick look before the scans, which the move evaluation runs three times
// per candidate square and which mostly find nothing: whether any line holds
// what a scan needs to record a four. Each side's discs become one bit per
// square, column by column, seven bits a column (rows 1 to 6 and a bit that
// is always clear, so no line runs from one column into the next). A column
// scan records a four only where the column holds four discs of one side, a
// row scan only where four of one side stand side by side, and a diagonal
// window only where all its squares hold one side's discs: where none of that
// is found, the scans would find nothing either.
constexpr int SquareBits = BoardRows + 1;

// For each column's six bits: whether four or more are set.
constexpr auto FourOrMore = [] {
  std::array<bool, 64> fourOrMore{};
  for (unsigned bits = 0; bits < 64; ++bits) fourOrMore[bits] = std::popcount(bits) >= 4;
  return fourOrMore;
}();

bool MayHoldFour(uint64_t discs) {
  for (int16_t column = 0; column < BoardColumns; ++column) {
    if (FourOrMore[(discs >> (SquareBits * column)) & 0x3F]) return true;
  }
  const uint64_t inRows = discs & (discs >> SquareBits) & (discs >> 2 * SquareBits) & (discs >> 3 * SquareBits);
  const uint64_t rising = discs & (discs >> (SquareBits + 1)) & (discs >> 2 * (SquareBits + 1)) &
                          (discs >> 3 * (SquareBits + 1));
  const uint64_t falling = discs & (discs << (SquareBits - 1)) & (discs << 2 * (SquareBits - 1)) &
                           (discs << 3 * (SquareBits - 1));
  return (inRows | rising | falling) != 0;
}

// Each side's discs in one column, rows 1 to 6 as bits 0 to 5: the cells
// are compared two at a time where the processor can.
void ColumnDiscs(int16_t column, uint64_t& program, uint64_t& player) {
  const Cell* cells = &Board[column][1];
#if defined(__SSE2__)
  const __m128d programDisc = _mm_set1_pd(ProgramDisc);
  const __m128d playerDisc = _mm_set1_pd(PlayerDisc);
  unsigned programBits = 0;
  unsigned playerBits = 0;
  for (int pair = 0; pair < BoardRows / 2; ++pair) {
    const __m128d two = _mm_loadu_pd(cells + 2 * pair);
    programBits |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(two, programDisc))) << (2 * pair);
    playerBits |= static_cast<unsigned>(_mm_movemask_pd(_mm_cmpeq_pd(two, playerDisc))) << (2 * pair);
  }
  program = programBits;
  player = playerBits;
#else
  program = 0;
  player = 0;
  for (int16_t row = 0; row < BoardRows; ++row) {
    program |= static_cast<uint64_t>(HoldsProgramDisc(cells[row])) << row;
    player |= static_cast<uint64_t>(HoldsPlayerDisc(cells[row])) << row;
  }
#endif
}

bool BoardMayHoldFour() {
  uint64_t program = 0;
  uint64_t player = 0;
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    uint64_t programColumn;
    uint64_t playerColumn;
    ColumnDiscs(column, programColumn, playerColumn);
    program |= programColumn << (SquareBits * (column - 1));
    player |= playerColumn << (SquareBits * (column - 1));
  }
  return MayHoldFour(program) || MayHoldFour(player);
}

}  // namespace

int16_t CheckWinner() {
  if (!BoardMayHoldFour()) return StatusRunning;
  WinnerMark = 0;
  ScanColumns();
  ScanRows();
  ScanDiagonals(1, 1);
  ScanDiagonals(7, -1);
  if (WinnerMark == ProgramMark) return StatusProgramWon;
  if (WinnerMark == PlayerMark) return StatusPlayerWon;
  return StatusRunning;
}
