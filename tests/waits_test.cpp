// The game's table of waits: the words every front end shows, the board's
// columns as places to click, and the waits said around the human's move.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "board/board.h"
#include "game/moves.h"
#include "menu/waits.h"
#include "platform/graphics.h"
#include "platform/frontends/headless/headless.h"
#include "platform/run.h"
#include "platform/system.h"
#include "pictures-and-sounds/picture.h"
#include "pictures-and-sounds/sound.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

TEST(Waits, WordsOfEachWait) {
  const WaitTable& t = GameWaits();
  struct Case {
    Wait wait;
    const char* orPoint;
    std::string words;
  };
  const Case cases[] = {
      {Wait::Menu, "%s or click", "1/2 or click: change, Enter: choose"},
      {Wait::Menu, nullptr, "1/2: change, Enter: choose"},
      {Wait::Move, "%s or click", "A-G or click: your move"},
      {Wait::Move, nullptr, "A-G: your move"},
      {Wait::AfterGame, "%s or click", "Enter or click: back to the menu"},
      {Wait::AfterGame, nullptr, "Enter: back to the menu"},
      {Wait::Nothing, "%s or click", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HintLine(Describe(t, c.wait), c.orPoint), c.words) << WaitName(c.wait);
  // The keys a page's buttons press.
  EXPECT_EQ(t.menu.hints[0].keys[1].code, '2');
  EXPECT_EQ(t.afterGame.hints[0].keys[0].code, 13);
}

TEST(Waits, AClickOnTheBoardIsItsColumnsLetter) {
  StartHeadless("");
  InitGraphicsService();
  StartNewGame();
  DrawBoard();
  // Each column's place is about its letter as drawn.
  const Machine& m = TheMachine();
  for (const GraphicsText& text : m.graphicsTexts) {
    if (text.text.size() != 1 || text.text[0] < 'A' || text.text[0] > 'G') continue;
    EXPECT_EQ(KeyAtPoint(GameWaits().move, {ZoneScreen::Graphics, text.x + 4 * text.size, text.y}), text.text[0]);
  }
  struct Case {
    int x, y;
    std::optional<uint8_t> letter;
  };
  const Case cases[] = {
      {62, 305, 'A'},  {62, 5, 'A'},   {105, 200, 'A'}, {106, 200, 'A'}, {107, 200, 'B'}, {314, 370, 'D'},
      {566, 30, 'G'},  {30, 100, 'A'}, {22, 100, 'A'},  {607, 100, 'G'}, {610, 384, 'G'}, {21, 100, {}},
      {611, 100, {}},  {314, 385, {}}, {314, 470, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyAtPoint(GameWaits().move, {ZoneScreen::Graphics, c.x, c.y}), c.letter) << c.x << "," << c.y;
  }
  EXPECT_EQ(KeyAtPoint(GameWaits().menu, {ZoneScreen::Graphics, 62, 305}), std::nullopt);
  EXPECT_EQ(KeyAtPoint(GameWaits().move, {ZoneScreen::Text, 4, 4}), std::nullopt);  // a text screen has no columns
}

// On the menu a click on an option's line is its key and one on the
// arrow's line is Enter; after a game a click anywhere is Enter. The lines'
// places are where the menu writes them.
TEST(Waits, AClickOnTheMenusLinesIsTheirKeyAndAfterAGameIsEnter) {
  const Machine menu = RunGame("").machine;
  struct Case {
    const WaitDescription& wait;
    ScreenPoint at;
    std::optional<uint8_t> key;
    const char* rowStarts;  // on the menu: what that text row holds
  };
  const Case cases[] = {
      {GameWaits().menu, {ZoneScreen::Text, 1, 4}, '1', "1 - Programmet spelar p\x86 "},
      {GameWaits().menu, {ZoneScreen::Text, 40, 4}, '1', "1 - Programmet spelar p\x86 "},
      {GameWaits().menu, {ZoneScreen::Text, 20, 6}, '2', "2 - Jag vill "},
      {GameWaits().menu, {ZoneScreen::Text, 1, 8}, 13, "->"},
      {GameWaits().menu, {ZoneScreen::Text, 1, 1}, std::nullopt, "             MORVIKANTA"},
      {GameWaits().menu, {ZoneScreen::Text, 5, 5}, std::nullopt, " "},
      {GameWaits().menu, {ZoneScreen::Text, 5, 15}, std::nullopt, "PROGRAM <=> SPELARE"},
      {GameWaits().menu, {ZoneScreen::Graphics, 5, 60}, std::nullopt, nullptr},
      {GameWaits().afterGame, {ZoneScreen::Graphics, 0, 0}, 13, nullptr},
      {GameWaits().afterGame, {ZoneScreen::Graphics, 639, 479}, 13, nullptr},
      {GameWaits().afterGame, {ZoneScreen::Graphics, 314, 200}, 13, nullptr},
      {GameWaits().afterGame, {ZoneScreen::Text, 1, 8}, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    EXPECT_EQ(KeyAtPoint(c.wait, c.at), c.key);
    if (c.rowStarts) {
      EXPECT_EQ(TextRow(menu, c.at.y).substr(0, std::string(c.rowStarts).size()), c.rowStarts);
    }
  }
}

// A point of a picture of the screen, at any scale, is the cell or pixel it
// shows.
TEST(Waits, APointOfAPictureIsThePointOfTheScreen) {
  Machine m;
  struct Case {
    VideoMode mode;
    int columns;
    int x, y, width, height;
    ZoneScreen screen;
    int sx, sy;
  };
  const Case cases[] = {
      {VideoMode::Text, 40, 0, 0, 640, 400, ZoneScreen::Text, 1, 1},
      {VideoMode::Text, 40, 639, 399, 640, 400, ZoneScreen::Text, 40, 25},
      {VideoMode::Text, 40, 16 * 3, 16 * 7 + 15, 640, 400, ZoneScreen::Text, 4, 8},
      {VideoMode::Text, 40, 2 * 16 * 3, 2 * 16 * 7, 1280, 800, ZoneScreen::Text, 4, 8},
      {VideoMode::Text, 80, 8 * 3, 16 * 7, 640, 400, ZoneScreen::Text, 4, 8},
      {VideoMode::Graphics, 40, 1279, 959, 1280, 960, ZoneScreen::Graphics, 639, 479},
      {VideoMode::Graphics, 40, 100, 100, 640, 480, ZoneScreen::Graphics, 100, 100},
      {VideoMode::Graphics, 40, 5, 5, 0, 0, ZoneScreen::Graphics, 3200, 2400},  // no picture: never a place
  };
  for (const Case& c : cases) {
    m.mode = c.mode;
    m.text.columns = c.columns;
    const ScreenPoint p = PointOnScreen(m, c.x, c.y, c.width, c.height);
    EXPECT_EQ(p.screen, c.screen) << c.x << "," << c.y;
    EXPECT_EQ(std::pair(p.x, p.y), std::pair(c.sx, c.sy)) << c.x << "," << c.y;
  }
}

// Passes every call on, noting the wait the front end was told at each key
// read.
class WaitRecorder final : public Frontend {
 public:
  explicit WaitRecorder(std::unique_ptr<Frontend> inner) : inner_(std::move(inner)) {}
  void Show(const Machine& m) override { inner_->Show(m); }
  void Take(const Machine& m, KeyRead read, std::vector<Input>& into) override {
    if (read == KeyRead::Key) reads.emplace(WaitName(told_));
    inner_->Take(m, read, into);
  }
  void Wait(std::optional<int64_t> until) override { inner_->Wait(until); }
  int64_t Now() override { return inner_->Now(); }
  int64_t TimeOfDay() override { return inner_->TimeOfDay(); }
  void Close(const Machine& m) override { inner_->Close(m); }
  void ShowHint(const Hint& hint) override { told_ = hint.wait; }
  ::Wait Told() const { return told_; }

  std::set<std::string> reads;  // the waits told at the reads of keys

 private:
  std::unique_ptr<Frontend> inner_;
  ::Wait told_ = ::Wait::Nothing;
};

// A game's board drawn over `frontend`, and the human's first move read.
void ReadAFirstMove(std::unique_ptr<Frontend> frontend) {
  StartRunWith(std::move(frontend));
  InitConsoleService();
  DescribeWaits(GameWaits());
  InitGraphicsService();
  StartNewGame();
  DrawBoard();
  ReadPlayerMove();
}

TEST(Waits, TheHumansMoveIsReadWhileTheGameSaysSo) {
  auto recorder = std::make_unique<WaitRecorder>(MakeHeadlessFrontend(*ParseKeyScript("X D"), 0));
  WaitRecorder& r = *recorder;
  ReadAFirstMove(std::move(recorder));
  EXPECT_EQ(r.reads, std::set<std::string>{"Move"});  // X, refused, and D
  TheRun().host.Present(TheMachine());                 // the next look at the screen
  EXPECT_EQ(r.Told(), Wait::Think);                    // the game goes on
  EXPECT_EQ(Board[4][1], PlayerDisc);
}

// Two quick clicks, on A and then on B: the second comes while the click of
// the first move sounds, and reaches the game as B, as the key B typed then
// would (the think drops it by the game's own rules).
TEST(Waits, AClickWhileTheGameGoesOnIsItsColumnsLetter) {
  class Clicks final : public Frontend {
   public:
    void Show(const Machine&) override {}
    void Take(const Machine&, KeyRead read, std::vector<Input>& into) override {
      const int x = clicks_ == 0 ? 62 : 146;  // the middles of A and B
      if (clicks_ < 2 && (clicks_ == 0 ? read == KeyRead::Key : now_ > 0)) {
        into.push_back(Input::At({ZoneScreen::Graphics, x, 200}));
        ++clicks_;
      }
    }
    void Wait(std::optional<int64_t> until) override { now_ = until.value_or(now_ + 1); }
    int64_t Now() override { return now_; }
    int64_t TimeOfDay() override { return 0; }
    void Close(const Machine&) override {}

   private:
    int64_t now_ = 0;
    int clicks_ = 0;
  };
  ReadAFirstMove(std::make_unique<Clicks>());
  EXPECT_EQ(Board[1][1], PlayerDisc);
  PlayClick();
  EXPECT_EQ(TheMachine().keyboard.codes, std::deque<uint8_t>{'B'});
}

// A key the wait names, pressed while the program delays (Enter during the
// tune, which looks at the keyboard only after its pass): the front end is
// told at once, and shows it with a frame, before the delay has ended.
TEST(Waits, AKeyTakenBeforeTheGameReadsItIsSaidAtOnce) {
  class Stub final : public Frontend {
   public:
    std::vector<std::string> log;
    void Show(const Machine&) override { log.push_back("show at " + std::to_string(now_)); }
    void ShowHint(const Hint& hint) override {
      log.push_back(std::string(WaitName(hint.wait)) + (hint.keyWaiting ? ", a key waits" : ""));
    }
    void Take(const Machine&, KeyRead, std::vector<Input>& into) override {
      if (now_ >= 100 && !pressed_) {
        into.push_back(Input::Of(KeyEvent::Char(13)));
        pressed_ = true;
      }
    }
    void Wait(std::optional<int64_t> until) override { now_ = std::min<int64_t>(now_ + 100, until.value_or(now_ + 100)); }
    int64_t Now() override { return now_; }
    int64_t TimeOfDay() override { return 0; }
    void Close(const Machine&) override {}

   private:
    int64_t now_ = 0;
    bool pressed_ = false;
  };
  auto stub = std::make_unique<Stub>();
  Stub& s = *stub;
  StartRunWith(std::move(stub));
  InitConsoleService();
  DescribeWaits(GameWaits());
  SayWaiting(Wait::AfterGame);
  DelayMs(300);
  EXPECT_EQ(s.log, (std::vector<std::string>{"AfterGame", "show at 0", "AfterGame, a key waits", "show at 100"}));
  EXPECT_EQ(TheMachine().keyboard.codes, std::deque<uint8_t>{13});  // for the game to read after the pass
}

}  // namespace
}  // namespace mvk::test
