// The recorder's clock: when a key reaches the program, and the moment it is
// written with, as the services call the host's loop.
#include "platform/host/recorder.h"

#include <gtest/gtest.h>

#include <deque>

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
  void Recorded(const std::string&) override {}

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
  // The script the recording holds so far.
  std::string Script() const {
    const std::string text = recorder.Text();
    const size_t first = text.find('\n') + 1;
    return text.substr(first, text.find('\n', first) - first);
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
    const std::string text = s.recorder.Text();
    EXPECT_EQ(text.substr(text.rfind("end ")), "end 10\n");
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

TEST(Recording, FilesReadBackOrAreRefusedWithAReason) {
  struct Case {
    const char* text;
    bool ok;
    int64_t clock;
    const char* script;
    std::optional<int64_t> end;
  } cases[] = {
      {"clock 01:02:03.04\n{wait 5}a\nend 17\n", true, 3723040, "{wait 5}a", 17},
      {"clock 01:02:03.04\r\n{wait 5}a\r\nend 17\r\n", true, 3723040, "{wait 5}a", 17},
      {"clock 23:59:59.99\n\nend 0\n", true, 86399990, "", 0},
      {"clock 00:00:00.00\n{wait 5}a", true, 0, "{wait 5}a", std::nullopt},
      {"clock 00:00:00.00\n", true, 0, "", std::nullopt},
      {"", false, 0, "", std::nullopt},
      {"{wait 5}a\n", false, 0, "", std::nullopt},
      {"clock 24:00:00.00\na\n", false, 0, "", std::nullopt},
      {"clock 00:00:00.00\na\nend\n", false, 0, "", std::nullopt},
      {"clock 00:00:00.00\na\nend -1\n", false, 0, "", std::nullopt},
      {"clock 00:00:00.00\na\nend 99999999999999999999\n", false, 0, "", std::nullopt},
      {"clock 00:00:00.00\na\nend 5\nb\n", false, 0, "", std::nullopt},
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
    EXPECT_EQ(r->script, c.script);
    EXPECT_EQ(r->endMs, c.end);
  }
}

}  // namespace
}  // namespace mvk
