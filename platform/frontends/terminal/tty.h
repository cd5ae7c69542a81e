// The terminal the game plays in, as a device: its modes taken (raw, the
// alternate screen, the mouse) and given back on every way out, crashes
// included; its job control (Ctrl-Z, the background); its size; and writes
// that never hold the run.
//
// - Writes go through a description of the terminal of the game's own that
//   never blocks (the shell's stays as it is), so a terminal that reads
//   nothing cannot hold the run; where the terminal cannot be opened again
//   by name (another account's, as after su), the shell's own description
//   is made so while the game has the terminal, and given its flags back on
//   every way out.
// - A crash signal (SIGSEGV, SIGABRT ...), or a sanitizer's end, gives the
//   terminal back before the signal's own action.
// - Resizes, stops and continues are noted in the platform's wake pipe (see
//   platform/os/signals.h) and handled between frames, so a frame is never
//   cut.
// - In the background the terminal is not touched: the game stops, as any
//   program that touches its terminal from there is stopped, until the shell
//   continues it.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/frontends/terminal/terminalsize.h"
#include "platform/os/result.h"

namespace mvk {

class Tty {
 public:
  static constexpr int kIn = STDIN_FILENO;

  Tty() = default;
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Reads the terminal's modes and installs the handlers that give it back.
  Result<Done> Open();

  // Takes the terminal (raw modes, the alternate screen, the mouse's
  // presses); false, with nothing touched, in the background.
  bool Take();
  // Gives it back: the screen left, the modes as the game found them.
  void GiveBack();
  bool Taken() const;
  // Bytes the way out writes first: what the game set that the terminal
  // would keep after it (kitty's images, a mode).
  void SetLeave(std::string_view first);

  // Writes all of `bytes`, so that no escape sequence is cut, waiting for a
  // terminal that is slow to read. Once an ending signal is noted, a
  // terminal that reads nothing is given up after a moment: the output is
  // then broken.
  void Write(std::string_view bytes);
  bool Broken() const { return broken_; }

  // The terminal's size and, where it says them, its cells' pixels (else
  // the given ones); cells too large to believe are none.
  TerminalSize Size(int cellWidth, int cellHeight) const;

  // The keys typed before the terminal was first taken went through the
  // shell's line mode, which made Enter a line feed: turns those line feeds
  // among the first bytes read back into Enter.
  void RestoreEnterTypedEarly(char* bytes, size_t n);

  // What the wake pipe has said and was not yet handled: a resize, a
  // continue, a stop asked for (Ctrl-Z as a signal). GatherWakes reads the
  // pipe; Write does too while it waits.
  struct Wakes {
    bool resized = false, continued = false, stopAsked = false;
  };
  Wakes wakes;
  void GatherWakes();

  // Stops the game until the shell continues it in the foreground (an
  // ending signal that came with the continuing ends the wait at once).
  void AwaitForeground();
  // As full-screen programs do on Ctrl-Z: the shell's terminal back, then
  // stopped for real; `fg` continues here.
  void Suspend();
  // The game's process group is not the terminal's foreground.
  static bool InBackground();

 private:
  bool broken_ = false;
  bool tookOnce_ = false;
  int typedBefore_ = 0;  // bytes typed before the terminal was first taken, not yet read
};

}  // namespace mvk
