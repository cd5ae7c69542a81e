// What the platform services need of a front end: the small interface that
// joins the emulated machine to a person (terminal, window) or to a script
// (headless). The game never sees it; a front end never sees the game.
//
// The services call it like this:
// - GetKey and ConsoleReadLine: Present, then Collect and Wait (no deadline)
//   until the keyboard holds a code, a Ctrl-Break or the end of input.
// - DelayMs: Present, then Wait until the deadline (Wait may return early on
//   input; the service waits again until the deadline has passed).
// - KeyAvailable: Collect, never Wait.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace mvk {

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Shows what has changed on the machine's screen since the last present.
  virtual void Present(const Machine& m) = 0;

  // Puts what has arrived (keys, a Ctrl-Break, the end of input) into
  // m.keyboard without waiting. `programWaits` is true when the program waits
  // for a key on an empty buffer while it polls (KeyAvailable straight after
  // a delay, as the end-of-game tune does).
  virtual void Collect(Machine& m, bool programWaits) = 0;

  // Blocks, without using the processor, until input has arrived (and was put
  // into m.keyboard) or Now() has reached `deadline`; no deadline: until input.
  virtual void Wait(Machine& m, std::optional<int64_t> deadline) = 0;

  // The speaker: a tone of `hz` Hz, or silence for 0.
  virtual void Sound(int hz) = 0;

  // Milliseconds on a clock that never goes back, and the time of day in
  // milliseconds since midnight (0 to 86399999).
  virtual int64_t Now() = 0;
  virtual int64_t TimeOfDay() = 0;

  // True once the screen can no longer be reached (a console write then fails).
  virtual bool OutputBroken() const { return false; }
  // True once reading keys has failed in a way that is not the end of input
  // (a line read then fails).
  virtual bool InputBroken() const { return false; }

  // Gives the host back its own state (terminal modes, window). Called once
  // when the run ends, however it ends, before the run's last lines are
  // written to standard output.
  virtual void Close(const Machine& m) = 0;
};

}  // namespace mvk
