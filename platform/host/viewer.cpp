#include "platform/host/viewer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/host/host.h"
#include "platform/os/signals.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

// The speeds, each real millisecond `num`/`den` of the program's own.
struct Speed {
  int64_t num, den;
  const char* text;
};
constexpr Speed kSpeeds[] = {{1, 4, "1/4x"}, {1, 2, "1/2x"}, {1, 1, "1x"}, {2, 1, "2x"},
                             {4, 1, "4x"},   {8, 1, "8x"},   {16, 1, "16x"}};
constexpr int kSpeedCount = static_cast<int>(std::size(kSpeeds));

// The viewer's keys as the hint names them, while it plays or is paused,
// and at the recording's end. The codes are what a page's buttons press;
// the words are said in the player's language where they are shown.
WaitDescription ViewerKeys(const char* pause, bool atEnd) {
  WaitDescription d;
  if (!atEnd) {
    d.hints = {{{{TrLater("Space"), ' '}}, pause}, {{{"-", '-'}, {"+", '+'}}, TrLater("speed")}, {{{"P", 'P'}, {"N", 'N'}}, TrLater("move")}};
  } else {
    d.hints = {{{{"P", 'P'}}, TrLater("back a move")}};
  }
  d.hints.push_back({{{"T", 'T'}}, TrLater("take over")});
  d.hints.push_back({{{"Q", 'Q'}}, atEnd ? TrLater("end") : TrLater("stop")});
  if (!atEnd) d.hints.push_back({{{"E", 'E'}}, TrLater("to the end")});
  return d;
}

}  // namespace

std::string ViewerState::ToText() const {
  return std::to_string(moves.value_or(-1)) + " " + std::to_string(target) + " " + std::to_string(speed) + " " +
         (paused ? "1" : "0");
}

ViewerState ViewerState::FromText(std::string_view text) {
  // Four integers as std::to_string writes them, one space apart.
  int fields[4];
  const char* at = text.data();
  const char* const end = at + text.size();
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (at == end || *at++ != ' ')) return {};
    const auto [next, error] = std::from_chars(at, end, fields[i]);
    if (error != std::errc()) return {};
    at = next;
  }
  const auto [moves, target, speed, paused] = fields;
  if (at != end || moves < -1 || target < kEnd || speed < 0 || speed >= kSpeedCount || paused < 0 || paused > 1) return {};
  ViewerState state;
  if (moves >= 0) state.moves = moves;
  state.target = target;
  state.speed = speed;
  state.paused = paused == 1;
  return state;
}

Viewer::Viewer(Host& host, KeySource& live, Speaker& sounding, const Recording& recording, ViewerState state)
    : host_(host),
      live_(live),
      sounding_(sounding),
      recording_(recording),
      state_(state),
      player_(recording.items, recording.pauses, recording.end),
      pacer_(*this) {
  StartAgain();
}

void Viewer::StartAgain() {
  player_ = ScriptPlayer(recording_.items, recording_.pauses, recording_.end);
  // What the person asked and this run did not do yet stays asked.
  moveNow_ = 0;
  atMoveStart_ = false;
  waiting_ = ::Wait::Nothing;
  holding_ = endLetThrough_ = again_ = stopPosted_ = takenOver_ = false;
  waitTarget_ = 0;
  fast_ = Counting() || state_.target != 0;
  pacer_.Hold(fast_ || state_.paused);
  Anchor(0);
  pausedAt_ = 0;
}

void Viewer::Counted() {
  if (Counting()) state_.moves = moveNow_;
}

int64_t Viewer::Now() { return takenOver_ ? ToVirtual(Real()) : player_.Now(); }

int64_t Viewer::TimeOfDay() { return (recording_.clockMs + Now()) % kDayMs; }

void Viewer::Collect(Machine& m, KeyRead read) {
  live_.Collect(m, read);
  if (!Act(m) || takenOver_) return;
  Play(m, read);
}

void Viewer::Wait(Machine& m, std::optional<int64_t> deadline) {
  if (!Act(m)) return;
  if (!takenOver_) {
    const int64_t target = player_.WaitEnds(deadline);
    if (!fast_) WaitFor(m, target);
    if (again_ || stopPosted_ || m.keyboard.stopped) return;
    if (!takenOver_) {
      // What falls due in the wait reaches the program at its end, as
      // headless: a stop in a delay is acted on where the delay ends.
      player_.Wait(deadline);
      Play(m, KeyRead::Wait);
      return;
    }
  }
  // Live: the rest of a delay in real time, or the person's keys.
  live_.Wait(m, deadline ? std::optional(ToReal(*deadline)) : std::nullopt);
}

