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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/driverfile.h"
#include "platform/frontends/frontend.h"
#include "platform/host/host.h"
#include "platform/machine/machine.h"
#include "platform/os/exitstatus.h"

namespace mvk {

// How the run ends: its exit status, and the ending signal that ended it
// (0: none).
struct ProcessExit {
  int status;
  int signal = 0;
};

// Ends the run; every way out of it passes here. Where the build has C++
// exceptions, `end` is thrown to RunProgram, which ends the run in the
// host's order and returns the status (or, after an ending signal, ends by
// that signal). The web page is built without them (under Asyncify their
// calls through the loader would double the program): there the run ends in
// the host's order where it stands, and then the program's instance, which
// the page makes afresh for each run and which hands the page the status.
[[noreturn]] void EndRun(const ProcessExit& end);

// The graphics service's own memory: the driver it read, and what makes its
// drawing quick (the settings the game sees are the machine's).
struct GraphicsMemory {
  std::optional<GraphicsDriver> driver;  // read at the first InitGraph, kept
  // Nothing has been drawn since the screen was last cleared: clearing it
  // again (a new game clears it three times) has nothing to do.
  bool screenClear = false;
  // Reused by every FloodFill: the fill that last painted each pixel (by
  // number), and the seeds still to do.
  std::vector<uint8_t> paintedBy;
  uint8_t fillNumber = 0;
  // A seed is a pixel to fill from, how far right its row is known to be
  // open (`openTo`, one past), and the row and span [fromLeft, fromRight)
  // that the fill came from, already painted (none for the first).
  struct Seed {
    int x = 0;
    int y = 0;
    int openTo = 0;
    int fromY = -1;
    int fromLeft = 0;
    int fromRight = 0;
  };
  std::vector<Seed> seeds;
  // The circle drawn last, which a fill from its centre may find whole.
  struct CircleDrawn {
    int x = 0;
    int y = 0;
    int radius = -1;
  };
  CircleDrawn lastCircle;
  // The solid rectangles painted lately (rows of full blocks), the latest
  // first, each with the boxes drawn over it since: painting one again in
  // its colour repaints only those. A drawing whose extent is not known
  // forgets them all.
  struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool operator==(const Box&) const = default;
  };
  struct SolidArea {
    Box area;
    uint8_t colour = 0;
    std::vector<Box> drawnOver;
  };
  std::vector<SolidArea> solidAreas;
};

// The speaker's and the clock's services keep their moments apart from the
// machine, as the PC's timer chip kept its own count.
struct ToneTiming {
  // The last service the game called was DelayMs: a KeyAvailable now is the
  // program waiting for a key while it sounds (the end-of-game tune).
  bool afterDelay = false;
  // While the game goes straight from tones to delays and back (a click, a
  // pass of the tune), the time they count from: the last delay's deadline,
  // or the last tone's moment. So a machine that wakes late from a delay
  // does not stretch the tone before it, nor shorten the next. Any other
  // service call ends it.
  std::optional<int64_t> toneTime;
};

struct Run {
  Machine machine;
  Host host;
  GraphicsMemory graphics;
  ToneTiming timing;
  // The command line and the build's front end parts, for the run-time
  // services' start.
  std::vector<std::string> arguments;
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

// Runs `mainRoutine` (which never returns) as one run of the program, with
// the command line and the build's front end parts for InitRuntimeServices,
// and returns the process's exit status. `machineAfter`: the machine as the
// run left it is copied there (tests).
int RunProgram(int argc, char** argv, std::span<const FrontendPart> parts, void (*mainRoutine)(),
               Machine* machineAfter = nullptr);

// "Runtime error NNN at SSSS:OOOO." and the end of the run with status `code`.
[[noreturn]] void RuntimeFailure(Run& run, int code, uint16_t segment, uint16_t offset);

// Writes `line` and a line end on the console, keeps it for standard output,
// and ends the run with `status`.
[[noreturn]] void EndWithConsoleLine(Run& run, std::string_view line, int status);

// An ending signal noted (SIGTERM, SIGHUP, ...) ends the run here, the way a
// Ctrl-Break does but without its "^C".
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
  run.timing.afterDelay = false;
  run.timing.toneTime.reset();
  Trace& trace = run.host.TheTrace();
  if (!trace.On()) return;
  std::string line;
  bool first = true;
  ((line += first ? "" : " ", first = false, detail::AppendPart(line, parts)), ...);
  trace.Write(line);
}

}  // namespace mvk
