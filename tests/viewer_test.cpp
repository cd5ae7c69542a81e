// A recording watched in a front end that shows it (--replay): the very same
// run as its headless replay whatever the person does meanwhile (none of
// their keys reaches the game), at the recording's pace times the speed;
// back, the end, stop and take-over. The person's screen here keeps a clock
// that moves only as the program waits on it, so the pace is measured
// exactly, never by the time a test takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>

#include "menu/menu.h"
#include "platform/files/recording.h"
#include "platform/frontends/headless/headless.h"
#include "platform/host/viewer.h"
#include "platform/run.h"
#include "platform/speaker/speaker.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// The person: keys at moments of the screen's clock, and a key in answer to
// what the line beside the screen says (Q at the recording's end, say).
struct Person {
  std::vector<std::pair<int64_t, KeyEvent>> keys;
  std::function<std::optional<KeyEvent>(const std::string& where)> answer;
  // What they saw: each line the host had shown beside the screen, and when.
  std::vector<std::pair<int64_t, std::string>> lines;
  // What the screen's speaker sounded: each tone and when.
  std::vector<std::pair<int64_t, int>> tones;
  int64_t now = 0;
  int stuck = 0;  // times the program waited on the person, who does nothing more
};
Person gPerson;

class Ears final : public Speaker::Output {
 public:
  void Tone(int64_t momentMs, int hz) override { gPerson.tones.emplace_back(momentMs, hz); }
};
Ears gEars;

class Screen final : public Frontend {
 public:
  explicit Screen(Speaker& speaker) : speaker_(speaker) { speaker_.Attach(&gEars); }
  ~Screen() override { speaker_.Detach(&gEars); }
  void Show(const Machine&) override {}
  void ShowHint(const Hint& hint) override {
    if (gPerson.lines.empty() || gPerson.lines.back().second != hint.watching) {
      gPerson.lines.emplace_back(gPerson.now, hint.watching);
      if (gPerson.answer) {
        if (const auto key = gPerson.answer(hint.watching)) gPerson.keys.emplace_back(gPerson.now, *key);
      }
    }
  }
  void Take(const Machine&, KeyRead, std::vector<Input>& into) override {
    auto& keys = gPerson.keys;
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    while (!keys.empty() && keys.front().first <= gPerson.now) {
      into.push_back(Input::Of(keys.front().second));
      keys.erase(keys.begin());
    }
  }
  void Wait(std::optional<int64_t> until) override {
    int64_t next = kNever;
    for (const auto& [at, key] : gPerson.keys) next = std::min(next, at);
    const int64_t to = std::min(until.value_or(kNever), next);
    // Waiting for a person who does nothing more: a test's fault, or the
    // viewer's. The window closes.
    if (to == kNever) {
      ++gPerson.stuck;
      gPerson.keys.emplace_back(gPerson.now, KeyEvent::End());
      return;
    }
    gPerson.now = std::max(gPerson.now, to);
  }
  int64_t Now() override { return gPerson.now; }
  int64_t TimeOfDay() override { return 0; }
  void Close(const Machine&) override {}

 private:
  Speaker& speaker_;
};

Result<std::unique_ptr<Frontend>> MakeScreen(const FrontendSettings& settings) {
  return std::unique_ptr<Frontend>(std::make_unique<Screen>(settings.speaker));
}

const FrontendPart kParts[] = {{"screen", "", nullptr, MakeScreen}, HeadlessPart()};

struct Outcome {
  int status = 0;
  std::vector<std::string> trace;
  Machine machine;
};

Outcome RunWith(std::vector<std::string> args) {
  const std::string trace = TempPath("viewer-trace.txt");
  args.insert(args.begin(), "morvikanta");
  args.insert(args.end(), {"--trace", trace});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  Outcome o;
  o.status = RunProgram(static_cast<int>(argv.size()), argv.data(), kParts, RunMenu, &o.machine);
  std::string lines = ReadFile(trace);
  for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
    o.trace.push_back(lines.substr(at, end - at));
  }
  std::remove(trace.c_str());
  return o;
}

// Two games' worth of a session, with waits in the menu, the moves, the
// tune and a key during the think, its input ending in the second game.
const char kSession[] =
    "{wait 700}1\\r{wait 300}a{wait 900}b{wait 0}c{wait 400}d{wait 250}e{wait 300}f{wait 100}g{wait 2000}aab{wait 50}c"
    "dde{wait 2500}x\\r{wait 400}\\r{wait 200}gfedcba";

