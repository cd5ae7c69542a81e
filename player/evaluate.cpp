#include <cmath>

#include "board/board.h"
#include "board/state.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "player/player.h"
#include "pictures-and-sounds/layout.h"

int16_t MoveScore;
int32_t AttackScore;
int32_t DefenceScore;
int16_t WalkStep;

namespace {

constexpr int32_t ProgramWinValue = 20000;
constexpr int32_t PlayerWinValue = 3000;
constexpr int32_t ImmediateWinThreshold = 10000;
constexpr int16_t ImmediateWinScore = 30000;
constexpr int16_t TrapThreshold = 10000;
constexpr int16_t LongestWalk = 3;

enum class Role { FirstHalf, SecondHalf, Alone };

// One of the seven half-lines that lead away from the candidate square.
struct HalfLine {
  int16_t columnStep;
  int16_t rowStep;
  Role role;
};

constexpr HalfLine HalfLines[] = {
    {1, 1, Role::FirstHalf},    // up-right: rising diagonal
    {-1, -1, Role::SecondHalf},  // down-left
    {-1, 1, Role::FirstHalf},   // up-left: falling diagonal
    {1, -1, Role::SecondHalf},   // down-right
    {0, -1, Role::Alone},        // down: nothing ever lies above a landing square
    {1, 0, Role::FirstHalf},    // right: the row
    {-1, 0, Role::SecondHalf},   // left
};

// Diagonals that rise are walked only from rows 1 to 4, those that fall only
// from rows 3 to 6, so that no walk leaves rows 0 to 7.
bool Walked(const HalfLine& h, int16_t row) {
  if (h.columnStep == 0 || h.rowStep == 0) return true;
  return h.rowStep > 0 ? row <= 4 : row >= 3;
}

// How many squares the walk may take before it leaves the playing area.
int16_t Bound(const HalfLine& h, int16_t column, int16_t row) {
  if (h.columnStep > 0) return column >= 5 ? static_cast<int16_t>(7 - column) : LongestWalk;
  if (h.columnStep < 0) return column <= 3 ? static_cast<int16_t>(column - 1) : LongestWalk;
  return row <= 3 ? static_cast<int16_t>(row - 1) : LongestWalk;
}

// The value of a run: three discs next to the square are the side's win
// value, anything shorter (2 x run) squared: 4, 16 or 64.
int32_t RunValue(int16_t run, int32_t winValue) {
  if (run == 8) return winValue;
  return static_cast<int32_t>(2 * run) * (2 * run);
}

// 1.5 times a sum, rounded to the nearest whole number, halves away from zero.
int32_t OneAndAHalfTimes(int32_t sum) { return static_cast<int32_t>(std::lround(1.5 * static_cast<double>(sum))); }

void ShowReadout(int16_t bestScoreSoFar, int16_t bestColumnSoFar) {
  SetColor(Black);
  OutTextXY(ReadoutScoreX, ReadoutY, EraseText(ReadoutEraseLength));
  SetColor(Red);
  OutTextXY(ReadoutScoreX, ReadoutY, IntegerToText(bestScoreSoFar));
  OutTextXY(ReadoutColumnX, ReadoutY, CharToText(static_cast<uint8_t>(bestColumnSoFar + 64)));
}

// A key pressed while the program thinks is taken and dropped, with the scan
// code of a key that has no character.
void DropWaitingKey() {
  if (KeyAvailable()) {
    if (GetKey() == 0) GetKey();
  }
}

}  // namespace

int16_t ProgramRunStep(int16_t run, int16_t column, int16_t row) {
  if (2 * (WalkStep - 1) > run) return run;
  if (HoldsProgramDisc(Board[column][row])) return static_cast<int16_t>(2 * run);
  return run;
}

int16_t PlayerRunStep(int16_t run, int16_t column, int16_t row) {
  if (2 * (WalkStep - 1) > run) return run;
  if (HoldsPlayerDisc(Board[column][row])) return static_cast<int16_t>(2 * run);
  return run;
}

void EvaluateMove(int16_t column, int16_t row, int16_t bestScoreSoFar, int16_t bestColumnSoFar) {
  // Immediate tests: a win here, or a square the human would win on.
  AttackScore = 0;
  Board[column][row] = ProgramDisc;
  if (CheckWinner() == StatusProgramWon) AttackScore = ProgramWinValue;
  Board[column][row] = PlayerDisc;
  DefenceScore = CheckWinner() == StatusPlayerWon ? PlayerWinValue : 0;
  Board[column][row] = EmptyCell;

  if (AttackScore >= ImmediateWinThreshold) {
    MoveScore = ImmediateWinScore;
  } else {
    int16_t ProgramJoin = 0;
    int16_t PlayerJoin = 0;
    for (const HalfLine& h : HalfLines) {
      if (h.role == Role::FirstHalf) {
        ProgramJoin = 0;
        PlayerJoin = 0;
      }
      if (!Walked(h, row)) continue;
      int16_t ProgramRun = 1;
      int16_t PlayerRun = 1;
      const int16_t bound = Bound(h, column, row);
      for (WalkStep = 1; WalkStep <= bound; ++WalkStep) {
        const int16_t c = static_cast<int16_t>(column + h.columnStep * WalkStep);
        const int16_t r = static_cast<int16_t>(row + h.rowStep * WalkStep);
        ProgramRun = ProgramRunStep(ProgramRun, c, r);
        PlayerRun = PlayerRunStep(PlayerRun, c, r);
      }
      int32_t programValue = RunValue(ProgramRun, ProgramWinValue);
      int32_t playerValue = RunValue(PlayerRun, PlayerWinValue);
      // Two discs on each side of the square join into a line of five.
      if (h.role == Role::FirstHalf) {
        if (programValue == 64) ProgramJoin = 1;
        if (playerValue == 64) PlayerJoin = 1;
      } else if (h.role == Role::SecondHalf) {
        if (programValue == 64 && ProgramJoin == 1) programValue = ProgramWinValue;
        if (playerValue == 64 && PlayerJoin == 1) playerValue = PlayerWinValue;
      }
      AttackScore += programValue;
      DefenceScore += playerValue;
    }

    // The strategy favours one side's sum and halves the other's.
    const int32_t sum = StrategyMode == Defence ? AttackScore / 2 + OneAndAHalfTimes(DefenceScore)
                                                : DefenceScore / 2 + OneAndAHalfTimes(AttackScore);
    MoveScore = static_cast<int16_t>(static_cast<uint16_t>(sum & 0xFFFF));
    if (MoveScore < 0) MoveScore = 0;

    // The trap: a square that would let the human win directly above it.
    if (MoveScore < TrapThreshold) {
      Board[column][row] = ProgramDisc;
      Board[column][row + 1] = PlayerDisc;
      if (CheckWinner() == StatusPlayerWon) MoveScore = 0;
      Board[column][row] = EmptyCell;
      Board[column][row + 1] = EmptyCell;
    }
  }

  ShowReadout(bestScoreSoFar, bestColumnSoFar);
  DropWaitingKey();
}
