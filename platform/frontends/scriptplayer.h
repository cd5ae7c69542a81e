// A key script played on a clock of its own, as a headless run plays it
// (see --help and the key script's rules): a timed item is pressed at its
// moment, an untimed one when the program waits for a key with none waiting;
// once every item is pressed, the input ends (or the recorded session stops)
// at the moment the recording says. The clock moves only when the program
// waits: a delay runs it to the delay's end, a wait for a key to the next
// item's moment.
//
// The headless front end is this player and nothing else; a watched replay
// (platform/host/viewer.h) is this player paced to real time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/files/recording.h"
#include "platform/frontends/frontend.h"

namespace mvk {

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<KeyItem> items, std::vector<ScriptPause> pauses = {}, ScriptEnd end = {});

  // The program looks at the keyboard `k` (as `read` says): what is pressed
  // now, in order, into `into`, and then the end of the input (or the stop)
  // once it has come.
  void Take(const Keyboard& k, KeyRead read, std::vector<Input>& into);
  // The program waits: until `until` (a delay), pressing the timed items that
  // fall due on the way; or (none) for a key, which comes now or at its
  // moment.
  void Wait(std::optional<int64_t> until);
  // Where Wait(until) will have brought the clock.
  int64_t WaitEnds(std::optional<int64_t> until) const;

  // Milliseconds since the script started.
  int64_t Now() const { return clock_; }
  // Every item is pressed, and the end (or the stop) has come: what the
  // next look at the keyboard takes is the last thing the script holds.
  bool Ended() const;
  const ScriptEnd& End() const { return end_; }

 private:
  // The moment item `next_` is due, or nothing for an untimed one.
  std::optional<int64_t> NextDue() const;
  // Presses, in order, the timed items whose moment has come by `until`.
  void PressDue(int64_t until);
  void Press(int64_t at);

  std::vector<KeyItem> items_;
  std::vector<ScriptPause> pauses_;
  ScriptEnd end_;
  size_t next_ = 0;
  size_t nextPause_ = 0;           // the first pause not yet passed
  std::vector<KeyEvent> pressed_;  // pressed, for the next Take
  int64_t clock_ = 0;
  int64_t lastPress_ = 0;  // when the item before the next one was pressed
};

}  // namespace mvk
