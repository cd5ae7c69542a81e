// One run of the program: everything it owns from its start to its end, and
// the services' way to it.
//
// The game calls its services as plain procedures (SetColor, GetKey ...), as
// a DOS program calls its libraries: they take no context. So the run the
// services act on is bound for as long as it runs (by RunProgram, or by a
// test that drives the services itself), as an immediate-mode library binds
// its current context; each service reaches it once, at its entry, and hands
// on what it needs (the machine, the host, its own state) from there.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/frontends/frontend.h"
#include "platform/graphicsmemory.h"
#include "platform/host/host.h"
#include "platform/host/options.h"
#include "platform/machine/machine.h"
#include "platform/os/exitstatus.h"
#include "platform/tonetiming.h"

namespace mvk {

// Ends the run; every way out of it passes here. Where the build has C++
// exceptions, `end` is thrown to RunProgram, which ends the run in the
// host's order and returns the status (or, after an ending signal, ends by
// that signal). The web page is built without them (under Asyncify their
// calls through the loader would double the program): there the run ends in
// the host's order where it stands, and then the program's instance, which
// the page makes afresh for each run and which hands the page the status.
[[noreturn]] void EndRun(const ProcessExit& end);

// The run holds the machine, the host, and each service's own state.
struct Run {
  Machine machine;
  Host host;
  GraphicsMemory graphics;  // platform/graphics.cpp
  ToneTiming timing;        // platform/tones.cpp
  // The command line, read once as the run began, and the build's front
  // end parts: for the run-time services' start.
  Options options;
  std::span<const FrontendPart> parts;
};

namespace detail {
extern Run* gBoundRun;
}  // namespace detail

// The run bound now. Every service reaches it on every call, so it is inline.
inline Run& TheRun() { return *detail::gBoundRun; }

// Binds `run` for the services (nullptr: none), until the next call.
// RunProgram binds its own; a test that calls services binds one of its own.
void BindRun(Run* run);

// Makes a run with `frontend` under its host and binds it (tests, benchmarks:
// the services are then called directly, with no outputs); the previous one
// goes.
void StartRunWith(std::unique_ptr<Frontend> frontend);

// Reads the command line and runs `mainRoutine` (which never returns) as one
// run of the program, with the options and the build's front end parts for
// InitRuntimeServices; returns the process's exit status. --help, --version
// and a malformed command line end here, with nothing run. A watched
// recording that goes back runs it again from its start, in a fresh machine:
// `mainRoutine` sets all of the game's state as it starts. `machineAfter`:
// the machine as the run left it is copied there (tests).
int RunProgram(int argc, char** argv, std::span<const FrontendPart> parts, void (*mainRoutine)(),
               Machine* machineAfter = nullptr);

// "Runtime error NNN at SSSS:OOOO." and the end of the run with status `code`.
[[noreturn]] void RuntimeFailure(Run& run, int code, uint16_t segment, uint16_t offset);

// Writes `line` and a line end on the console, keeps it for standard output,
// and ends the run with `status`.
[[noreturn]] void EndWithConsoleLine(Run& run, std::string_view line, int status);

// An ending signal noted (SIGTERM, SIGHUP, ...), or the session's stop (a
// recorded session's, played again), ends the run here, the way a Ctrl-Break
// does but without its "^C".
void ActOnEndingSignal();

// Writes a character on the text screen without tracing or checks.
void PutConsoleChar(Machine& m, uint8_t ch);

// Every service the game calls passes here once: the call ends "straight
// after a delay" (and the tones' time), and its trace line is built and
// written when tracing.
template <typename... Parts>
void TraceCall(Run& run, const Parts&... parts);

// A code page 437 text in a trace line, quoted only when a line is written.
struct Quoted {
  std::string_view cp437;
};

namespace detail {
inline void AppendPart(std::string& s, Quoted q) { s += Trace::Quote(q.cp437); }
inline void AppendPart(std::string& s, std::string_view v) { s += v; }
inline void AppendPart(std::string& s, const char* v) { s += v; }
inline void AppendPart(std::string& s, const std::string& v) { s += v; }
template <typename T>
void AppendPart(std::string& s, T v) {
  s += std::to_string(v);
}
}  // namespace detail

template <typename... Parts>
void TraceCall(Run& run, const Parts&... parts) {
  run.timing = ToneTiming{};
  Trace& trace = run.host.TheTrace();
  if (!trace.On()) return;
  std::string line;
  bool first = true;
  ((line += first ? "" : " ", first = false, detail::AppendPart(line, parts)), ...);
  trace.Write(line);
}

}  // namespace mvk
