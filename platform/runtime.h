// The platform's own state and the run's start and end, shared by the
// services' implementations (and by tests that drive the services directly).
// The game includes graphics.h and system.h, never this.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/driverfile.h"
#include "platform/os/exitstatus.h"
#include "platform/frontends/frontend.h"
#include "platform/machine/machine.h"
#include "platform/host/options.h"
#include "platform/files/outputfile.h"
#include "platform/speaker/speaker.h"
#include "platform/files/trace.h"
#include "platform/waits.h"
#include "platform/speaker/wav.h"

namespace mvk {

// Thrown to end the process: RunProgram catches it, writes the screenshot,
// closes the front end and the trace, writes the run's last lines, and
// returns the status (or, after an ending signal, ends by that signal).
struct ProcessExit {
  int status;
  int signal = 0;
};

struct GraphicsState {
  std::optional<GraphicsDriver> driver;  // loaded at the first InitGraph, kept
  bool ready = false;                    // the last InitGraph succeeded
  uint8_t colour = 15;
  int16_t fillPattern = 1;
  uint8_t fillColour = 15;
  int textSize = 1;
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

class Recorder;

struct Runtime {
  Machine machine;
  std::optional<Options> options;  // the command line, once read
  Speaker speaker;                 // before the front end, which may attach to it
  std::unique_ptr<Frontend> frontend;
  Recorder* recorder = nullptr;  // the front end, when the session is recorded
  Trace trace;
  std::unique_ptr<OutputFile> screenshot;
  std::unique_ptr<WavOutput> soundFile;
  // The lines the console shows as the run ends (^C, a BGI error, a run-time
  // error); they go to standard output once the front end has closed.
  std::vector<std::string> closingLines;
  // Standard output is one of the outputs (--trace /dev/stdout, or the same
  // file): the closing lines go to standard error instead, so that the
  // output holds what it holds in a file of its own.
  bool closingToStandardError = false;
  // Why graphics could not be opened: each driver file that was there but
  // could not be used, said on standard error after the closing lines.
  std::vector<std::string> driverFaults;
  // The last service the game called was DelayMs: a KeyAvailable now is the
  // program waiting for a key while it sounds (the end-of-game tune).
  bool afterDelay = false;
  // While the game goes straight from tones to delays and back (a click, a
  // pass of the tune), the time they count from: the last delay's deadline,
  // or the last tone's moment. So a machine that wakes late from a delay
  // does not stretch the tone before it, nor shorten the next. Any other
  // service call ends it.
  std::optional<int64_t> toneTime;
  uint32_t randomSeed = 0;
  uint8_t startAttribute = kStartAttribute;
  uint8_t textAttribute = kStartAttribute;
  GraphicsState graphics;
  // What the game said of its waits (platform/waits.h).
  WaitTable waits;
  Wait waiting = Wait::Nothing;
};

namespace detail {
extern Runtime* gRuntime;
Runtime& NewRuntime();
}  // namespace detail

// The run's state; every service reaches it on every call, so it is inline.
inline Runtime& Rt() {
  if (!detail::gRuntime) [[unlikely]] return detail::NewRuntime();
  return *detail::gRuntime;
}

// A fresh runtime with the given front end (tests; RunProgram makes its own).
void ResetRuntime(std::unique_ptr<Frontend> frontend);

// Runs `mainRoutine` (which never returns) with the command line and the
// build's front end parts saved for InitRuntimeServices, and returns the
// process's exit status.
int RunProgram(int argc, char** argv, std::span<const FrontendPart> parts, void (*mainRoutine)());

// Where InitGraph looks for the graphics driver file when given no path, in
// order.
std::vector<std::string> DriverFileCandidates();

// "Runtime error NNN at SSSS:OOOO." and the end of the run with status `code`.
[[noreturn]] void RuntimeFailure(int code, uint16_t segment, uint16_t offset);

// Writes `line` and a line end on the console, keeps it for standard output,
// and ends the run with `status`.
[[noreturn]] void EndWithConsoleLine(std::string_view line, int status);

// An ending signal noted (SIGTERM, SIGHUP, ...) ends the run here, the way a
// Ctrl-Break does but without its "^C".
void ActOnEndingSignal();

// Writes a character on the text screen without tracing or checks.
void PutConsoleChar(uint8_t ch);

// Every service the game calls passes here once: the call ends "straight
// after a delay" (and the tones' time), and its trace line is built and
// written when tracing.
template <typename... Parts>
void TraceCall(const Parts&... parts);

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
void TraceCall(const Parts&... parts) {
  Runtime& rt = Rt();
  rt.afterDelay = false;
  rt.toneTime.reset();
  if (!rt.trace.On()) return;
  std::string line;
  bool first = true;
  ((line += first ? "" : " ", first = false, detail::AppendPart(line, parts)), ...);
  rt.trace.Write(line);
}

}  // namespace mvk
