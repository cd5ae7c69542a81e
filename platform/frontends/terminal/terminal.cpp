#include "platform/frontends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speaker/alsa.h"
#include "platform/frontends/terminal/keydecoder.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/os/clock.h"
#include "platform/os/message.h"
#include "platform/host/options.h"
#include "platform/os/signals.h"

// Sanitizer builds end a run that goes wrong without a signal; the terminal
// is given back from this callback then. Absent from other builds.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace mvk {

namespace {

constexpr int kIn = STDIN_FILENO;

// How long start-up waits for the terminal to answer its questions.
// Answers stop the wait as soon as they are in; the limit only matters for a
// terminal that never answers, and leaves room for a slow link.
constexpr int kQueryTimeoutMs = 500;
// A terminal that still has not answered the last question this long after
// start has no answers to come: strings are keys again.
constexpr int kAnswersAwaitedMs = 3000;
// The largest cells, and the largest picture in pixels, believed: a terminal
// that reports more is shown in block characters rather than trusted with a
// picture of that size.
constexpr int kMaxCellPixels = 256;
constexpr int kMaxPicturePixels = 16384;
constexpr int kMaxColumns = 1000;
constexpr int kMaxRows = 500;
// The largest sixel picture of a terminal that does not tell its own.
constexpr int kUnsaidLargestPicture = 1000;

// The alternate screen, the cursor hidden, and the mouse's presses reported
// (1000) in the SGR form (1006), which has no limit on the cell's number.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[0m\x1b[H\x1b[2J";
// The alternate screen is cleared before it is left: a terminal that was
// resized meanwhile (tmux) may carry its lines over to the normal screen.
constexpr std::string_view kLeaveScreen =
    "\x1b[?2026l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1049l";
constexpr std::string_view kDeleteKittyImages = "\x1b_Ga=d,d=A\x1b\\";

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

// Resizes, continues and stops are noted in the platform's wake pipe and
// handled by the front end between frames, so a frame is never cut.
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

// Inside tmux or GNU screen: they show a kitty graphics query (an APC
// string) as the pane's title, and keep it.
bool InsideMultiplexer() {
  const char* tmux = std::getenv("TMUX");
  const char* term = std::getenv("TERM");
  const std::string_view t = term ? term : "";
  return (tmux && *tmux) || t.rfind("tmux", 0) == 0 || t.rfind("screen", 0) == 0;
}

// The words of the dim line for what the program waits for now.
std::string HintFor(const WaitDescription& wait) {
  const std::string keys = HintLine(wait, " or click");
  return keys.empty() ? "Ctrl-C: quit" : keys + "   Ctrl-C: quit";
}

// MORVIKANTA_GRAPHICS, when set: the output form asked for.
std::optional<GraphicsForm> FormAskedFor(const std::string& value) {
  if (value == "blocks") return GraphicsForm::Blocks;
  if (value == "sixel") return GraphicsForm::Sixel;
  if (value == "kitty") return GraphicsForm::Kitty;
  return std::nullopt;
}

class TerminalFrontend final : public Frontend {
 public:
  explicit TerminalFrontend(Speaker& speaker) : speaker_(speaker) {}
  ~TerminalFrontend() override {
    if (gTerminalTaken) GiveBack();
    DetachSound();
    if (gHandler.out != STDOUT_FILENO) close(gHandler.out);
    gHandler.out = STDOUT_FILENO;
  }
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // `soundAsked`: --sound=on, so a sound device that does not open is told.
  bool Start(std::optional<GraphicsForm> forced, bool sound, bool soundAsked, std::string& error) {
    if (tcgetattr(kIn, &gHandler.saved) != 0) {
      error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
      return false;
    }
    // Writes go through a description of the terminal of our own that never
    // blocks (the shell's stays as it is), so a terminal that reads nothing
    // cannot hold the run. Where the terminal cannot be opened again by name
    // (another account's, as after su), the shell's own description is made
    // so while the game has the terminal, and given its flags back on every
    // way out.
    const char* name = ttyname(STDOUT_FILENO);
    const int out = name ? ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    gHandler.out = out >= 0 ? out : STDOUT_FILENO;
    gHandler.shellFlags = out >= 0 ? -1 : fcntl(STDOUT_FILENO, F_GETFL);

    SetLeave(false);

    signal(SIGPIPE, SIG_IGN);  // a closed terminal is a failed write, not a death
    for (int sig : kCrashSignals) Install(sig, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
    for (int sig : kWakeSignals) Install(sig, OnWakeSignal, SA_RESTART);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(GiveTerminalBack);

    AwaitForeground();
    const bool taken = TakeTerminal();
    startedAt_ = MonotonicMs();

    TerminalSize size = QuerySize();
    StartupAnswers answers;
    if (!forced && taken) answers = Ask(size.cellWidth == 0, !InsideMultiplexer());
    GraphicsForm form = GraphicsForm::Blocks;
    if (forced) {
      form = *forced;
    } else if (answers.kitty) {
      form = GraphicsForm::Kitty;
    } else if (answers.sixel) {
      form = GraphicsForm::Sixel;
    }
    cellWidth_ = answers.cellWidth;
    cellHeight_ = answers.cellHeight;
    largestWidth_ = answers.largestWidth;
    largestHeight_ = answers.largestHeight;
    if (!forced && form == GraphicsForm::Sixel && largestWidth_ == 0) {
      // A sixel terminal that does not say (xterm 379 does not answer the
      // question) is held to xterm's own default, the smallest in use: a
      // larger picture would be dropped whole.
      largestWidth_ = kUnsaidLargestPicture;
      largestHeight_ = kUnsaidLargestPicture;
    }
    // A pixel form asked for by name is shown even where the terminal does
    // not tell its cell size: a usual one is taken.
    if (forced && form != GraphicsForm::Blocks && cellWidth_ == 0 && size.cellWidth == 0) {
      cellWidth_ = 8;
      cellHeight_ = 16;
    }
    const char* colourTerm = std::getenv("COLORTERM");
    const bool truecolour =
        colourTerm && (std::string_view(colourTerm) == "truecolor" || std::string_view(colourTerm) == "24bit");
    // Kitty images are taken away on the way out, where they are used: the
    // delete is itself a query string other terminals may show.
    SetLeave(form == GraphicsForm::Kitty);
    renderer_ = std::make_unique<ScreenRenderer>(form, truecolour);
    renderer_->SetLargestPicture(largestWidth_, largestHeight_);
    size_ = QuerySize();
    if (sound) {
      // The terminal is the game's screen: the line waits for the end of
      // the run, when the terminal is given back.
      SoundFailure failed;
      if (soundAsked) {
        failed = [this](const std::string& why) {
          std::lock_guard lock(soundNoteMutex_);
          soundNote_ = NoSoundLine(why);
        };
      }
      sound_ = MakeAlsaOutput(MonotonicMs, std::move(failed));
      speaker_.Attach(sound_.get());
    }
    return true;
  }

  // The terminal's size is asked at start and after each resize (SIGWINCH)
  // or continue, never per frame; a frame is written only where the screen
  // changed.
  void Present(const Machine& m) override {
    if (broken_ || !gTerminalTaken) return;
    frame_.clear();
    renderer_->Render(m, size_, frame_);
    if (!frame_.empty()) Write(frame_);
  }

  // The game's wait decides what a click means, and the keys the dim line
  // names: shown with the next frame (after a game, with the first note of
  // the tune).
  void ShowWait(const WaitTable& waits, ::Wait wait) override {
    wait_ = Describe(waits, wait);
    if (renderer_) renderer_->SetHint(HintFor(wait_));
  }

  void Collect(Machine& m, KeyRead) override {
    HandleWakes(m);
    pollfd in{kIn, POLLIN, 0};
    for (int reads = 0; !inputEnded_ && gTerminalTaken && reads < 16; ++reads) {
      const int r = poll(&in, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) break;
      ReadInput();
    }
    if (decoder_.PauseMs() > 0 && MonotonicMs() - lastByteAt_ >= decoder_.PauseMs()) decoder_.PauseElapsed(events_);
    Deliver(m);
  }

  void Wait(Machine& m, std::optional<int64_t> deadline) override {
    if (Deliver(m)) return;
    for (;;) {
      if (EndingSignal()) return;
      const int64_t now = MonotonicMs();
      if (deadline && now >= *deadline) return;
      int64_t timeout = deadline ? *deadline - now : -1;
      if (decoder_.PauseMs() > 0) {
        const int64_t left = lastByteAt_ + decoder_.PauseMs() - now;
        if (left <= 0) {
          decoder_.PauseElapsed(events_);
          if (Deliver(m)) return;
          continue;
        }
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      // Keys are read only while the game has the terminal.
      pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {inputEnded_ || !gTerminalTaken ? -1 : kIn, POLLIN, 0}};
      const int r = poll(fds, 2, static_cast<int>(std::min<int64_t>(timeout, 1 << 30)));
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents & POLLIN) {
        HandleWakes(m);
        if (!held_.empty() && Deliver(m)) return;  // grown to show the screen again
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        ReadInput();
        if (Deliver(m)) return;
      }
    }
  }

