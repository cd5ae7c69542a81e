// The graphics service's drawing, with every cache and shortcut it keeps,
// against the plain definitions of its operations: every pixel after every
// call (tests/drawing_check.h). The soak does the same at length:
// tests/soak.sh --pixels.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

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

// Calls the game never makes, as a trace would show them, in scenes that
// each begin on a cleared screen and last from one call to a few hundred:
// lines, circles and texts anywhere on and off the screen, in every colour
// and size, fills in other colours than their border's, and fills from the
// centres of circles that were broken, painted over or drawn into since.
// Texts and circles come often at a few places, so that they fall on one
// another.
std::vector<std::string> RandomCalls(std::mt19937& rng, int count) {
  auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); };
  auto colour = [&] { return pick(0, 3) ? std::vector{0, 1, 4, 14}[static_cast<size_t>(pick(0, 3))] : pick(0, 15); };
  const std::pair<int, int> places[] = {{420, 420}, {540, 420}, {0, 440}, {0, 400}, {52, 360}, {-13, 30}, {630, 200}};
  auto place = [&](int x0, int x1, int y0, int y1) {
    return pick(0, 2) ? places[static_cast<size_t>(pick(0, static_cast<int>(std::size(places)) - 1))]
                      : std::pair{pick(x0, x1), pick(y0, y1)};
  };
  auto n = [](int v) { return std::to_string(v); };
  std::vector<std::string> calls = {"InitGraph 0 0 \"\" -> 9 2"};
  auto call = [&](const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& part : parts) line += (line.empty() ? "" : " ") + part;
    calls.push_back(line);
  };
  int cx = 320, cy = 240, ink = 15;
  while (static_cast<int>(calls.size()) < count) {
    call({"SetGraphMode", "2"});
    const int scene = std::vector{1, 2, 3, 8, 30, 300}[static_cast<size_t>(pick(0, 5))];
    for (int i = 0; i < scene; ++i) {
      const int kind = pick(0, 99);
      if (kind < 10) {
        ink = colour();
        call({"SetColor", n(ink)});
      } else if (kind < 20) {
        const int x1 = pick(-60, 700), y1 = pick(-60, 540);
        call({"Line", n(x1), n(y1), n(pick(-60, 700)), pick(0, 2) ? n(pick(-60, 540)) : n(y1)});
      } else if (kind < 25) {  // a short one in or at the circle drawn last
        const int x1 = cx + pick(-26, 26), y1 = cy + pick(-26, 26);
        call({"Line", n(x1), n(y1), n(x1 + pick(-3, 3)), n(y1 + pick(-3, 3))});
      } else if (kind < 38) {
        std::tie(cx, cy) = place(-30, 670, -30, 510);
        call({"Circle", n(cx), n(cy), n(pick(0, 2) ? 25 : pick(-1, 60))});
      } else if (kind < 46) {
        call({"SetFillStyle", pick(0, 5) ? "1" : "0", n(pick(0, 3) ? ink : colour())});
      } else if (kind < 60) {
        const bool centre = pick(0, 1);
        call({"FloodFill", n(centre ? cx : pick(-5, 644)), n(centre ? cy : pick(-5, 484)),
              n(pick(0, 3) ? ink : colour())});
      } else if (kind < 65) {  // a disc as the game draws one, or with its outline or inside changed first
        std::tie(cx, cy) = place(-30, 670, -30, 510);
        const int r = pick(0, 2) ? 25 : pick(1, 40);
        call({"Circle", n(cx), n(cy), n(r)});
        const int dx = pick(-r, r), dy = pick(-r, r);
        switch (pick(0, 3)) {
          case 1:  // a pixel inside (or on the outline) in its colour
            call({"Line", n(cx + dx), n(cy + dy), n(cx + dx), n(cy + dy)});
            break;
          case 2:  // the outline broken, or painted over in another colour
            call({"SetColor", n(colour())});
            call({"Line", n(cx + r), n(cy + dy), n(cx + r), n(cy + dy + 1)});
            call({"SetColor", n(ink)});
            break;
          case 3:  // a chord in its colour, which cuts the inside in two
            call({"Line", n(cx - r), n(cy + dy), n(cx + r), n(cy + dy + pick(-2, 2))});
            break;
          default: break;
        }
        call({"SetFillStyle", "1", n(ink)});
        call({"FloodFill", n(cx), n(cy), n(ink)});
      } else if (kind < 70) {
        call({"SetTextStyle", "0", "0", n(std::vector{1, 2, 2, 3, 3, 0, 4, 11}[static_cast<size_t>(pick(0, 7))])});
      } else {
        const auto [x, y] = place(-100, 660, -30, 490);
        std::string text(static_cast<size_t>(pick(1, 40)), '\xDB');
        if (pick(0, 2) == 0) {
          for (char& ch : text) ch = static_cast<char>(pick(0, 3) ? pick(0, 255) : 0xDB);
        }
        call({"OutTextXY", n(x), n(y), Trace::Quote(text)});
      }
    }
  }
  return calls;
}

TEST(Drawing, RandomCallsDrawThePlainDrawing) {
  std::mt19937 rng(32);
  const std::vector<std::string> calls = RandomCalls(rng, 2000);
  EXPECT_EQ(FirstDrawingDifference(calls), "");
}

}  // namespace
}  // namespace mvk::test