// The recording of `session` (in a file of its own) and its headless replay.
struct Recorded {
  std::string path = TempPath("viewer-session.txt");
  Outcome replay;
  int64_t length = 0;  // the moment its input ends
  explicit Recorded(const std::string& session) {
    RunWith({"--frontend=headless", "--keys", session, "--record", path});
    replay = RunWith({"--frontend=headless", "--replay", path});
    length = ParseRecording(ReadFile(path))->end.atMs;
  }
  ~Recorded() { std::remove(path.c_str()); }
};

// The moment the line first said `words`, or -1.
int64_t WhenSaid(const std::string& words) {
  for (const auto& [at, line] : gPerson.lines) {
    if (line.find(words) != std::string::npos) return at;
  }
  return -1;
}

// Watches the recording with the person's keys; Q at its end.
Outcome Watch(const Recorded& r, std::vector<std::pair<int64_t, KeyEvent>> keys, std::vector<std::string> more = {}) {
  gPerson = Person();
  gPerson.keys = std::move(keys);
  // Q once, as the line first says the recording's end.
  gPerson.answer = [asked = false](const std::string& where) mutable -> std::optional<KeyEvent> {
    if (where != "the end of the recording" || asked) return std::nullopt;
    asked = true;
    return KeyEvent::Char('q');
  };
  more.insert(more.begin(), {"--frontend=screen", "--replay", r.path});
  const Outcome o = RunWith(more);
  EXPECT_EQ(gPerson.stuck, 0) << "the run waited on the person, who had nothing more to do";
  return o;
}

KeyEvent Key(char c) { return KeyEvent::Char(static_cast<uint8_t>(c)); }

// The moves the line counted, from its first words ("move 0 of 13, 1x").
std::string Of() {
  const std::string& first = gPerson.lines.empty() ? std::string() : gPerson.lines.front().second;
  const size_t of = first.find(" of ");
  return of == std::string::npos ? "?" : first.substr(of + 4, first.find(',') - of - 4);
}

// Whatever speed the person watches at, whenever they pause, and whatever
// game keys they type meanwhile: the run is the headless replay's, and it
// takes the recording's own time over the speed, plus the pauses.
TEST(Viewer, PlaysTheVerySameRunAtItsPace) {
  const Recorded r(kSession);
  ASSERT_EQ(r.replay.status, 255);
  ASSERT_GT(r.length, 10000);
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, KeyEvent>> keys;
    int64_t endsAt;  // when the recording's end shows
    int64_t within;  // ms of rounding, a wait's at most each
  } cases[] = {
      {"1x", {}, r.length, 0},
      {"16x", {{0, Key('+')}, {0, Key('+')}, {0, Key('+')}, {0, Key('+')}}, r.length / 16, 60},
      {"1/4x", {{0, Key('-')}, {0, Key('-')}}, r.length * 4, 0},
      {"paused a second at 1.5 s", {{1500, Key(' ')}, {2500, Key(' ')}}, r.length + 1000, 0},
      {"2x from 3 s", {{3000, Key('+')}}, 3000 + (r.length - 3000) / 2, 60},
      {"the game's keys typed meanwhile",
       {{10, Key('a')}, {10, Key('\r')}, {800, Key('2')}, {2000, KeyEvent::Scan(scan::kUp)}, {2000, Key('x')}},
       r.length,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Watch(r, c.keys);
    EXPECT_EQ(o.status, r.replay.status);
    EXPECT_EQ(o.trace, r.replay.trace);
    const int64_t end = WhenSaid("the end of the recording");
    EXPECT_GE(end, c.endsAt - c.within);
    EXPECT_LE(end, c.endsAt + c.within);
  }
}

