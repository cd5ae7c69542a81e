// The move evaluation: the score of one landing square in both strategies,
// the best-move read-out and the key poll while the program thinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/state.h"
#include "platform/system.h"
#include "player/player.h"
#include "pictures-and-sounds/picture.h"
#include "tests/harness.h"

namespace {

using mvk::test::KeepTrace;
using mvk::test::StartHeadless;
using mvk::test::TraceLines;

void PutDiscs(const std::string& squares, Cell disc) {
  std::istringstream in(squares);
  for (std::string sq; in >> sq;) Board[sq[0] - 'A' + 1][sq[1] - '0'] = disc;
}

void SetBoard(const std::string& program, const std::string& human) {
  ClearBoard();
  PutDiscs(program, ProgramDisc);
  PutDiscs(human, PlayerDisc);
}

std::vector<Cell> BoardCells() { return std::vector<Cell>(&Board[0][0], &Board[0][0] + sizeof Board / sizeof(Cell)); }

// The game screen open with the empty board drawn. The key script's last item
// is an untimed key, which the think poll never presses, so polling never
// reaches the end of the input.
void OpenGameScreen(const std::string& keys = "z") {
  StartHeadless(keys);
  StartNewGame();
  DrawBoard();
}

struct Scored {
  int32_t attack;
  int32_t defence;
  int16_t score;
};

Scored Evaluate(const std::string& candidate, int16_t strategy) {
  StrategyMode = strategy;
  EvaluateMove(static_cast<int16_t>(candidate[0] - 'A' + 1), static_cast<int16_t>(candidate[1] - '0'), -2, 0);
  return {AttackScore, DefenceScore, MoveScore};
}

constexpr int32_t NotChecked = -1;

struct EvaluationCase {
  const char* name;
  const char* program;
  const char* human;
  const char* candidate;
  int32_t attack;  // NotChecked where the sums mean nothing
  int32_t defence;
  int16_t defenceMode;
  int16_t attackMode;
};

const EvaluationCase EvaluationCases[] = {
    {"empty board A1", "", "", "A1", 20, 20, 40, 40},
    {"empty board B1", "", "", "B1", 20, 20, 40, 40},
    {"empty board C1", "", "", "C1", 20, 20, 40, 40},
    {"empty board D1", "", "", "D1", 20, 20, 40, 40},
    {"empty board E1", "", "", "E1", 20, 20, 40, 40},
    {"empty board F1", "", "", "F1", 20, 20, 40, 40},
    {"empty board G1", "", "", "G1", 20, 20, 40, 40},
    {"immediate win D4", "D1 D2 D3", "C1 E1 E2", "D4", NotChecked, NotChecked, 30000, 30000},
    {"runs of one disc C2", "D1 D2 D3", "C1 E1 E2", "C2", 44, 32, 70, 82},
    {"block of a row three D1", "A2 B2 G1", "A1 B1 C1", "D1", 20, 6016, 9034, 3038},
    {"no run across an empty square E1", "A2 B2 G1", "A1 B1 C1", "E1", 20, 20, 40, 40},
    {"two and two joined D1", "A1 G1 B2 F2", "B1 C1 E1 F1", "D1", 20, 6076, 9124, 3068},
    {"trap: the human wins above E1", "A1 B1 D1 G1", "C1 B2 C2 D2", "E1", 32, 32, 0, 0},
    {"block of a row three A2", "A1 B1 D1 G1", "C1 B2 C2 D2", "A2", 32, 6016, 9040, 3056},
    {"down walk of two D3", "D1 D2", "C1 E1", "D3", 88, 28, 86, 146},
    // Row 5: no up-right or up-left half-line at all.
    {"row 5 D5", "D1 D2", "D3 D4", "D5", 20, 80, 130, 70},
    // Row 6: no up walks; the human's A4 B5 C6 would be four with a disc in
    // the border row above D6, which the trap test's winner check never sees.
    {"row 6 D6 under the border", "A1 A2 B2 B3 C1 C4 C5 D2 D3", "A3 A4 B1 B4 B5 C2 C3 C6 D1 D4 D5", "D6", 32, 92, 154,
     94},
    // The largest human sum a landing square can reach: three human discs on
    // five half-lines, two on the other two, and an immediate block.
    {"largest reachable score D4", "A2 A3 B1 B3 B5 C1 C2 E1 E2 F1 F3 F5 G2 G3",
     "A1 A4 B2 B4 B6 C3 C4 C5 D1 D2 D3 E3 E4 E5 F2 F4 F6 G1 G4", "D4", 28, 18128, 27206, 9106},
};

TEST(MoveEvaluation, ScoresEveryPositionInBothStrategies) {
  OpenGameScreen();
  for (const EvaluationCase& c : EvaluationCases) {
    for (const int16_t strategy : {Defence, Attack}) {
      SCOPED_TRACE(std::string(c.name) + (strategy == Defence ? ", Defence" : ", Attack"));
      SetBoard(c.program, c.human);
      const std::vector<Cell> before = BoardCells();
      const Scored s = Evaluate(c.candidate, strategy);
      if (c.attack != NotChecked) {
        EXPECT_EQ(s.attack, c.attack);
        EXPECT_EQ(s.defence, c.defence);
      }
      EXPECT_EQ(s.score, strategy == Defence ? c.defenceMode : c.attackMode);
      EXPECT_TRUE(BoardCells() == before) << "the trial discs must be taken away again";
    }
  }
}

TEST(MoveEvaluation, AnyStrategyOtherThanDefenceCountsAsAttack) {
  OpenGameScreen();
  SetBoard("D1 D2", "C1 E1");
  EXPECT_EQ(Evaluate("D3", 7).score, 146);
}

TEST(MoveEvaluation, NothingLeftOverFromTheCallBefore) {
  OpenGameScreen();
  // A call that ends on a joined row and a high sum, then a plain square.
  SetBoard("A1 G1 B2 F2", "B1 C1 E1 F1");
  Evaluate("D1", Defence);
  SetBoard("", "");
  const Scored s = Evaluate("C1", Defence);
  EXPECT_EQ(s.attack, 20);
  EXPECT_EQ(s.defence, 20);
  EXPECT_EQ(s.score, 40);
}

// The calls that the read-out and the key poll make, from the trace.
std::vector<std::string> TraceOf(const std::function<void()>& body) {
  KeepTrace();
  body();
  return TraceLines();
}

const std::string ReadoutEraser = "\"" + [] {
  std::string s;
  for (int i = 0; i < 38; ++i) s += "\u2588";
  return s;
}() + "\"";

TEST(MoveEvaluation, ReadOutShowsTheBestSoFarAndLeavesRed) {
  OpenGameScreen();
  SetBoard("D1 D2", "C1 E1");
  const std::vector<std::string> first = TraceOf([] { EvaluateMove(4, 3, -2, 0); });
  const std::vector<std::string> expectedFirst = {
      "SetColor 0",
      "OutTextXY 420 420 " + ReadoutEraser,
      "SetColor 4",
      "OutTextXY 420 420 \"-2\"",
      "OutTextXY 540 420 \"@\"",
      "KeyAvailable -> 0",
  };
  EXPECT_EQ(first, expectedFirst);

  const std::vector<std::string> later = TraceOf([] { EvaluateMove(3, 2, 9034, 7); });
  const std::vector<std::string> expectedLater = {
      "SetColor 0",
      "OutTextXY 420 420 " + ReadoutEraser,
      "SetColor 4",
      "OutTextXY 420 420 \"9034\"",
      "OutTextXY 540 420 \"G\"",
      "KeyAvailable -> 0",
  };
  EXPECT_EQ(later, expectedLater);
}

TEST(MoveEvaluation, ImmediateWinStillDrawsTheReadOutAndPolls) {
  OpenGameScreen("{wait 0}qz");
  SetBoard("D1 D2 D3", "C1 E1 E2");
  const std::vector<Cell> before = BoardCells();
  const std::vector<std::string> trace = TraceOf([] { EvaluateMove(4, 4, 40, 3); });
  EXPECT_EQ(MoveScore, 30000);
  EXPECT_TRUE(BoardCells() == before);
  const std::vector<std::string> expected = {
      "SetColor 0",
      "OutTextXY 420 420 " + ReadoutEraser,
      "SetColor 4",
      "OutTextXY 420 420 \"40\"",
      "OutTextXY 540 420 \"C\"",
      "KeyAvailable -> 1",
      "GetKey -> 113",
  };
  EXPECT_EQ(trace, expected);
}

struct PollCase {
  const char* name;
  const char* keys;
  std::vector<std::string> pollLines;
  const char* nextRead;  // what the key read after the call gets
};

TEST(MoveEvaluation, KeyPollDropsOneWaitingKeyWithItsScanCode) {
  const PollCase cases[] = {
      {"no key waiting", "z", {"KeyAvailable -> 0"}, "GetKey -> 122"},
      {"an ordinary key", "{wait 0}xz", {"KeyAvailable -> 1", "GetKey -> 120"}, "GetKey -> 122"},
      {"a key of two codes",
       "{wait 0}\\x00\\x48z",
       {"KeyAvailable -> 1", "GetKey -> 0", "GetKey -> 72"},
       "GetKey -> 122"},
      {"a two-code key whose scan code is a column letter",
       "{wait 0}\\x00\\x41z",
       {"KeyAvailable -> 1", "GetKey -> 0", "GetKey -> 65"},
       "GetKey -> 122"},
      {"only one of two waiting keys", "{wait 0}x{wait 0}yz", {"KeyAvailable -> 1", "GetKey -> 120"}, "GetKey -> 121"},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenGameScreen(c.keys);
    SetBoard("", "");
    std::vector<std::string> trace = TraceOf([] {
      EvaluateMove(4, 1, -2, 0);
      // The next key read shows what the poll left on the keyboard.
      GetKey();
    });
    ASSERT_GE(trace.size(), c.pollLines.size() + 1);
    const std::vector<std::string> poll(trace.end() - static_cast<long>(c.pollLines.size()) - 1, trace.end() - 1);
    EXPECT_EQ(poll, c.pollLines);
    EXPECT_EQ(trace.back(), c.nextRead);
  }
}

TEST(MoveEvaluation, WithNoKeyWaitingThePollDoesNotWait) {
  // A key due 5 s later is not waited for: the clock stands still, so a
  // second poll still finds nothing.
  OpenGameScreen("{wait 5000}x");
  SetBoard("", "");
  const std::vector<std::string> trace = TraceOf([] {
    EvaluateMove(4, 1, -2, 0);
    EvaluateMove(5, 1, 40, 4);
  });
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "KeyAvailable -> 0"), 2);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](const std::string& l) { return l.rfind("GetKey", 0) == 0; }),
            0);
}

}  // namespace
