#include "platform/frontends/template/template.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/clock.h"
#include "platform/os/signals.h"

namespace mvk {

namespace {

class TemplateFrontend final : public Frontend {
 public:
  // Show what changed on the machine's screen: m.mode says which screen it
  // is, m.text holds a text screen, RenderScreen(m) (machine/monitor.h) the
  // picture of either. Called before the program waits; nothing to show here.
  void Show(const Machine&) override {}

  // Turn what arrived into Inputs, without waiting: Input::Of(key) for a
  // key (KeyEvent::Char, KeyEvent::Scan, KeyEvent::CtrlBreak,
  // KeyEvent::End), Input::At(point) for a place a person pointed at on the
  // machine's screen (PointOnScreen in hints.h turns a point of its picture
  // into one). Here: what standard input holds, a key a byte.
  void Take(const Machine&, KeyRead, std::vector<Input>& into) override {
    while (!ended_) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      if (::poll(&in, 1, 0) <= 0) break;
      Read(into);
    }
    if (ended_) into.push_back(Input::Of(KeyEvent::End()));
  }

  // Block until the front end's own events may have come, the wake pipe is
  // written (an ending signal) or `until` on Now(); early is fine.
  void Wait(std::optional<int64_t> until) override {
    const int timeout = until ? static_cast<int>(std::clamp<int64_t>(*until - Now(), 0, 1 << 30)) : -1;
    pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {ended_ ? -1 : STDIN_FILENO, POLLIN, 0}};
    ::poll(fds, 2, timeout);
  }

  // The run's clock and the time of day: the real ones.
  int64_t Now() override { return MonotonicMs(); }
  int64_t TimeOfDay() override { return LocalTimeOfDayMs(); }

  // Give back what the front end took (modes, windows, devices).
  void Close(const Machine&) override {}

  // Also there, where a front end has them (see frontend.h): ShowHint (the
  // keys that matter), Shows (whether the screen can be shown now),
  // WhatIsLost, EndNote.

 private:
  void Read(std::vector<Input>& into) {
    char bytes[256];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
      ended_ = true;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) into.push_back(Input::Of(KeyEvent::Char(static_cast<uint8_t>(bytes[i]))));
  }

  bool ended_ = false;
};

// Make the front end, or say in one line why it cannot play here (the
// host tries the next part that plays by default, or ends the start with
// the line). `settings` has the speaker (attach a sound device's output to
// it when settings.sound.play) and a script's settings.
Result<std::unique_ptr<Frontend>> Make(const FrontendSettings&) {
  return std::unique_ptr<Frontend>(std::make_unique<TemplateFrontend>());
}

}  // namespace

const FrontendPart& TemplatePart() {
  static const FrontendPart part{
      "template",
      "      template         keys from standard input, a byte a key; no screen\n",
      // Whether it plays when --frontend names none (nullptr: only when named).
      nullptr, Make};
  return part;
}

}  // namespace mvk
