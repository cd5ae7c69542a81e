// The command line. Without options the program plays as it always has; the
// options choose a front end and set up headless runs, the call trace and
// screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/result.h"

namespace mvk {

// --sound: whether a front end plays the speaker on a sound device. Auto
// plays it unless the session is remote (over SSH the host's sound card is
// not the player's).
enum class SoundMode { Auto, On, Off };

struct Options {
  std::string frontend;                 // --frontend; empty: the one to play in
  SoundMode sound = SoundMode::Auto;    // --sound
  bool soundGiven = false;
  std::optional<std::string> soundFile;  // --sound-file
  std::optional<std::string> keys;      // --keys
  std::optional<std::string> keysFile;  // --keys-file
  int64_t clockMs = 0;                  // --clock, as milliseconds since midnight
  bool clockGiven = false;
  std::optional<std::string> tracePath;
  std::optional<std::string> screenshotPath;
  std::optional<std::string> recordPath;  // --record
  std::optional<std::string> replayPath;  // --replay
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name; a malformed command line's
// failure names the fault in one line.
Result<Options> ParseOptions(const std::vector<std::string>& args);

// `frontends`: the lines that describe this build's front ends.
std::string UsageText(const std::string& frontends);

// The speaker sounds on this machine's device: --sound=on, or auto in a
// session that is not remote (SSH), where the sound card is not the player's.
bool PlaysSoundHere(SoundMode mode);


}  // namespace mvk
