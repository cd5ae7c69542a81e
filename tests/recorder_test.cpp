// The recorder's clock: when a key reaches the program, and the moment it is
// written with, as the services call the host's loop.
#include "platform/host/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/frontends/scriptplayer.h"

namespace mvk {
namespace {

// A loop whose keys arrive where the test says: at the next look
// (Collect), or after a wait of `waitTakes` ms.
class Device final : public KeySource {
 public:
  std::vector<KeyEvent> arriving;
  int64_t waitTakes = 0;
  int64_t now = 5000;
  int64_t timeOfDay = 12 * 3600000 + 57;  // 12:00:00.057

  void Collect(Machine& m, KeyRead) override { Deliver(m); }
  void Wait(Machine& m, std::optional<int64_t> deadline) override {
    now = deadline ? std::max(now, *deadline) : now + waitTakes;
    Deliver(m);
  }
  int64_t Now() override { return now; }
  int64_t TimeOfDay() override { return timeOfDay; }
  // The recording as a page keeps it from what it is told.
  void Recorded(std::string_view added, std::string_view last) override {
    lines += added;
    kept = lines + std::string(last);
  }
  std::string lines, kept;

 private:
  void Deliver(Machine& m) {
    for (const KeyEvent& e : arriving) m.keyboard.Post(e);
    arriving.clear();
  }
};

struct Session {
  std::unique_ptr<Device> owned;
  Device* device;
  Recorder recorder;
  Machine machine;

  Session() : Session(std::make_unique<Device>()) {}
  explicit Session(std::unique_ptr<Device> d) : owned(std::move(d)), device(owned.get()), recorder(*device, nullptr) {}

