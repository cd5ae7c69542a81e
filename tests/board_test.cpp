// The Board model and the winner check.
#include "board/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/state.h"
#include "tests/harness.h"

namespace {

// Puts a disc on each square named in `squares` ("A1 B2 ..."; row 7 is the
// border row above the playing area).
void PutDiscs(const std::string& squares, Cell disc) {
  std::istringstream in(squares);
  for (std::string sq; in >> sq;) {
    const int column = sq[0] - 'A' + 1;
    const int row = sq[1] - '0';
    Board[column][row] = disc;
  }
}

// A Board from the program's squares and the human's squares, the rest empty.
void SetBoard(const std::string& program, const std::string& human) {
  ClearBoard();
  PutDiscs(program, ProgramDisc);
  PutDiscs(human, PlayerDisc);
}

using mvk::test::SetBoardPicture;
const std::vector<std::string>& FullBoardNoFour = mvk::test::kFullBoardNoFour;

struct WinnerCase {
  const char* name;
  const char* program;
  const char* human;
  int16_t expected;
};

const WinnerCase WinnerCases[] = {
    {"empty board", "", "", StatusRunning},
    // Lines longer than four.
    {"five in row 1", "A1 B1 C1 D1 E1", "A2 B2 C2", StatusProgramWon},
    {"six in row 1", "B1 C1 D1 E1 F1 G1", "A1 B2 C2", StatusProgramWon},
    {"seven human discs in row 1", "A2 B2 C2 E2 F2", "A1 B1 C1 D1 E1 F1 G1", StatusPlayerWon},
    {"five in a column", "C1", "C2 C3 C4 C5 C6", StatusPlayerWon},
    {"six in a column", "E1 E2 E3 E4 E5 E6", "A1 B1 C1", StatusProgramWon},
    {"six on the long rising diagonal", "A1 B2 C3 D4 E5 F6", "", StatusProgramWon},
    // Counts never carry from one line into the next.
    {"row 1 end and row 2 start", "E1 F1 G1 A2", "A1", StatusRunning},
    {"top of one column, bottom of the next", "A1 A2 A3 B1", "", StatusRunning},
    {"three at the top of a column, one at the bottom of the next", "A4 A5 A6 B1", "A1 A2 A3", StatusRunning},
    // The row scan.
    {"program A-D, human E-G in row 1", "A1 B1 C1 D1", "E1 F1 G1", StatusProgramWon},
    {"human A-D, program E-G in row 1", "E1 F1 G1", "A1 B1 C1 D1", StatusPlayerWon},
    {"program A B C E, D empty", "A1 B1 C1 E1", "", StatusRunning},
    {"program A B C E F G, human D", "A1 B1 C1 E1 F1 G1", "D1", StatusRunning},
    {"four in row 6 after a gap", "D6 E6 F6 G6", "A6", StatusProgramWon},
    // The column scan.
    {"human rows 1-2, program rows 3-6", "D3 D4 D5 D6", "D1 D2", StatusProgramWon},
    {"program rows 1-3, human row 4", "D1 D2 D3", "D4", StatusRunning},
    {"human three, program one, human three in a column", "G4", "G1 G2 G3 G5 G6", StatusRunning},
    // The extreme diagonals, rising.
    {"program rising (1,1)-(4,4)", "A1 B2 C3 D4", "", StatusProgramWon},
    {"program rising (1,3)-(4,6)", "A3 B4 C5 D6", "", StatusProgramWon},
    {"program rising (4,1)-(7,4)", "D1 E2 F3 G4", "", StatusProgramWon},
    {"program rising (4,3)-(7,6)", "D3 E4 F5 G6", "", StatusProgramWon},
    {"human rising (1,1)-(4,4)", "", "A1 B2 C3 D4", StatusPlayerWon},
    {"human rising (1,3)-(4,6)", "", "A3 B4 C5 D6", StatusPlayerWon},
    {"human rising (4,1)-(7,4)", "", "D1 E2 F3 G4", StatusPlayerWon},
    {"human rising (4,3)-(7,6)", "", "D3 E4 F5 G6", StatusPlayerWon},
    // Falling.
    {"program falling (7,1)-(4,4)", "G1 F2 E3 D4", "", StatusProgramWon},
    {"program falling (7,3)-(4,6)", "G3 F4 E5 D6", "", StatusProgramWon},
    {"program falling (4,1)-(1,4)", "D1 C2 B3 A4", "", StatusProgramWon},
    {"program falling (4,3)-(1,6)", "D3 C4 B5 A6", "", StatusProgramWon},
    {"human falling (7,1)-(4,4)", "", "G1 F2 E3 D4", StatusPlayerWon},
    {"human falling (7,3)-(4,6)", "", "G3 F4 E5 D6", StatusPlayerWon},
    {"human falling (4,1)-(1,4)", "", "D1 C2 B3 A4", StatusPlayerWon},
    {"human falling (4,3)-(1,6)", "", "D3 C4 B5 A6", StatusPlayerWon},
    // Three in a diagonal.
    {"rising three, fourth empty", "A1 B2 C3", "", StatusRunning},
    {"rising three, fourth the human's", "A1 B2 C3", "D4", StatusRunning},
    {"falling three, fourth the program's", "D4", "G1 F2 E3", StatusRunning},
    {"falling three ending at the top, fourth empty", "", "C4 B5 A6", StatusRunning},
    // The border row above the board is never looked at.
    {"human three in column D with a disc in row 7", "", "D4 D5 D6 D7", StatusRunning},
    {"human three on a rising diagonal reaching row 7", "", "A4 B5 C6 D7", StatusRunning},
    {"human three on a falling diagonal reaching row 7", "", "G4 F5 E6 D7", StatusRunning},
    {"human three in row 6 and one in row 7", "", "A6 B6 C6 D7", StatusRunning},
};

TEST(WinnerCheck, FindsExactlyTheFoursInEveryCase) {
  for (const WinnerCase& c : WinnerCases) {
    SCOPED_TRACE(c.name);
    SetBoard(c.program, c.human);
    EXPECT_EQ(CheckWinner(), c.expected);
  }
}

TEST(WinnerCheck, FullBoardWithoutFourIsStillRunning) {
  SetBoardPicture(FullBoardNoFour);
  EXPECT_EQ(CheckWinner(), StatusRunning);
  // Any single changed disc that makes a four is found on the full board.
  Board[1][6] = PlayerDisc;  // A6 joins A5, A4, A3
  EXPECT_EQ(CheckWinner(), StatusPlayerWon);
}

// The side that holds some line of four squares on the playing area (in a
// column, a row or a diagonal), StatusRunning when neither does.
int16_t SideWithALineOfFour() {
  const int steps[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
  for (int column = 1; column <= BoardColumns; ++column) {
    for (int row = 1; row <= BoardRows; ++row) {
      for (const auto& step : steps) {
        const int lastColumn = column + 3 * step[0], lastRow = row + 3 * step[1];
        if (lastColumn > BoardColumns || lastRow < 1 || lastRow > BoardRows) continue;
        const Cell first = Board[column][row];
        bool four = first != EmptyCell;
        for (int k = 1; k < 4 && four; ++k) four = Board[column + k * step[0]][row + k * step[1]] == first;
        if (four) return first == ProgramDisc ? StatusProgramWon : StatusPlayerWon;
      }
    }
  }
  return StatusRunning;
}

// Random games, the discs dropped into random columns: on every board a game
// reaches, and with each trial disc the move evaluation puts on top of it
// (either side's disc on a landing square, and a human's disc above the
// program's), the winner check names the side holding a line of four, and
// nothing on boards without one. Thousands of boards, most of them without a
// four, a good many with one somewhere.
TEST(WinnerCheck, FindsTheFourOnEveryBoardAGameReaches) {
  std::mt19937 random(22);
  int withFour = 0, checked = 0;
  for (int game = 0; game < 2000; ++game) {
    ClearBoard();
    Cell mover = game % 2 ? ProgramDisc : PlayerDisc;
    for (int move = 0; move < 42; ++move) {
      int column = 0;
      do column = 1 + static_cast<int>(random() % BoardColumns);
      while (CountFilled(static_cast<int16_t>(column)) == BoardRows);
      const int row = CountFilled(static_cast<int16_t>(column)) + 1;
      for (Cell trial : {ProgramDisc, PlayerDisc}) {
        Board[column][row] = trial;
        const int16_t expected = SideWithALineOfFour();
        ASSERT_EQ(CheckWinner(), expected) << "game " << game << ", move " << move;
        ++checked;
        if (trial == ProgramDisc && expected == StatusRunning) {  // row 7 above row 6 too
          Board[column][row + 1] = PlayerDisc;
          ASSERT_EQ(CheckWinner(), SideWithALineOfFour()) << "game " << game << ", move " << move << ", above";
          Board[column][row + 1] = EmptyCell;
        }
      }
      Board[column][row] = mover;
      const int16_t expected = SideWithALineOfFour();
      ASSERT_EQ(CheckWinner(), expected) << "game " << game << ", move " << move;
      withFour += expected != StatusRunning;
      if (expected != StatusRunning) break;
      mover = mover == ProgramDisc ? PlayerDisc : ProgramDisc;
    }
  }
  EXPECT_GT(withFour, 1000) << "of " << checked;  // the games did end in fours
}

TEST(WinnerCheck, LeavesTheBoardUnchanged) {
  SetBoardPicture(FullBoardNoFour);
  Cell before[BoardColumns + 2][BoardRows + 2];
  std::copy(&Board[0][0], &Board[0][0] + sizeof Board / sizeof(Cell), &before[0][0]);
  CheckWinner();
  EXPECT_TRUE(std::equal(&Board[0][0], &Board[0][0] + sizeof Board / sizeof(Cell), &before[0][0]));
}

TEST(BoardModel, ClearBoardEmptiesEveryCellBorderIncluded) {
  SetBoardPicture(FullBoardNoFour);
  Board[0][0] = PlayerDisc;
  Board[8][7] = ProgramDisc;
  Board[4][7] = PlayerDisc;
  ClearBoard();
  for (int column = 0; column <= BoardColumns + 1; ++column) {
    for (int row = 0; row <= BoardRows + 1; ++row) EXPECT_EQ(Board[column][row], EmptyCell) << column << "," << row;
  }
  for (int16_t column = 1; column <= BoardColumns; ++column) EXPECT_EQ(CountFilled(column), 0) << column;
}

TEST(BoardModel, LandingRowRisesAsDiscsOfEitherSideAreAdded) {
  ClearBoard();
  for (int16_t column = 1; column <= BoardColumns; ++column) {
    for (int16_t disc = 0; disc < BoardRows; ++disc) {
      const int16_t landing = static_cast<int16_t>(CountFilled(column) + 1);
      EXPECT_EQ(landing, disc + 1) << "column " << column;
      // The two sides take turns, starting with a different side in each column.
      Board[column][landing] = (disc + column) % 2 == 0 ? ProgramDisc : PlayerDisc;
    }
    EXPECT_EQ(CountFilled(column), BoardRows) << "a full column has no room: " << column;
  }
}

TEST(BoardModel, TheFortySecondDiscFillsTheBoard) {
  SetBoardPicture(FullBoardNoFour);
  Board[7][6] = EmptyCell;
  int room = 0;
  for (int16_t column = 1; column <= BoardColumns; ++column) room += CountFilled(column) < BoardRows;
  EXPECT_EQ(room, 1);
  EXPECT_EQ(CountFilled(7), 5);
  Board[7][CountFilled(7) + 1] = ProgramDisc;
  for (int16_t column = 1; column <= BoardColumns; ++column) EXPECT_EQ(CountFilled(column), BoardRows);
}

TEST(BoardModel, BorderCellsAreNotCounted) {
  ClearBoard();
  Board[3][0] = ProgramDisc;
  Board[3][7] = PlayerDisc;
  EXPECT_EQ(CountFilled(3), 0);
  Board[3][1] = PlayerDisc;
  EXPECT_EQ(CountFilled(3), 1);
}

}  // namespace
