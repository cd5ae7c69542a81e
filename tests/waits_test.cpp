// The game's table of waits: the words every front end shows, the board's
// columns as places to click, and the waits said around the human's move.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game/board.h"
#include "game/moves.h"
#include "menu/waits.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "screen/picture.h"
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
      {Wait::Menu, " or click", "1/2: change, Enter: choose"},
      {Wait::Move, " or click", "A-G or click: your move"},
      {Wait::Move, "", "A-G: your move"},
      {Wait::AfterGame, " or click", "Enter: back to the menu"},
      {Wait::Nothing, " or click", ""},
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
    EXPECT_EQ(KeyAtPoint(GameWaits().move, text.x + 4 * text.size, text.y), text.text[0]);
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
  for (const Case& c : cases) EXPECT_EQ(KeyAtPoint(GameWaits().move, c.x, c.y), c.letter) << c.x << "," << c.y;
  EXPECT_EQ(KeyAtPoint(GameWaits().menu, 62, 305), std::nullopt);
}

// Passes every call on, noting the wait the game has said at each key read.
class WaitRecorder final : public Frontend {
 public:
  explicit WaitRecorder(std::unique_ptr<Frontend> inner) : inner_(std::move(inner)) {}
  void Present(const Machine& m) override { inner_->Present(m); }
  void Collect(Machine& m, KeyRead read) override {
    if (read == KeyRead::Key) reads.emplace(WaitName(wait_));
    inner_->Collect(m, read);
  }
  void Wait(Machine& m, std::optional<int64_t> deadline) override { inner_->Wait(m, deadline); }
  int64_t Now() override { return inner_->Now(); }
  int64_t TimeOfDay() override { return inner_->TimeOfDay(); }
  void Close(const Machine& m) override { inner_->Close(m); }
  void ShowWait(const WaitTable&, ::Wait wait) override { wait_ = wait; }
  ::Wait Said() const { return wait_; }

  std::set<std::string> reads;  // the waits said at the reads of keys

 private:
  std::unique_ptr<Frontend> inner_;
  ::Wait wait_ = ::Wait::Nothing;
};

TEST(Waits, TheHumansMoveIsReadWhileTheGameSaysSo) {
  StartHeadless("X D");
  auto recorder = std::make_unique<WaitRecorder>(std::move(Rt().frontend));
  WaitRecorder& r = *recorder;
  Rt().frontend = std::move(recorder);
  DescribeWaits(GameWaits());
  InitGraphicsService();
  StartNewGame();
  DrawBoard();
  ReadPlayerMove();
  EXPECT_EQ(r.reads, std::set<std::string>{"Move"});  // X, refused, and D
  EXPECT_EQ(r.Said(), Wait::Nothing);                  // the game works again
  EXPECT_EQ(Board[4][1], PlayerDisc);
}

}  // namespace
}  // namespace mvk::test