void Viewer::WaitFor(Machine& m, int64_t target) {
  waitTarget_ = target;
  for (;;) {
    if (!Act(m) || takenOver_ || fast_ || m.keyboard.stopped) return;
    if (!state_.paused && Real() >= ToReal(target)) return;
    live_.Wait(m, state_.paused ? std::nullopt : std::optional(ToReal(target)));
  }
}

void Viewer::Play(Machine& m, KeyRead read) {
  std::vector<Input> pressed;
  player_.Take(m.keyboard, read, pressed);
  for (const Input& in : pressed) {
    // The recording's end, where the program meets it: a stop at once, the
    // end of the input at a key read that finds no key waiting (until then
    // the player tells it again at each look).
    const KeyEvent& key = in.key;
    const bool end = key.kind == KeyEvent::Kind::EndOfInput || key.kind == KeyEvent::Kind::Stop;
    if (end && !endLetThrough_) {
      if (key.kind == KeyEvent::Kind::EndOfInput &&
          (read == KeyRead::Wait || !m.keyboard.codes.empty() || m.keyboard.breakNoted)) {
        continue;
      }
      AtEnd(m, key);
      return;
    }
    m.keyboard.Post(in.key);
    atMoveStart_ = false;
  }
}

void Viewer::AtEnd(Machine& m, const KeyEvent& end) {
  if (Counting()) {
    Counted();
    again_ = true;
    return;
  }
  if (fast_) Arrived();
  holding_ = true;
  pacer_.Hold(true);
  Changed();
  host_.Present(m);
  while (holding_) {
    live_.Wait(m, std::nullopt);
    if (m.keyboard.stopped) return;  // an ending signal
    while (!asked_.empty() && holding_) {
      const Ask ask = asked_.front();
      asked_.pop_front();
      if (ask == Ask::Stop) {
        // The recorded end, as the headless replay meets it (and from now
        // on at each look, as there).
        m.keyboard.Post(end);
        endLetThrough_ = true;
        holding_ = false;
      } else if (ask == Ask::Previous) {
        state_.target = atMoveStart_ ? std::max(0, moveNow_ - 1) : moveNow_;
        again_ = true;
        holding_ = false;
      } else if (ask == Ask::TakeOver) {
        holding_ = false;
        asked_.push_front(Ask::TakeOver);
        Act(m);
      }
    }
  }
  Changed();
}

bool Viewer::Act(Machine& m) {
  // The first run only counts: what is asked waits for the next.
  if (Counting()) return !again_;
  while (!asked_.empty() && !again_ && !stopPosted_) {
    const Ask ask = asked_.front();
    asked_.pop_front();
    if (takenOver_) continue;
    const int64_t shown = state_.paused ? pausedAt_ : Shown();
    switch (ask) {
      case Ask::Pause:
        if (fast_) break;
        state_.paused = !state_.paused;
        if (state_.paused) {
          pausedAt_ = shown;
        } else {
          Anchor(pausedAt_);
        }
        pacer_.Hold(state_.paused);
        break;
      case Ask::Slower:
      case Ask::Faster:
        state_.speed = std::clamp(state_.speed + (ask == Ask::Faster ? 1 : -1), 0, kSpeedCount - 1);
        if (!state_.paused && !fast_) Anchor(shown);
        break;
      case Ask::Next: {
        // From the move it plays on to, where it does.
        const int from = fast_ ? state_.target : moveNow_;
        if (from != ViewerState::kEnd) Seek(from < *state_.moves ? from + 1 : ViewerState::kEnd);
        break;
      }
      case Ask::End: Seek(ViewerState::kEnd); break;
      case Ask::Previous:
        state_.target = atMoveStart_ ? std::max(0, moveNow_ - 1) : moveNow_;
        again_ = true;
        break;
      case Ask::TakeOver:
        takenOver_ = true;
        fast_ = false;
        state_.paused = false;
        state_.speed = ViewerState::kNormalSpeed;
        Anchor(shown);
        pacer_.Hold(false);
        break;
      case Ask::Stop:
        m.keyboard.Post(KeyEvent::Stopped());
        stopPosted_ = true;
        break;
    }
    Changed();
  }
  return !again_ && !stopPosted_;
}

