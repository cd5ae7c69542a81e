// What a front end tells from the screen alone: the kind of wait, and the
// column a click on the board points at.
#include <gtest/gtest.h>

#include "platform/frontends/waiting.h"
#include "platform/system.h"
#include "screen/picture.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

TEST(Waiting, FollowsTheKindOfReadAndTheScreen) {
  // A fresh Machine is relied on to be in text mode; only the second is switched, so the same Key
  // read gives Menu on one and Move on the other.
  Machine text;
  Machine graphics;
  graphics.mode = VideoMode::Graphics;
  EXPECT_EQ(WhatTheProgramWaitsFor(KeyRead::Key, text), Waiting::Menu);
  EXPECT_EQ(WhatTheProgramWaitsFor(KeyRead::Key, graphics), Waiting::Move);
  EXPECT_EQ(WhatTheProgramWaitsFor(KeyRead::PollAfterDelay, graphics), Waiting::AfterGame);
  EXPECT_EQ(WhatTheProgramWaitsFor(KeyRead::Line, graphics), Waiting::AfterGame);
  // A plain Poll is no wait, even on the graphics screen where PollAfterDelay counts as AfterGame.
  EXPECT_EQ(WhatTheProgramWaitsFor(KeyRead::Poll, graphics), Waiting::Nothing);
}

TEST(Waiting, AClickOnTheBoardIsItsColumnsLetter) {
  StartHeadless("");
  InitGraphicsService();
  StartNewGame();
  DrawBoard();
  const Machine& m = TheMachine();
  struct Case {
    int x, y;
    std::optional<uint8_t> letter;
  };
  // Columns A and B meet between x 105 and 107; x 15 and 620 fall outside the board, as does y
  // 400, and {} expects no letter.
  const Case cases[] = {
      {62, 305, 'A'},  {62, 5, 'A'},   {105, 200, 'A'}, {107, 200, 'B'}, {314, 370, 'D'},
      {566, 30, 'G'},  {30, 100, 'A'}, {607, 100, 'G'}, {15, 100, {}},   {620, 100, {}},
      {314, 400, {}},  {314, 470, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ColumnLetterAt(m, c.x, c.y), c.letter) << c.x << "," << c.y;
  // The point that gave A above gives nothing on a text screen.
  Machine text;
  EXPECT_EQ(ColumnLetterAt(text, 62, 305), std::nullopt);
}

}  // namespace
}  // namespace mvk::test
