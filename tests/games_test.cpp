// Whole runs of the program on the headless front end: scripted games that
// reach each outcome, repeatability, random key scripts, and the keys around
// the end-of-game tune and the program's think.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pictures-and-sounds/sound.h"
#include "tests/harness.h"

namespace {

using mvk::test::GameRun;
using mvk::test::ProcessRun;
using mvk::test::ReadFile;
using mvk::test::RunGame;
using mvk::test::RunProgramBinary;
using mvk::test::TempPath;
using mvk::test::TextRow;

// Games found for these clocks (the clock seeds the program's random start
// columns); the human's keys follow the Enter that starts the game. The
// program wins on its fifth disc after four 'a's; the fifth 'a' keeps the
// input open through that think (a key poll at the end of the input ends the
// run) and is then the key that stops the tune.
constexpr const char* ProgramWinClock = "00:22:00.00";
constexpr const char* ProgramWinMoves = "aaaaa";
constexpr const char* HumanWinClock = "00:34:05.00";
constexpr const char* HumanWinMoves = "dfbdeg";
constexpr const char* DrawClock = "00:00:00.00";
constexpr const char* DrawMoves = "ebffcfedbbacecaaggdgg";

size_t Count(const std::vector<std::string>& trace, const std::string& line) {
  return static_cast<size_t>(std::count(trace.begin(), trace.end(), line));
}

// The index of the first line equal to `line` at or after `from`, or the size.
size_t Find(const std::vector<std::string>& trace, const std::string& line, size_t from = 0) {
  return static_cast<size_t>(std::find(trace.begin() + static_cast<long>(from), trace.end(), line) - trace.begin());
}

// The colours found in a rectangle of the graphics screen.
std::set<int> Colours(const GameRun& run, int x0, int y0, int x1, int y1) {
  std::set<int> colours;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) colours.insert(run.machine.Pixel(x, y));
  }
  return colours;
}

// How many passes of the tune the trace holds after `from`; fails unless
// they are whole passes of the eight tones in order.
size_t TunePasses(const std::vector<std::string>& trace, size_t from) {
  std::vector<std::string> tones;
  for (size_t i = from; i < trace.size(); ++i) {
    if (trace[i].rfind("ToneOn ", 0) == 0) tones.push_back(trace[i]);
  }
  EXPECT_EQ(tones.size() % std::size(VictoryTones), 0u);
  for (size_t i = 0; i < tones.size(); ++i) EXPECT_EQ(tones[i], "ToneOn " + std::to_string(VictoryTones[i % 8])) << i;
  return tones.size() / std::size(VictoryTones);
}

// The discs filled in `colour` (1 the human's, 4 the program's).
size_t DiscsDrawn(const std::vector<std::string>& trace, int colour) {
  const std::string end = " " + std::to_string(colour);
  return static_cast<size_t>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
    return l.rfind("FloodFill ", 0) == 0 && l.size() > end.size() &&
           l.compare(l.size() - end.size(), end.size(), end) == 0;
  }));
}

struct Outcome {
  const char* name;
  const char* clock;
  const char* moves;
  std::string messageLine;  // the SetColor and OutTextXY of the result
  int colour;
  int messageY;
  const char* points;  // row 16 of the next menu
  size_t humanDiscs;
  size_t programDiscs;
};

const Outcome Outcomes[] = {
    {"program win", ProgramWinClock, ProgramWinMoves, "OutTextXY 0 440 \"Jag vann Hurra!\"", 4, 440, "   2           0",
     4, 5},
    {"human win", HumanWinClock, HumanWinMoves, "OutTextXY 0 400 \"Du vann, ren tur!!\"", 1, 400, "   0           2", 6,
     6},
    {"draw", DrawClock, DrawMoves, "OutTextXY 0 440 \"HA! Ingen vann!\"", 5, 440, "   1           1", 21, 21},
};

