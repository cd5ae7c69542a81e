// A recording watched (--replay in the window, the terminal or on the page):
// the recorded session played again at its own pace, the very same run a
// headless replay is. It is a key source over the host's own loop, as the
// recorder is (recorder.h): the machine's keyboard sees only the recording's
// keys, pressed by the headless front end's player (scriptplayer.h) on the
// program's own clock, which it maps to real time by the speed: each wait of
// the recording waited for real, its delays sounding, the think taking no
// time. The person's keys are the viewer's (the host hands them over, none
// reaches the game):
//   Space pause and go on      - and + slower and faster (1/4x to 16x)
//   P, N  previous, next move  E to the end     T take over     Q stop
// (also the arrows left and right for P and N, End for E, Escape, Ctrl-C,
// Ctrl+Break and a closed window for Q). The keys and where the recording
// stands ("move 7 of 21, 2x, paused") are the host's hint while it plays.
//
// A move is a wait of the game for the human's move. Going forward is the
// run played on without frames, sound or waiting up to the move; going back
// ends the run so that it starts again (StartsAgain), and the next run plays
// from the recording's start the same way up to the move asked for. The
// first run plays the whole recording so, to count its moves. What carries
// from one run to the next is a ViewerState: the host keeps it where the
// process outlives the run, the page where each run is an instance of its
// own.
//
// At the recording's end (the program is about to read the end of its input
// or its stop) it holds the last screen until the person goes back, takes
// over or stops; stopping then lets the recorded end through, so the run
// ends as its headless replay does. Stopping earlier stops the session
// where it stands (the run ends as a stopped one: no ^C).
//
// Taking over: from the moment shown, the person plays on, live, on the
// clock the recording had reached; a recorder over the viewer has written
// the recorded keys with their own stamps, so its recording replays to the
// game taken over.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/recording.h"
#include "platform/frontends/hints.h"
#include "platform/frontends/scriptplayer.h"
#include "platform/host/recorder.h"
#include "platform/speaker/speaker.h"

namespace mvk {

class Host;

// What carries over from one run of a watched recording to the next.
struct ViewerState {
  std::optional<int> moves;  // the recording's moves, once the first run has counted them
  int target = 0;            // the move the run plays up to (0: its start; kEnd: its end)
  static constexpr int kEnd = -1;
  static constexpr int kNormalSpeed = 2;  // 1x, among 1/4x to 16x

  int speed = kNormalSpeed;  // an index of the speeds
  bool paused = false;

  std::string ToText() const;
  // A state as ToText wrote it; anything else is a fresh one.
  static ViewerState FromText(std::string_view text);
  friend bool operator==(const ViewerState&, const ViewerState&) = default;
};

class Viewer final : public KeySource {
 public:
  // `live`: the host's own loop; `sounding`: the speaker the front end
  // sounds, which hears the run's tones at their moments in real time.
  Viewer(Host& host, KeySource& live, Speaker& sounding, const Recording& recording, ViewerState state);

  void Collect(Machine& m, KeyRead read) override;
  void Wait(Machine& m, std::optional<int64_t> deadline) override;
  int64_t Now() override;
  int64_t TimeOfDay() override;
  void Recorded(std::string_view added, std::string_view last) override { live_.Recorded(added, last); }

  // What the host asks and tells.
  // The person's keys are the viewer's (not yet taken over).
  bool Watching() const { return !takenOver_; }
  // A person's key or click while watching.
  void Typed(const Input& in);
  // The game says its next wait.
  void Waiting(::Wait wait);
  // Frames are shown (not while the run plays on fast to a move).
  bool Shows() const { return !fast_; }
  // The first run, which counts the moves: its outputs are not written.
  bool Counting() const { return !state_.moves.has_value(); }
  // The run is to end here and start again (its state is Lasting()).
  bool StartsAgain() const { return again_; }
  // The first run ended (the program ended it, quitting): its count is the
  // recording's.
  void Counted();
  const ViewerState& Lasting() const { return state_; }
  // A new run starts, with the state the last one left.
  void StartAgain();
  // The keys that matter while it plays, and where it stands.
  const WaitDescription& Keys() const;
  std::string Where() const;

  // The run's tones, at their moments in real time (the host attaches it to
  // the run's speaker).
  Speaker::Output& Pacer() { return pacer_; }

 private:
  enum class Ask : uint8_t { Pause, Slower, Faster, Previous, Next, End, TakeOver, Stop };
  // The speaker's tones, paced.
  class Paced final : public Speaker::Output {
   public:
    explicit Paced(Viewer& v) : v_(v) {}
    void Tone(int64_t momentMs, int hz) override;
    void End(int64_t momentMs) override;
    // Silence while paused or playing on fast; the tone again after.
    void Hold(bool silent);

   private:
    Viewer& v_;
    int hz_ = 0;
    bool silent_ = false;
  };

  // Acts on what the person asked; false when the program must go on to its
  // next check (a stop posted, the run to start again).
  bool Act(Machine& m);
  // The player's keys into the keyboard; at the recording's end, its hold.
  void Play(Machine& m, KeyRead read);
  void AtEnd(Machine& m, const KeyEvent& end);
  // The program's wait for `target` on the program's clock, in real time,
  // until then or until the person asks what ends it sooner.
  void WaitFor(Machine& m, int64_t target);
  // Plays on up to `target` (a move, or kEnd) without frames, sound or
  // waiting; Arrived once there.
  void Seek(int target);
  void Arrived();
  // The clock's mapping to real time, anchored at the moment `virtualMs`
  // shows at real `realMs`.
  void Anchor(int64_t virtualMs);
  int64_t ToReal(int64_t virtualMs) const;
  int64_t ToVirtual(int64_t realMs) const;
  int64_t Real() { return live_.Now(); }
  // Where the recording stands now (inside a wait: between its start and
  // its target).
  int64_t Shown();
  void Changed();

  Host& host_;
  KeySource& live_;
  Speaker& sounding_;
  const Recording& recording_;
  ViewerState state_;
  ScriptPlayer player_;
  Paced pacer_;
  std::deque<Ask> asked_;  // in the order the person asked
  int moveNow_ = 0;           // the game's waits for the human's move begun in this run
  bool atMoveStart_ = false;  // the last of them has just begun: no recorded key since
  ::Wait waiting_ = ::Wait::Nothing;
  bool fast_ = false;         // playing on to state_.target, or counting
  bool holding_ = false;      // at the recording's end
  bool endLetThrough_ = false;  // and then its end let through
  bool again_ = false;
  bool stopPosted_ = false;
  bool takenOver_ = false;
  int64_t waitTarget_ = 0;    // the program's clock at the end of the wait in progress
  int64_t anchorVirtual_ = 0, anchorReal_ = 0;
  int64_t pausedAt_ = 0;      // where the clock stood as it was paused
};

}  // namespace mvk
