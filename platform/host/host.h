// The host: what runs the program on this computer, under the services and
// over one front end (platform/frontends/frontend.h). It owns the run's
// dealings with the world:
// - the start: the ending signals caught, the outputs checked and opened
//   before anything is touched, the front end chosen and made, the sound
//   chosen (--sound);
// - the one wait loop: the front end's Take and Wait until a key comes, the
//   deadline passes or an ending signal is noted;
// - the delivery of keys into the machine's keyboard: a point becomes the key
//   of the game's place it falls on, keys are held while the screen cannot
//   be shown, a recorded session's keys go through its recorder;
// - the keys that matter, from the game's table of waits, told to the front
//   end when they change;
// - its own keys, which the game never sees: the screen saved as a picture,
//   the sound off and on (ownkeys.h), and what it said of them;
// - the end, in its order: the screenshot, the speaker's last samples, the
//   front end closed, the recording and the trace closed, then the run's
//   last lines.
// The services reach it through the run (platform/run.h); it never sees the
// game.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/outputfile.h"
#include "platform/files/trace.h"
#include "platform/frontends/frontend.h"
#include "platform/host/ownkeys.h"
#include "platform/host/recorder.h"
#include "platform/host/viewer.h"
#include "platform/machine/machine.h"
#include "platform/os/exitstatus.h"
#include "platform/os/result.h"
#include "platform/speaker/speaker.h"
#include "platform/speaker/wav.h"

namespace mvk {

struct Options;

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The run's start from its command line: the ending signals caught; every
  // output checked, then opened without changing what is there; the first of
  // the build's `parts` to play in made (the one --frontend names, or each
  // that plays by default in turn); then the outputs started. On a failure,
  // or an ending signal noted on the way, nothing was changed, and each
  // part's reason is in the message.
  Result<Done> Start(const Options& options, std::span<const FrontendPart> parts);
  // A front end made elsewhere, with no outputs (tests, benchmarks).
  void Adopt(std::unique_ptr<Frontend> frontend);
  // The run has started (it starts once, also when it starts again).
  bool Started() const { return frontend_ != nullptr; }

  // A watched recording's run that ended as `end` starts again: going back,
  // or after the first run, which counts the moves. StartAgain readies the
  // next run (the machine is the caller's), or, where each run is an
  // instance of its own (the page), KeepForNextRun hands its state on.
  bool StartsAgainAfter(const ProcessExit& end);
  void StartAgain();
  void KeepForNextRun();
  // What a watched recording shows beside the screen changed.
  void ViewerChanged() { hintStale_ = true; }

  // What the services ask of it. Present shows the screen (and the keys that
  // matter with it); Collect brings in what has arrived without waiting;
  // Wait blocks until input was delivered, `deadline` (none: no limit) has
  // passed on Now(), or an ending signal was noted.
  void Present(const Machine& m);
  void Collect(Machine& m, KeyRead read);
  void Wait(Machine& m, std::optional<int64_t> deadline);
  // The program delayed for `ms` (a recorded session's clock moves so).
  void Delayed(Machine& m, int64_t ms);
  // The program is about to wait for a person: the trace is handed to its
  // file, so that whoever watches the run sees every line.
  void AboutToWait();
  int64_t Now();
  int64_t TimeOfDay();
  Lost WhatIsLost() const;
  // How the run ends here, if it does: an ending signal noted, the
  // session's stop (where a recorder holds the signal, once it lets it
  // through), or a watched recording to start again.
  std::optional<ProcessExit> EndNow(const Machine& m) const;

  // The game's table of waits, and the wait it says comes next.
  void DescribeWaits(const WaitTable& table);
  void SayWaiting(::Wait wait);

  Speaker& TheSpeaker() { return speaker_; }
  Trace& TheTrace() { return trace_; }

  // A line the console shows as the run ends (^C, a BGI error, a run-time
  // error): it goes to standard output once the front end has closed (to
  // standard error where standard output is one of the outputs).
  void KeepClosingLine(std::string line) { closingLines_.push_back(std::move(line)); }
  const std::vector<std::string>& ClosingLines() const { return closingLines_; }
  // Lines said on standard error after them (why graphics could not be
  // opened); each call replaces the last.
  void SetDriverFaults(std::vector<std::string> faults) { driverFaults_ = std::move(faults); }

  // The end of the run, in its order; returns the exit status: `status`, or
  // the one of an output that could not be written whole.
  int Finish(const Machine& m, int status);

 private:
  class OwnLoop;
  KeySource& Keys();
  // The host's own loop, under a recorder where there is one.
  void CollectNow(Machine& m, KeyRead read);
  void WaitNow(Machine& m, std::optional<int64_t> deadline);
  // Posts `inputs_` to the keyboard; true when anything new reached it.
  bool Deliver(Machine& m);
  void NoteEndingSignal();
  void StartOutputs();
  // The speaker a person hears: the watched run's, paced, while a recording
  // is watched; the run's own otherwise.
  Speaker& Heard() { return viewer_ ? sounding_ : speaker_; }
  // Tells the front end the keys that matter, where they changed; `waiting`:
  // the program waits, so a change shows at once.
  void UpdateHint(const Machine& m, bool waiting);

  Speaker speaker_;   // before the front end, which may attach to it
  Speaker sounding_;  // the front end's, where a watched recording sounds in real time
  std::unique_ptr<Frontend> frontend_;
  std::unique_ptr<OwnLoop> loop_;
  std::unique_ptr<Recorder> recorder_;
  std::optional<Recording> recording_;  // --replay's
  std::unique_ptr<Viewer> viewer_;      // it is watched
  // Opened and checked, started once the run is one to keep: at once, or
  // once a watched recording's first run has counted its moves.
  struct WaitingOutputs {
    std::unique_ptr<OutputFile> trace, sound, record;
  } waitingOutputs_;
  bool outputsStarted_ = false;
  Trace trace_;
  std::unique_ptr<OutputFile> screenshot_;
  std::unique_ptr<WavOutput> soundFile_;

  OwnKeys ownKeys_;
  std::string said_;  // what the host said of its own keys, until the next key

  std::vector<Input> inputs_;  // taken from the front end, not yet delivered
  std::deque<KeyEvent> held_;  // keys typed while the screen cannot be shown
  bool endDelivered_ = false;
  bool stopDelivered_ = false;
  bool signalNoted_ = false;  // the ending signal reached the keyboard as the stop

  WaitTable waits_;
  ::Wait waiting_ = ::Wait::Nothing;
  std::optional<Hint> hint_;  // as the front end was last told
  bool hintStale_ = true;     // the wait changed, or keys came, since it was told

  std::vector<std::string> closingLines_;
  // Standard output is one of the outputs (--trace /dev/stdout, or the same
  // file): the closing lines go to standard error instead, so that the
  // output holds what it holds in a file of its own.
  bool closingToStandardError_ = false;
  std::vector<std::string> driverFaults_;
};

}  // namespace mvk