TEST(WholeGame, ScriptedGamesReachEachOutcome) {
  for (const Outcome& o : Outcomes) {
    SCOPED_TRACE(o.name);
    // The run ends during the tune, with the result still on the screen.
    const GameRun run = RunGame(std::string("\\r") + o.moves, o.clock);
    EXPECT_EQ(run.status, 255);
    const size_t message = Find(run.trace, o.messageLine);
    ASSERT_LT(message, run.trace.size());
    EXPECT_EQ(run.trace[message - 1], "SetColor " + std::to_string(o.colour));
    EXPECT_EQ(Count(run.trace, o.messageLine), 1u);
    // The status line was erased before the message.
    EXPECT_EQ(run.trace[message - 3], "SetColor 0");
    EXPECT_EQ(run.trace[message - 2].rfind("OutTextXY 0 440 \"", 0), 0u);

    // On the screen: the message in its colour, and after a human win a blank
    // status line under it.
    EXPECT_EQ(Colours(run, 0, o.messageY, 240, o.messageY + 16), (std::set<int>{0, o.colour}));
    if (o.messageY == 400) {
      EXPECT_EQ(Colours(run, 0, 440, 400, 456), (std::set<int>{0}));
      // In the trace: after the human's last "Ditt drag..." only erasers are
      // drawn on the status line.
      size_t turn = 0;
      for (size_t i = 0; i < message; ++i) {
        if (run.trace[i] == "OutTextXY 0 440 \"Ditt drag...\"") turn = i;
      }
      ASSERT_GT(turn, 0u);
      for (size_t i = turn + 1; i < run.trace.size(); ++i) {
        if (run.trace[i].rfind("OutTextXY 0 440 ", 0) != 0) continue;
        EXPECT_EQ(run.trace[i].find_first_of("abcdefghijklmnopqrstuvwxyz!.", 17), std::string::npos) << run.trace[i];
      }
    }

    EXPECT_EQ(DiscsDrawn(run.trace, 1), o.humanDiscs);
    EXPECT_EQ(DiscsDrawn(run.trace, 4), o.programDiscs);

    // With Enter after the tune the menu comes back with the points.
    const GameRun more = RunGame(std::string("\\r") + o.moves + "\\r", o.clock);
    EXPECT_EQ(more.status, 255);
    EXPECT_EQ(TextRow(more.machine, 16, 1, 17), o.points);
  }
}

TEST(WholeGame, ADrawEndsWithAClickAndNoDisc) {
  const GameRun run = RunGame(std::string("\\r") + DrawMoves, DrawClock);
  // 42 discs and one click more than moves.
  EXPECT_EQ(Count(run.trace, "ToneOn 100"), 43u);
  EXPECT_EQ(Count(run.trace, "OutTextXY 0 440 \"Programmets drag.\""), 22u);
  EXPECT_EQ(DiscsDrawn(run.trace, 1), 21u);
  EXPECT_EQ(DiscsDrawn(run.trace, 4), 21u);
  // The last program turn: the random start, no evaluation, no disc, a click.
  size_t last = 0;
  for (size_t i = 0; i < run.trace.size(); ++i) {
    if (run.trace[i] == "OutTextXY 0 440 \"Programmets drag.\"") last = i;
  }
  EXPECT_EQ(run.trace[last + 1].rfind("RandomBelow 7 -> ", 0), 0u);
  const std::vector<std::string> click = {"ToneOn 100", "DelayMs 10", "ToneOn 300", "DelayMs 30", "ToneOn 500",
                                          "DelayMs 50", "ToneOn 700", "DelayMs 70", "ToneOff"};
  EXPECT_EQ(std::vector<std::string>(run.trace.begin() + static_cast<long>(last) + 2,
                                     run.trace.begin() + static_cast<long>(last) + 11),
            click);
  EXPECT_EQ(run.trace[last + 11], "SetColor 0");
}