  // GetKey as the service does it: a look, then waits until a key is there.
  uint8_t GetKey() {
    recorder.Collect(machine, KeyRead::Key);
    while (machine.keyboard.codes.empty()) {
      recorder.Wait(machine, std::nullopt);
      recorder.Collect(machine, KeyRead::Key);
    }
    const uint8_t code = machine.keyboard.codes.front();
    machine.keyboard.codes.pop_front();
    return code;
  }
  bool Poll() {
    recorder.Collect(machine, KeyRead::Poll);
    return !machine.keyboard.codes.empty();
  }
  void Delay(int64_t ms) {
    recorder.Delayed(machine, ms);
    recorder.Wait(machine, device->now + ms);
  }
  // The script the recording holds so far: its lines between the clock's
  // and the end's, one key each.
  std::string Script() const {
    const std::string text = recorder.Text();
    const size_t first = text.find('\n') + 1;
    std::string script;
    for (size_t at = first, end; (end = text.find('\n', at)) != text.rfind('\n'); at = end + 1) {
      script += text.substr(at, end - at);
    }
    return script;
  }
};

TEST(Recorder, KeysTypedDuringTheThinkWaitForTheClockToMove) {
  Session s;
  s.device->waitTakes = 250;
  s.device->arriving = {};
  // The person types 1 a quarter of a second into the wait.
  s.recorder.Collect(s.machine, KeyRead::Key);
  s.device->arriving = {KeyEvent::Char('1')};
  s.recorder.Wait(s.machine, std::nullopt);
  s.recorder.Collect(s.machine, KeyRead::Key);
  ASSERT_EQ(s.machine.keyboard.codes.size(), 1u);
  s.machine.keyboard.codes.clear();
  // Keys typed while the program thinks: every poll at this moment sees
  // nothing, however many there are.
  s.device->arriving = {KeyEvent::Char('a'), KeyEvent::Scan(scan::kUp)};
  EXPECT_FALSE(s.Poll());
  EXPECT_FALSE(s.Poll());
  // They reach the program with the next delay, stamped at its end.
  s.Delay(100);
  EXPECT_EQ(s.machine.keyboard.codes, (std::deque<uint8_t>{'a', 0, scan::kUp}));
  EXPECT_EQ(s.Script(), "{wait 250}1{wait 100}a{wait 0}\\x00\\x48");
  EXPECT_EQ(s.recorder.Clock(), 350);
}

TEST(Recorder, AKeyThatCameDuringTheThinkIsSeenByTheNextWaitOneMillisecondOn) {
  Session s;
  s.device->arriving = {KeyEvent::Char('1')};
  EXPECT_EQ(s.GetKey(), '1');  // there at the first look: moment 0
  s.device->arriving = {KeyEvent::Char('b')};
  EXPECT_FALSE(s.Poll());
  // The next GetKey at the same moment: the key is held until the wait,
  // which takes no real time and still moves the clock on by 1 ms.
  EXPECT_EQ(s.GetKey(), 'b');
  EXPECT_EQ(s.Script(), "{wait 0}1{wait 1}b");
}

TEST(Recorder, TheClockMovesByDelaysAndWaitsOnly) {
  Session s;
  s.device->waitTakes = 1234;
  s.device->arriving = {};
  s.recorder.Collect(s.machine, KeyRead::Key);
  s.device->now += 777;  // the program works: no time on its clock
  s.Delay(40);
  s.device->arriving = {KeyEvent::Char('x')};
  s.device->waitTakes = 0;
  s.recorder.Collect(s.machine, KeyRead::PollAsWait);  // the tune's poll, after the delay
  EXPECT_EQ(s.machine.keyboard.codes, std::deque<uint8_t>{'x'});
  s.machine.keyboard.codes.clear();
  s.device->waitTakes = 1234;
  s.device->arriving = {KeyEvent::Char('\r')};
  s.recorder.Wait(s.machine, std::nullopt);
  EXPECT_EQ(s.recorder.Clock(), 40 + 1234);
  EXPECT_EQ(s.Script(), "{wait 40}x{wait 1234}\\x0D");
  // The time of day is the start's (in whole hundredths) plus the clock.
  EXPECT_EQ(s.recorder.TimeOfDay(), 12 * 3600000 + 50 + 40 + 1234);
  EXPECT_EQ(s.recorder.Text().substr(0, 18), "clock 12:00:00.05\n");
}

TEST(Recorder, CtrlBreakIsRecordedAndTheEndOfInputEndsTheScript) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> arriving;
    bool breakNoted, inputEnded;
    const char* script;
  } cases[] = {
      {"a key and Ctrl-Break", {KeyEvent::Char('a'), KeyEvent::CtrlBreak()}, true, false, "{wait 10}a{wait 0}{break}"},
      {"the end of input", {KeyEvent::End()}, false, true, ""},
      {"a key, then the end", {KeyEvent::Char('a'), KeyEvent::End()}, false, true, "{wait 10}a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Delay(10);
    s.device->arriving = c.arriving;
    s.recorder.Collect(s.machine, KeyRead::Poll);
    EXPECT_EQ(s.machine.keyboard.breakNoted, c.breakNoted);
    EXPECT_EQ(s.machine.keyboard.inputEnded, c.inputEnded);
    EXPECT_EQ(s.Script(), c.script);
    EXPECT_EQ(s.recorder.LastLines(), "end 10\n");
  }
}

TEST(Recorder, AKeyDuringADelayIsSeenAtItsEndEvenByAConsoleWrite) {
  Session s;
  s.recorder.Collect(s.machine, KeyRead::Poll);
  // A Ctrl-Break in a delay is noted at once (a console write acts on it),
  // stamped at the delay's end.
  s.recorder.Delayed(s.machine, 300);
  s.device->arriving = {KeyEvent::CtrlBreak()};
  s.recorder.Wait(s.machine, s.device->now + 300);
  EXPECT_TRUE(s.machine.keyboard.breakNoted);
  EXPECT_EQ(s.Script(), "{wait 300}{break}");
}

TEST(Recorder, WhatWasHeldReachesTheProgramWithADelayThatNeverWaits) {
  Session s;
  s.recorder.Collect(s.machine, KeyRead::Poll);
  s.device->arriving = {KeyEvent::CtrlBreak()};
  s.recorder.Collect(s.machine, KeyRead::Poll);
  EXPECT_FALSE(s.machine.keyboard.breakNoted);
  // A delay whose time has passed already (a tone behind): no wait at all.
  s.recorder.Delayed(s.machine, 25);
  EXPECT_TRUE(s.machine.keyboard.breakNoted);
  EXPECT_EQ(s.Script(), "{wait 25}{break}");
}

// Gaps longer than a {wait} says (days of the tune between two keys; past
// 2^31 ms) are written so that the replay reads them, each key pressed again
// at the very moment it was recorded, the end too.
TEST(Recorder, LongGapsReplayToTheirMoments) {
  Session s;
  s.recorder.Collect(s.machine, KeyRead::Poll);
  s.recorder.Delayed(s.machine, 3'000'000'000);  // the tune, for 35 days
  s.device->arriving = {KeyEvent::Char('x')};
  s.recorder.Wait(s.machine, s.device->now + 1);
  s.device->waitTakes = 1'200'000'000;  // then a wait for a key, 14 days
  s.recorder.Collect(s.machine, KeyRead::Line);
  s.device->arriving = {KeyEvent::Char('\r')};
  s.recorder.Wait(s.machine, std::nullopt);
  s.recorder.Delayed(s.machine, 2'500'000'000);
  const int64_t end = s.recorder.Clock();

  const auto r = ParseRecording(s.recorder.Text());
  ASSERT_TRUE(r) << r.Why().message << "\n" << s.recorder.Text();
  ScriptPlayer player(r->items, r->pauses, r->end);
  Keyboard k;
  std::vector<Input> pressed;
  for (const int64_t at : {int64_t{3'000'000'000}, int64_t{4'200'000'000}}) {
    player.Wait(std::nullopt);
    EXPECT_EQ(player.Now(), at);
    player.Take(k, KeyRead::Key, pressed);
  }
  ASSERT_EQ(pressed.size(), 2u);
  EXPECT_EQ(pressed[1].key, KeyEvent::Char('\r'));
  player.Wait(std::nullopt);
  EXPECT_EQ(player.Now(), end);
  EXPECT_TRUE(player.Ended());
}

// One key a line: a file cut anywhere (a full disk, a limit on file sizes,
// trimmed to its last whole line) keeps every key whose line was whole.
TEST(Recorder, ACutFileKeepsEveryWholeKey) {
  Session s;
  std::vector<size_t> ends;  // where each key's text ends in the file
  for (const KeyEvent key : {KeyEvent::Char('1'), KeyEvent::Scan(scan::kUp), KeyEvent::Char('\r'), KeyEvent::CtrlBreak()}) {
    s.device->arriving = {key};
    s.Delay(37);
    ends.push_back(s.recorder.Text().size() - s.recorder.LastLines().size());
  }
  const std::string text = s.recorder.Text();
  const auto full = ParseRecording(text);
  ASSERT_TRUE(full);
  const std::vector<KeyItem>& all = full->items;
  ASSERT_EQ(all.size(), ends.size());
  for (size_t cut = text.find('\n') + 1; cut < text.size(); ++cut) {
    const std::string kept = text.substr(0, text.rfind('\n', cut - 1) + 1);
    const auto r = ParseRecording(kept);
    ASSERT_TRUE(r) << "cut at " << cut;
    const size_t whole = static_cast<size_t>(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= cut; }));
    EXPECT_EQ(r->items, std::vector<KeyItem>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(whole))) << "cut at " << cut;
  }
}

