// A front end: the thin backend that joins the emulated machine to a person
// (terminal, window, web page) or to a script (headless), under the host
// (platform/host/host.h). The host runs the one loop that waits, delivers the
// keys, maps a point to the game's key and tells what the keys are; a front
// end only shows frames, waits for its own events and says what they are.
// It never sees the game, and the game never sees it. A new front end is a
// copy of frontends/template/ and its name in the list of front ends
// (frontends/CMakeLists.txt).
//
// The host calls a front end like this, on the program's one thread:
// - Show before the program waits (a key read, a delay): the screen as the
//   program leaves it, so a disc is on screen before the click that follows.
// - Take whenever the program looks at the keyboard, and in the host's wait
//   between its Waits; Wait when nothing came and the program waits on.
// - ShowHint when the keys that matter change (always before the Show that
//   belongs with them).
// - Close once, however the run ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/hints.h"
#include "platform/machine/machine.h"
#include "platform/os/result.h"

namespace mvk {

class Speaker;
struct Recording;

// How the program looks at the keyboard when it does (the headless front end
// presses a script's untimed keys only when the program waits).
enum class KeyRead : uint8_t {
  Poll,        // KeyAvailable while the program works (its think)
  PollAsWait,  // KeyAvailable straight after a delay: the program waits for a key while it sounds (the tune)
  Key,         // GetKey: waits for a key
  Line,        // ConsoleReadLine: waits for a line
  Wait,        // the host's wait between two Waits of the front end
};

// One thing a person (or a script) did, as a front end saw it: a key (or a
// Ctrl-Break, or the end of the input), or a point on the machine's screen,
// which the host turns into the key of the game's place it falls on; or one
// of the host's own keys, which the game never sees (the old PC's keyboard
// read never gave it F11 or F12): the screenshot key (F12, and PrintScreen
// where it comes; a page's button), on which the host saves the screen as a
// picture, and the sound key (Shift+F12; a page's button), on which it
// turns the sound off or on again.
struct Input {
  enum class Kind : uint8_t { Key, Point, Screenshot, SoundSwitch };
  Kind kind = Kind::Key;
  KeyEvent key;
  ScreenPoint point{ZoneScreen::Graphics, -1, -1};

  static Input Of(const KeyEvent& key) { return {Kind::Key, key, {}}; }
  static Input At(const ScreenPoint& point) { return {Kind::Point, {}, point}; }
  static Input Own(Kind kind) { return {kind, {}, {}}; }
};

// What a front end can no longer reach, for good (a terminal that went
// away): the state the game's next console write, or its next line read,
// meets as the run-time error of a failed write or read. The end of the
// input is not this: it ends the run as Ctrl-Break does.
struct Lost {
  bool output = false;  // the screen
  bool input = false;   // the keys (reading them failed, not by their end)
};

// What the host tells a front end to show beside the machine's screen.
struct Hint {
  Wait wait = Wait::Nothing;               // the game's wait now
  const WaitDescription* keys = nullptr;   // its keys in words and its places (never null)
  const WaitTable* table = nullptr;        // the game's whole table (never null)
  bool keyWaiting = false;  // a key the hint names waits unread (Enter during the tune)
  int heldKeys = 0;         // keys held while the screen cannot be shown (see Shows)
  // Whether the sound is on (the sound key's state), where the speaker
  // sounds on a device here; nothing where it does not (--sound=off, SSH).
  std::optional<bool> soundOn;
  // What the host said on one of its own keys (where the screen was saved,
  // that the sound is off), in the player's language, until the next key.
  std::string said;
  // While a recording plays (platform/host/viewer.h): where it stands
  // ("move 7 of 21, 2x, paused"), and `keys` names the viewer's keys, ours
  // alone, which none of the game's words accompany. Empty otherwise.
  std::string watching;
  friend bool operator==(const Hint&, const Hint&) = default;
};

// The host's own keys in words, in the player's language, as the key line
// names them, three spaces apart: "Shift+F12: sound off" (or "sound on")
// where the sound key does anything, then "F12: screenshot".
std::string OwnKeysLine(const Hint& hint);

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Shows what has changed on the machine's screen since the last Show.
  virtual void Show(const Machine& m) = 0;

  // Adds to `into`, in order, what has arrived since the last Take, without
  // waiting: keys, Ctrl-Break, points, the end of the input.
  virtual void Take(const Machine& m, KeyRead read, std::vector<Input>& into) = 0;

