// How fast the board is drawn, the computer thinks and whole games run,
// headless with every picture drawn and no trace.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/state.h"
#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/run.h"
#include "platform/system.h"
#include "bench/quiet_frontend.h"
#include "player/player.h"
#include "pictures-and-sounds/picture.h"

namespace {

void StartPlatform() { mvk::bench::StartQuietPlatform(); }

void BM_StartNewGameAndDrawBoard(benchmark::State& state) {
  StartPlatform();
  for (auto _ : state) {
    StartNewGame();
    DrawBoard();
  }
}
BENCHMARK(BM_StartNewGameAndDrawBoard);

void BM_FloodFillWholeScreen(benchmark::State& state) {
  StartPlatform();
  StartNewGame();
  int16_t colour = 1;
  for (auto _ : state) {
    // Each round paints every pixel of the empty screen a new colour.
    SetFillStyle(SolidFill, colour);
    FloodFill(320, 240, 15);
    colour = static_cast<int16_t>(colour % 14 + 1);
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FloodFillWholeScreen);

// Squares of growing side: the same time per pixel at every size shows that
// the fill looks at each pixel a fixed number of times.
void BM_FloodFillSquare(benchmark::State& state) {
  StartPlatform();
  StartNewGame();
  const auto side = static_cast<int16_t>(state.range(0));
  SetColor(White);
  Line(0, 0, side, 0);
  Line(side, 0, side, side);
  Line(side, side, 0, side);
  Line(0, side, 0, 0);
  int16_t colour = 1;
  for (auto _ : state) {
    SetFillStyle(SolidFill, colour);
    FloodFill(1, 1, White);
    colour = static_cast<int16_t>(colour % 14 + 1);
  }
  state.SetItemsProcessed(state.iterations() * (side - 1) * (side - 1));
}
BENCHMARK(BM_FloodFillSquare)->Arg(30)->Arg(60)->Arg(120)->Arg(240)->Arg(479);

// A position from the middle of a game.
void SetUpMiddleGame() {
  StartPlatform();
  StartNewGame();
  DrawBoard();
  const char* discs[] = {"A1P", "B1H", "C1P", "D1H", "D2P", "C2H", "E1P", "E2H", "D3P", "F1H"};
  for (const char* d : discs) Board[d[0] - 'A' + 1][d[1] - '0'] = d[2] == 'P' ? ProgramDisc : PlayerDisc;
}

void BM_EvaluateMove(benchmark::State& state) {
  SetUpMiddleGame();
  for (auto _ : state) {
    EvaluateMove(4, 4, -2, 0);
    benchmark::DoNotOptimize(MoveScore);
  }
}
BENCHMARK(BM_EvaluateMove);

void BM_ChooseProgramMove(benchmark::State& state) {
  SetUpMiddleGame();
  Cell saved[9][8];
  std::memcpy(saved, Board, sizeof Board);
  for (auto _ : state) {
    ChooseProgramMove();
    state.PauseTiming();
    std::memcpy(Board, saved, sizeof Board);  // every call sees the same position
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChooseProgramMove);

// Whole runs of the program: five games from the menu, the human dropping
// discs column by column, every picture and every sound call made.
void BM_WholeGames(benchmark::State& state) {
  std::string keys;
  for (int game = 0; game < 5; ++game) {
    keys += "\\r";
    for (int i = 0; i < 6; ++i) keys += "abcdefg";
    keys += "\\r";
  }
  std::string script = keys + "2\\r";  // and quit
  std::vector<std::string> args = {"morvikanta", "--frontend=headless", "--keys", script, "--clock", "10:00:00.00"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const mvk::FrontendPart parts[] = {mvk::HeadlessPart()};
  for (auto _ : state) {
    benchmark::DoNotOptimize(mvk::RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu));
  }
  state.SetItemsProcessed(state.iterations() * 5);
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 5), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeGames)->Unit(benchmark::kMillisecond);

// What going back in a watched recording costs (platform/host/viewer.h):
// the game run again from the start of a recording of one whole game, to
// its end, with no frames, no sound and no waiting, as a headless replay
// plays it.
void BM_RecordedGameAgain(benchmark::State& state) {
  const std::string path = "/tmp/morvikanta-bench-" + std::to_string(::getpid()) + ".rec";
  const mvk::FrontendPart parts[] = {mvk::HeadlessPart()};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "morvikanta");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return mvk::RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu);
  };
  std::string game = "\\r";
  for (int i = 0; i < 6; ++i) game += "{wait 200}a{wait 300}b{wait 250}c{wait 400}d{wait 150}e{wait 350}f{wait 100}g";
  run({"--frontend=headless", "--keys", game + "{wait 2000}x\\r2\\r", "--record", path});
  for (auto _ : state) benchmark::DoNotOptimize(run({"--frontend=headless", "--replay", path}));
  std::remove(path.c_str());
}
BENCHMARK(BM_RecordedGameAgain)->Unit(benchmark::kMicrosecond);

}  // namespace
