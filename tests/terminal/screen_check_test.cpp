// Whole games, each frame rendered for terminals of every form at 40x12,
// 80x24 and 200x60 (blocks in 256 and 24-bit colours, sixel with colour
// registers of each picture's own and kept between them, kitty), and what
// each terminal makes of the bytes: its cells through libvterm, its pictures
// through the pixel model. After every frame the cells are those that a
// plain writing of the renderer's cells gives (each changed cell on its own:
// the cursor put there, its whole pen from a reset, its character), as the
// renderer wrote them before it kept its pen and cursor and chose its moves;
// and the picture is the machine's screen, each pixel of it the screen
// pixel its centre falls on.
//
// The games are random whole ones, headless on the virtual clock, with the
// menu's options changed now and then, two to a run. MORVIKANTA_SCREEN_GAMES
// sets how many (2 by default; tests/terminal/screen_check.sh plays many).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/frontends/terminal/escapes.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/machine/cp437.h"
#include "platform/run.h"
#include "pictures-and-sounds/picture.h"
#include "tests/terminal/pixel_screen.h"
#include "tests/terminal/terminal_screen.h"

namespace mvk {
namespace {

// One terminal the frames go to.
struct Terminal {
  Terminal(std::string terminalName, GraphicsForm graphicsForm, bool colours24, bool keptRegisters,
           const TerminalSize& terminalSize)
      : name(std::move(terminalName)), form(graphicsForm), truecolour(colours24), size(terminalSize),
        renderer(form, truecolour), screen(size.columns, size.rows), plain(size.columns, size.rows),
        plainCells(size.columns, size.rows) {
    renderer.SetColourRegistersKept(keptRegisters);
    if (form != GraphicsForm::Blocks) pixels.emplace(size);
  }

  std::string name;
  GraphicsForm form;
  bool truecolour;
  TerminalSize size;
  ScreenRenderer renderer;
  test::TerminalScreen screen;
  test::TerminalScreen plain;  // the plain writing's
  CellGrid plainCells;
  std::optional<test::TerminalModel> pixels;
  int frames = 0;
  bool failed = false;  // the first fault is told, the rest would repeat it
};

std::vector<std::unique_ptr<Terminal>> MakeTerminals() {
  struct Kind {
    const char* name;
    GraphicsForm form;
    bool truecolour, keptColours;
  };
  const Kind kinds[] = {{"blocks, 256 colours", GraphicsForm::Blocks, false, false},
                        {"blocks, 24-bit colours", GraphicsForm::Blocks, true, false},
                        {"sixel", GraphicsForm::Sixel, false, false},
                        {"sixel, registers kept, 24-bit colours", GraphicsForm::Sixel, true, true},
                        {"kitty", GraphicsForm::Kitty, false, false}};
  std::vector<std::unique_ptr<Terminal>> terminals;
  for (const auto& [columns, rows] : {std::pair{40, 12}, std::pair{80, 24}, std::pair{200, 60}}) {
    for (const Kind& k : kinds) {
      const bool pixels = k.form != GraphicsForm::Blocks;
      const TerminalSize size{columns, rows, pixels ? 8 : 0, pixels ? 16 : 0};
      terminals.push_back(std::make_unique<Terminal>(
          std::string(k.name) + " " + std::to_string(columns) + "x" + std::to_string(rows), k.form, k.truecolour,
          k.keptColours, size));
    }
  }
  return terminals;
}

// The cells of `now` that differ from `before`, each written on its own.
std::string PlainWriting(const CellGrid& before, const CellGrid& now, bool truecolour) {
  std::string out;
  for (int row = 0; row < now.rows; ++row) {
    for (int column = 0; column < now.columns; ++column) {
      const Cell& c = now.At(column, row);
      if (c == before.At(column, row)) continue;
      MoveTo(out, column, row);
      AppendPenChange(std::nullopt, c.pen, c.ch, truecolour, out);
      AppendUtf8(out, c.ch);
    }
  }
  return out;
}

// What the pixel model should show: the machine's graphics screen scaled
// into the picture's place, nothing elsewhere (nor on a text screen). A
// sixel's colours are whole percentages: `sixel` takes each to the nearest
// and back.
std::vector<uint32_t> PictureOf(const Machine& m, const TerminalSize& size, bool sixel) {
  auto level = [&](uint8_t v) {
    return sixel ? static_cast<uint32_t>(((v * 100 + 127) / 255 * 255 + 50) / 100) : uint32_t{v};
  };
  const int width = size.columns * size.cellWidth, height = size.rows * size.cellHeight;
  std::vector<uint32_t> px(static_cast<size_t>(width * height), 0);
  if (m.mode != VideoMode::Graphics) return px;
  const PixelPlace place = PlacePixels(FitPicture(size, 1), size, 0, 0);
  const int left = place.at.column * size.cellWidth, top = place.at.row * size.cellHeight;
  const int w = place.picture.Width(), h = place.picture.Height();
  for (int y = 0; y < h; ++y) {
    const int sy = (2 * y + 1) * kScreenHeight / (2 * h);
    for (int x = 0; x < w; ++x) {
      const int sx = (2 * x + 1) * kScreenWidth / (2 * w);
      const Rgb& c = m.palette[m.pixels[static_cast<size_t>(sy * kScreenWidth + sx)] & 15];
      px[static_cast<size_t>((top + y) * width + left + x)] = 0xFF000000u | level(c.r) << 16 | level(c.g) << 8 | level(c.b);
    }
  }
  return px;
}

std::string Where(const Terminal& t, int column, int row) {
  return t.name + ", frame " + std::to_string(t.frames) + ", cell " + std::to_string(column) + "," +
         std::to_string(row) + ": the terminal has '" + t.screen.Line(row) + "', the plain writing '" +
         t.plain.Line(row) + "'";
}

std::vector<std::unique_ptr<Terminal>>* gTerminals = nullptr;

void Frame(const Machine& m) {
  for (auto& tp : *gTerminals) {
    Terminal& t = *tp;
    if (t.failed) continue;
    std::string out;
    t.renderer.Render(m, t.size, out);
    if (out.empty()) continue;
    ++t.frames;
    t.screen.Feed(out);
    t.plain.Feed(PlainWriting(t.plainCells, t.renderer.Cells(), t.truecolour));
    t.plainCells = t.renderer.Cells();
    const std::vector<test::TerminalScreen::Shown> shown = t.screen.All(), plain = t.plain.All();
    for (size_t i = 0; i < shown.size() && !t.failed; ++i) {
      if (shown[i] == plain[i]) continue;
      ADD_FAILURE() << Where(t, static_cast<int>(i) % t.size.columns, static_cast<int>(i) / t.size.columns);
      t.failed = true;
    }
    if (!t.pixels || t.failed) continue;
    t.pixels->Feed(out);
    if (t.pixels->Pixels() != PictureOf(m, t.size, t.form == GraphicsForm::Sixel)) {
      ADD_FAILURE() << t.name << ", frame " << t.frames << ": the picture is not the screen's";
      t.failed = true;
    }
  }
}

// The headless front end, each frame also shown to the terminals, and the
// keys that matter told them as the terminal front end tells its own.
class Watched final : public Frontend {
 public:
  explicit Watched(std::unique_ptr<Frontend> inner) : inner_(std::move(inner)) {}
  void Show(const Machine& m) override {
    inner_->Show(m);
    Frame(m);
  }
  void ShowHint(const Hint& hint) override {
    inner_->ShowHint(hint);
    for (auto& t : *gTerminals) t->renderer.SetHint(HintLine(*hint.keys, " or click") + "   Ctrl-C: quit");
  }
  void Take(const Machine& m, KeyRead read, std::vector<Input>& into) override { inner_->Take(m, read, into); }
  void Wait(std::optional<int64_t> until) override { inner_->Wait(until); }
  int64_t Now() override { return inner_->Now(); }
  int64_t TimeOfDay() override { return inner_->TimeOfDay(); }
  void Close(const Machine& m) override { inner_->Close(m); }

