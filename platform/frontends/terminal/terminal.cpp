#include "platform/frontends/terminal/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/terminal/keydecoder.h"
#include "platform/frontends/terminal/renderer.h"
#include "platform/frontends/terminal/tty.h"
#include "platform/os/clock.h"
#include "platform/os/message.h"
#include "platform/os/signals.h"
#include "platform/os/words.h"
#include "platform/speaker/alsa.h"

namespace mvk {

namespace {

constexpr int kIn = Tty::kIn;

// How long start-up waits for the terminal to answer its questions.
// Answers stop the wait as soon as they are in; the limit only matters for a
// terminal that never answers, and leaves room for a slow link.
constexpr int kQueryTimeoutMs = 500;
// A terminal that still has not answered the last question this long after
// start has no answers to come: strings are keys again.
constexpr int kAnswersAwaitedMs = 3000;
// The largest sixel picture of a terminal that does not tell its own.
constexpr int kUnsaidLargestPicture = 1000;

// Inside tmux or GNU screen: they show a kitty graphics query (an APC
// string) as the pane's title, and keep it.
bool InsideMultiplexer() {
  const char* tmux = std::getenv("TMUX");
  const char* term = std::getenv("TERM");
  const std::string_view t = term ? term : "";
  return (tmux && *tmux) || t.rfind("tmux", 0) == 0 || t.rfind("screen", 0) == 0;
}

// The words of the dim line, its parts three spaces apart: what the host
// said of its own keys (until the next key), the keys that matter now (once
// one of them waits unread, Enter during the tune, what follows), how to
// quit, and the host's own keys; as many of them as fit.
std::string HintFor(const Hint& hint) {
  const WaitDescription& keys = *hint.keys;
  std::string line = hint.said.empty() ? "" : hint.said + "   ";
  // A recording watched: where it stands, then the viewer's keys, each a
  // part of its own (the last ones go first where the line is short), then
  // the host's own keys.
  if (!hint.watching.empty()) {
    line += hint.watching;
    for (const KeyHint& h : keys.hints) line += "   " + HintLine(WaitDescription{{h}, {}, nullptr, nullptr}, nullptr);
    return line + "   " + OwnKeysLine(hint);
  }
  const std::string words =
      hint.keyWaiting && keys.keyWaiting ? Tr(keys.keyWaiting) : HintLine(keys, Tr("%s or click"));
  if (!words.empty()) line += words + "   ";
  return line + Tr("Ctrl-C: quit") + "   " + OwnKeysLine(hint);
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
  ~TerminalFrontend() override { DetachSound(); }
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  Result<Done> Start(std::optional<GraphicsForm> forced, const SoundChoice& sound) {
    if (auto opened = tty_.Open(); !opened) return opened;
    tty_.AwaitForeground();
    const bool taken = tty_.Take();
    startedAt_ = MonotonicMs();

    TerminalSize size = tty_.Size(0, 0);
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
    int largestWidth = answers.largestWidth, largestHeight = answers.largestHeight;
    if (!forced && form == GraphicsForm::Sixel && largestWidth == 0) {
      // A sixel terminal that does not say (xterm 379 does not answer the
      // question) is held to xterm's own default, the smallest in use: a
      // larger picture would be dropped whole.
      largestWidth = kUnsaidLargestPicture;
      largestHeight = kUnsaidLargestPicture;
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
    // A sixel terminal that can keep its colour registers from one picture
    // to the next is set to (the renderer sets it with each whole picture):
    // each colour is then defined once, not in every change.
    const int registers = answers.privateColourRegisters;
    const bool keptColours = form == GraphicsForm::Sixel && (registers == 1 || registers == 2 || registers == 4);
    // On the way out: kitty images taken away, where they are used (the
    // delete is itself a query string other terminals may show), and the
    // registers' mode as it was.
    std::string leave;
    if (form == GraphicsForm::Kitty) leave += "\x1b_Ga=d,d=A\x1b\\";
    if (keptColours && registers == 1) leave += "\x1b[?1070h";
    tty_.SetLeave(leave);
    renderer_ = std::make_unique<ScreenRenderer>(form, truecolour);
    renderer_->SetLargestPicture(largestWidth, largestHeight);
    renderer_->SetColourRegistersKept(keptColours);
    size_ = tty_.Size(cellWidth_, cellHeight_);
    if (sound.play) {
      // The terminal is the game's screen: the line waits for the end of
      // the run, when the terminal is given back.
      SoundFailure failed;
      if (sound.tell) {
        failed = [this](const std::string& why) {
          std::lock_guard lock(soundNoteMutex_);
          soundNote_ = SoundChoice::NoDeviceLine(why);
        };
      }
      sound_ = MakeAlsaOutput(MonotonicMs, std::move(failed));
      speaker_.Attach(sound_.get());
    }
    return kDone;
  }

  // The terminal's size is asked at start and after each resize (SIGWINCH)
  // or continue, never per frame; a frame is written only where the screen
  // changed.
  void Show(const Machine& m) override {
    if (tty_.Broken() || !tty_.Taken()) return;
    frame_.clear();
    renderer_->Render(m, size_, frame_);
    if (!frame_.empty()) tty_.Write(frame_);
  }

  // Shown with the next frame (after a game, with the first note of the
  // tune), or at once while the program waits.
  void ShowHint(const Hint& hint) override {
    renderer_->SetHint(HintFor(hint));
    renderer_->SetHeldKeys(hint.heldKeys);
  }

  bool Shows(const Machine& m) const override { return ScreenRenderer::Fits(m, size_); }

  void Take(const Machine& m, KeyRead, std::vector<Input>& into) override {
    HandleWakes(m);
    pollfd in{kIn, POLLIN, 0};
    for (int reads = 0; !inputEnded_ && tty_.Taken() && reads < 16; ++reads) {
      const int r = poll(&in, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0 || !(in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) break;
      ReadInput();
    }
    if (decoder_.PauseMs() > 0 && MonotonicMs() - lastByteAt_ >= decoder_.PauseMs()) decoder_.PauseElapsed(events_);
    Translate(m, into);
  }

  // Waits on the terminal's input and the wake pipe, and no longer than a
  // lone Escape's pause (after which it is a key).
  void Wait(std::optional<int64_t> until) override {
    const int64_t now = MonotonicMs();
    int64_t timeout = until ? std::max<int64_t>(0, *until - now) : -1;
    if (decoder_.PauseMs() > 0) {
      const int64_t left = std::max<int64_t>(0, lastByteAt_ + decoder_.PauseMs() - now);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    // Keys are read only while the game has the terminal.
    pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {inputEnded_ || !tty_.Taken() ? -1 : kIn, POLLIN, 0}};
    const int r = poll(fds, 2, static_cast<int>(std::min<int64_t>(timeout, 1 << 30)));
    if (r <= 0) return;
    if (fds[0].revents & POLLIN) tty_.GatherWakes();
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ReadInput();
  }

  int64_t Now() override { return MonotonicMs(); }

  int64_t TimeOfDay() override { return LocalTimeOfDayMs(); }

  bool Sounds() const override { return sound_ != nullptr; }

  Lost WhatIsLost() const override { return {tty_.Broken(), inputBroken_}; }

  void Close(const Machine&) override {
    DetachSound();
    if (tty_.Taken()) tty_.GiveBack();
  }

  std::optional<std::string> EndNote() const override {
    std::lock_guard lock(soundNoteMutex_);
    return soundNote_;
  }

 private:
  void DetachSound() {
    if (!sound_) return;
    speaker_.Detach(sound_.get());
    sound_.reset();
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
    // Whether sixel colour registers can be kept between pictures (DECRQM
    // of mode 1070), likewise.
    if (askKitty) query += "\x1b[?1070$p";
    query += "\x1b[c";
    decoder_.ExpectAnswers(true);
    tty_.Write(query);
    std::string in;
    const int64_t until = MonotonicMs() + kQueryTimeoutMs;
    StartupAnswers answers;
    while (!tty_.Broken() && !EndingSignal()) {
      const int64_t left = until - MonotonicMs();
      if (left <= 0) break;
      pollfd fds[2] = {{kIn, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
      const int r = poll(fds, 2, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      if (fds[1].revents & POLLIN) tty_.GatherWakes();  // a resize is drawn later, an ending signal ends the wait
      if (!(fds[0].revents & POLLIN)) continue;
      char buf[512];
      const ssize_t n = read(kIn, buf, sizeof buf);
      if (n <= 0) break;  // the end of input shows at the first key read
      tty_.RestoreEnterTypedEarly(buf, static_cast<size_t>(n));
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

  // The wake pipe's notes, acted on here, between frames: a resize redraws
  // everything at once; a stop gives the shell its terminal and stops;
  // after SIGCONT the terminal is taken again and redrawn, once the game is
  // in the foreground (continued in the background, it stops again).
  void HandleWakes(const Machine& m) {
    tty_.GatherWakes();
    Tty::Wakes& w = tty_.wakes;
    if (w.stopAsked) {
      w.stopAsked = false;
      tty_.Suspend();
    }
    // Stopped from outside (SIGSTOP) with the terminal taken, and continued
    // in the background: given back as far as the background may.
    if (w.continued && tty_.Taken() && Tty::InBackground()) tty_.GiveBack();
    if (w.continued && !tty_.Taken()) {
      tty_.AwaitForeground();
      tty_.Take();
    }
    if (!tty_.Taken()) {
      w.continued = w.resized = false;  // drawn whole when taken again
      return;
    }
    if (w.continued || w.resized) {
      w.continued = w.resized = false;
      size_ = tty_.Size(cellWidth_, cellHeight_);
      renderer_->Invalidate();
      Show(m);
    }
  }

  void ReadInput() {
    char buf[4096];
    const ssize_t n = read(kIn, buf, sizeof buf);
    if (n > 0) {
      tty_.RestoreEnterTypedEarly(buf, static_cast<size_t>(n));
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

  // The decoded keys and clicks, as the host takes them; Ctrl-Z suspends.
  void Translate(const Machine& m, std::vector<Input>& into) {
    bool suspend = false;
    for (const TerminalInput& in : events_) {
      switch (in.kind) {
        case TerminalInput::Kind::Key: into.push_back(Input::Of(in.key)); break;
        case TerminalInput::Kind::Suspend: suspend = true; break;
        case TerminalInput::Kind::Click: into.push_back(Input::At(PointAt(in.column, in.row))); break;
        case TerminalInput::Kind::Screenshot: into.push_back(Input::Own(Input::Kind::Screenshot)); break;
        case TerminalInput::Kind::SoundSwitch: into.push_back(Input::Own(Input::Kind::SoundSwitch)); break;
      }
    }
    events_.clear();
    if (suspend) {
      tty_.wakes.stopAsked = true;
      HandleWakes(m);
    }
    if (inputEnded_) into.push_back(Input::Of(KeyEvent::End()));
  }

  Speaker& speaker_;
  Tty tty_;
  std::unique_ptr<Speaker::Output> sound_;
  mutable std::mutex soundNoteMutex_;
  std::optional<std::string> soundNote_;  // the sound device asked for did not open
  bool inputBroken_ = false;
  bool inputEnded_ = false;
  TerminalSize size_;  // as last asked
  int64_t startedAt_ = 0;
  int64_t lastByteAt_ = 0;
  int cellWidth_ = 0, cellHeight_ = 0;  // from the terminal's answer, if any
  KeyDecoder decoder_;
  std::vector<TerminalInput> events_;
  std::string frame_;
  std::unique_ptr<ScreenRenderer> renderer_;
};

bool PlaysByDefault() { return true; }

Result<std::unique_ptr<Frontend>> Make(const FrontendSettings& settings) {
  const char* asked = std::getenv("MORVIKANTA_GRAPHICS");
  std::optional<GraphicsForm> forced;
  if (asked && *asked) {
    forced = FormAskedFor(asked);
    if (!forced) {
      return Failure{FillIn(Tr("MORVIKANTA_GRAPHICS is blocks, sixel or kitty, not '%s'"), {SafeForMessage(asked)})};
    }
  }
  // A recording is played headless by itself; a game, by a key script.
  const char* elsewhere = settings.script.recording
                              ? Tr("or play the recording headless with --frontend=headless (see --help)")
                              : Tr("or headless with --frontend=headless --keys SCRIPT (see --help)");
  const bool in = isatty(kIn), out = isatty(STDOUT_FILENO);
  if (!in || !out) {
    const char* why = !in && !out ? Tr("standard input and output are not a terminal")
                      : !in       ? Tr("standard input is not a terminal")
                                  : Tr("standard output is not a terminal");
    return Failure{FillIn(Tr("%s: run it in a terminal, %s"), {why, elsewhere})};
  }
  // A terminal that says it can do nothing (an editor's shell buffer, a
  // serial line) or says nothing would show the game's screens, queries and
  // mouse modes as stray characters: it is not touched at all.
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0) {
    return Failure{FillIn(term && *term ? Tr("this terminal is a dumb one (TERM=dumb), which cannot show the game: run "
                                           "it in a full terminal, %s")
                                      : Tr("TERM is not set, so the terminal's kind is unknown: run it where TERM "
                                           "names the terminal (terminals and ssh set it), %s"),
                        {elsewhere})};
  }
  auto frontend = std::make_unique<TerminalFrontend>(settings.speaker);
  if (auto started = frontend->Start(forced, settings.sound); !started) return started.Why();
  return std::unique_ptr<Frontend>(std::move(frontend));
}

}  // namespace

const FrontendPart& TerminalPart() {
  static const FrontendPart part{
      "terminal",
      TrLater("      terminal         this terminal, also over SSH; the board in kitty graphics\n"
              "                       or sixel where the terminal has them, else in block\n"
              "                       characters (MORVIKANTA_GRAPHICS=blocks|sixel|kitty\n"
              "                       chooses); a click on a column is its letter; Ctrl-C\n"
              "                       leaves, Ctrl-Z suspends (fg resumes)\n"),
      PlaysByDefault, Make};
  return part;
}

}  // namespace mvk
