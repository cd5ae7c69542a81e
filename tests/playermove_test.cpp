// The human's move: which keys choose a column, where the disc lands and how
// it is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/moves.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "pictures-and-sounds/layout.h"
#include "pictures-and-sounds/picture.h"
#include "tests/harness.h"

namespace {

using mvk::test::KeepTrace;
using mvk::test::StartHeadless;
using mvk::test::TheMachine;
using mvk::test::TraceLines;

struct Move {
  std::vector<std::string> trace;
  std::vector<uint8_t> pixelsBefore;
  std::vector<uint8_t> pixelsAfter;
};

// The human's turn on the empty board (plus `filled` discs put on the Board
// beforehand, not drawn), with Blue current as the game loop leaves it. The
// script ends with an untimed key that the move must not read.
Move ReadMove(const std::string& keys, const std::vector<std::pair<int, int>>& filled = {}) {
  StartHeadless(keys + "~");
  StartNewGame();
  DrawBoard();
  for (const auto& [column, rows] : filled) {
    for (int row = 1; row <= rows; ++row) Board[column][row] = row % 2 ? ProgramDisc : PlayerDisc;
  }
  SetColor(Blue);
  Move m;
  m.pixelsBefore = TheMachine().pixels;
  KeepTrace();
  ReadPlayerMove();
  m.trace = TraceLines();
  m.pixelsAfter = TheMachine().pixels;
  return m;
}

std::vector<std::string> DiscDrawn(int column, int row) {
  const std::string x = std::to_string(84 * column - 22);
  const std::string y = std::to_string(360 - 55 * row);
  return {"SetFillStyle 1 1", "Circle " + x + " " + y + " 25", "FloodFill " + x + " " + y + " 1"};
}

// The trace: one GetKey line per code read, then the disc.
std::vector<std::string> Expected(const std::vector<int>& codes, int column, int row) {
  std::vector<std::string> lines;
  for (int code : codes) lines.push_back("GetKey -> " + std::to_string(code));
  for (const std::string& l : DiscDrawn(column, row)) lines.push_back(l);
  return lines;
}

int CountPlayerDiscs() {
  int n = 0;
  for (int c = 0; c <= 8; ++c) {
    for (int r = 0; r <= 7; ++r) n += HoldsPlayerDisc(Board[c][r]);
  }
  return n;
}

TEST(HumanMove, LowerAndUpperCaseLettersChooseTheirColumn) {
  for (int column = 1; column <= 7; ++column) {
    for (const char letter : {static_cast<char>('a' + column - 1), static_cast<char>('A' + column - 1)}) {
      SCOPED_TRACE(std::string("key ") + letter);
      const Move m = ReadMove(std::string(1, letter));
      EXPECT_EQ(m.trace, Expected({static_cast<uint8_t>(letter)}, column, 1));
      EXPECT_TRUE(HoldsPlayerDisc(Board[column][1]));
      EXPECT_EQ(CountPlayerDiscs(), 1);
    }
  }
}

TEST(HumanMove, EveryOtherKeyIsIgnoredSilently) {
  // Digits, other letters, Space, Enter, Escape, Backspace, Tab, an arrow key
  // (0 then 72, 'H'), å ä ö, the neighbours of the letters in the code table
  // and a high code, then 'e'.
  const std::string junk = "09 \\r\\e\\b\\t\\x00\\x48åäöÅÄÖhzHZ@[`\\{\\xFF";
  const std::vector<int> junkCodes = {'0', '9', ' ', 13,  27,  8,   9,   0,   72,  134, 132, 148,
                                      143, 142, 153, 'h', 'z', 'H', 'Z', '@', '[', '`', '{', 255};
  const Move noisy = ReadMove(junk + "e");
  std::vector<int> codes = junkCodes;
  codes.push_back('e');
  EXPECT_EQ(noisy.trace, Expected(codes, 5, 1));
  EXPECT_EQ(CountPlayerDiscs(), 1);
  EXPECT_TRUE(HoldsPlayerDisc(Board[5][1]));
  // Nothing drawn and nothing sounded for the ignored keys: the screen is the
  // same as after a plain 'e'.
  const Move plain = ReadMove("e");
  EXPECT_TRUE(noisy.pixelsAfter == plain.pixelsAfter);
}

TEST(HumanMove, TwoCodeKeyIsJudgedCodeByCode) {
  // The second code of the key is 65, 'A': it chooses column A.
  const Move m = ReadMove("\\x00\\x41");
  EXPECT_EQ(m.trace, Expected({0, 65}, 1, 1));
  EXPECT_TRUE(HoldsPlayerDisc(Board[1][1]));
}

TEST(HumanMove, TheLetterOfAFullColumnIsIgnored) {
  const Move m = ReadMove("cCd", {{3, 6}, {4, 2}});
  EXPECT_EQ(m.trace, Expected({'c', 'C', 'd'}, 4, 3));
  EXPECT_EQ(CountFilled(3), 6);
  EXPECT_TRUE(HoldsPlayerDisc(Board[4][3]));
  EXPECT_EQ(CountPlayerDiscs(), 1 + 3 + 1);  // the human's discs put there beforehand, and the new one
}

struct DiscPlace {
  const char* key;
  std::vector<std::pair<int, int>> filled;
  int column;
  int row;
  int x;
  int y;
};

TEST(HumanMove, TheDiscIsDrawnBlueInItsHole) {
  const DiscPlace places[] = {
      {"a", {}, 1, 1, 62, 305},       {"g", {}, 7, 1, 566, 305},       {"a", {{1, 5}}, 1, 6, 62, 30},
      {"g", {{7, 5}}, 7, 6, 566, 30}, {"d", {{4, 2}}, 4, 3, 314, 195},
  };
  for (const DiscPlace& p : places) {
    SCOPED_TRACE(std::string("column ") + p.key + " row " + std::to_string(p.row));
    const Move m = ReadMove(p.key, p.filled);
    EXPECT_TRUE(HoldsPlayerDisc(Board[p.column][p.row]));
    EXPECT_EQ(m.trace.back(), DiscDrawn(p.column, p.row).back());
    mvk::test::ExpectDiscDrawn(m.pixelsBefore, m.pixelsAfter, p.x, p.y, Blue);
  }
}

TEST(HumanMove, ReadsNoKeyBeyondTheMove) {
  ReadMove("1xb");
  // The key after 'b' stays for whoever reads next.
  EXPECT_EQ(GetKey(), '~');
}

}  // namespace
