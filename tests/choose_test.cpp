// The program's move: the circle of probed columns from a random start, the
// first best square, the red disc, and the draw on a full Board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/state.h"
#include "platform/graphics.h"
#include "player/player.h"
#include "pictures-and-sounds/picture.h"
#include "tests/harness.h"

namespace {

using mvk::test::KeepTrace;
using mvk::test::StartHeadless;
using mvk::test::TheMachine;
using mvk::test::TraceLines;

using mvk::test::SetBoardPicture;
const std::vector<std::string>& FullBoard = mvk::test::kFullBoardNoFour;

// Only D5 and G5 have room, and both score 0: a human disc above either would
// win (A6 B6 C6 D6 in row 6; D3 E4 F5 G6 on a diagonal).
const std::vector<std::string> TwoTrappedSquares = {
    "HHH.HP.", "HPP.HH.", "PPHPHHH", "PHHHPPP", "HHPPPHP", "HHHPHPP",
};
// The same with column G full: D5 is the only square with room.
const std::vector<std::string> OneTrappedSquare = {
    "HHH.HPP", "HPP.HHH", "PPHPHHH", "PHHHPPP", "HHPPPHP", "HHHPHPP",
};

struct ProgramMove {
  int start = -1;  // RandomBelow's result
  std::vector<std::string> trace;
  std::vector<uint8_t> pixelsBefore;
  std::vector<uint8_t> pixelsAfter;
  std::vector<std::string> readouts;  // each read-out's score and column
};

// The program's move on `board`, the game screen open and the random numbers
// seeded from a clock of `clockMs`.
ProgramMove Choose(const std::vector<std::string>& board, int64_t clockMs = 0) {
  StartHeadless("~", clockMs);
  StartNewGame();
  DrawBoard();
  SetBoardPicture(board);
  GameStatus = StatusRunning;
  ProgramMove m;
  m.pixelsBefore = TheMachine().pixels;
  KeepTrace();
  ChooseProgramMove();
  m.trace = TraceLines();
  m.pixelsAfter = TheMachine().pixels;
  for (size_t i = 0; i < m.trace.size(); ++i) {
    const std::string& l = m.trace[i];
    if (l.rfind("RandomBelow 7 -> ", 0) == 0) m.start = std::stoi(l.substr(17));
    if (l.rfind("OutTextXY 540 420 ", 0) == 0) m.readouts.push_back(m.trace[i - 1].substr(18) + " " + l.substr(18));
  }
  return m;
}

// The first of `columns` that the probes from `start` reach.
int FirstInProbeOrder(int start, const std::set<int>& columns) {
  for (int k = 1; k <= 9; ++k) {
    const int column = (start + k - 1) % 7 + 1;
    if (columns.count(column)) return column;
  }
  return 0;
}

// How many of the nine probes from `start` visit one of `columns`.
int ProbesOf(int start, const std::set<int>& columns) {
  int n = 0;
  for (int k = 1; k <= 9; ++k) n += static_cast<int>(columns.count((start + k - 1) % 7 + 1));
  return n;
}

TEST(ProgramMove, FullBoardIsADrawWithNothingEvaluatedOrDrawn) {
  // A read-out from an earlier move stands on the screen.
  StartHeadless("~");
  StartNewGame();
  DrawBoard();
  EvaluateMove(7, 1, 1234, 3);
  SetBoardPicture(FullBoard);
  const std::vector<uint8_t> pixels = TheMachine().pixels;
  GameStatus = StatusRunning;
  KeepTrace();
  ChooseProgramMove();
  const std::vector<std::string> trace = TraceLines();
  EXPECT_EQ(GameStatus, StatusDraw);
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].rfind("RandomBelow 7 -> ", 0), 0u);
  EXPECT_TRUE(TheMachine().pixels == pixels) << "the read-out keeps its text and no disc is drawn";
  EXPECT_EQ(ProbeCount, 9);
  int discs = 0;
  for (int c = 1; c <= 7; ++c) {
    for (int r = 1; r <= 6; ++r) discs += HoldsProgramDisc(Board[c][r]) || HoldsPlayerDisc(Board[c][r]);
  }
  EXPECT_EQ(discs, 42);
}

