#include "board/board.h"
#include "game/moves.h"
#include "board/state.h"
#include "platform/graphics.h"
#include "player/player.h"
#include "pictures-and-sounds/layout.h"
#include "pictures-and-sounds/sound.h"

void PlayGame() {
  for (;;) {
    // The program's turn.
    SetColor(Red);
    OutTextXY(StatusLineX, StatusLineY, "Programmets drag.");
    GameStatus = StatusRunning;
    ChooseProgramMove();
    PlayClick();  // also when no disc could be placed
    if (GameStatus == StatusRunning) GameStatus = CheckWinner();

    if (GameStatus == StatusRunning) {
      // The human's turn.
      SetColor(Black);
      OutTextXY(StatusLineX, StatusLineY, EraseText(StatusEraseLength));
      SetColor(Blue);
      OutTextXY(StatusLineX, StatusLineY, "Ditt drag...");
      ReadPlayerMove();
      PlayClick();
      SetColor(Black);
      OutTextXY(StatusLineX, StatusLineY, EraseText(PlayerStatusEraseLength));
      GameStatus = CheckWinner();
    }
    if (GameStatus > StatusRunning) return;
  }
}
