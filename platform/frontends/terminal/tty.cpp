#include "platform/frontends/terminal/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/signals.h"

// Sanitizer builds end a run that goes wrong without a signal; the terminal
// is given back from this callback then. Absent from other builds.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace mvk {

namespace {

constexpr int kIn = Tty::kIn;

// The largest cells, and the largest picture in pixels, believed: a terminal
// that reports more is shown in block characters rather than trusted with a
// picture of that size.
constexpr int kMaxCellPixels = 256;
constexpr int kMaxPicturePixels = 16384;
constexpr int kMaxColumns = 1000;
constexpr int kMaxRows = 500;

// The alternate screen, the cursor hidden, and the mouse's presses reported
// (1000) in the SGR form (1006), which has no limit on the cell's number.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[0m\x1b[H\x1b[2J";
// The alternate screen is cleared before it is left: a terminal that was
// resized meanwhile (tmux) may carry its lines over to the normal screen.
constexpr std::string_view kLeaveScreen =
    "\x1b[?2026l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";

// What the crash handlers need to give the terminal back: set once before
// they are installed, read only by them (async-signal-safe: write,
// tcsetattr, fcntl, tcgetpgrp, raise).
struct HandlerState {
  termios saved{};
  char leave[128] = {};
  size_t leaveLength = 0;
  int out = STDOUT_FILENO;  // the terminal, for writes that never block
  // Where `out` is the shell's own description (the terminal could not be
  // opened again), its flags as the shell had them: while the game has the
  // terminal they are the same with O_NONBLOCK. -1: a description of ours.
  int shellFlags = -1;
};
HandlerState gHandler;
volatile sig_atomic_t gTerminalTaken = 0;

// The game's process group is the terminal's foreground (or the terminal is
// not the controlling one, where job control does not reach): a background
// process that writes to it or changes its modes is stopped (SIGTTOU), and
// one that reads from it too (SIGTTIN).
bool InForeground() {
  const pid_t foreground = tcgetpgrp(kIn);
  return foreground < 0 || foreground == getpgrp();
}

// The terminal as the game found it. From the background (the game stopped
// from outside with the terminal taken, and continued there to end), only
// the screen's own modes are left: the terminal's modes belong to the
// foreground job by then (a shell put its own back when the game stopped).
// Called with SIGTTOU held, so that the leaving bytes get through.
void RestoreTerminal(bool foreground) {
  if (foreground) tcsetattr(kIn, TCSANOW, &gHandler.saved);
  if (gHandler.shellFlags >= 0) fcntl(gHandler.out, F_SETFL, gHandler.shellFlags);
}

void GiveTerminalBack() {
  if (!gTerminalTaken) return;
  gTerminalTaken = 0;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &old);
  // One try: a terminal that reads nothing keeps the alternate screen, but
  // its modes come back.
  ssize_t unused = ::write(gHandler.out, gHandler.leave, gHandler.leaveLength);
  (void)unused;
  RestoreTerminal(InForeground());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A crash (SIGSEGV, SIGABRT ...): the terminal back, then the signal's own
// action (installed with SA_RESETHAND | SA_NODEFER).
extern "C" void OnCrashSignal(int sig) {
  const int saved = errno;
  GiveTerminalBack();
  raise(sig);
  errno = saved;
}

extern "C" void OnWakeSignal(int sig) { WakeUp(sig == SIGCONT ? 'c' : sig == SIGTSTP ? 'z' : 'w'); }

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT, SIGTSTP};

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

termios RawMode(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // Output as it is: the renderer writes its own line ends and positions.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The default action of SIGTSTP stops the process (and, in a process group
// no shell looks after, rightly does nothing); returns once continued.
void Stop() {
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Install(SIGTSTP, OnWakeSignal, SA_RESTART);
}

}  // namespace

Tty::~Tty() {
  if (gTerminalTaken) GiveBack();
  if (gHandler.out != STDOUT_FILENO) close(gHandler.out);
  gHandler.out = STDOUT_FILENO;
}