void Viewer::Typed(const Input& in) {
  if (in.kind != Input::Kind::Key) return;  // a click is nothing to the viewer
  const KeyEvent& k = in.key;
  std::optional<Ask> ask;
  switch (k.kind) {
    case KeyEvent::Kind::Break:
    case KeyEvent::Kind::EndOfInput: ask = Ask::Stop; break;
    case KeyEvent::Kind::Stop: break;
    case KeyEvent::Kind::TwoCode:
      if (k.code == scan::kLeft) ask = Ask::Previous;
      if (k.code == scan::kRight) ask = Ask::Next;
      if (k.code == scan::kEnd) ask = Ask::End;
      break;
    case KeyEvent::Kind::Character:
      switch (std::toupper(k.code)) {
        case ' ': ask = Ask::Pause; break;
        case '-': ask = Ask::Slower; break;
        case '+':
        case '=': ask = Ask::Faster; break;
        case 'P': ask = Ask::Previous; break;
        case 'N': ask = Ask::Next; break;
        case 'E': ask = Ask::End; break;
        case 'T': ask = Ask::TakeOver; break;
        case 'Q':
        case key::kEscape: ask = Ask::Stop; break;
        default: break;
      }
      break;
  }
  if (ask) asked_.push_back(*ask);
}

void Viewer::Waiting(::Wait wait) {
  if (wait == ::Wait::Move && waiting_ != ::Wait::Move && !takenOver_) {
    ++moveNow_;
    atMoveStart_ = true;
    if (fast_ && !Counting() && state_.target != ViewerState::kEnd && moveNow_ >= state_.target) Arrived();
    Changed();
  }
  waiting_ = wait;
}

void Viewer::Seek(int target) {
  fast_ = true;
  state_.target = target;
  pacer_.Hold(true);
}

void Viewer::Arrived() {
  fast_ = false;
  state_.target = 0;
  Anchor(player_.Now());
  pausedAt_ = player_.Now();
  pacer_.Hold(state_.paused);
}

const WaitDescription& Viewer::Keys() const {
  static const WaitDescription playing = ViewerKeys(TrLater("pause"), false);
  static const WaitDescription paused = ViewerKeys(TrLater("go on"), false);
  static const WaitDescription atEnd = ViewerKeys(nullptr, true);
  return holding_ ? atEnd : state_.paused ? paused : playing;
}

std::string Viewer::Where() const {
  if (takenOver_ || fast_) return {};
  if (holding_) return Tr("the end of the recording");
  std::string where;
  if (state_.moves && *state_.moves > 0) where = FillIn(Tr("move %s of %s"), {std::to_string(moveNow_), std::to_string(*state_.moves)}) + ", ";
  where += kSpeeds[state_.speed].text;
  if (state_.paused) where += std::string(", ") + Tr("paused");
  return where;
}

void Viewer::Anchor(int64_t virtualMs) {
  anchorVirtual_ = virtualMs;
  anchorReal_ = Real();
}

int64_t Viewer::ToReal(int64_t virtualMs) const {
  const Speed& s = kSpeeds[state_.speed];
  return anchorReal_ + (virtualMs - anchorVirtual_) * s.den / s.num;
}

int64_t Viewer::ToVirtual(int64_t realMs) const {
  const Speed& s = kSpeeds[state_.speed];
  return anchorVirtual_ + (realMs - anchorReal_) * s.num / s.den;
}

int64_t Viewer::Shown() {
  const int64_t now = player_.Now();
  return std::clamp(ToVirtual(Real()), now, std::max(now, waitTarget_));
}

void Viewer::Changed() { host_.ViewerChanged(); }

void Viewer::Paced::Tone(int64_t momentMs, int hz) {
  hz_ = hz;
  if (!silent_) v_.sounding_.Tone(v_.ToReal(momentMs), hz);
}

void Viewer::Paced::End(int64_t momentMs) { v_.sounding_.End(silent_ ? v_.Real() : v_.ToReal(momentMs)); }

void Viewer::Paced::Hold(bool silent) {
  if (silent == silent_) return;
  silent_ = silent;
  v_.sounding_.Tone(v_.Real(), silent ? 0 : hz_);
}

}  // namespace mvk
