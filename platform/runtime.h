// The platform's own state and the run's start and end, shared by the
// services' implementations (and by tests that drive the services directly).
// The game includes graphics.h and system.h, never this.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driverfile.h"
#include "platform/frontends/frontend.h"
#include "platform/machine/machine.h"
#include "platform/trace.h"

namespace mvk {

// Thrown to end the process: main catches it, closes the front end, writes
// the screenshot and the run's last lines, and returns the status.
struct ProcessExit {
  int status;
};

struct GraphicsState {
  std::optional<GraphicsDriver> driver;  // loaded at the first InitGraph, kept
  bool ready = false;                    // the last InitGraph succeeded
  uint8_t colour = 15;
  int16_t fillPattern = 1;
  uint8_t fillColour = 15;
  int textSize = 1;
  // Reused by every FloodFill: one bit per pixel, and the seeds still to do.
  std::vector<uint64_t> filled;
  std::vector<std::pair<int, int>> seeds;
};

struct Runtime {
  Machine machine;
  std::unique_ptr<Frontend> frontend;
  Trace trace;
  std::FILE* screenshot = nullptr;
  // The lines the console shows as the run ends (^C, a BGI error, a run-time
  // error); they go to standard output once the front end has closed.
  std::vector<std::string> closingLines;
  // Serial numbers of the service calls, to tell a KeyAvailable that comes
  // straight after DelayMs (the program then waits for a key).
  uint64_t calls = 0;
  uint64_t lastDelayCall = 0;
  uint32_t randomSeed = 0;
  uint8_t startAttribute = kStartAttribute;
  uint8_t textAttribute = kStartAttribute;
  GraphicsState graphics;
};

Runtime& Rt();

// A fresh runtime with the given front end (tests; RunProgram makes its own).
void ResetRuntime(std::unique_ptr<Frontend> frontend);

// Runs `mainRoutine` (which never returns) with the command line saved for
// InitRuntimeServices, and returns the process's exit status.
int RunProgram(int argc, char** argv, void (*mainRoutine)());

// "Runtime error NNN at SSSS:OOOO." and the end of the run with status `code`.
[[noreturn]] void RuntimeFailure(int code, uint16_t segment, uint16_t offset);

// Writes `line` and a line end on the console, keeps it for standard output,
// and ends the run with `status`.
[[noreturn]] void EndWithConsoleLine(std::string_view line, int status);

// Writes a character on the text screen without tracing or checks.
void PutConsoleChar(uint8_t ch);

// Builds and writes one trace line when tracing; counts the call either way.
template <typename... Parts>
void TraceCall(const Parts&... parts);

namespace detail {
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
  ++rt.calls;
  if (!rt.trace.On()) return;
  std::string line;
  bool first = true;
  ((line += first ? "" : " ", first = false, detail::AppendPart(line, parts)), ...);
  rt.trace.Write(line);
}

}  // namespace mvk
