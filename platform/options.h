// The command line. Without options the program plays as it always has; the
// options choose a front end and set up headless runs, the call trace and
// screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mvk {

enum class FrontendKind { Default, Window, Terminal, Headless };

struct Options {
  FrontendKind frontend = FrontendKind::Default;
  std::optional<std::string> keys;      // --keys
  std::optional<std::string> keysFile;  // --keys-file
  int64_t clockMs = 0;                  // --clock, as milliseconds since midnight
  bool clockGiven = false;
  std::optional<std::string> tracePath;
  std::optional<std::string> screenshotPath;
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name. On a malformed command line it
// returns nothing and sets `error` to one line naming the fault.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// "HH:MM:SS.hh" to milliseconds since midnight.
std::optional<int64_t> ParseClock(const std::string& text);

std::string UsageText();

}  // namespace mvk
