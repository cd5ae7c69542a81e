#include "platform/frontends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/terminal/keydecoder.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/speaker.h"

namespace mvk {

namespace {

constexpr int kIn = STDIN_FILENO;
constexpr int kOut = STDOUT_FILENO;

// How long start-up waits for the terminal to answer its questions.
// Answers stop the wait as soon as they are in; the limit only matters for a
// terminal that never answers, and leaves room for a slow link.
constexpr int kQueryTimeoutMs = 500;
// The largest cells, and the largest picture in pixels, believed: a terminal
// that reports more is shown in block characters rather than trusted with a
// picture of that size.
constexpr int kMaxCellPixels = 256;
constexpr int kMaxPicturePixels = 16384;
constexpr int kMaxColumns = 1000;
constexpr int kMaxRows = 500;

constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view kLeaveScreen = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr std::string_view kDeleteKittyImages = "\x1b_Ga=d,d=A\x1b\\";

// What the signal handlers need to give the terminal back: set once before
// they are installed, read only by them (async-signal-safe: write, tcsetattr,
// raise).
struct HandlerState {
  termios saved{};
  char leave[96] = {};
  size_t leaveLength = 0;
  int wakeWrite = -1;  // the self-pipe: SIGWINCH and SIGCONT wake the waits
};
HandlerState gHandler;
volatile sig_atomic_t gTerminalTaken = 0;

void GiveTerminalBack() {
  if (!gTerminalTaken) return;
  ssize_t unused = ::write(kOut, gHandler.leave, gHandler.leaveLength);
  (void)unused;
  tcsetattr(kIn, TCSAFLUSH, &gHandler.saved);
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash signals: the terminal back,
// then the signal's own action (installed with SA_RESETHAND | SA_NODEFER).
extern "C" void OnEndingSignal(int sig) {
  const int saved = errno;
  GiveTerminalBack();
  gTerminalTaken = 0;
  raise(sig);
  errno = saved;
}

extern "C" void OnWakeSignal(int sig) {
  const int saved = errno;
  const char note = sig == SIGCONT ? 'c' : 'w';
  if (gHandler.wakeWrite >= 0) {
    ssize_t unused = ::write(gHandler.wakeWrite, &note, 1);
    (void)unused;
  }
  errno = saved;
}

// Stopped from outside (kill -TSTP; Ctrl-Z sends no signal in raw mode): the
// shell gets its terminal back; SIGCONT takes it again.
extern "C" void OnStopSignal(int) {
  const int saved = errno;
  GiveTerminalBack();
  raise(SIGSTOP);
  errno = saved;
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Held back while a frame is written, so that no sequence is cut in half.
constexpr int kAsyncSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT, SIGTSTP};

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa{};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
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

// What the terminal said about itself, read from its answers at start-up.
struct Answers {
  bool sixel = false;
  bool kitty = false;
  bool da1 = false;
  int cellWidth = 0, cellHeight = 0;
};

// Finds the answers in what the terminal sent: the kitty graphics query's
// (ESC _ G i=31 ; OK ESC \), the cell size (ESC [ 6 ; h ; w t) and the primary
// device attributes (ESC [ ? ... c, where 4 means sixel graphics).
Answers ReadAnswers(std::string_view in) {
  Answers a;
  size_t k = in.find("\x1b_Gi=31;");
  if (k != std::string_view::npos && in.substr(k + 8, 2) == "OK") a.kitty = true;
  for (size_t p = in.find("\x1b[6;"); p != std::string_view::npos; p = in.find("\x1b[6;", p + 1)) {
    int h = 0, w = 0;
    size_t i = p + 4;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9' && h < 10000) h = h * 10 + (in[i++] - '0');
    if (i >= in.size() || in[i++] != ';') continue;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9' && w < 10000) w = w * 10 + (in[i++] - '0');
    if (i < in.size() && in[i] == 't' && h > 0 && w > 0) {
      a.cellWidth = w;
      a.cellHeight = h;
    }
  }
  size_t d = in.find("\x1b[?");
  if (d != std::string_view::npos) {
    const size_t end = in.find('c', d);
    if (end != std::string_view::npos) {
      a.da1 = true;
      std::string params = ";";
      params.append(in.substr(d + 3, end - d - 3));
      params += ';';
      a.sixel = params.find(";4;") != std::string::npos;
    }
  }
  return a;
}

class TerminalFrontend final : public Frontend {
 public:
  TerminalFrontend() = default;
  ~TerminalFrontend() override {
    if (gTerminalTaken) GiveBack();
    if (wakeRead_ >= 0) close(wakeRead_);
    if (gHandler.wakeWrite >= 0) close(gHandler.wakeWrite);
    gHandler.wakeWrite = -1;
  }
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  bool Start(std::string& error) {
    if (tcgetattr(kIn, &gHandler.saved) != 0) {
      error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
      return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    wakeRead_ = fds[0];
    gHandler.wakeWrite = fds[1];

    const char* forced = std::getenv("MORVIKANTA_GRAPHICS");
    const std::string forcedForm = forced ? forced : "";
    std::string leave(kLeaveScreen);
    if (forcedForm != "blocks" && forcedForm != "sixel") leave.insert(0, kDeleteKittyImages);
    std::memcpy(gHandler.leave, leave.data(), leave.size());
    gHandler.leaveLength = leave.size();

    signal(SIGPIPE, SIG_IGN);  // a closed terminal is a failed write, not a death
    for (int sig : kEndingSignals) Install(sig, OnEndingSignal, SA_RESETHAND | SA_NODEFER);
    Install(SIGWINCH, OnWakeSignal, SA_RESTART);
    Install(SIGCONT, OnWakeSignal, SA_RESTART);
    Install(SIGTSTP, OnStopSignal, SA_RESTART);

    TakeTerminal();

    TerminalSize size = QuerySize();
    Answers answers;
    if (forcedForm.empty()) answers = Ask(size.cellWidth == 0);
    GraphicsForm form = GraphicsForm::Blocks;
    if (forcedForm == "sixel") {
      form = GraphicsForm::Sixel;
    } else if (forcedForm == "kitty") {
      form = GraphicsForm::Kitty;
    } else if (forcedForm.empty()) {
      if (answers.kitty) {
        form = GraphicsForm::Kitty;
      } else if (answers.sixel) {
        form = GraphicsForm::Sixel;
      }
    }
    cellWidth_ = answers.cellWidth;
    cellHeight_ = answers.cellHeight;
    // A pixel form asked for by name is shown even where the terminal does
    // not tell its cell size: a usual one is taken.
    if (!forcedForm.empty() && form != GraphicsForm::Blocks && cellWidth_ == 0 && size.cellWidth == 0) {
      cellWidth_ = 8;
      cellHeight_ = 16;
    }
    const char* colourTerm = std::getenv("COLORTERM");
    const bool truecolour =
        colourTerm && (std::string_view(colourTerm) == "truecolor" || std::string_view(colourTerm) == "24bit");
    renderer_ = std::make_unique<ScreenRenderer>(form, truecolour);
    speaker_ = Speaker::Open();
    return true;
  }

  void Present(const Machine& m) override {
    if (broken_) return;
    frame_.clear();
    renderer_->Render(m, QuerySize(), frame_);
    if (!frame_.empty()) Write(frame_);
  }

  void Collect(Machine& m, bool) override {
    HandleWakes(m);
    pollfd in{kIn, POLLIN, 0};
    for (int reads = 0; !inputEnded_ && reads < 16; ++reads) {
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
      pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {inputEnded_ ? -1 : kIn, POLLIN, 0}};
      const int r = poll(fds, 2, static_cast<int>(std::min<int64_t>(timeout, 1 << 30)));
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents & POLLIN) HandleWakes(m);
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        ReadInput();
        if (Deliver(m)) return;
      }
    }
  }

