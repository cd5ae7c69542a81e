#include "platform/frontends/window/connection.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/os/signals.h"

namespace mvk {

static_assert(std::is_same_v<decltype(SdlApi::GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

namespace {

// libX11's functions: the library SDL's video uses (loaded here before SDL
// looks for it, where SDL loads it itself).
struct Xlib {
  void* library = nullptr;
  decltype(&::XEventsQueued) EventsQueued = nullptr;
  decltype(&::XWithdrawWindow) WithdrawWindow = nullptr;
  decltype(&::XFlush) Flush = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XFree) Free = nullptr;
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
  Window window = 0;  // SDL's window, once made
  bool lost = false;
  bool windowGone = false;
  XErrorHandler errorBefore = nullptr;  // Xlib's own, which reports and ends the process
  // The guarded call under way, and its thread.
  jmp_buf* guard = nullptr;
  pthread_t guardThread{};
};
XState gX;

extern "C" int OnXError(Display* display, XErrorEvent* e) {
  if (gX.window != 0 && e->resourceid == gX.window && (e->error_code == BadWindow || e->error_code == BadDrawable)) {
    gX.windowGone = true;
    return 0;
  }
  return gX.errorBefore ? gX.errorBefore(display, e) : 0;
}

// A connection broke (the server ended, or was shut out): every connection
// of the process is SDL's, so the window's display is lost. The call under
// way is left for Guard, which returns from it; what is on the stack between
// is SDL's and Xlib's C, whose state on that connection is never used again.
// Outside a guarded call (none of the window's) Xlib's exit follows.
extern "C" int OnXIOError(Display*) {
  gX.lost = true;
  if (gX.guard && ::pthread_equal(gX.guardThread, ::pthread_self())) ::longjmp(*gX.guard, 1);
  return 0;
}

// The way out of a server that stopped: when the run has not ended
// kStalledDisplayMs after an ending signal, the sockets connected to the X
// server are shut down (in SIGALRM's handler, from a timer the ending signal
// starts), so that Xlib's call waiting for the server fails into the lost
// connection above. shutdown() fails a call waiting on a socket at once, in
// whichever thread it waits; the descriptor stays Xlib's to close.
//
// The server's sockets are told by their peer: the local socket
// ".../.X11-unix/X<n>" (named, or in the abstract namespace, where libxcb
// looks first), or TCP port 6000 + n, for DISPLAY's display number n.
struct StallGuard {
  char local[32] = {};
  size_t localLength = 0;
  int port = -1;
  int descriptors = 0;  // how many descriptor numbers to look at
  timer_t timer{};
};
StallGuard gStall;
volatile sig_atomic_t gStallGuarded = 0;

bool ConnectedToServer(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_UNIX) {
    const char* path = reinterpret_cast<const sockaddr_un*>(&peer)->sun_path;
    size_t n = std::min<size_t>(length - offsetof(sockaddr_un, sun_path), sizeof(sockaddr_un::sun_path));
    while (n > 0 && path[n - 1] == '\0') --n;  // a named socket's path ends in one
    return n >= gStall.localLength && std::memcmp(path + n - gStall.localLength, gStall.local, gStall.localLength) == 0;
  }
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == gStall.port;
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port) == gStall.port;
  return false;
}

extern "C" void OnStallTimer(int) {
  const int saved = errno;
  if (gStallGuarded) {
    for (int fd = 0; fd < gStall.descriptors; ++fd) {
      if (ConnectedToServer(fd)) ::shutdown(fd, SHUT_RDWR);
    }
  }
  errno = saved;
}

void ArmStallTimer(bool on) {
  itimerspec when{};
  when.it_value.tv_nsec = on ? static_cast<long>(kStalledDisplayMs) * 1000000 : 0;
  timer_settime(gStall.timer, 0, &when, nullptr);
}

extern "C" void OnEndingSignalStarts() { ArmStallTimer(true); }

// DISPLAY's display number: what follows its last colon, up to the screen.
std::optional<int> DisplayNumber() {
  const char* display = std::getenv("DISPLAY");
  const char* colon = display ? std::strrchr(display, ':') : nullptr;
  if (!colon) return std::nullopt;
  int number = 0;
  const char* end = colon + 1 + std::strcspn(colon + 1, ".");
  const auto [at, error] = std::from_chars(colon + 1, end, number);
  if (error != std::errc() || at != end || number < 0 || number > 59535) return std::nullopt;
  return number;
}

void GuardAgainstStall() {
  const auto number = DisplayNumber();
  if (!number) return;
  const std::string local = "/.X11-unix/X" + std::to_string(*number);
  std::memcpy(gStall.local, local.data(), local.size());
  gStall.localLength = local.size();
  gStall.port = 6000 + *number;
  // The program holds a few dozen descriptors; the limit bounds the search.
  rlimit files{};
  gStall.descriptors = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                           ? static_cast<int>(files.rlim_cur)
                           : 65536;
  struct sigaction sa{};
  sa.sa_handler = OnStallTimer;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigevent ev{};
  ev.sigev_notify = SIGEV_SIGNAL;
  ev.sigev_signo = SIGALRM;
  if (::sigaction(SIGALRM, &sa, nullptr) != 0 || timer_create(CLOCK_MONOTONIC, &ev, &gStall.timer) != 0) return;
  gStallGuarded = 1;
  AlsoOnEndingSignal(OnEndingSignalStarts);
  if (EndingSignal()) ArmStallTimer(true);  // one noted before the window opened
}

void EndStallGuard() {
  if (!gStallGuarded) return;
  AlsoOnEndingSignal(nullptr);
  gStallGuarded = 0;
  ArmStallTimer(false);
  timer_delete(gStall.timer);
}

}  // namespace

