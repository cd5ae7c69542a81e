// How long the block form's cells take at the usual terminal sizes: the
// board the first time (every cell looked at, the cache empty), the common
// frame after a move (the same board with one more disc), and a frame that
// changed nothing. The board is drawn by the game's own code, headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bench/quiet_frontend.h"
#include "platform/frontends/terminal/blockcells.h"
#include "platform/graphics.h"
#include "platform/run.h"
#include "platform/system.h"
#include "pictures-and-sounds/layout.h"
#include "pictures-and-sounds/picture.h"

namespace {

struct Pictures {
  std::vector<uint8_t> board;     // a game under way: the board and some discs
  std::vector<uint8_t> nextMove;  // the same with one more disc
};

void DropDisc(int16_t column, int16_t row, int16_t colour) {
  SetColor(colour);
  Circle(DiscX(column), DiscY(row), DiscRadius);
  SetFillStyle(SolidFill, colour);
  FloodFill(DiscX(column), DiscY(row), colour);
}

const Pictures& GamePictures() {
  static const Pictures pictures = [] {
    mvk::bench::StartQuietPlatform();
    StartNewGame();
    DrawBoard();
    const struct {
      int16_t column, row, colour;
    } moves[] = {{4, 1, Blue}, {4, 2, Red}, {3, 1, Blue}, {5, 1, Red}, {2, 1, Blue}, {1, 1, Red}, {3, 2, Blue}};
    for (const auto& m : moves) DropDisc(m.column, m.row, m.colour);
    Pictures p;
    p.board = mvk::TheRun().machine.pixels;
    DropDisc(5, 2, Red);
    p.nextMove = mvk::TheRun().machine.pixels;
    return p;
  }();
  return pictures;
}

bool Drawn(benchmark::State& state) {
  const std::vector<uint8_t>& board = GamePictures().board;
  if (std::count(board.begin(), board.end(), uint8_t{14}) == 0) {
    state.SkipWithError("no board was drawn (is EGAVGA.BGI in the current folder?)");
    return false;
  }
  return true;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A fresh converter each time: every cell sampled and found anew.
void BM_BlockCellsFirstFrame(benchmark::State& state) {
  if (!Drawn(state)) return;
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  for (auto _ : state) {
    mvk::BlockConverter converter;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(converter.Convert(GamePictures().board, columns, rows).data());
    state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
  }
}
BENCHMARK(BM_BlockCellsFirstFrame)->Args({80, 25})->Args({100, 37})->Args({200, 60})->UseManualTime();

// The frame after a move, the new disc's cells not yet in the cache.
void BM_BlockCellsNextMove(benchmark::State& state) {
  if (!Drawn(state)) return;
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  for (auto _ : state) {
    mvk::BlockConverter converter;
    converter.Convert(GamePictures().board, columns, rows);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(converter.Convert(GamePictures().nextMove, columns, rows).data());
    state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - start));
  }
}
BENCHMARK(BM_BlockCellsNextMove)->Args({80, 25})->Args({100, 37})->Args({200, 60})->UseManualTime();

// The disc comes and goes each frame: the changed cells all from the cache.
void BM_BlockCellsNextMoveCached(benchmark::State& state) {
  if (!Drawn(state)) return;
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  mvk::BlockConverter converter;
  bool disc = false;
  for (auto _ : state) {
    disc = !disc;
    benchmark::DoNotOptimize(
        converter.Convert(disc ? GamePictures().nextMove : GamePictures().board, columns, rows).data());
  }
}
BENCHMARK(BM_BlockCellsNextMoveCached)->Args({80, 25})->Args({100, 37})->Args({200, 60});

// Nothing changed: what finding that out costs.
void BM_BlockCellsSameFrame(benchmark::State& state) {
  if (!Drawn(state)) return;
  const int columns = static_cast<int>(state.range(0)), rows = static_cast<int>(state.range(1));
  mvk::BlockConverter converter;
  for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(GamePictures().board, columns, rows).data());
}
BENCHMARK(BM_BlockCellsSameFrame)->Args({80, 25})->Args({100, 37})->Args({200, 60});

}  // namespace
