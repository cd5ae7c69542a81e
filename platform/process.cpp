// The process and the run-time library's small helpers.
#include "platform/run.h"
#include "platform/system.h"

uint8_t ToUpperAscii(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch; }

std::string IntegerToText(int32_t n) { return std::to_string(n); }

std::string CharToText(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

void ExitProgram(int status) {
  TraceCall(mvk::TheRun(), "ExitProgram", status);
  mvk::EndRun(mvk::ProcessExit{status});
}
