#include "platform/frontends/scriptplayer.h"

#include <algorithm>

namespace mvk {

ScriptPlayer::ScriptPlayer(std::vector<KeyItem> items, std::vector<ScriptPause> pauses, ScriptEnd end)
    : items_(std::move(items)), pauses_(std::move(pauses)), end_(end) {}

void ScriptPlayer::Take(const Keyboard& k, KeyRead read, std::vector<Input>& into) {
  PressDue(clock_);
  // The tune's key poll is the program waiting: an untimed item is pressed
  // now. The poll of the think never presses one.
  if (read == KeyRead::PollAsWait && k.codes.empty() && !k.breakNoted && pressed_.empty() && next_ < items_.size() &&
      !NextDue()) {
    Press(clock_);
  }
  for (const KeyEvent& key : pressed_) into.push_back(Input::Of(key));
  pressed_.clear();
  if (Ended()) into.push_back(Input::Of(end_.kind == ScriptEnd::Kind::Stop ? KeyEvent::Stopped() : KeyEvent::End()));
}

void ScriptPlayer::Wait(std::optional<int64_t> until) {
  if (until) {
    // A delay: the clock runs to the deadline, pressing the timed items
    // that fall due on the way at their own moments.
    PressDue(*until);
    clock_ = std::max(clock_, *until);
    return;
  }
  clock_ = WaitEnds(until);
  // The program waits for a key: the next item is pressed now, or at its
  // moment, to which the clock has jumped.
  if (next_ < items_.size()) Press(clock_);
}

int64_t ScriptPlayer::WaitEnds(std::optional<int64_t> until) const {
  if (until) return std::max(clock_, *until);
  if (next_ < items_.size()) return std::max(clock_, NextDue().value_or(clock_));
  // Every key pressed: the clock runs on to where the input ends.
  return end_.kind == ScriptEnd::Kind::KeysRunOut ? clock_ : std::max(clock_, end_.atMs);
}

bool ScriptPlayer::Ended() const {
  return next_ == items_.size() && (end_.kind == ScriptEnd::Kind::KeysRunOut || clock_ >= end_.atMs);
}

std::optional<int64_t> ScriptPlayer::NextDue() const {
  const bool paused = nextPause_ < pauses_.size() && pauses_[nextPause_].before == next_;
  const std::optional<int32_t> wait = items_[next_].waitMs;
  if (!paused && !wait) return std::nullopt;
  return lastPress_ + (paused ? pauses_[nextPause_].ms : 0) + wait.value_or(0);
}

void ScriptPlayer::PressDue(int64_t until) {
  for (std::optional<int64_t> due; next_ < items_.size() && (due = NextDue()) && *due <= until;) Press(*due);
}

void ScriptPlayer::Press(int64_t at) {
  lastPress_ = at;
  if (nextPause_ < pauses_.size() && pauses_[nextPause_].before == next_) ++nextPause_;
  pressed_.push_back(items_[next_++].key);
}

}  // namespace mvk