// An ending signal is the session's stop: held while the clock stands still
// (the think), as a key is, and stamped where the program meets it, which
// the last line says.
TEST(Recorder, TheStopIsHeldAndStampedAsAKeyIs) {
  struct Case {
    const char* name;
    bool inTheThink;
    const char* last;
  } cases[] = {{"in the think", true, "stop 60\n"}, {"in a wait for a key", false, "stop 250\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.device->arriving = {KeyEvent::Char('1')};
    EXPECT_EQ(s.GetKey(), '1');  // moment 0
    if (c.inTheThink) {
      s.device->arriving = {KeyEvent::Stopped()};
      s.recorder.Collect(s.machine, KeyRead::Poll);
      EXPECT_FALSE(s.machine.keyboard.stopped);
      s.Delay(60);
    } else {
      s.device->waitTakes = 250;
      s.recorder.Collect(s.machine, KeyRead::Key);
      s.device->arriving = {KeyEvent::Stopped()};
      s.recorder.Wait(s.machine, std::nullopt);
    }
    EXPECT_TRUE(s.machine.keyboard.stopped);
    EXPECT_EQ(s.recorder.LastLines(), c.last);
    const auto r = ParseRecording(s.recorder.Text());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->end.kind, ScriptEnd::Kind::Stop);
  }
}

// The front end has the recording as it stands after every key and every
// delay: a page's save during the tune holds the move that won the game.
TEST(Recorder, TheFrontEndHasTheRecordingAsItStandsAtEveryChange) {
  Session s;
  s.device->waitTakes = 400;
  s.recorder.Collect(s.machine, KeyRead::Key);
  s.device->arriving = {KeyEvent::Char('d')};  // the winning move
  s.recorder.Wait(s.machine, std::nullopt);
  ASSERT_EQ(s.machine.keyboard.codes, std::deque<uint8_t>{'d'});
  for (int note = 0; note < 3; ++note) {
    s.Delay(90);  // the tune
    EXPECT_EQ(s.device->kept, s.recorder.Text());
  }
  EXPECT_NE(s.device->kept.find("}d\n"), std::string::npos) << s.device->kept;
  EXPECT_EQ(s.recorder.LastLines(), "end 670\n");
}

