#include "platform/run.h"

#include <signal.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/os/digits.h"
#include "platform/os/message.h"
#include "platform/os/signals.h"
#include "platform/os/words.h"
#include "platform/system.h"

#ifndef MORVIKANTA_VERSION
#define MORVIKANTA_VERSION "0.0"
#endif

namespace mvk {

namespace detail {
Run* gBoundRun = nullptr;
}  // namespace detail

namespace {

// --help and --version: into a full or closed standard output, the write
// error is the result, as with the standard tools.
int PrintAndEnd(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    const std::string line = FillIn(Tr("cannot write to standard output: %s"), {std::strerror(errno)});
    SayOnStandardError(line);
    return kExitOutputFailed;
  }
  return 0;
}

std::string FrontendHelp(std::span<const FrontendPart> parts) {
  std::string text;
  for (const FrontendPart& part : parts) {
    if (part.help) text += Tr(part.help);
  }
  return text;
}

// A start that failed: its one line on standard error; its status.
int SayStartFailure(const Failure& why) {
  SayOnStandardError(why.message);
  return why.status;
}

// The one way a start-up failure ends the run: one line on standard error,
// its status, nothing run. Whatever was opened on the way was closed by its
// owner, and only what the run itself made is taken away.
[[noreturn]] void EndStart(const Failure& why) { EndRun(ProcessExit{SayStartFailure(why)}); }

std::unique_ptr<Run> gTestRun;  // the run StartRunWith made

}  // namespace

// The two halves of a run's end (see EndRun): where it ends, and where
// RunProgram runs the main routine and learns how it ended.
#ifdef __EMSCRIPTEN__
void EndRun(const ProcessExit& end) {
  Run& run = TheRun();
  // A run that starts again is a new instance of the program, which the
  // page makes; this one hands on what lasts and ends unseen.
  if (run.host.StartsAgainAfter(end)) {
    run.host.KeepForNextRun();
    emscripten_force_exit(0);
  }
  emscripten_force_exit(run.host.Finish(run.machine, end.status));
}

namespace {
ProcessExit RunMain(void (*mainRoutine)()) {
  mainRoutine();  // the run ends in EndRun, not here
  return ProcessExit{0};
}
}  // namespace
#else
void EndRun(const ProcessExit& end) { throw end; }

namespace {
ProcessExit RunMain(void (*mainRoutine)()) {
  try {
    mainRoutine();
  } catch (const ProcessExit& e) {
    return e;
  } catch (const std::exception& e) {
    SayOnStandardError(FillIn(Tr("internal error: %s"), {e.what()}));
    return ProcessExit{kExitInternal};
  }
  return ProcessExit{0};
}
}  // namespace
#endif

void BindRun(Run* run) { detail::gBoundRun = run; }

void StartRunWith(std::unique_ptr<Frontend> frontend) {
  BindRun(nullptr);
  gTestRun = std::make_unique<Run>();
  gTestRun->host.Adopt(std::move(frontend));
  BindRun(gTestRun.get());
}

int RunProgram(int argc, char** argv, std::span<const FrontendPart> parts, void (*mainRoutine)(),
               Machine* machineAfter) {
  auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  // Neither a malformed command line nor saying what the program is needs
  // anything of the machine (whose screen alone is 300 kB to clear): they
  // end here.
  if (!options) return SayStartFailure(options.Why());
  if (options->help || options->version) {
    return PrintAndEnd(options->help ? UsageText(FrontendHelp(parts)) : "morvikanta " MORVIKANTA_VERSION "\n");
  }
  // On the heap: the machine's screens and the run's buffers are large for a
  // stack (a web page's is small).
  auto run = std::make_unique<Run>();
  run->options = std::move(*options);
  run->parts = parts;
  Run* const before = detail::gBoundRun;
  BindRun(run.get());
  ProcessExit end = RunMain(mainRoutine);
  // A watched recording going back: the main routine again, in a fresh
  // machine, under the same host and front end.
  while (run->host.StartsAgainAfter(end)) {
    run->machine = Machine();
    run->graphics = GraphicsMemory();
    run->timing = ToneTiming();
    run->host.StartAgain();
    end = RunMain(mainRoutine);
  }
  const int status = run->host.Finish(run->machine, end.status);
  if (machineAfter) *machineAfter = run->machine;
  BindRun(before);
  run.reset();
  // Ended by a signal, or one came as it ended (and cut the sound file
  // short): the parent sees that signal, as without us.
  if (const int sig = end.signal ? end.signal : EndingSignal()) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
  return status;
}

void RuntimeFailure(Run& run, int code, uint16_t segment, uint16_t offset) {
  const std::string line = "Runtime error " + Digits(static_cast<uint32_t>(code), 3) + " at " + Digits(segment, 4, 16) + ":" +
                           Digits(offset, 4, 16) + ".";
  if (run.host.WhatIsLost().output) {
    // The console is gone; the message still reaches standard output.
    run.host.KeepClosingLine(line);
    EndRun(ProcessExit{code});
  }
  EndWithConsoleLine(run, line, code);
}

void EndWithConsoleLine(Run& run, std::string_view line, int status) {
  for (char c : line) PutConsoleChar(run.machine, static_cast<uint8_t>(c));
  PutConsoleChar(run.machine, 13);
  PutConsoleChar(run.machine, 10);
  run.host.KeepClosingLine(std::string(line));
  EndRun(ProcessExit{status});
}

void ActOnEndingSignal() {
  Run& run = TheRun();
  if (const auto end = run.host.EndNow(run.machine)) EndRun(*end);
}

}  // namespace mvk

void InitRuntimeServices() {
  mvk::Run& run = mvk::TheRun();
  // A run that starts again keeps what its start made.
  if (run.host.Started()) return;
  const auto started = run.host.Start(run.options, run.parts);
  if (!started) {
    // An ending signal that cut the start short (a key script file read
    // from a FIFO that no one writes) ends the run as that signal.
    mvk::ActOnEndingSignal();
    mvk::EndStart(started.Why());
  }
}
