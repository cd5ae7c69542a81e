// The program's exit statuses besides the game's own (quitting ends with 1,
// as does a graphics error; a run-time error with its number; an ending
// signal with 128 and the signal's number), as the manual page lists them.
#pragma once

namespace mvk {

// The run-time library's own: Ctrl-Break (or the end of the input, which
// ends a run the same way), and a graphics screen that cannot be opened.
inline constexpr int kExitBreak = 255;
inline constexpr int kExitNoGraphics = 1;

// The command line, or something it names, cannot be used (as the shells'
// and getopt's usage errors).
inline constexpr int kExitUsage = 2;
// A fault in the program itself (as sysexits.h's EX_SOFTWARE).
inline constexpr int kExitInternal = 70;
// The trace, screenshot or sound file could not be written whole (as
// sysexits.h's EX_IOERR).
inline constexpr int kExitOutputFailed = 74;

// How a run ends: its exit status, and the ending signal that ended it
// (0: none); or, `again`, that it ends only to start again (a watched
// recording going back).
struct ProcessExit {
  int status;
  int signal = 0;
  bool again = false;
};

}  // namespace mvk
