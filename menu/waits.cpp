#include "menu/waits.h"

#include <cstdint>

#include "game/board.h"
#include "screen/layout.h"

namespace {

WaitTable MakeGameWaits() {
  WaitTable t;
  t.menu.hints = {{{{"1", '1'}, {"2", '2'}}, "change"}, {{{"Enter", EnterKey}}, "choose"}};
  t.move.hints = {{{{"A-G", 0}}, "your move"}};
  // Each column reaches halfway to its neighbours' letters, from the top of
  // the screen down to its letter's bottom; between two columns the left
  // one counts.
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    t.move.zones.push_back(ClickZone{static_cast<int16_t>(LetterMiddleX(column) - ColumnPitch / 2), 0,
                                     static_cast<int16_t>(LetterMiddleX(column) + ColumnPitch / 2), LetterBottom,
                                     static_cast<uint8_t>('A' + column - 1)});
  }
  t.move.zoneIs = "column";
  t.afterGame.hints = {{{{"Enter", EnterKey}}, "back to the menu"}};
  return t;
}

}  // namespace

const WaitTable& GameWaits() {
  static const WaitTable table = MakeGameWaits();
  return table;
}
