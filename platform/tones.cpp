// The speaker and the timer: ToneOn, ToneOff and DelayMs, on the run's clock.
#include "platform/tonetiming.h"

#include "platform/run.h"
#include "platform/system.h"

namespace mvk {

namespace {

// The tone from the tones' time (see ToneTiming), or from now.
void SetTone(Run& run, int hz, std::optional<int64_t> toneTime) {
  const int64_t moment = toneTime ? *toneTime : run.host.Now();
  run.host.TheSpeaker().Tone(moment, hz);
  run.timing.toneTime = moment;
}

}  // namespace

}  // namespace mvk

void ToneOn(uint16_t hz) {
  mvk::Run& run = mvk::TheRun();
  const auto toneTime = run.timing.toneTime;
  TraceCall(run, "ToneOn", hz);
  // The timer cannot divide its clock down to 18 Hz or less: nothing changes.
  if (hz > 18) {
    mvk::SetTone(run, hz, toneTime);
  } else {
    run.timing.toneTime = toneTime;
  }
}

void ToneOff() {
  mvk::Run& run = mvk::TheRun();
  const auto toneTime = run.timing.toneTime;
  TraceCall(run, "ToneOff");
  mvk::SetTone(run, 0, toneTime);
}

void DelayMs(uint16_t ms) {
  mvk::Run& run = mvk::TheRun();
  const auto toneTime = run.timing.toneTime;
  TraceCall(run, "DelayMs", ms);
  run.host.Delayed(run.machine, ms);
  // The delay runs from the call (or from the tones' time): the time a frame
  // takes to show is part of it, so that a tone lasts what the delay says.
  const int64_t deadline = (toneTime ? *toneTime : run.host.Now()) + ms;
  run.host.Present(run.machine);
  while (run.host.Now() < deadline) {
    run.host.Wait(run.machine, deadline);
    mvk::ActOnEndingSignal();
  }
  run.timing.afterDelay = true;
  run.timing.toneTime = deadline;
}
