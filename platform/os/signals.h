// The signals that ask a run to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT) are
// only noted when they arrive; the services act on them at the next key
// read, console write or delay, so that the run ends the way a Ctrl-Break
// ends it: the screenshot written, the trace flushed, the front end closed.
// The process then ends with the signal's own status. A second signal of the
// same kind takes its default action at once.
//
// The signals a write raises (SIGPIPE: nothing reads the pipe any more;
// SIGXFSZ: past the limit on file sizes) are ignored from then on, so that
// the write fails instead and the run reports that output and finishes the
// others.
#pragma once

#include <signal.h>

namespace mvk {

void CatchEndingSignals();
// The default actions of the ending signals back (the run is over).
void ReleaseEndingSignals();

// The ending signal noted, or 0.
int EndingSignal();

// While one lives, the ending signals wait (neither noted nor acted on
// until it goes): for a file that must not be left half made by a second
// signal.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A pipe that becomes readable when a signal is noted, for front ends that
// block in poll(); -1 while no signals are caught. Front ends' own signal
// handlers wake the same pipe through WakeUp (async-signal-safe) with a note
// byte of their own, and read the notes back with TakeWakeNotes.
int WakeFd();
void WakeUp(char note);
// Empties the pipe; returns the notes read (the ending signal's is 'e').
int TakeWakeNotes(char* notes, int capacity);

// A function that an ending signal also calls, inside the signal handler (so
// it does only async-signal-safe work): for a front end that may be held
// where the wake pipe cannot reach it (the window, inside Xlib's wait for an
// X server that stopped) to start its own way out. nullptr: none.
void AlsoOnEndingSignal(void (*hook)());

// Once an ending signal is noted, a front end held by its display (a
// terminal or an X server that reads nothing) gives up on it after this long,
// so that the run still ends with its outputs whole.
inline constexpr int kStalledDisplayMs = 400;

}  // namespace mvk