  // Blocks, without using the processor, until its own events may have
  // arrived, the host's wake pipe is written (an ending signal; see
  // platform/os/signals.h) or Now() reaches `until` (none: no limit). It
  // may return early: the host takes what came and waits again.
  virtual void Wait(std::optional<int64_t> until) = 0;

  // Milliseconds on a clock that never goes back (the run's clock, on which
  // the speaker's tones are timed), and the time of day in milliseconds since
  // midnight (0 to 86399999).
  virtual int64_t Now() = 0;
  virtual int64_t TimeOfDay() = 0;

  // Gives the host computer back its own state (terminal modes, window,
  // sound device). Called once when the run ends, however it ends, before
  // the run's last lines are written to standard output.
  virtual void Close(const Machine& m) = 0;

  // The keys that matter now (see Hint). Where a front end shows none, it
  // need not override this.
  virtual void ShowHint(const Hint&) {}

  // False while the front end cannot show the machine's screen (a terminal
  // too small for it): the host then holds the keys typed, so that none
  // plays unseen, and gives them once it shows again.
  virtual bool Shows(const Machine&) const { return true; }

  // Each key as it reaches the machine's keyboard (a point as the key of
  // its place), for a front end whose watchers want to know (a page's test
  // hook).
  virtual void KeyReached(const KeyEvent&) {}

  // Whether it plays the speaker on a sound device (whose sound the sound
  // key then switches off and on).
  virtual bool Sounds() const { return false; }

  // What it can no longer reach (see Lost); nothing, where it cannot lose
  // either.
  virtual Lost WhatIsLost() const { return {}; }

  // The session's recording (--record) grew by `added` (whole lines, the
  // first of them its clock line) and would end with `last` if the run ended
  // now; told at each change, so that a page can offer it as a download at
  // any moment.
  virtual void Recorded(std::string_view /*added*/, std::string_view /*last*/) {}

  // Where each run is an instance of the program of its own (the page): a
  // watched recording's state for the next run (platform/host/viewer.h),
  // kept as this run ends to start again, with its sound let go and its
  // picture left; and the state the last run left, once, as the next one
  // starts. Elsewhere the host itself outlives the run and keeps it.
  virtual void KeepForNextRun(const std::string& /*state*/) {}
  virtual std::optional<std::string> KeptFromLastRun() { return std::nullopt; }

  // Why the front end ended the input itself, or what a person should be
  // told once it has given the terminal back: one line for standard error
  // (it changes no exit status), or none. Asked after Close.
  virtual std::optional<std::string> EndNote() const { return std::nullopt; }
};

// Whether the speaker plays on a sound device, as the host chose it: by
// --sound, and not over SSH, where the machine's sound card is not the
// player's. A front end with a device opens its output (platform/speaker/)
// once it is ready to sound and attaches it to the speaker.
struct SoundChoice {
  bool play = false;
  // --sound=on asked for a device: one that does not open is told, in one
  // line (NoDeviceLine), once the person can read it (at once beside a
  // window; after the run where the terminal is the game's screen).
  bool tell = false;

  // That line, with the reason the device gave.
  static std::string NoDeviceLine(const std::string& why);
};

// A key script and its clock, for the front end that plays one (--keys,
// --keys-file, --clock), or the recording it plays again (--replay, read by
// the host; nullptr: none).
struct ScriptSettings {
  std::optional<std::string> keys;
  std::optional<std::string> keysFile;
  const Recording* recording = nullptr;
  int64_t clockMs = 0;  // the time of day at the start
};

// What a front end is made with.
struct FrontendSettings {
  Speaker& speaker;
  SoundChoice sound;
  ScriptSettings script;
};

// A front end part of the program (app/parts.h.in). One this build was made
// without has its name alone: the other members are null.
struct FrontendPart {
  const char* name;  // as --frontend names it
  // Its lines in --help, each indented and ending in a line end, in
  // English (marked with TrLater; --help says them through Tr).
  const char* help;
  // Whether to play in it when --frontend names none (the first part that
  // says yes and starts is taken); nullptr: only when named.
  bool (*playsByDefault)();
  // Makes the front end. Called after every check of the command line and
  // before the run starts; nullptr: not in this build.
  Result<std::unique_ptr<Frontend>> (*make)(const FrontendSettings& settings);
  // It plays a key script or a recording itself (headless); in any other, a
  // recording is watched (the host plays it, platform/host/viewer.h).
  bool playsScripts = false;
};

}  // namespace mvk