// Once every item is pressed, the input ends (or the session stops) at the
// moment the recording gives, not before.
TEST(ScriptPlayer, TheEndComesAtItsMoment) {
  using Kind = ScriptEnd::Kind;
  struct Case {
    ScriptEnd end;
    std::optional<KeyEvent> atOnce, later;
    int64_t endsAt;
  } cases[] = {
      {{Kind::KeysRunOut, 0}, KeyEvent::End(), KeyEvent::End(), 5},
      {{Kind::Input, 30}, std::nullopt, KeyEvent::End(), 30},
      {{Kind::Stop, 30}, std::nullopt, KeyEvent::Stopped(), 30},
  };
  for (const Case& c : cases) {
    ScriptPlayer player(*ParseKeyScript("{wait 5}a"), {}, c.end);
    Keyboard k;
    player.Wait(std::nullopt);
    std::vector<Input> in;
    player.Take(k, KeyRead::Key, in);
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.front().key, KeyEvent::Char('a'));
    EXPECT_EQ(in.size() > 1 ? std::optional(in.back().key) : std::nullopt, c.atOnce);
    player.Wait(std::nullopt);
    EXPECT_EQ(player.Now(), c.endsAt);
    in.clear();
    player.Take(k, KeyRead::Key, in);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].key, c.later);
  }
}

TEST(Recording, FilesReadBackOrAreRefusedWithAReason) {
  using Kind = ScriptEnd::Kind;
  struct Case {
    const char* text;
    bool ok;
    int64_t clock;
    const char* script;
    ScriptEnd end;
    std::vector<ScriptPause> pauses;
  };
  const Case cases[] = {
      {"clock 01:02:03.04\n{wait 5}a\nend 17\n", true, 3723040, "{wait 5}a", {Kind::Input, 17}, {}},
      {"clock 01:02:03.04\r\n{wait 5}a\r\nend 17\r\n", true, 3723040, "{wait 5}a", {Kind::Input, 17}, {}},
      {"clock 23:59:59.99\n\nend 0\n", true, 86399990, "", {Kind::Input, 0}, {}},
      {"clock 00:00:00.00\n{wait 5}a", true, 0, "{wait 5}a", {}, {}},
      {"clock 00:00:00.00\n", true, 0, "", {}, {}},
      // One key a line; a stop; a gap longer than a {wait} says.
      {"clock 00:00:00.00\n{wait 5}a\n{wait 7}\\x00\\x48\nstop 20\n", true, 0, "{wait 5}a{wait 7}\\x00\\x48",
       {Kind::Stop, 20}, {}},
      {"clock 00:00:00.00\n{wait 1}a\nwait 1000000000\nwait 1000000000\n{wait 5}b\nwait 1000000000\nend 4000000006\n",
       true, 0, "{wait 1}a{wait 5}b", {Kind::Input, 4000000006}, {{1, 2000000000}, {2, 1000000000}}},
      {"clock 00:00:00.00\n{wait 1}a\nend 1000000001\n", true, 0, "{wait 1}a", {Kind::Input, 1000000001}, {}},
      {"", false, 0, "", {}, {}},
      {"{wait 5}a\n", false, 0, "", {}, {}},
      {"clock 24:00:00.00\na\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\na\nend\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\na\nend -1\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\na\nend 99999999999999999999\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\na\nend 5\nb\n", false, 0, "", {}, {}},
      // The end no further from the last key than a wait goes: 49 bytes
      // asked for 31,700 years.
      {"clock 00:00:00.00\n{wait 1}a\nend 1000000002\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\n2\\r\nend 999999999999999\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\nwait 1000000001\n{wait 1}a\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\nstop five\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\n{wait 1}a\n{wait}b\n", false, 0, "", {}, {}},
      {"clock 00:00:00.00\n{wait 1}\\x00\n\\x48\n", false, 0, "", {}, {}},  // an item's halves on two lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = ParseRecording(c.text);
    ASSERT_EQ(static_cast<bool>(r), c.ok) << (r ? "" : r.Why().message);
    if (!r) {
      EXPECT_FALSE(r.Why().message.empty());
      EXPECT_EQ(r.Why().message.find('\n'), std::string::npos);
      continue;
    }
    EXPECT_EQ(r->clockMs, c.clock);
    EXPECT_EQ(r->items, *ParseKeyScript(c.script));
    EXPECT_EQ(r->end, c.end);
    EXPECT_EQ(r->pauses, c.pauses);
  }
}

}  // namespace
}  // namespace mvk
