#include "pictures-and-sounds/picture.h"

#include "board/board.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "pictures-and-sounds/layout.h"

int16_t GraphDriver;
int16_t GraphMode;

namespace {

constexpr char ColumnLetters[] = "ABCDEFG";

}  // namespace

void StartNewGame() {
  SeedRandomFromClock();
  GraphDriver = Detect;
  InitGraph(GraphDriver, GraphMode, "");
  SetGraphMode(VGAHi);
  ClearBoard();
}

void DrawBoard() {
  SetGraphMode(VGAHi);
  SetTextStyle(DefaultFont, HorizDir, LetterSize);

  // The frame; its lower right corner lies just beyond the screen's edge.
  SetColor(Yellow);
  Line(0, 349, 20, 0);
  Line(20, 0, 620, 0);
  Line(620, 0, 640, 349);
  Line(640, 349, 0, 349);
  SetColor(Yellow);
  SetFillStyle(SolidFill, Yellow);
  FloodFill(100, 100, Yellow);

  for (int16_t column = 1; column <= BoardColumns; ++column) {
    // The holes from the top down, then the column's letter.
    for (int16_t hole = 1; hole <= BoardRows; ++hole) {
      const int16_t row = static_cast<int16_t>(BoardRows + 1 - hole);
      SetColor(Black);
      Circle(DiscX(column), DiscY(row), DiscRadius);
      SetFillStyle(SolidFill, Black);
      FloodFill(DiscX(column), DiscY(row), Black);
    }
    SetColor(LightMagenta);
    OutTextXY(LetterX(column), LetterY, CharToText(static_cast<uint8_t>(ColumnLetters[column - 1])));
    SetColor(Black);
  }
  SetTextStyle(DefaultFont, HorizDir, TextSize);
}