// The moves are counted as it starts, and said as it goes; the screen's
// speaker sounds the run's tones at their moments over the speed, and is
// silent while paused.
TEST(Viewer, SaysWhereItIsAndSoundsAtItsPace) {
  const Recorded r(kSession);
  Watch(r, {});
  const std::string of = Of();
  EXPECT_GT(std::stoi(of), 10);
  EXPECT_EQ(WhenSaid("move 0 of " + of + ", 1x"), 0);
  EXPECT_GT(WhenSaid("move " + of + " of " + of + ", 1x"), 0);
  const std::vector<std::pair<int64_t, int>> atOnce = gPerson.tones;
  // The longest time between two moves: the tune after the first game.
  int64_t tune = 0, longest = 0;
  for (size_t i = 1; i < gPerson.lines.size(); ++i) {
    if (gPerson.lines[i].first - gPerson.lines[i - 1].first > longest) {
      longest = gPerson.lines[i].first - gPerson.lines[i - 1].first;
      tune = gPerson.lines[i - 1].first;
    }
  }
  Watch(r, {{0, Key('+')}});
  EXPECT_GE(WhenSaid("move 3 of " + of + ", 2x"), 0);
  ASSERT_EQ(gPerson.tones.size(), atOnce.size());
  for (size_t i = 0; i < atOnce.size(); ++i) {
    EXPECT_EQ(gPerson.tones[i].second, atOnce[i].second);
    EXPECT_NEAR(static_cast<double>(gPerson.tones[i].first), atOnce[i].first / 2.0, 1.0);
  }
  // Paused in the tune: the tone stops at once, and nothing sounds until
  // it goes on.
  const int64_t pause = tune + longest / 2;
  Watch(r, {{pause, Key(' ')}, {pause + 5000, Key(' ')}});
  EXPECT_EQ(WhenSaid("paused"), pause);
  EXPECT_NE(std::find(gPerson.tones.begin(), gPerson.tones.end(), std::pair<int64_t, int>(pause, 0)), gPerson.tones.end());
  bool sounded = false;
  for (const auto& [at, hz] : gPerson.tones) {
    if (at > pause && at < pause + 5000) {
      EXPECT_EQ(hz, 0) << at;
    }
    sounded = sounded || (at >= pause + 5000 && hz != 0);
  }
  EXPECT_TRUE(sounded) << "the tune again once it goes on";
}

// Forward to a move, back to one, to the end: each run from its last start
// is the very same run, so the trace (which starts again with it) is the
// headless replay's, and so is a recording made meanwhile.
TEST(Viewer, GoingBackPlaysTheRunAgainUpToTheMove) {
  const Recorded r(kSession);
  const std::string again = TempPath("viewer-again.txt");
  const Outcome o = Watch(r,
                          {{100, Key('n')},
                           {100, Key('n')},
                           {150, Key('n')},
                           {200, KeyEvent::Scan(scan::kLeft)},
                           {300, Key('P')},
                           {5000, Key('e')}},
                          {"--record", again});
  EXPECT_EQ(o.trace, r.replay.trace);
  EXPECT_EQ(o.status, r.replay.status);
  // Two moves on and one more, fast; back to the start of the move shown,
  // and back once more from there: each shown at once, the waits before it
  // never waited.
  const std::string of = Of();
  const std::vector<std::pair<int64_t, std::string>> expected = {{100, "move 2 of " + of + ", 1x"},
                                                                 {150, "move 3 of " + of + ", 1x"},
                                                                 {200, "move 2 of " + of + ", 1x"},
                                                                 {300, "move 1 of " + of + ", 1x"}};
  for (const auto& line : expected) {
    EXPECT_NE(std::find(gPerson.lines.begin(), gPerson.lines.end(), line), gPerson.lines.end()) << line.second;
  }
  EXPECT_EQ(WhenSaid("the end of the recording"), 5000);
  EXPECT_EQ(RunWith({"--frontend=headless", "--replay", again}).trace, r.replay.trace);
  std::remove(again.c_str());
}

// Taking over: the person plays on from the moment shown, and the recording
// of their own starts with the recorded keys, so it replays to the game
// they took over.
TEST(Viewer, TakingOverRecordsAGameThatReplaysToIt) {
  const Recorded r(kSession);
  const std::string mine = TempPath("viewer-mine.txt");
  std::vector<std::pair<int64_t, KeyEvent>> keys = {{2600, Key('t')}};
  for (int i = 0; i < 30; ++i) keys.emplace_back(3000 + 700 * i, Key("cdegfab"[i % 7]));
  keys.emplace_back(30000, KeyEvent::CtrlBreak());
  const Outcome o = Watch(r, keys, {"--record", mine});
  EXPECT_EQ(o.status, 255);
  EXPECT_GT(o.trace.size(), 100u);
  EXPECT_NE(o.trace, r.replay.trace);
  const Outcome replayed = RunWith({"--frontend=headless", "--replay", mine});
  EXPECT_EQ(replayed.trace, o.trace);
  EXPECT_EQ(replayed.status, o.status);
  std::remove(mine.c_str());
}

