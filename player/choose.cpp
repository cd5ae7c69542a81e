#include "board/board.h"
#include "board/state.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "player/player.h"
#include "pictures-and-sounds/layout.h"

int16_t ProbeCount;

void ChooseProgramMove() {
  // The circle of columns starts at a random one: among equal scores the
  // first one visited wins, and that is the program's only variety.
  int16_t column = static_cast<int16_t>(RandomBelow(7));
  ProbeCount = 0;
  int16_t bestScore = -2;
  int16_t bestColumn = 0;
  int16_t bestCount = 0;
  bool lastProbe;
  do {
    ++column;
    if (column > 7) column = 1;
    const int16_t count = CountFilled(column);
    if (count < BoardRows) {
      EvaluateMove(column, static_cast<int16_t>(count + 1), bestScore, bestColumn);
      if (MoveScore > bestScore) {
        bestScore = MoveScore;
        bestColumn = column;
        bestCount = count;
      }
    }
    lastProbe = ProbeCount > 7;
    ++ProbeCount;
  } while (!lastProbe);

  if (bestScore < 0) {
    GameStatus = StatusDraw;  // every column is full
    return;
  }
  // EvaluateMove left Red as the drawing colour.
  const int16_t row = static_cast<int16_t>(bestCount + 1);
  Circle(DiscX(bestColumn), DiscY(row), DiscRadius);
  SetFillStyle(SolidFill, Red);
  FloodFill(DiscX(bestColumn), DiscY(row), Red);
  Board[bestColumn][row] = ProgramDisc;
}
