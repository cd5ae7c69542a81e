#include "menu/waits.h"

#include <cstdint>

#include "board/board.h"
#include "menu/menu.h"
#include "pictures-and-sounds/layout.h"

namespace {

WaitTable MakeGameWaits() {
  WaitTable t;
  // The words are the front ends' to say, each in the player's language.
  // The tune looks at the keyboard only after each pass: Enter is taken at
  // once, and this says so.
  t.afterGame.keyWaiting = mvk::TrLater("the menu follows when the tune ends");
  t.menu.hints = {{{{"1", '1'}, {"2", '2'}}, mvk::TrLater("change")},
                  {{{mvk::TrLater("Enter"), EnterKey}}, mvk::TrLater("choose")}};
  t.move.hints = {{{{"A-G", 0}}, mvk::TrLater("your move")}};
  // Each column reaches halfway to its neighbours' letters, from the top of
  // the screen down to its letter's bottom; between two columns the left
  // one counts.
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    t.move.zones.push_back(ClickZone{static_cast<int16_t>(LetterMiddleX(column) - ColumnPitch / 2), 0,
                                     static_cast<int16_t>(LetterMiddleX(column) + ColumnPitch / 2), LetterBottom,
                                     static_cast<uint8_t>('A' + column - 1)});
  }
  t.move.zoneIs = mvk::TrLater("a column");
  // While the game goes on between the human's moves a click on a column is
  // its letter too, as a key typed then: the think drops it, and one that
  // comes during the click after the computer's move is the next move.
  // Nothing is asked for, so nothing is hinted.
  t.think.zones = t.move.zones;
  t.think.zoneIs = t.move.zoneIs;
  // On the menu the lines of the options are their keys, and the arrow's
  // line is Enter, each across the whole screen.
  t.menu.zones = {
      ClickZone{1, MenuStrategyRow, MenuColumns, MenuStrategyRow, '1', ZoneScreen::Text},
      ClickZone{1, MenuChoiceRow, MenuColumns, MenuChoiceRow, '2', ZoneScreen::Text},
      ClickZone{1, MenuArrowRow, MenuColumns, MenuArrowRow, EnterKey, ZoneScreen::Text},
  };
  t.menu.zoneIs = mvk::TrLater("a line");
  t.afterGame.hints = {{{{mvk::TrLater("Enter"), EnterKey}}, mvk::TrLater("back to the menu")}};
  // After a game the whole screen is Enter.
  t.afterGame.zones = {ClickZone{0, 0, ScreenWidth - 1, ScreenHeight - 1, EnterKey}};
  return t;
}

}  // namespace

const WaitTable& GameWaits() {
  static const WaitTable table = MakeGameWaits();
  return table;
}