 private:
  std::unique_ptr<Frontend> inner_;
};

Result<std::unique_ptr<Frontend>> MakeWatched(const FrontendSettings& settings) {
  auto inner = HeadlessPart().make(settings);
  if (!inner) return inner.Why();
  return std::unique_ptr<Frontend>(std::make_unique<Watched>(std::move(*inner)));
}

// A random whole game's keys: now and then the other strategy first, then
// the columns (a full one is no move, so there are more than a board holds),
// and after the game a key for the tune and Enter for the menu.
std::string GameKeys(std::mt19937& rng) {
  std::string keys = rng() % 3 == 0 ? "1\r" : "\r";
  for (int i = 0; i < 60; ++i) keys += static_cast<char>('a' + rng() % 7);
  return keys + "\r";
}

TEST(TerminalScreens, EveryFrameOfWholeGamesShowsWhatThePlainWritingShows) {
  const char* asked = std::getenv("MORVIKANTA_SCREEN_GAMES");
  const int games = asked ? std::max(1, std::atoi(asked)) : 2;
  std::vector<std::unique_ptr<Terminal>> terminals = MakeTerminals();
  gTerminals = &terminals;
  std::mt19937 rng(20240601);
  static const FrontendPart kParts[] = {{"headless", "", nullptr, MakeWatched}};
  // Two games a run: the second draws the board anew over the first's.
  for (int played = 0; played < games; played += 2) {
    std::string keys;
    for (int i = played; i < std::min(games, played + 2); ++i) keys += GameKeys(rng);
    keys += "2\r";  // and quit from the menu
    const std::string clock = "0" + std::to_string(rng() % 10) + ":" + std::to_string(10 + rng() % 50) + ":00.00";
    std::vector<std::string> args = {"morvikanta", "--frontend=headless", "--keys", keys, "--clock", clock};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    GraphDriver = 0;  // a fresh process starts with the graphics globals at zero
    GraphMode = 0;
    RunProgram(static_cast<int>(argv.size()), argv.data(), kParts, RunMenu);
  }
  for (const auto& t : terminals) EXPECT_GT(t->frames, 10 * games) << t->name;
  gTerminals = nullptr;
}

}  // namespace
}  // namespace mvk
