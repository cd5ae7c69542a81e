// The window's connection to the desktop's display server, under SDL: what
// the window waits on between frames, and what becomes of the window when
// the server goes away or stops answering, from the moment SDL's video
// starts.
//
// The window waits on the connection's descriptor and the platform's wake
// pipe together, as SDL itself waits on the descriptor alone, so that an
// ending signal wakes the wait with no thread of its own. (SDL's wait is
// woken by an X event sent to the window whenever an event is queued
// meanwhile; one that reaches a window already destroyed is an X error that
// ended the process with status 1.)
//
// On X11, Xlib ends the process (status 1, its own raw message, the outputs
// cut) when a connection to the server breaks, and a call that waits for an
// event would go on waiting for ever once it did. So Xlib's handlers are in
// place before SDL opens its connections, and every call into SDL's video
// (and into Xlib) goes through Guard: when the server goes away during one,
// Xlib's fatal-error handler leaves that call (as Xlib's manual asks of it,
// it does not return to Xlib) and Guard says the connection is lost. SDL's
// video is then never called again, not even to quit, and the window counts
// as closed. An error that names the window itself (destroyed by another
// program, as `xdotool windowclose` does) is the window closed too. Other
// protocol errors stay SDL's and Xlib's to report.
//
// A server that stopped answering holds whichever call waits for it, SDL's
// start among them (a stopped server accepts the connection and never
// answers). Once an ending signal has waited kStalledDisplayMs
// (platform/os/signals.h), every socket of the process connected to the X
// server DISPLAY names is shut down, from a timer's signal handler: the
// waiting call fails, the connection is lost as above, and the run ends by
// that signal with its outputs whole.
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
  // Made before SDL's video starts, one per process. `x11`: SDL's video may
  // open an X display (DISPLAY names one), whose handlers are then set.
  DisplayConnection(const SdlApi& sdl, bool x11);
  ~DisplayConnection();
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  // The window SDL made: the connection it is on, to wait on.
  void Attach(SDL_Window* window);

  // Runs `call`, which calls SDL's video (or Xlib) and makes no object with
  // a destructor of its own (it may be left half-way); false when the
  // connection is lost, before or during the call.
  template <typename Call>
  bool Guard(Call&& call) {
    return GuardCall([](void* c) { (*static_cast<Call*>(c))(); }, &call);
  }

  // The descriptor to wait on for what the server sends; -1 when there is
  // none (another video driver, no window yet, or the connection lost).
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
  // Whether full screen is the desktop's to make: on X11, a window manager
  // runs that makes a window full screen when asked (_NET_WM_STATE_FULLSCREEN);
  // elsewhere, always (Wayland's compositor does).
  bool FullScreenByDesktop();
  // Takes the window off the screen. On X11 without waiting for the server
  // to say it is done, as SDL would (on a server that stopped, for ever).
  void Hide();

 private:
  bool GuardCall(void (*call)(void*), void* data);

  struct Link;
  std::unique_ptr<Link> link_;
};

}  // namespace mvk