TEST(ProgramMove, EveryStartColumnProbesNineColumnsInACircle) {
  // Clocks until every start value 0..6 has been drawn.
  std::map<int, ProgramMove> byStart;
  for (int64_t clock = 0; clock < 100000 && byStart.size() < 7; clock += 10) {
    ProgramMove m = Choose({".......", ".......", ".......", ".......", ".......", "......."}, clock);
    ASSERT_GE(m.start, 0);
    ASSERT_LE(m.start, 6);
    byStart.emplace(m.start, std::move(m));
  }
  ASSERT_EQ(byStart.size(), 7u);
  for (const auto& [start, m] : byStart) {
    SCOPED_TRACE("start " + std::to_string(start));
    // Every square scores 40: the first probed column, start + 1, keeps the
    // best score, and every later probe shows it in the read-out.
    const std::string first(1, static_cast<char>('A' + start));
    std::vector<std::string> expected = {"\"-2\" \"@\""};
    for (int i = 0; i < 8; ++i) expected.push_back("\"40\" \"" + first + "\"");
    EXPECT_EQ(m.readouts, expected);
    EXPECT_EQ(ProbeCount, 9);
    // The red disc in row 1 of that column, drawn after the nine probes.
    const std::string x = std::to_string(84 * (start + 1) - 22);
    const std::vector<std::string> tail(m.trace.end() - 3, m.trace.end());
    const std::vector<std::string> disc = {"Circle " + x + " 305 25", "SetFillStyle 1 4", "FloodFill " + x + " 305 4"};
    EXPECT_EQ(tail, disc);
  }
}

TEST(ProgramMove, EqualScoresGoToTheFirstColumnInProbeOrder) {
  // D5 and G5 both score 0; which one is taken depends only on the start.
  StartHeadless("~");
  StartNewGame();
  DrawBoard();
  SetBoardPicture(TwoTrappedSquares);
  EvaluateMove(4, 5, -2, 0);
  ASSERT_EQ(MoveScore, 0);
  EvaluateMove(7, 5, -2, 0);
  ASSERT_EQ(MoveScore, 0);

  std::set<int> starts;
  std::set<int> chosen;
  for (int64_t clock = 0; clock < 100000 && starts.size() < 7; clock += 10) {
    const ProgramMove m = Choose(TwoTrappedSquares, clock);
    if (!starts.insert(m.start).second) continue;
    SCOPED_TRACE("start " + std::to_string(m.start));
    const int column = FirstInProbeOrder(m.start, {4, 7});
    chosen.insert(column);
    EXPECT_TRUE(HoldsProgramDisc(Board[column][5]));
    EXPECT_TRUE(IsEmpty(Board[column == 4 ? 7 : 4][5]));
    EXPECT_EQ(static_cast<int>(m.readouts.size()), ProbesOf(m.start, {4, 7}));
    EXPECT_EQ(GameStatus, StatusRunning);
  }
  EXPECT_EQ(starts.size(), 7u);
  EXPECT_EQ(chosen, (std::set<int>{4, 7}));
}

TEST(ProgramMove, TheOnlyColumnWithRoomIsTakenWhateverItsScore) {
  struct OnlyRoom {
    const char* name;
    std::vector<std::string> board;
    int column;
    int row;
  };
  std::vector<std::string> allButG6 = FullBoard;
  allButG6[0][6] = '.';
  const OnlyRoom cases[] = {
      {"D5, scoring 0", OneTrappedSquare, 4, 5},
      {"G6, the last square", allButG6, 7, 6},
  };
  for (const OnlyRoom& c : cases) {
    for (int64_t clock : {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}) {
      SCOPED_TRACE(std::string(c.name) + ", clock " + std::to_string(clock));
      const ProgramMove m = Choose(c.board, clock);
      EXPECT_TRUE(HoldsProgramDisc(Board[c.column][c.row]));
      EXPECT_EQ(GameStatus, StatusRunning);
      // Evaluated once, or twice when among the first two probed columns.
      EXPECT_EQ(static_cast<int>(m.readouts.size()), ProbesOf(m.start, {c.column}));
      EXPECT_EQ(m.readouts.front(), "\"-2\" \"@\"");
    }
  }
}

TEST(ProgramMove, TheRedDiscFillsItsHole) {
  struct Place {
    std::vector<std::string> board;
    int x;
    int y;
  };
  std::vector<std::string> allButG6 = FullBoard;
  allButG6[0][6] = '.';
  std::vector<std::string> onlyA1 = FullBoard;
  for (int i = 0; i < 6; ++i) onlyA1[static_cast<size_t>(i)][0] = '.';
  const Place places[] = {{allButG6, 566, 30}, {onlyA1, 62, 305}};
  for (const Place& p : places) {
    SCOPED_TRACE("disc at " + std::to_string(p.x) + "," + std::to_string(p.y));
    const ProgramMove m = Choose(p.board);
    // The read-out below the board changes too.
    mvk::test::ExpectDiscDrawn(m.pixelsBefore, m.pixelsAfter, p.x, p.y, Red, 410);
  }
}

}  // namespace