// A session stopped in a delay (a signal as a move's click sounds) is
// watched to that very delay's end, where its headless replay stops.
TEST(Viewer, ASessionsStopInADelayEndsItThere) {
  const Recorded r(kSession);
  // Its first keys (1, Enter and two moves), and the stop 50 ms into the
  // click of the second move.
  std::string text = ReadFile(r.path);
  size_t cut = 0;
  for (int line = 0; line < 5; ++line) cut = text.find('\n', cut) + 1;
  text.resize(cut);
  const auto first = ParseRecording(text);
  ASSERT_TRUE(first);
  int64_t last = 0;
  for (const KeyItem& item : first->items) last += item.waitMs.value_or(0);
  std::ofstream(r.path, std::ios::binary | std::ios::trunc) << text << "stop " << last + 50 << "\n";
  const Outcome headless = RunWith({"--frontend=headless", "--replay", r.path});
  ASSERT_EQ(headless.status, 255);
  ASSERT_EQ(headless.trace.back().rfind("DelayMs ", 0), 0u) << headless.trace.back();
  const Outcome o = Watch(r, {});
  EXPECT_EQ(o.trace, headless.trace);
  // Held at the end of the tone the stop falls in.
  EXPECT_GE(WhenSaid("the end of the recording"), last + 50);
  EXPECT_LE(WhenSaid("the end of the recording"), last + 50 + 100);
}

// At the recording's end, Q lets its end through once, also where a
// recorder over the viewer holds it to the next moment (the input ending
// on the menu straight after a key): the run ends as the headless replay,
// and the recording made meanwhile replays so too.
TEST(Viewer, TheEndLetThroughEndsTheRunAsHeadless) {
  const Recorded r("{wait 500}1{wait 300}2");
  const std::string mine = TempPath("viewer-end.txt");
  const Outcome o = Watch(r, {}, {"--record", mine});
  EXPECT_EQ(o.status, r.replay.status);
  EXPECT_EQ(o.trace, r.replay.trace);
  EXPECT_EQ(RunWith({"--frontend=headless", "--replay", mine}).trace, r.replay.trace);
  std::remove(mine.c_str());
}

// Stopping earlier stops the session where it stands: no ^C on its screen.
TEST(Viewer, StoppingEndsTheRunWhereItStands) {
  const Recorded r("{wait 5000}1\\r");
  const Outcome o = Watch(r, {{2000, Key('q')}});
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.trace.back(), r.replay.trace[o.trace.size() - 1]);
  for (int row = 1; row <= kTextRows; ++row) EXPECT_EQ(TextRow(o.machine, row).find("^C"), std::string::npos) << row;
  EXPECT_EQ(std::find(o.trace.begin(), o.trace.end(), "GetKey -> 49"), o.trace.end());
}

// What carries over to the next run comes back as it was written; any other
// text (a damaged or foreign one) is a fresh state, never a partial one.
TEST(ViewerState, ComesBackFromItsTextAndFreshFromAnyOther) {
  ViewerState counted;
  counted.moves = 13;
  counted.target = ViewerState::kEnd;
  counted.speed = 6;
  counted.paused = true;
  for (const ViewerState& state : {ViewerState{}, counted}) {
    EXPECT_EQ(ViewerState::FromText(state.ToText()), state) << state.ToText();
  }
  EXPECT_EQ(counted.ToText(), "13 -1 6 1");
  for (const char* text : {"", "13 -1 6", "13 -1 6 1 ", " 13 -1 6 1", "13  -1 6 1", "13 -1 6 1 0", "13,-1,6,1",
                           "+13 -1 6 1", "13 -1 6 2", "13 -1 7 1", "13 -1 -1 1", "13 -2 6 1", "-2 -1 6 1",
                           "99999999999 -1 6 1", "13 -1 6 1x", "x", "13 -1 6 \n1"}) {
    EXPECT_EQ(ViewerState::FromText(text), ViewerState{}) << text;
  }
}

}  // namespace
}  // namespace mvk::test