TEST(WholeGame, SameScriptAndClockGiveTheSameRun) {
  // Two games and keys during the think; each run is a process of its own,
  // its trace and its final screen written to files.
  const std::string keys = std::string("\\r") + HumanWinMoves + "x\\r1\\r" + ProgramWinMoves + "{wait 900}q\\r";
  struct Result {
    int status;
    std::string trace;
    std::string screen;
  };
  auto run = [&](const std::string& clock, const std::string& name) {
    const std::string trace = TempPath(name + ".trace");
    const std::string screen = TempPath(name + ".png");
    const ProcessRun p = RunProgramBinary(
        {"--frontend=headless", "--keys", keys, "--clock", clock, "--trace", trace, "--screenshot", screen});
    Result r{p.status, ReadFile(trace), ReadFile(screen)};
    std::remove(trace.c_str());
    std::remove(screen.c_str());
    return r;
  };
  const Result first = run(HumanWinClock, "first");
  const Result second = run(HumanWinClock, "second");
  EXPECT_EQ(first.status, 255);
  EXPECT_EQ(second.status, first.status);
  EXPECT_GT(first.trace.size(), 10000u);
  EXPECT_FALSE(first.screen.empty());
  EXPECT_TRUE(first.trace == second.trace);
  EXPECT_TRUE(first.screen == second.screen);
  // Another clock gives another game.
  const Result other = run("12:00:00.00", "other");
  EXPECT_FALSE(first.trace == other.trace);
}

// A random key script: whole games of column letters mixed with junk, keys
// during the think, two-code keys, menu keys and now and then a Ctrl-Break.
std::string RandomScript(std::mt19937& rng) {
  static const std::vector<std::string> junk = {"1",          "2",   "\\r", "\\e",  " ",          "x",
                                                "H",          "0",   "å",   "ö",    "\\x00\\x48", "\\x00\\x41",
                                                "\\x00\\x3B", "\\b", "\\t", "\\xFF"};
  std::string keys;
  const int length = std::uniform_int_distribution<int>(0, 120)(rng);
  for (int i = 0; i < length; ++i) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    if (kind < 60) {
      keys += static_cast<char>((kind % 2 ? 'a' : 'A') + std::uniform_int_distribution<int>(0, 6)(rng));
    } else if (kind < 80) {
      keys += junk[static_cast<size_t>(std::uniform_int_distribution<int>(0, static_cast<int>(junk.size()) - 1)(rng))];
    } else if (kind < 97) {
      keys += "{wait " + std::to_string(std::uniform_int_distribution<int>(0, 3000)(rng)) + "}";
      keys += kind % 2 ? "\\x00\\x47" : std::string(1, static_cast<char>('a' + kind % 7));
    } else if (kind < 99) {
      keys += "\\r";
    } else {
      keys += "{break}";
    }
  }
  return keys;
}

TEST(WholeGame, RandomKeyScriptsAlwaysEndCleanly) {
  std::mt19937 rng(20260101);
  int decided = 0;
  int quits = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string keys = (i % 2 ? "\\r" : "") + RandomScript(rng);
    const int hour = i % 24;
    const std::string clock = (hour < 10 ? "0" : "") + std::to_string(hour) + ":17:3" + std::to_string(i % 10) + ".25";
    const GameRun run = RunGame(keys, clock);
    ASSERT_TRUE(run.status == 255 || run.status == 1)
        << "status " << run.status << " for clock " << clock << " and keys " << keys;
    if (run.status == 1) {
      ASSERT_FALSE(run.trace.empty());
      EXPECT_EQ(run.trace.back(), "ExitProgram 1") << keys;
      ++quits;
    }
    decided +=
        std::count_if(run.trace.begin(), run.trace.end(), [](const std::string& l) { return l == "ToneOn 50"; }) > 0;
  }
  // The scripts get as far as finished games and the quit.
  std::cout << decided << " runs reached a result, " << quits << " quit\n";
  EXPECT_GT(decided, 10);
  EXPECT_GT(quits, 0);
}

// The trace index of the result message, wherever the game ended.
size_t ResultLine(const std::vector<std::string>& trace) {
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].find("Jag vann Hurra!") != std::string::npos ||
        trace[i].find("Du vann, ren tur!!") != std::string::npos ||
        trace[i].find("HA! Ingen vann!") != std::string::npos)
      return i;
  }
  return trace.size();
}

