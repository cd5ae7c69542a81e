// The window's connection to the desktop's display server, under SDL: what
// the window waits on between frames, and what becomes of the window when
// the server goes away.
//
// The window waits on the connection's descriptor and the platform's wake
// pipe together, as SDL itself waits on the descriptor alone, so that an
// ending signal wakes the wait with no thread of its own. (SDL's wait is
// woken by an X event sent to the window whenever an event is queued
// meanwhile; one that reaches a window already destroyed is an X error that
// ended the process with status 1.)
//
// On X11, Xlib ends the process (status 1, the outputs cut) when the server
// goes away; here the connection is then lost instead: SDL's video is never
// called again and the window counts as closed. An error that names the
// window itself (destroyed by another program, as `xdotool windowclose`
// does) is the window closed too. Other protocol errors stay SDL's and
// Xlib's to report. A server that stopped answering is shut out once an
// ending signal has waited kStalledDisplayMs (platform/os/signals.h), which
// loses the connection. Where libX11 is older than 1.8 (no
// XSetIOErrorExitHandler), a lost server still ends the process through Xlib.
//
// On Wayland, SDL keeps its connection itself and says SDL_QUIT when it is
// lost. Other video drivers (named in SDL_VIDEODRIVER) give nothing to wait
// on: the window then looks at SDL ten times a second.
#pragma once

#include <memory>

#include "platform/frontends/window/sdl.h"

namespace mvk {

class DisplayConnection {
 public:
  // The connection of `window`'s display; one window per process. With no
  // window (SDL has none yet), nothing to wait on and nothing lost.
  DisplayConnection(const SdlApi& sdl, SDL_Window* window);
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  // The descriptor to wait on for what the server sends; -1 when there is
  // none (another video driver, or the connection lost).
  int Fd() const;
  // Just before a wait on Fd(), after SDL's events were all taken: false
  // when the server's messages already read wait for SDL to be taken, so
  // that the caller takes them instead of waiting. Then what SDL asked of the
  // server is sent. DoneWaiting() after the wait, when this said true.
  bool ReadyToWait();
  void DoneWaiting();

  // The server went away (or was shut out): SDL's video must not be called
  // again, not even to quit.
  bool Lost() const;
  // Another program destroyed the window.
  bool WindowGone() const;
  // Takes the window off the screen. On X11 without waiting for the server
  // to say it is done, as SDL would (on a server that stopped, for ever; and
  // Xlib's wait for an event spins once the connection is lost).
  void Hide();
  // A round trip to the server, before SDL's own teardown (which waits for a
  // server that stopped, on a connection of its own that is never shut out):
  // a server that does not answer is lost here instead.
  void Sync();

 private:
  struct Link;
  std::unique_ptr<Link> link_;
};

}  // namespace mvk
