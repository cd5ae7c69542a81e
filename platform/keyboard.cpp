// The keyboard: KeyAvailable and GetKey, over the host's loop.
#include "platform/keyboard.h"

#include "platform/system.h"

namespace mvk {

namespace {

// Brings in what has arrived and tells whether a key code waits; a noted
// Ctrl-Break, or the end of input with the buffer empty, ends the run here.
bool CodeWaits(Run& run, KeyRead read) {
  run.host.Collect(run.machine, read);
  ActOnEndingSignal();
  Keyboard& kb = run.machine.keyboard;
  if (kb.breakNoted) ActOnBreak(run);
  if (!kb.codes.empty()) return true;
  if (kb.inputEnded) ActOnBreak(run);
  return false;
}

}  // namespace

void ActOnBreak(Run& run) { EndWithConsoleLine(run, "^C", kExitBreak); }

uint8_t ReadCode(Run& run, KeyRead read) {
  run.host.Present(run.machine);
  if (!CodeWaits(run, read)) {
    run.host.AboutToWait();
    do run.host.Wait(run.machine, std::nullopt);
    while (!CodeWaits(run, read));
  }
  Keyboard& kb = run.machine.keyboard;
  const uint8_t code = kb.codes.front();
  kb.codes.pop_front();
  return code;
}

}  // namespace mvk

bool KeyAvailable() {
  mvk::Run& run = mvk::TheRun();
  const bool waiting = mvk::CodeWaits(run, run.timing.afterDelay ? mvk::KeyRead::PollAsWait : mvk::KeyRead::Poll);
  TraceCall(run, "KeyAvailable ->", waiting ? 1 : 0);
  return waiting;
}

uint8_t GetKey() {
  mvk::Run& run = mvk::TheRun();
  const uint8_t code = mvk::ReadCode(run, mvk::KeyRead::Key);
  TraceCall(run, "GetKey ->", code);
  return code;
}
