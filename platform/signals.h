// The signals that ask a run to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT) are
// only noted when they arrive; the services act on them at the next key
// read, console write or delay, so that the run ends the way a Ctrl-Break
// ends it: the screenshot written, the trace flushed, the front end closed.
// The process then ends with the signal's own status. A second signal of the
// same kind takes its default action at once.
#pragma once

namespace mvk {

void CatchEndingSignals();
// The default actions back (the run is over).
void ReleaseEndingSignals();

// The ending signal noted, or 0.
int EndingSignal();

// A pipe that becomes readable when a signal is noted, for front ends that
// block in poll(); -1 while no signals are caught. Front ends' own signal
// handlers wake the same pipe through WakeUp (async-signal-safe) with a note
// byte of their own, and read the notes back with TakeWakeNotes.
int WakeFd();
void WakeUp(char note);
// Empties the pipe; returns the notes read (the ending signal's is 'e').
int TakeWakeNotes(char* notes, int capacity);

}  // namespace mvk