  void Sound(int hz) override {
    if (speaker_) speaker_->Tone(hz);
  }

  int64_t Now() override { return MonotonicMs(); }

  int64_t TimeOfDay() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  bool OutputBroken() const override { return broken_; }

  void Close(const Machine&) override {
    speaker_.reset();
    if (gTerminalTaken) GiveBack();
  }

 private:
  void TakeTerminal() {
    const termios raw = RawMode(gHandler.saved);
    tcsetattr(kIn, TCSAFLUSH, &raw);
    gTerminalTaken = 1;
    Write(kEnterScreen);
  }

  void GiveBack() {
    // Restored in the same way as the signal handlers do it, with signals
    // held so that none restores it a second time halfway.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    if (!broken_) Write(std::string_view(gHandler.leave, gHandler.leaveLength));
    tcsetattr(kIn, TCSAFLUSH, &gHandler.saved);
    gTerminalTaken = 0;
    for (int sig : kEndingSignals) signal(sig, SIG_DFL);
    signal(SIGWINCH, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  // Asks the terminal what it can show, and waits a little for the answers.
  // The primary device attributes go last: every terminal answers them, and
  // answers come in order, so once they are in, the others are in too.
  Answers Ask(bool askCellSize) {
    std::string query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    if (askCellSize) query += "\x1b[16t";
    query += "\x1b[c";
    Write(query);
    std::string in;
    const int64_t until = MonotonicMs() + kQueryTimeoutMs;
    Answers answers;
    while (!broken_) {
      const int64_t left = until - MonotonicMs();
      if (left <= 0) break;
      pollfd fd{kIn, POLLIN, 0};
      const int r = poll(&fd, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char buf[512];
      const ssize_t n = read(kIn, buf, sizeof buf);
      if (n <= 0) break;  // the end of input shows at the first key read
      in.append(buf, static_cast<size_t>(n));
      answers = ReadAnswers(in);
      if (answers.da1) break;
    }
    // Keys typed meanwhile are kept; the answers are sequences the decoder
    // drops.
    decoder_.Feed(in, events_);
    lastByteAt_ = MonotonicMs();
    return answers;
  }

  TerminalSize QuerySize() {
    winsize ws{};
    TerminalSize size;
    if (ioctl(kOut, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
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

  // The self-pipe's notes: a resize redraws everything at the new size at
  // once; after SIGCONT the terminal is taken again and redrawn.
  void HandleWakes(Machine& m) {
    char notes[64];
    bool resized = false, continued = false;
    for (;;) {
      const ssize_t n = read(wakeRead_, notes, sizeof notes);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) (notes[i] == 'c' ? continued : resized) = true;
    }
    if (continued && gTerminalTaken == 0) {
      TakeTerminal();
    }
    if (continued || resized) {
      renderer_->Invalidate();
      Present(m);
    }
  }

  void ReadInput() {
    char buf[4096];
    const ssize_t n = read(kIn, buf, sizeof buf);
    if (n > 0) {
      lastByteAt_ = MonotonicMs();
      decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), events_);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // End of input, a hang-up (EIO) or a terminal gone.
      decoder_.PauseElapsed(events_);
      inputEnded_ = true;
    }
  }

  // Puts the decoded keys into the keyboard; true when anything new arrived
  // (keys, or the end of input the first time), so that a delay after the end
  // of input goes on waiting instead of spinning.
  bool Deliver(Machine& m) {
    const bool any = !events_.empty() || (inputEnded_ && !endDelivered_);
    for (const KeyEvent& e : events_) {
      switch (e.kind) {
        case KeyEvent::Kind::Key: m.keyboard.Press(e.code); break;
        case KeyEvent::Kind::TwoCode: m.keyboard.PressTwoCode(e.code); break;
        case KeyEvent::Kind::Break: m.keyboard.PressBreak(); break;
      }
    }
    events_.clear();
    if (inputEnded_) {
      m.keyboard.EndInput();
      endDelivered_ = true;
    }
    return any;
  }

  void Write(std::string_view bytes) {
    if (broken_) return;
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kAsyncSignals) sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    while (!bytes.empty()) {
      const ssize_t n = ::write(kOut, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        pollfd out{kOut, POLLOUT, 0};
        poll(&out, 1, -1);
      } else {
        // EIO, EPIPE: the terminal is gone. The next console write is the
        // program's run-time error.
        broken_ = true;
        break;
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  int wakeRead_ = -1;
  bool broken_ = false;
  bool inputEnded_ = false;
  bool endDelivered_ = false;
  int64_t lastByteAt_ = 0;
  int cellWidth_ = 0, cellHeight_ = 0;  // from the terminal's answer, if any
  KeyDecoder decoder_;
  std::vector<KeyEvent> events_;
  std::string frame_;
  std::unique_ptr<ScreenRenderer> renderer_;
  std::unique_ptr<Speaker> speaker_;
};

}  // namespace

std::unique_ptr<Frontend> MakeTerminalFrontend(std::string& error) {
  if (!isatty(kIn) || !isatty(kOut)) {
    error =
        "standard input and output are not a terminal: play in a terminal with ./play.sh, "
        "or run headless with --frontend=headless --keys SCRIPT (see --help)";
    return nullptr;
  }
  auto frontend = std::make_unique<TerminalFrontend>();
  if (!frontend->Start(error)) return nullptr;
  return frontend;
}

}  // namespace mvk