Result<Done> Tty::Open() {
  if (tcgetattr(kIn, &gHandler.saved) != 0) {
    return Failure{std::string("cannot read the terminal's modes: ") + std::strerror(errno)};
  }
  const char* name = ttyname(STDOUT_FILENO);
  const int out = name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  gHandler.out = out >= 0 ? out : STDOUT_FILENO;
  gHandler.shellFlags = out >= 0 ? -1 : fcntl(STDOUT_FILENO, F_GETFL);
  SetLeave("");
  signal(SIGPIPE, SIG_IGN);  // a closed terminal is a failed write, not a death
  for (int sig : kCrashSignals) Install(sig, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
  for (int sig : kWakeSignals) Install(sig, OnWakeSignal, SA_RESTART);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(GiveTerminalBack);
  return kDone;
}

bool Tty::Taken() const { return gTerminalTaken; }

bool Tty::InBackground() { return !InForeground(); }

void Tty::SetLeave(std::string_view first) {
  std::string leave(first);
  leave += kLeaveScreen;
  if (leave.size() > sizeof gHandler.leave) leave = kLeaveScreen;
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  std::memcpy(gHandler.leave, leave.data(), leave.size());
  gHandler.leaveLength = leave.size();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

bool Tty::Take() {
  if (!InForeground()) return false;
  const termios raw = RawMode(gHandler.saved);
  // TCSANOW: keys typed while the program starts are kept, not flushed.
  tcsetattr(kIn, TCSANOW, &raw);
  if (gHandler.shellFlags >= 0) fcntl(gHandler.out, F_SETFL, gHandler.shellFlags | O_NONBLOCK);
  if (!tookOnce_) {
    int pending = 0;
    if ((gHandler.saved.c_iflag & ICRNL) && ioctl(kIn, FIONREAD, &pending) == 0) typedBefore_ = pending;
    tookOnce_ = true;
  }
  gTerminalTaken = 1;
  Write(kEnterScreen);
  return true;
}

void Tty::GiveBack() {
  // With signals held, so that a crash handler does not give it back a
  // second time halfway (and SIGTTOU lets the leaving bytes through from
  // the background).
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  const bool foreground = InForeground();
  if (!broken_) Write(std::string_view(gHandler.leave, gHandler.leaveLength));
  // At once (waiting for the output to drain could wait for ever), and
  // keys typed into the game but never read do not reach the shell.
  RestoreTerminal(foreground);
  if (foreground) tcflush(kIn, TCIFLUSH);
  gTerminalTaken = 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Tty::Write(std::string_view bytes) {
  int64_t giveUpAt = -1;
  while (!bytes.empty() && !broken_) {
    const ssize_t n = ::write(gHandler.out, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) {
      // EIO, EPIPE: the terminal is gone. The next console write is the
      // program's run-time error.
      broken_ = true;
      break;
    }
    if (EndingSignal() && giveUpAt < 0) giveUpAt = MonotonicMs() + kStalledDisplayMs;
    const int timeout = giveUpAt < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, giveUpAt - MonotonicMs()));
    pollfd fds[2] = {{gHandler.out, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
    const int r = poll(fds, 2, timeout);
    if (r == 0) {
      broken_ = true;  // stalled past the signal's grace
      break;
    }
    if (r > 0 && (fds[1].revents & POLLIN)) GatherWakes();
  }
}

TerminalSize Tty::Size(int cellWidth, int cellHeight) const {
  winsize ws{};
  TerminalSize size;
  if (ioctl(gHandler.out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    // Beyond these the screen is drawn in the part it fits anyway.
    size.columns = std::min<int>(ws.ws_col, kMaxColumns);
    size.rows = std::min<int>(ws.ws_row, kMaxRows);
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      size.cellWidth = ws.ws_xpixel / ws.ws_col;
      size.cellHeight = ws.ws_ypixel / ws.ws_row;
    }
  }
  if (size.cellWidth == 0 || size.cellHeight == 0) {
    size.cellWidth = cellWidth;
    size.cellHeight = cellHeight;
  }
  if (size.cellWidth > kMaxCellPixels || size.cellHeight > kMaxCellPixels ||
      static_cast<int64_t>(size.columns) * size.cellWidth > kMaxPicturePixels ||
      static_cast<int64_t>(size.rows) * size.cellHeight > kMaxPicturePixels) {
    size.cellWidth = 0;
    size.cellHeight = 0;
  }
  return size;
}

void Tty::RestoreEnterTypedEarly(char* bytes, size_t n) {
  for (size_t i = 0; i < n && typedBefore_ > 0; ++i, --typedBefore_) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
}

void Tty::GatherWakes() {
  char notes[64];
  const int n = TakeWakeNotes(notes, sizeof notes);
  for (int i = 0; i < n; ++i) {
    if (notes[i] == 'w') wakes.resized = true;
    if (notes[i] == 'c') wakes.continued = true;
    if (notes[i] == 'z') wakes.stopAsked = true;
  }
}

// In the background (started with &, or continued there by bg or by kill's
// SIGCONT): fg continues it in the foreground (and would send no signal to a
// job that runs: it learns of the foreground only so). Where nothing stops
// it (a process group no shell looks after), it runs on without the
// terminal.
void Tty::AwaitForeground() {
  while (!InForeground() && !EndingSignal()) {
    Stop();
    wakes.continued = false;
    GatherWakes();  // SIGCONT's note, from the continuing
    if (!wakes.continued) return;
  }
}

void Tty::Suspend() {
  if (gTerminalTaken) GiveBack();
  Stop();
  wakes.continued = true;
}

}  // namespace mvk
