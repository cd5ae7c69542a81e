// What the platform services need of a front end: the small interface that
// joins the emulated machine to a person (terminal, window, web page) or to a
// script (headless). The game never sees it; a front end never sees the game.
// Every front end is a build part of its own in a folder of its own; `main`
// holds the table of the parts a build has.
//
// The services call a front end like this:
// - GetKey and ConsoleReadLine: Present, then Collect and Wait (no deadline)
//   until the keyboard holds a code, a Ctrl-Break or the end of input.
// - DelayMs: Present, then Wait until the deadline (Wait may return early on
//   input; the service waits again until the deadline has passed).
// - KeyAvailable: Collect, never Wait.
// Keys reach the machine only through Keyboard::Post. The speaker reaches a
// sound device through a Speaker::Output that the front end attaches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine/machine.h"
#include "platform/waits.h"

namespace mvk {

struct Options;
class Speaker;

// How the program looks at the keyboard when it does: a front end shows the
// keys that matter (and the headless one presses a script's untimed keys only
// when the program waits).
enum class KeyRead : uint8_t {
  Poll,            // KeyAvailable while the program works (its think)
  PollAfterDelay,  // KeyAvailable straight after a delay: waiting for a key while sounding (the tune)
  Key,             // GetKey: waits for a key
  Line,            // ConsoleReadLine: waits for a line
};

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Shows what has changed on the machine's screen since the last present.
  virtual void Present(const Machine& m) = 0;

  // Posts what has arrived (keys, a Ctrl-Break, the end of input) to
  // m.keyboard without waiting.
  virtual void Collect(Machine& m, KeyRead read) = 0;

  // Blocks, without using the processor, until input has arrived (and was
  // posted) or Now() has reached `deadline`; no deadline: until input. Also
  // returns when an ending signal was noted (see platform/signals.h).
  virtual void Wait(Machine& m, std::optional<int64_t> deadline) = 0;

  // The game's table of waits and the wait it says comes next (see
  // platform/waits.h): a front end shows its words and maps a point to a key
  // by it. Called when the game gives the table and at each change of wait;
  // `waits` lasts as long as the run.
  virtual void ShowWait(const WaitTable& waits, ::Wait wait) {
    (void)waits;
    (void)wait;
  }

  // Milliseconds on a clock that never goes back (the run's clock, on which
  // the speaker's tones are timed), and the time of day in milliseconds since
  // midnight (0 to 86399999).
  virtual int64_t Now() = 0;
  virtual int64_t TimeOfDay() = 0;

  // True once the screen can no longer be reached (a console write then fails).
  virtual bool OutputBroken() const { return false; }
  // True once reading keys has failed in a way that is not the end of input
  // (a line read then fails).
  virtual bool InputBroken() const { return false; }

  // Gives the host back its own state (terminal modes, window, sound device).
  // Called once when the run ends, however it ends, before the run's last
  // lines are written to standard output.
  virtual void Close(const Machine& m) = 0;

  // Why the front end ended the input itself, where the person should be
  // told (the window's display went away): one line for standard error, or
  // nothing. Asked after Close.
  virtual std::string EndNote() const { return {}; }
};

// What a front end is made with.
struct FrontendSettings {
  const Options& options;  // the command line
  Speaker& speaker;        // a front end with a sound device attaches an output
};

// A front end part of this build.
struct FrontendPart {
  const char* name;  // as --frontend names it
  const char* help;  // its lines in --help, each indented and ending in a line end
  // Whether to play in it when --frontend names none (the first part that
  // says yes is taken); nullptr: only when named.
  bool (*playsByDefault)();
  // Makes the front end, or returns nothing with `error` set to one line.
  // Called after every check of the command line and before the run starts.
  std::unique_ptr<Frontend> (*make)(const FrontendSettings& settings, std::string& error);
};

}  // namespace mvk