  int64_t Now() override { return MonotonicMs(); }

  int64_t TimeOfDay() override { return LocalTimeOfDayMs(); }

  bool OutputBroken() const override { return broken_; }
  bool InputBroken() const override { return inputBroken_; }

  void Close(const Machine&) override {
    DetachSound();
    if (gTerminalTaken) GiveBack();
  }

  std::string EndNote() const override {
    std::lock_guard lock(soundNoteMutex_);
    return soundNote_;
  }

 private:
  void DetachSound() {
    if (!sound_) return;
    speaker_.Detach(sound_.get());
    sound_.reset();
  }

  // The bytes the crash handlers and GiveBack write on the way out.
  void SetLeave(bool kitty) {
    std::string leave(kLeaveScreen);
    if (kitty) leave.insert(0, kDeleteKittyImages);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    std::memcpy(gHandler.leave, leave.data(), leave.size());
    gHandler.leaveLength = leave.size();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  // False, with nothing touched, in the background.
  bool TakeTerminal() {
    if (!InForeground()) return false;
    const termios raw = RawMode(gHandler.saved);
    // TCSANOW: keys typed while the program starts are kept, not flushed.
    tcsetattr(kIn, TCSANOW, &raw);
    if (gHandler.shellFlags >= 0) fcntl(gHandler.out, F_SETFL, gHandler.shellFlags | O_NONBLOCK);
    if (!tookOnce_) {
      // Those keys went through the shell's line mode, which made Enter a
      // line feed: the first bytes read are mended.
      int pending = 0;
      if ((gHandler.saved.c_iflag & ICRNL) && ioctl(kIn, FIONREAD, &pending) == 0) typedBefore_ = pending;
      tookOnce_ = true;
    }
    gTerminalTaken = 1;
    Write(kEnterScreen);
    return true;
  }

  // In the background (started with &, or continued there by bg or by
  // kill's SIGCONT), the terminal is not touched: the game stops, as any
  // program that touches its terminal from there is stopped, until the
  // shell continues it. fg continues it in the foreground (and would send
  // no signal to a job that runs: it learns of the foreground only so); an
  // ending signal that came with the continuing ends the run at once. Where
  // nothing stops it (a process group no shell looks after), it runs on
  // without the terminal.
  void AwaitForeground() {
    while (!InForeground() && !EndingSignal()) {
      Stop();
      continued_ = false;
      GatherWakes();  // SIGCONT's note, from the continuing
      if (!continued_) return;
    }
  }

  void MendTypedBefore(char* bytes, size_t n) {
    for (size_t i = 0; i < n && typedBefore_ > 0; ++i, --typedBefore_) {
      if (bytes[i] == '\n') bytes[i] = '\r';
    }
  }

  void GiveBack() {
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

  // Asks the terminal what it can show, and waits a little for the answers.
  // The primary device attributes go last: every terminal answers them, and
  // answers come in order, so once they are in, the others are in too.
  StartupAnswers Ask(bool askCellSize, bool askKitty) {
    std::string query;
    if (askKitty) query += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (askCellSize) query += "\x1b[16t";
    // The largest sixel picture the terminal shows (xterm's limit is
    // 1000x1000 by default, and it drops a larger one whole). Outside a
    // multiplexer only, as the kitty question.
    if (askKitty) query += "\x1b[?2;1S";
    query += "\x1b[c";
    decoder_.ExpectAnswers(true);
    Write(query);
    std::string in;
    const int64_t until = MonotonicMs() + kQueryTimeoutMs;
    StartupAnswers answers;
    while (!broken_ && !EndingSignal()) {
      const int64_t left = until - MonotonicMs();
      if (left <= 0) break;
      pollfd fds[2] = {{kIn, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
      const int r = poll(fds, 2, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      if (fds[1].revents & POLLIN) GatherWakes();  // a resize is drawn later, an ending signal ends the wait
      if (!(fds[0].revents & POLLIN)) continue;
      char buf[512];
      const ssize_t n = read(kIn, buf, sizeof buf);
      if (n <= 0) break;  // the end of input shows at the first key read
      MendTypedBefore(buf, static_cast<size_t>(n));
      in.append(buf, static_cast<size_t>(n));
      answers = ReadStartupAnswers(in);
      if (answers.da1) break;
    }
    // Keys typed meanwhile are kept; the answers are sequences the decoder
    // drops (and the last of them ends its wait for answers).
    decoder_.Feed(in, events_);
    lastByteAt_ = MonotonicMs();
    return answers;
  }

  TerminalSize QuerySize() {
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
      size.cellWidth = cellWidth_;
      size.cellHeight = cellHeight_;
    }
    if (size.cellWidth > kMaxCellPixels || size.cellHeight > kMaxCellPixels ||
        static_cast<int64_t>(size.columns) * size.cellWidth > kMaxPicturePixels ||
        static_cast<int64_t>(size.rows) * size.cellHeight > kMaxPicturePixels) {
      size.cellWidth = 0;
      size.cellHeight = 0;
    }
    return size;
  }

  // The notes of the wake pipe, gathered (Write reads them too while it
  // waits) and acted on here, between frames: a resize redraws everything
  // at once; a stop gives the shell its terminal and stops; after SIGCONT
  // the terminal is taken again and redrawn, once the game is in the
  // foreground (continued in the background, it stops again).
  void GatherWakes() {
    char notes[64];
    const int n = TakeWakeNotes(notes, sizeof notes);
    for (int i = 0; i < n; ++i) {
      if (notes[i] == 'w') resized_ = true;
      if (notes[i] == 'c') continued_ = true;
      if (notes[i] == 'z') stopAsked_ = true;
    }
  }

  void HandleWakes(Machine& m) {
    GatherWakes();
    if (stopAsked_) {
      stopAsked_ = false;
      Suspend();
    }
    // Stopped from outside (SIGSTOP) with the terminal taken, and continued
    // in the background: given back as far as the background may.
    if (continued_ && gTerminalTaken && !InForeground()) GiveBack();
    if (continued_ && !gTerminalTaken) {
      AwaitForeground();
      TakeTerminal();
    }
    if (!gTerminalTaken) {
      continued_ = resized_ = false;  // drawn whole when taken again
      return;
    }
    if (continued_ || resized_) {
      continued_ = resized_ = false;
      size_ = QuerySize();
      renderer_->Invalidate();
      Present(m);
    }
  }

  // As full-screen programs do on Ctrl-Z: the shell's terminal back, then
  // stopped for real; `fg` continues here.
  void Suspend() {
    if (gTerminalTaken) GiveBack();
    Stop();
    continued_ = true;
  }

  // The default action of SIGTSTP stops the process (and, in a process
  // group no shell looks after, rightly does nothing); returns once
  // continued.
  static void Stop() {
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    Install(SIGTSTP, OnWakeSignal, SA_RESTART);
  }

  void ReadInput() {
    char buf[4096];
    const ssize_t n = read(kIn, buf, sizeof buf);
    if (n > 0) {
      MendTypedBefore(buf, static_cast<size_t>(n));
      lastByteAt_ = MonotonicMs();
      if (decoder_.ExpectingAnswers() && lastByteAt_ - startedAt_ > kAnswersAwaitedMs) decoder_.ExpectAnswers(false);
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), events_);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of input, a hang-up (EIO) or a terminal gone; any other failure
      // is also a broken input, which a line read reports.
      if (n < 0 && errno != EIO) inputBroken_ = true;
      decoder_.PauseElapsed(events_);
      inputEnded_ = true;
    }
  }

  // The point of the machine's screen that terminal cell (column, row)
  // shows; one that shows none falls on no place.
  ScreenPoint PointAt(int column, int row) const {
    if (const auto pixel = renderer_->PixelAt(column, row)) return {ZoneScreen::Graphics, pixel->first, pixel->second};
    if (const auto cell = renderer_->TextCellAt(column, row)) return {ZoneScreen::Text, cell->first, cell->second};
    return {ZoneScreen::Graphics, -1, -1};
  }

  // Posts the decoded keys, and a click as the key of the game's place it
  // falls on; acts on Ctrl-Z. While the terminal is too small to show the
  // screen, keys are held (and said to be) until it shows again, so that
  // none plays unseen; Ctrl-C and the end of input act at once. True when
  // anything new arrived (keys, or the end of input the first time), so
  // that a delay after the end of input goes on waiting instead of spinning.
  bool Deliver(Machine& m) {
    bool any = inputEnded_ && !endDelivered_;
    bool suspend = false;
    const bool shown = ScreenRenderer::Fits(m, size_);
    if (shown && !held_.empty()) {
      for (const KeyEvent& key : held_) m.keyboard.Post(key);
      held_.clear();
      any = true;
    }
    for (const TerminalInput& in : events_) {
      switch (in.kind) {
        case TerminalInput::Kind::Key:
          if (!shown && (in.key.kind == KeyEvent::Kind::Character || in.key.kind == KeyEvent::Kind::TwoCode)) {
            held_.push_back(in.key);
            break;
          }
          m.keyboard.Post(in.key);
          any = true;
          break;
        case TerminalInput::Kind::Suspend: suspend = true; break;
        case TerminalInput::Kind::Click: {
          const auto key = KeyAtPoint(wait_, PointAt(in.column, in.row));
          if (!key) break;
          m.keyboard.Post(KeyEvent::Char(*key));
          any = true;
          break;
        }
      }
    }
    events_.clear();
    // A terminal gone while keys wait shows none of them: the run ends.
    if (inputEnded_) held_.clear();
    renderer_->SetHeldKeys(static_cast<int>(held_.size()));
    if (!shown) Present(m);  // how many keys wait
    if (suspend) {
      stopAsked_ = true;
      HandleWakes(m);
    }
    if (inputEnded_) {
      m.keyboard.Post(KeyEvent::End());
      endDelivered_ = true;
    }
    return any;
  }

  // Writes all of `bytes`, so that no escape sequence is cut, waiting for a
  // terminal that is slow to read. Once an ending signal is noted, a
  // terminal that reads nothing is given up after a moment: the output is
  // then broken and the run ends.
  void Write(std::string_view bytes) {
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

  Speaker& speaker_;
  std::unique_ptr<Speaker::Output> sound_;
  mutable std::mutex soundNoteMutex_;
  std::string soundNote_;  // the sound device asked for did not open
  bool broken_ = false;
  bool inputBroken_ = false;
  bool inputEnded_ = false;
  bool endDelivered_ = false;
  bool resized_ = false, continued_ = false, stopAsked_ = false;
  bool tookOnce_ = false;
  int typedBefore_ = 0;  // bytes typed before the terminal was first taken, not yet read
  WaitDescription wait_;  // the game's wait now
  std::deque<KeyEvent> held_;  // keys typed while the terminal is too small
  TerminalSize size_;          // as last asked
  int largestWidth_ = 0, largestHeight_ = 0;  // the largest sixel picture, if the terminal said
  int64_t startedAt_ = 0;
  int64_t lastByteAt_ = 0;
  int cellWidth_ = 0, cellHeight_ = 0;  // from the terminal's answer, if any
  KeyDecoder decoder_;
  std::vector<TerminalInput> events_;
  std::string frame_;
  std::unique_ptr<ScreenRenderer> renderer_;
};

bool PlaysByDefault() { return true; }

std::unique_ptr<Frontend> Make(const FrontendSettings& settings, std::string& error) {
  const char* asked = std::getenv("MORVIKANTA_GRAPHICS");
  std::optional<GraphicsForm> forced;
  if (asked && *asked) {
    forced = FormAskedFor(asked);
    if (!forced) {
      error = "MORVIKANTA_GRAPHICS is blocks, sixel or kitty, not '" + Shown(asked) + "'";
      return nullptr;
    }
  }
  constexpr const char* kElsewhere = "or headless with --frontend=headless --keys SCRIPT (see --help)";
  const bool in = isatty(kIn), out = isatty(STDOUT_FILENO);
  if (!in || !out) {
    error = std::string(!in && !out ? "standard input and output are not a terminal"
                        : !in       ? "standard input is not a terminal"
                                    : "standard output is not a terminal") +
            ": run it in a terminal, " + kElsewhere;
    return nullptr;
  }
  // A terminal that says it can do nothing (an editor's shell buffer, a
  // serial line) or says nothing would show the game's screens, queries and
  // mouse modes as stray characters: it is not touched at all.
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0) {
    error = std::string(term && *term ? "this terminal is a dumb one (TERM=dumb), which cannot show the game: "
                                        "run it in a full terminal, "
                                      : "TERM is not set, so the terminal's kind is unknown: "
                                        "run it where TERM names the terminal (terminals and ssh set it), ") +
            kElsewhere;
    return nullptr;
  }
  const bool playSound = PlaysSoundHere(settings.options.sound);
  auto frontend = std::make_unique<TerminalFrontend>(settings.speaker);
  if (!frontend->Start(forced, playSound, settings.options.sound == SoundMode::On, error)) return nullptr;
  return frontend;
}

}  // namespace

const FrontendPart& TerminalPart() {
  static const FrontendPart part{
      "terminal",
      "      terminal         this terminal, also over SSH; the board in kitty graphics\n"
      "                       or sixel where the terminal has them, else in block\n"
      "                       characters (MORVIKANTA_GRAPHICS=blocks|sixel|kitty\n"
      "                       chooses); a click on a column is its letter; Ctrl-C\n"
      "                       leaves, Ctrl-Z suspends (fg resumes)\n",
      PlaysByDefault, Make};
  return part;
}

}  // namespace mvk
