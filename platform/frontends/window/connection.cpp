#include "platform/frontends/window/connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <type_traits>

#include "platform/os/signals.h"

namespace mvk {

static_assert(std::is_same_v<decltype(SdlApi::GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

namespace {

// libX11's functions, from the copy SDL loaded. XSetIOErrorExitHandler is
// libX11 1.8's, spelt out for older headers.
using IOErrorExitHandler = void (*)(Display*, void*);
struct Xlib {
  void* library = nullptr;
  decltype(&::XEventsQueued) EventsQueued = nullptr;
  decltype(&::XSync) Sync = nullptr;
  decltype(&::XWithdrawWindow) WithdrawWindow = nullptr;
  decltype(&::XFlush) Flush = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  void (*SetIOErrorExitHandler)(Display*, IOErrorExitHandler, void*) = nullptr;
};

// libwayland-client's, from the copy SDL loaded.
struct WaylandClient {
  void* library = nullptr;
  int (*GetFd)(wl_display*) = nullptr;
  int (*PrepareRead)(wl_display*) = nullptr;
  void (*CancelRead)(wl_display*) = nullptr;
  int (*Flush)(wl_display*) = nullptr;
};

template <typename Fn>
bool Find(void* library, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(::dlsym(library, name));
  return fn != nullptr;
}

// What Xlib's handlers, which take no data of ours, need; all on the thread
// that calls Xlib (the game's).
struct XState {
  Display* display = nullptr;
  Window window = 0;
  bool lost = false;
  bool windowGone = false;
  XErrorHandler errorBefore = nullptr;  // SDL's, which ends the process through Xlib's
  XIOErrorHandler ioErrorBefore = nullptr;
};
XState gX;

extern "C" int OnXError(Display* display, XErrorEvent* e) {
  if (gX.window != 0 && e->resourceid == gX.window && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    gX.windowGone = true;
    return 0;
  }
  return gX.errorBefore ? gX.errorBefore(display, e) : 0;
}

// The connection is gone (the server ended, or was shut out). Xlib then
// calls the exit handler, which for the window's display returns: Xlib
// fails every later call on it at once. Any other display (none of ours)
// keeps Xlib's own message and exit.
extern "C" int OnXIOError(Display* display) {
  if (display == gX.display) {
    gX.lost = true;
    return 0;
  }
  return gX.ioErrorBefore ? gX.ioErrorBefore(display) : 0;
}

extern "C" void OnXIOErrorExit(Display*, void*) {}

// The way out of a server that stopped: when the run has not ended
// kStalledDisplayMs after an ending signal, the connection's socket is shut
// down (in SIGALRM's handler, from a timer the ending signal starts), so that
// Xlib's call waiting for the server fails into the lost connection above.
// A run that ended meanwhile has taken the socket away.
volatile sig_atomic_t gStalledSocket = -1;
timer_t gStallTimer{};

void ArmStallTimer(bool on) {
  itimerspec when{};
  when.it_value.tv_nsec = on ? static_cast<long>(kStalledDisplayMs) * 1000000 : 0;
  timer_settime(gStallTimer, 0, &when, nullptr);
}

extern "C" void OnEndingSignalStarts() { ArmStallTimer(true); }

// shutdown() fails a call waiting on the socket at once, in whichever thread
// it waits; the descriptor stays Xlib's to close.
extern "C" void OnStallTimer(int) {
  const int saved = errno;
  if (gStalledSocket >= 0) ::shutdown(gStalledSocket, SHUT_RDWR);
  errno = saved;
}

void GuardAgainstStall(int socket) {
  struct sigaction sa{};
  sa.sa_handler = OnStallTimer;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  if (::sigaction(SIGALRM, &sa, nullptr) != 0 || timer_create(CLOCK_MONOTONIC, &ev, &gStallTimer) != 0) return;
  gStalledSocket = socket;
  AlsoOnEndingSignal(OnEndingSignalStarts);
  if (EndingSignal()) ArmStallTimer(true);  // one noted before the window opened
}

void EndStallGuard() {
  if (gStalledSocket < 0) return;
  AlsoOnEndingSignal(nullptr);
  gStalledSocket = -1;
  ArmStallTimer(false);
  timer_delete(gStallTimer);
}

}  // namespace

struct DisplayConnection::Link {
  Link(const SdlApi& api, SDL_Window* window) : sdl(api), sdlWindow(window) {}

  const SdlApi& sdl;
  SDL_Window* sdlWindow;
  Xlib x;
  Display* xDisplay = nullptr;
  Window xWindow = 0;
  WaylandClient wl;
  wl_display* wlDisplay = nullptr;
  int fd = -1;

  void StartX11(Display* display, Window window) {
    x.library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x.library || !Find(x.library, x.EventsQueued, "XEventsQueued") || !Find(x.library, x.Sync, "XSync") ||
        !Find(x.library, x.WithdrawWindow, "XWithdrawWindow") || !Find(x.library, x.Flush, "XFlush") ||
        !Find(x.library, x.SetErrorHandler, "XSetErrorHandler") ||
        !Find(x.library, x.SetIOErrorHandler, "XSetIOErrorHandler")) {
      return;
    }
    xDisplay = display;
    xWindow = window;
    gX = XState{display, window};
    gX.errorBefore = x.SetErrorHandler(OnXError);
    if (Find(x.library, x.SetIOErrorExitHandler, "XSetIOErrorExitHandler")) {
      gX.ioErrorBefore = x.SetIOErrorHandler(OnXIOError);
      x.SetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
    }
    fd = ConnectionNumber(display);
    GuardAgainstStall(fd);
  }

  void StartWayland(wl_display* display) {
    wl.library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!wl.library || !Find(wl.library, wl.GetFd, "wl_display_get_fd") ||
        !Find(wl.library, wl.PrepareRead, "wl_display_prepare_read") ||
        !Find(wl.library, wl.CancelRead, "wl_display_cancel_read") ||
        !Find(wl.library, wl.Flush, "wl_display_flush")) {
      return;
    }
    wlDisplay = display;
    fd = wl.GetFd(display);
  }

  ~Link() {
    if (xDisplay) {
      EndStallGuard();
      // SDL's quit has put its error handler back already (or, with the
      // connection lost, the process ends without it).
      if (x.SetIOErrorExitHandler) x.SetIOErrorHandler(gX.ioErrorBefore);
      gX = XState{};
    }
    for (void* library : {x.library, wl.library}) {
      if (library) ::dlclose(library);
    }
  }
};

DisplayConnection::DisplayConnection(const SdlApi& sdl, SDL_Window* window)
    : link_(std::make_unique<Link>(sdl, window)) {
  if (!window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl.GetWindowWMInfo(window, &info)) return;
  if (info.subsystem == SDL_SYSWM_X11) link_->StartX11(info.info.x11.display, info.info.x11.window);
  if (info.subsystem == SDL_SYSWM_WAYLAND) link_->StartWayland(info.info.wl.display);
}

DisplayConnection::~DisplayConnection() = default;

int DisplayConnection::Fd() const { return Lost() ? -1 : link_->fd; }

bool DisplayConnection::ReadyToWait() {
  if (Fd() < 0) return false;
  if (link_->xDisplay) return link_->x.EventsQueued(link_->xDisplay, QueuedAfterFlush) == 0 && !Lost();
  // Wayland's own protocol for a wait outside the library: none queued, and
  // the requests flushed, before the descriptor is watched.
  if (link_->wl.PrepareRead(link_->wlDisplay) != 0) return false;
  link_->wl.Flush(link_->wlDisplay);
  return true;
}

void DisplayConnection::DoneWaiting() {
  if (link_->wlDisplay) link_->wl.CancelRead(link_->wlDisplay);  // SDL reads what came
}

bool DisplayConnection::Lost() const { return link_->xDisplay && gX.lost; }

bool DisplayConnection::WindowGone() const { return link_->xDisplay && gX.windowGone; }

void DisplayConnection::Hide() {
  if (!link_->sdlWindow) return;
  if (!link_->xDisplay) {
    link_->sdl.HideWindow(link_->sdlWindow);
  } else if (!Lost()) {
    link_->x.WithdrawWindow(link_->xDisplay, link_->xWindow, DefaultScreen(link_->xDisplay));
    link_->x.Flush(link_->xDisplay);
  }
}

void DisplayConnection::Sync() {
  if (link_->xDisplay && !Lost()) link_->x.Sync(link_->xDisplay, False);
}

}  // namespace mvk
