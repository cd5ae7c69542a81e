// The graphics service's drawing, with every cache and shortcut it keeps,
// against the plain definitions of its operations: every pixel after every
// call (tests/drawing_check.h). The soak does the same at length:
// tests/soak.sh --pixels.
#include <gtest/gtest.h>

#include <random>

#include "platform/files/trace.h"
#include "tests/drawing_check.h"
#include "tests/harness.h"
#include "tests/random_runs.h"

namespace mvk::test {
namespace {

// Every screen of a few hundred random whole games, as the game draws them.
TEST(Drawing, EveryScreenOfRandomWholeGamesIsThePlainDrawing) {
  std::mt19937 rng(32);
  int games = 0;
  for (int run = 0; run < 200; ++run) {
    const RandomRun r = MakeRandomRun(rng);
    const GameRun played = RunGame(r.keys, r.clock);
    for (const std::string& line : played.trace) games += line == "SetGraphMode 2";
    ASSERT_EQ(FirstDrawingDifference(played.trace, &played.machine.pixels), "")
        << "--clock " << r.clock << " --keys '" << r.keys << "'";
  }
  EXPECT_GT(games / 2, 300);  // two mode sets a game: the runs did play whole games
}

// Calls the game never makes, as a trace would show them: lines, circles and
// texts anywhere on and off the screen, in every colour and size, fills in
// other colours than their border's, erasers again and again on the same
// places with things drawn over them, fills from the centres of circles that
// were broken or painted over since, and more fills than a fill's own
// numbering holds.
std::vector<std::string> RandomCalls(std::mt19937& rng, int count) {
  auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
  auto colour = [&] { return pick(0, 3) ? std::vector{0, 1, 4, 14}[static_cast<size_t>(pick(0, 3))] : pick(0, 15); };
  const std::pair<int, int> places[] = {{420, 420}, {540, 420}, {0, 440}, {0, 400}, {52, 360}, {-13, 30}, {630, 200}};
  std::vector<std::string> calls = {"InitGraph 0 0 \"\" -> 9 2"};
  int cx = 320, cy = 240, ink = 15;
  auto line = [&](auto... parts) {
    std::string s;
    ((s += (s.empty() ? "" : " ") + std::string(parts)), ...);
    calls.push_back(s);
  };
  auto n = [](int v) { return std::to_string(v); };
  while (static_cast<int>(calls.size()) < count) {
    const int kind = pick(0, 99);
    if (kind < 2) {
      line("SetGraphMode", "2");
    } else if (kind < 12) {
      ink = colour();
      line("SetColor", n(ink));
    } else if (kind < 27) {
      const int x1 = pick(-60, 700), y1 = pick(-60, 540);
      line("Line", n(x1), n(y1), n(pick(-60, 700)), pick(0, 2) ? n(pick(-60, 540)) : n(y1));
    } else if (kind < 39) {
      cx = pick(-30, 670), cy = pick(-30, 510);
      line("Circle", n(cx), n(cy), n(pick(0, 2) ? 25 : pick(-1, 60)));
    } else if (kind < 47) {
      line("SetFillStyle", pick(0, 5) ? "1" : "0", n(pick(0, 3) ? ink : colour()));
    } else if (kind < 62) {
      const bool centre = pick(0, 1);
      line("FloodFill", n(centre ? cx : pick(-5, 644)), n(centre ? cy : pick(-5, 484)), n(pick(0, 3) ? ink : colour()));
    } else if (kind < 67) {
      line("SetTextStyle", "0", "0", n(std::vector{1, 2, 2, 3, 3, 0, 4, 11}[static_cast<size_t>(pick(0, 7))]));
    } else {
      const auto [x, y] = pick(0, 3) ? places[pick(0, static_cast<int>(std::size(places)) - 1)]
                                     : std::pair{pick(-100, 660), pick(-30, 490)};
      std::string text(static_cast<size_t>(pick(1, 40)), '\xDB');
      if (pick(0, 2) == 0) {
        for (char& ch : text) ch = static_cast<char>(pick(0, 3) ? pick(0, 255) : 0xDB);
      }
      line("OutTextXY", n(x), n(y), Trace::Quote(text));
    }
  }
  return calls;
}

TEST(Drawing, RandomCallsDrawThePlainDrawing) {
  std::mt19937 rng(32);
  const std::vector<std::string> calls = RandomCalls(rng, 3000);
  EXPECT_EQ(FirstDrawingDifference(calls), "");
}

}  // namespace
}  // namespace mvk::test
