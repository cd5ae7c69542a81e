#include <cstring>

#include "board/board.h"
#include "game/moves.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/waits.h"
#include "pictures-and-sounds/layout.h"

namespace {

constexpr char AcceptedLetters[] = "ABCDEFG";

}  // namespace

void ReadPlayerMove() {
  int16_t column;
  int16_t filled;
  SayWaiting(Wait::Move);
  for (;;) {
    // Every code counts as a key of its own, the 0 of a two-code key too.
    const uint8_t key = ToUpperAscii(GetKey());
    if (key == 0 || std::strchr(AcceptedLetters, key) == nullptr) continue;
    column = static_cast<int16_t>(key - 64);
    filled = CountFilled(column);
    if (filled < BoardRows) break;
  }
  SayWaiting(Wait::Think);
  Board[column][filled + 1] = PlayerDisc;
  SetFillStyle(SolidFill, Blue);
  Circle(DiscX(column), DiscY(static_cast<int16_t>(filled + 1)), DiscRadius);
  FloodFill(DiscX(column), DiscY(static_cast<int16_t>(filled + 1)), Blue);
}