struct DisplayConnection::Link {
  explicit Link(const SdlApi& api) : sdl(api) {}

  const SdlApi& sdl;
  SDL_Window* sdlWindow = nullptr;
  Xlib x;
  Display* xDisplay = nullptr;
  Window xWindow = 0;
  WaylandClient wl;
  wl_display* wlDisplay = nullptr;
  int fd = -1;

  // Xlib's handlers, for the connections SDL's video is about to make.
  void StartX11() {
    x.library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x.library || !Find(x.library, x.EventsQueued, "XEventsQueued") ||
        !Find(x.library, x.WithdrawWindow, "XWithdrawWindow") || !Find(x.library, x.Flush, "XFlush") ||
        !Find(x.library, x.SetErrorHandler, "XSetErrorHandler") ||
        !Find(x.library, x.SetIOErrorHandler, "XSetIOErrorHandler") ||
        !Find(x.library, x.GetWindowAttributes, "XGetWindowAttributes") ||
        !Find(x.library, x.InternAtom, "XInternAtom") || !Find(x.library, x.GetWindowProperty, "XGetWindowProperty") ||
        !Find(x.library, x.Free, "XFree")) {
      return;
    }
    gX = XState{};
    gX.errorBefore = x.SetErrorHandler(OnXError);
    x.SetIOErrorHandler(OnXIOError);
    GuardAgainstStall();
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
    if (x.SetErrorHandler) {
      EndStallGuard();
      // SDL's quit has put ours back already (or, with the connection lost,
      // SDL's are left to the end).
      x.SetErrorHandler(gX.errorBefore);
      x.SetIOErrorHandler(nullptr);
      gX = XState{};
    }
    for (void* library : {x.library, wl.library}) {
      if (library) ::dlclose(library);
    }
  }
};

DisplayConnection::DisplayConnection(const SdlApi& sdl, bool x11) : link_(std::make_unique<Link>(sdl)) {
  if (x11) link_->StartX11();
}

DisplayConnection::~DisplayConnection() = default;

void DisplayConnection::Attach(SDL_Window* window) {
  link_->sdlWindow = window;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!link_->sdl.GetWindowWMInfo(window, &info)) return;
  if (info.subsystem == SDL_SYSWM_X11 && link_->x.SetErrorHandler) {
    link_->xDisplay = info.info.x11.display;
    link_->xWindow = info.info.x11.window;
    gX.window = info.info.x11.window;
    link_->fd = ConnectionNumber(info.info.x11.display);
  }
  if (info.subsystem == SDL_SYSWM_WAYLAND) link_->StartWayland(info.info.wl.display);
}

bool DisplayConnection::GuardCall(void (*call)(void*), void* data) {
  if (gX.lost) return false;
  jmp_buf here;
  jmp_buf* const outer = gX.guard;
  const pthread_t outerThread = gX.guardThread;
  if (setjmp(here) == 0) {
    gX.guard = &here;
    gX.guardThread = ::pthread_self();
    call(data);
  }
  gX.guard = outer;
  gX.guardThread = outerThread;
  return !gX.lost;
}

int DisplayConnection::Fd() const { return Lost() ? -1 : link_->fd; }

bool DisplayConnection::ReadyToWait() {
  if (Fd() < 0) return false;
  if (link_->xDisplay) {
    int queued = 0;
    Display* const display = link_->xDisplay;
    const auto& x = link_->x;
    return Guard([&] { queued = x.EventsQueued(display, QueuedAfterFlush); }) && queued == 0;
  }
  // Wayland's own protocol for a wait outside the library: none queued, and
  // the requests flushed, before the descriptor is watched.
  if (link_->wl.PrepareRead(link_->wlDisplay) != 0) return false;
  link_->wl.Flush(link_->wlDisplay);
  return true;
}

void DisplayConnection::DoneWaiting() {
  if (link_->wlDisplay) link_->wl.CancelRead(link_->wlDisplay);  // SDL reads what came
}

bool DisplayConnection::Lost() const { return gX.lost; }

bool DisplayConnection::WindowGone() const { return gX.windowGone; }

bool DisplayConnection::FullScreenByDesktop() {
  Link& l = *link_;
  if (!l.xDisplay) return true;
  // A window manager takes the maps of the root's windows to itself; the
  // full screens it makes are among the states it says it supports.
  bool supported = false;
  Guard([&] {
    const Window root = DefaultRootWindow(l.xDisplay);
    XWindowAttributes a{};
    if (!l.x.GetWindowAttributes(l.xDisplay, root, &a) || !(a.all_event_masks & SubstructureRedirectMask)) return;
    const Atom wanted = l.x.InternAtom(l.xDisplay, "_NET_WM_STATE_FULLSCREEN", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (l.x.GetWindowProperty(l.xDisplay, root, l.x.InternAtom(l.xDisplay, "_NET_SUPPORTED", False), 0, 4096, False,
                              XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const Atom* atoms = reinterpret_cast<const Atom*>(data);
      supported = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data) l.x.Free(data);
  });
  return supported;
}

void DisplayConnection::Hide() {
  Link& l = *link_;
  if (!l.sdlWindow) return;
  if (!l.xDisplay) {
    Guard([&] { l.sdl.HideWindow(l.sdlWindow); });
    return;
  }
  Guard([&] {
    l.x.WithdrawWindow(l.xDisplay, l.xWindow, DefaultScreen(l.xDisplay));
    l.x.Flush(l.xDisplay);
  });
}

}  // namespace mvk