TEST(WholeGame, TheTuneEndsOnlyAfterAWholePass) {
  struct TuneCase {
    const char* name;
    const char* afterGame;  // keys after the human's winning move
    size_t passes;
    const char* lineRead;
  };
  // The winning key is pressed at time T; the click lasts to T + 160, each
  // pass of the tune 1448 ms.
  const TuneCase cases[] = {
      {"Enter typed after the game", "\\r", 1, "ConsoleReadLine -> \"\""},
      {"a key already waiting when the tune starts", "{wait 50}x\\r", 1, "ConsoleReadLine -> \"x\""},
      {"a key pressed in the middle of the second pass", "{wait 2300}y\\r", 2, "ConsoleReadLine -> \"y\""},
      {"a key pressed in the middle of the fourth pass", "{wait 4800}\\r", 4, "ConsoleReadLine -> \"\""},
      {"a key pressed at the very end of the first pass", "{wait 1608}z\\r", 1, "ConsoleReadLine -> \"z\""},
      {"a key pressed just after the first pass", "{wait 1609}z\\r", 2, "ConsoleReadLine -> \"z\""},
  };
  for (const TuneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GameRun run = RunGame(std::string("\\r") + HumanWinMoves + c.afterGame, HumanWinClock);
    EXPECT_EQ(run.status, 255);
    const size_t result = ResultLine(run.trace);
    ASSERT_LT(result, run.trace.size());
    EXPECT_EQ(TunePasses(run.trace, result), c.passes);
    // The key that ended the tune is still there for the line read; a key
    // other than Enter starts the line and Enter still has to follow.
    const size_t read = Find(run.trace, c.lineRead, result);
    ASSERT_LT(read, run.trace.size());
    EXPECT_EQ(run.trace[read - 1], "ToneOff");
    // Then the menu.
    EXPECT_EQ(run.trace[read + 1], "SetTextMode 1");
  }
}

TEST(WholeGame, AKeyThatIsNotEnterStillNeedsEnter) {
  // Without the Enter the line read runs into the end of the input.
  const GameRun run = RunGame(std::string("\\r") + HumanWinMoves + "{wait 50}x", HumanWinClock);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(Find(run.trace, "SetTextMode 1", ResultLine(run.trace)), run.trace.size());
}

TEST(WholeGame, KeysPressedWhileTheProgramThinksAreDropped) {
  // After each of the human's moves a key arrives during the program's think:
  // a two-code key whose scan code is 'A', an 'a', and an arrow key. Had any
  // of them reached the human's turn, column A would have been played.
  const std::string plain = std::string("\\r") + ProgramWinMoves;
  const std::string noisy = "\\ra{wait 0}\\x00\\x41a{wait 0}aa{wait 100}\\x00\\x48aa";
  const GameRun quiet = RunGame(plain, ProgramWinClock);
  const GameRun busy = RunGame(noisy, ProgramWinClock);
  auto discs = [](const GameRun& run) {
    std::vector<std::string> d;
    for (const std::string& l : run.trace) {
      if (l.rfind("Circle ", 0) == 0 || l.rfind("OutTextXY 0 440 \"Jag", 0) == 0) d.push_back(l);
    }
    return d;
  };
  EXPECT_EQ(discs(busy), discs(quiet));
  // Each key was taken by a key poll of the think, both codes of a two-code key.
  std::vector<std::string> dropped;
  for (size_t i = 1; i < busy.trace.size(); ++i) {
    if (busy.trace[i - 1] == "KeyAvailable -> 1" && busy.trace[i].rfind("GetKey", 0) == 0) {
      dropped.push_back(busy.trace[i]);
      if (busy.trace[i] == "GetKey -> 0") dropped.push_back(busy.trace[i + 1]);
    }
  }
  const std::vector<std::string> expected = {"GetKey -> 0", "GetKey -> 65", "GetKey -> 97", "GetKey -> 0",
                                             "GetKey -> 72"};
  EXPECT_EQ(dropped, expected);
}

}  // namespace
