#include "platform/frontends/window/window.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dist/icon/window_icon.h"
#include "platform/frontends/window/connection.h"
#include "platform/frontends/window/keys.h"
#include "platform/frontends/window/library_words.h"
#include "platform/frontends/window/remembered.h"
#include "platform/frontends/window/scaling.h"
#include "platform/frontends/window/sdl.h"
#include "platform/machine/monitor.h"
#include "platform/os/clock.h"
#include "platform/os/message.h"
#include "platform/os/signals.h"
#include "platform/os/words.h"
#include "platform/speaker/sdl.h"

namespace mvk {

namespace {

// The VGA text mode's cursor: two lines near the bottom of its cell (the
// 14th and 15th of 16), in the cell's colour, on and off every 16 frames of
// the 70 Hz picture. It blinks this long after the last key, then stays on.
constexpr int kCursorTop = 13, kCursorLines = 2;
constexpr int64_t kBlinkMs = 229;
constexpr int64_t kBlinkForMs = 10000;
// Room left above the first window within the display's work area for
// the title bar and frame a window manager puts around it.
constexpr int kWindowFrameAllowance = 48;
// How often the window looks at SDL where its video driver gives no
// connection to wait on (one named in SDL_VIDEODRIVER).
constexpr int64_t kLookWithoutConnectionMs = 100;

// The game's name and the wait's keys (once a key the wait names is waiting
// unread, Enter during the tune, what follows); then what the host said of
// its own keys until the next key, or that the sound is off.
std::string TitleFor(const Hint& hint) {
  const WaitDescription& keys = *hint.keys;
  std::string title = "MORVIKANTA";
  // A recording watched: where it stands, and the viewer's keys.
  const std::string words = !hint.watching.empty()            ? hint.watching + " - " + HintLine(keys, nullptr)
                            : hint.keyWaiting && keys.keyWaiting ? std::string(Tr(keys.keyWaiting))
                                                                 : HintLine(keys, nullptr);
  if (!words.empty()) title += " - " + words;
  if (!hint.said.empty()) {
    title += " - " + hint.said;
  } else if (hint.soundOn == false) {
    title += " - " + std::string(Tr("sound off (Shift+F12)"));
  }
  return title;
}

// The desktop's displays named in the environment: SDL's video drivers for
// them, in SDL's own order; the drivers SDL tries (SDL_VIDEODRIVER's, where
// set: SDL reads it before any hint of the program's); and those drivers'
// displays, as a message names them.
struct Displays {
  std::string drivers;
  std::string tried;
  std::string named;
  bool x11 = false;  // SDL's video may open an X display
};

// The socket a Wayland client connects to: WAYLAND_DISPLAY (wayland-0
// where it is not set), in the session's runtime folder unless it is a
// path; nothing without a runtime folder.
std::optional<std::string> WaylandSocket() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) name = "wayland-0";
  if (name[0] == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  return std::string(runtime) + "/" + name;
}

// Why no Wayland compositor can be reached here, if none can.
std::optional<std::string> NoCompositor() {
  const auto socket = WaylandSocket();
  if (!socket) return Tr("no Wayland compositor runs here (XDG_RUNTIME_DIR is not set)");
  struct stat info {};
  if (::stat(socket->c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return std::nullopt;
  return FillIn(Tr("no Wayland compositor runs here (no socket '%s')"), {SafeForMessage(*socket)});
}

Displays DesktopDisplays() {
  Displays d;
  const auto named = [](const char* variable) -> std::string {
    const char* value = std::getenv(variable);
    return value ? std::string(variable) + "='" + SafeForMessage(value) + "'" : FillIn(Tr("%s (not set)"), {variable});
  };
  for (const auto& [variable, driver] : {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    // A Wayland display is a socket in the session's runtime folder, which
    // a session always has; without it no Wayland client can connect.
    if (std::strcmp(driver, "wayland") == 0 && !WaylandSocket()) continue;
    d.drivers += std::string(d.drivers.empty() ? "" : ",") + driver;
  }
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  d.tried = chosen && *chosen ? chosen : d.drivers;
  for (size_t at = 0, end = 0; at < d.tried.size(); at = end + 1) {
    end = std::min(d.tried.find(',', at), d.tried.size());
    const std::string driver = d.tried.substr(at, end - at);
    const std::string display = driver == "x11"       ? named("DISPLAY")
                                : driver == "wayland" ? named("WAYLAND_DISPLAY")
                                                      : FillIn(Tr("SDL_VIDEODRIVER's '%s'"), {SafeForMessage(driver)});
    d.named = d.named.empty() ? display : FillIn(Tr("%s or %s"), {d.named, display});
    d.x11 = d.x11 || (driver == "x11" && std::getenv("DISPLAY"));
  }
  return d;
}

bool HasDisplay() { return !DesktopDisplays().drivers.empty(); }

// The environment SDL's video starts in, for as long as it starts, where it
// skips work the game has no use for; then the person's own again.
// - On X11, SDL opens an input method as it starts, and Xlib's own reads the
//   desktop's whole compose table then: thousands of dead-key and
//   Compose-key sequences, half of the window's start-up time (about 7 ms).
//   The program reads no character that needs composing (1, 2, Enter, the
//   letters A to G; the keys of a layout's own, such as a Swedish
//   keyboard's å ä ö, are no composition), so the table is left empty,
//   unless the person has a compose table of their own (XCOMPOSEFILE,
//   ~/.XCompose), which is theirs to keep.
// - SDL 2 connects to the session's D-Bus (and then the system's) as it
//   starts, for input methods that compose text (IBus, Fcitx), for keeping
//   the screen saver away and for the sound thread's priority: none of which
//   the game uses (its keys are single keys, and it lets the screen saver
//   come). That costs the window about 0.9 ms with a session bus, and where
//   none runs, libdbus starts a program to find one (dbus-launch
//   --autolaunch, which may start a bus for the display). So SDL is shown
//   no bus, and does not look for one again.
class VideoStartEnvironment {
 public:
  VideoStartEnvironment() {
    const char* home = std::getenv("HOME");
    compose_ = !std::getenv("XCOMPOSEFILE") && !(home && ::access((std::string(home) + "/.XCompose").c_str(), F_OK) == 0);
    if (compose_) ::setenv("XCOMPOSEFILE", "/dev/null", 1);
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) bus_ = bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
  ~VideoStartEnvironment() {
    if (compose_) ::unsetenv("XCOMPOSEFILE");
    if (bus_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  VideoStartEnvironment(const VideoStartEnvironment&) = delete;
  VideoStartEnvironment& operator=(const VideoStartEnvironment&) = delete;

 private:
  bool compose_ = false;
  std::optional<std::string> bus_;
};

class WindowFrontend final : public Frontend {
 public:
  WindowFrontend(const SdlApi& sdl, Speaker& speaker) : sdl_(sdl), speaker_(speaker) {}
  ~WindowFrontend() override { Shut(); }
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  // SDL's video started and its window made, hidden until its first
  // picture.
  Result<Done> Start(const Displays& displays, const SoundChoice& sound) {
    displays_ = displays;
    blinkFrom_ = MonotonicMs();
    sound_ = sound;
    // Before SDL connects to the display: its connections are watched from
    // their first moment (connection.h).
    connection_ = std::make_unique<DisplayConnection>(sdl_, displays.x11);
    if (auto started = StartSdl(); !started) return started;
    return OpenSdlWindow();
  }

  // The picture is kept only in its frame (the cursor is painted there):
  // one copy of it, not two.
  void Show(const Machine& m) override {
    RgbImage framed;
    {
      const RgbImage picture = RenderScreen(m);
      pictureWidth_ = picture.width;
      pictureHeight_ = picture.height;
      framed = InFrame(picture);
    }
    cursor_ = {};
    if (m.mode == VideoMode::Text) {
      const TextScreen& t = m.text;
      const int cellWidth = pictureWidth_ / t.columns;
      cursor_ = {true, t.cursorColumn * cellWidth, t.cursorRow * 16 + kCursorTop, cellWidth,
                 kStandardPalette[t.At(t.cursorColumn, t.cursorRow).attr & 15], {}};
      for (int y = cursor_.y; y < cursor_.y + kCursorLines; ++y) {
        const auto row = framed.pixels.begin() + FrameRowOf(y, framed) * framed.width + cursor_.x;
        cursor_.under.insert(cursor_.under.end(), row, row + cursor_.width);
      }
      cursorOn_ = CursorOn(MonotonicMs());
      if (cursorOn_) PaintCursor(framed);
    }
    const Box changed = ChangedBox(shown_, framed);
    shown_ = std::move(framed);
    Refresh(changed);
  }

  // The keys that matter, in the window's title.
  void ShowHint(const Hint& hint) override {
    hint_ = hint;
    ShowTitle();
  }

  void Take(const Machine& m, KeyRead, std::vector<Input>& into) override {
    TakeEvents(m);
    Blink();
    into.insert(into.end(), events_.begin(), events_.end());
    events_.clear();
  }

  // Waits on the display server and the wake pipe, and no longer than the
  // cursor's next blink.
  void Wait(std::optional<int64_t> until) override {
    const int64_t now = MonotonicMs();
    if (const auto blink = NextBlink(now)) until = until ? std::min(*until, *blink) : *blink;
    WaitForServer(until ? std::optional<int64_t>(std::max<int64_t>(0, *until - now)) : std::nullopt);
  }

  int64_t Now() override { return MonotonicMs(); }

  int64_t TimeOfDay() override { return LocalTimeOfDayMs(); }

  void Close(const Machine&) override { Shut(); }

  std::optional<std::string> EndNote() const override { return endNote_; }

  bool Sounds() const override { return sound_.play; }

 private:
  // The text screen's cursor: where its lines are in the picture, their
  // colour, and the picture's pixels under them.
  struct Cursor {
    bool shown = false;  // on a text screen
    int x = 0, y = 0, width = 0;
    Rgb colour{};
    std::vector<Rgb> under;
  };

  // SDL's video, where it starts.
  Result<Done> StartSdl() {
    // The platform notes the ending signals itself and ends the run its own
    // way (SDL's handlers would turn them into a quit event).
    sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A game that waits for a key lets the screen saver come.
    sdl_.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Full screen stays when another window takes the focus.
    sdl_.SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    sdl_.SetHint(SDL_HINT_APP_NAME, "MORVIKANTA");
    // The desktop's display, or nothing: SDL would otherwise go on to draw
    // into memory (offscreen) or take over the console's screen (KMSDRM).
    // SDL_VIDEODRIVER, where set, still chooses.
    sdl_.SetHint(SDL_HINT_VIDEODRIVER, displays_.drivers.c_str());
    // Only Wayland asked for, and no compositor to ask: said so, without
    // libwayland's complaints.
    if (displays_.tried == "wayland") {
      if (const auto none = NoCompositor()) {
        return Failure{FillIn(Tr("cannot open a window on %s: %s"), {displays_.named, *none})};
      }
    }
    int started = -1;
    bool reached = false;
    std::string said;
    {
      const VideoStartEnvironment environment;
      LibraryWords words;
      reached = connection_->Guard([&] { started = sdl_.Init(SDL_INIT_VIDEO); });
      said = words.Take();
    }
    while (!said.empty() && said.back() == '\n') said.pop_back();
    if (!reached) return Failure{ServerGone()};
    if (started != 0) {
      // With what the libraries said (the X server's reason for refusing
      // the connection), in the same line.
      return Failure{FillIn(Tr("cannot open a window on %s: %s"), {displays_.named, SafeForMessage(sdl_.GetError())}) +
                     (said.empty() ? "" : " (" + SafeForMessage(said) + ")")};
    }
    // Said as the program's own lines, each made safe to show.
    for (size_t at = 0, end = 0; at < said.size(); at = end + 1) {
      end = std::min(said.find('\n', at), said.size());
      std::fprintf(stderr, "morvikanta: %s\n", SafeForMessage(said.substr(at, end - at)).c_str());
    }
    initialised_ = true;
    // On X11 the window's pixels go to the server as they are (shared
    // memory where it can): no OpenGL context is made, which on a machine
    // without a graphics card (a virtual X server) costs time and tens of
    // megabytes. Elsewhere (Wayland) SDL's own choice stands.
    const char* driver = sdl_.GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) sdl_.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return kDone;
  }

  // SDL's own window, hidden until its first picture.
  Result<Done> OpenSdlWindow() {
    SDL_Rect usable{};
    int known = -1;
    if (!connection_->Guard([&] { known = sdl_.GetDisplayUsableBounds(0, &usable); })) return Failure{ServerGone()};
    const WindowState first = FirstState(known == 0 ? &usable : nullptr);
    remembered_ = first;
    SDL_Window* window = nullptr;
    const char* title = title_.c_str();
    const bool reached = connection_->Guard([&] {
      window = sdl_.CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.width, first.height,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    });
    if (!reached) return Failure{ServerGone()};
    if (!window) return Failure{FillIn(Tr("cannot open a window: %s"), {SafeForMessage(sdl_.GetError())})};
    window_ = window;
    state_ = {first.width, first.height, false};
    connection_->Attach(window_);
    // The icon is on the window before it shows: the task bar has it at once.
    SetIcon();
    const bool set = Video([&] {
      sdl_.SetWindowMinimumSize(window_, kScreenWidth / 4, kScreenHeight / 4);
      sdl_.StartTextInput();
    });
    if (set && first.fullScreen) SetFullScreen(true);
    // Its pixels, ready for the first picture (or why there are none).
    SDL_Surface* surface = nullptr;
    if (!Video([&] { surface = sdl_.GetWindowSurface(window_); })) return Failure{ServerGone()};
    if (auto target = Target(surface); !target) return target.Why();
    return kDone;
  }

  // Full screen, or back to the window as it was. The desktop makes a
  // window full screen (SDL asks the window manager or the compositor);
  // where nothing would (an X server without a window manager, where SDL
  // would only take the window for the display's size), the window covers
  // its display itself, above the others, and goes back to where it was.
  void SetFullScreen(bool on) {
    if (on == state_.fullScreen) return;
    state_.fullScreen = on;
    if (on) coveredBySelf_ = !connection_->FullScreenByDesktop();
    if (!coveredBySelf_) {
      Video([&] { sdl_.SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); });
      return;
    }
    SDL_Rect to = windowed_;
    if (on) {
      sdl_.GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      sdl_.GetWindowSize(window_, &windowed_.w, &windowed_.h);
      to = {0, 0, windowed_.w, windowed_.h};
      Video([&] { sdl_.GetDisplayBounds(sdl_.GetWindowDisplayIndex(window_), &to); });
    }
    Video([&] {
      sdl_.SetWindowPosition(window_, to.x, to.y);
      sdl_.SetWindowSize(window_, to.w, to.h);
      sdl_.RaiseWindow(window_);
    });
  }

  // The line that says the window's X server went away.
  static std::string ServerGone() {
    const char* display = std::getenv("DISPLAY");
    return FillIn(Tr("the window's X server went away (DISPLAY='%s')"), {SafeForMessage(display ? display : "")});
  }

  // Runs `call` on SDL's video (connection.h): false where the display's
  // connection is lost, before or during it (the window then closes at its
  // next look at its events).
  template <typename Call>
  bool Video(Call&& call) {
    return connection_->Guard(std::forward<Call>(call));
  }

  // The size and state the window had when it last closed (no larger than
  // the display's work area now, and never smaller than the screen's
  // picture), else the largest whole multiple of the screen that fits the
  // work area with the window's frame.
  WindowState FirstState(const SDL_Rect* usable) {
    const bool known = usable && usable->w > 0 && usable->h > 0;
    if (auto last = ReadWindowState(stateFile_)) {
      if (known) {
        last->width = std::max(kRememberedMinWidth, std::min(last->width, usable->w));
        last->height = std::max(kRememberedMinHeight, std::min(last->height, usable->h));
      }
      return *last;
    }
    const int across = known ? usable->w / kScreenWidth : 1;
    const int down = known ? (usable->h - kWindowFrameAllowance) / kScreenHeight : 1;
    const int scale = std::max(1, std::min(across, down));
    return {kScreenWidth * scale, kScreenHeight * scale, false};
  }

  // The game's icon on the window, for the desktop's task bar and switcher.
  void SetIcon() {
    SDL_Surface* icon = sdl_.CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(kWindowIcon.data()), kWindowIconSize,
                                                            kWindowIconSize, 32, kWindowIconSize * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    Video([&] { sdl_.SetWindowIcon(window_, icon); });
    sdl_.FreeSurface(icon);
  }

  // The size the window was given (SDL's window units) while it is not full
  // screen, where the next run may open at it.
  void NoteSize(int width, int height) {
    if (!window_ || closed_ || state_.fullScreen) return;
    if (Rememberable(width, height)) {
      state_.width = width;
      state_.height = height;
    }
  }

  // Kept for the next run, where it changed.
  void RememberState() {
    if (!window_ || state_ == remembered_) return;
    WriteWindowState(stateFile_, state_);
    remembered_ = state_;
  }

  bool CursorOn(int64_t now) const { return now >= blinkFrom_ + kBlinkForMs || (now - blinkFrom_) / kBlinkMs % 2 == 0; }

  // When the cursor next goes on or off; nothing once it has stopped
  // blinking, or where no cursor is shown.
  std::optional<int64_t> NextBlink(int64_t now) const {
    const int64_t stop = blinkFrom_ + kBlinkForMs;
    if (!cursor_.shown || now >= stop) return std::nullopt;
    return std::min(stop, blinkFrom_ + ((now - blinkFrom_) / kBlinkMs + 1) * kBlinkMs);
  }

  // The first of the frame's rows that show the picture's row `y`.
  int FrameRowOf(int y, const RgbImage& frame) const { return FrameRows(y, y + 1, pictureHeight_, frame.height).first; }

  // The cursor's lines, on or off, in every row of the frame that shows them.
  void PaintCursor(RgbImage& frame) const {
    for (int line = 0; line < kCursorLines; ++line) {
      const auto [first, last] = FrameRows(cursor_.y + line, cursor_.y + line + 1, pictureHeight_, frame.height);
      for (int y = first; y < last; ++y) {
        const auto row = frame.pixels.begin() + y * frame.width + cursor_.x;
        if (cursorOn_) {
          std::fill_n(row, cursor_.width, cursor_.colour);
        } else {
          std::copy_n(cursor_.under.begin() + line * cursor_.width, cursor_.width, row);
        }
      }
    }
  }

  // The cursor goes on or off when its time has come: only its lines are
  // drawn again.
  void Blink() {
    if (!cursor_.shown || cursorOn_ == CursorOn(MonotonicMs())) return;
    cursorOn_ = !cursorOn_;
    PaintCursor(shown_);
    const auto [top, bottom] = FrameRows(cursor_.y, cursor_.y + kCursorLines, pictureHeight_, shown_.height);
    Refresh({cursor_.x, top, cursor_.x + cursor_.width, bottom});
  }

  // Draws the part `changed` of the picture shown into the window; all of
  // it, black around, where the window's surface is new (the first time,
  // after a resize) or the picture's size has changed.
  void Refresh(Box changed) {
    if (shown_.pixels.empty() || closed_ || !window_) return;
    SDL_Surface* surface = nullptr;
    if (!Video([&] { surface = sdl_.GetWindowSurface(window_); })) return;
    const bool fresh = !surface || surface != surface_ || surface->w != surfaceWidth_ ||
                       surface->h != surfaceHeight_ || shown_.width != drawnWidth_ || shown_.height != drawnHeight_;
    const auto target = Target(surface);
    if (!target) {
      // Said on the way out, as the window closes.
      endNote_ = target.Why().message;
      Closed();
      return;
    }
    const Box drawn = fresh ? scaler_.DrawAll(shown_, *target) : scaler_.Draw(shown_, changed, *target);
    drawnWidth_ = shown_.width;
    drawnHeight_ = shown_.height;
    if (drawn.Empty()) return;
    if (!staging_.empty()) {
      // A display that is not 32 bits deep: SDL converts.
      const int bytes = surface->format->BytesPerPixel;
      sdl_.ConvertPixels(drawn.x1 - drawn.x0, drawn.y1 - drawn.y0, SDL_PIXELFORMAT_RGB888,
                         staging_.data() + drawn.y0 * surface->w + drawn.x0, surface->w * 4, surface->format->format,
                         static_cast<uint8_t*>(surface->pixels) + drawn.y0 * surface->pitch + drawn.x0 * bytes,
                         surface->pitch);
    }
    if (!visible_) {
      ShowFirstPicture();
      return;
    }
    const SDL_Rect rect{drawn.x0, drawn.y0, drawn.x1 - drawn.x0, drawn.y1 - drawn.y0};
    Video([&] {
      if (fresh) {
        sdl_.UpdateWindowSurface(window_);
      } else {
        sdl_.UpdateWindowSurfaceRects(window_, &rect, 1);
      }
    });
  }

  // The window is shown once its first picture is drawn, which it then
  // shows straight away: no empty window comes first. Then the sound starts
  // (opening the audio device takes a moment; nothing sounds before the
  // first picture).
  void ShowFirstPicture() {
    visible_ = true;
    const bool shown = Video([&] {
      sdl_.ShowWindow(window_);
      sdl_.UpdateWindowSurface(window_);
    });
    if (shown) StartSound();
  }

  void StartSound() {
    if (!sound_.play) return;
    // Said at once on standard error, the terminal the game was started
    // from, beside the window.
    SoundFailure failed;
    if (sound_.tell) {
      failed = [](const std::string& why) {
        std::fprintf(stderr, "morvikanta: %s\n", SoundChoice::NoDeviceLine(why).c_str());
      };
    }
    soundOutput_ = MakeSdlSound(SdlAudioApi{sdl_.InitSubSystem, sdl_.QuitSubSystem, sdl_.OpenAudioDevice,
                                      sdl_.PauseAudioDevice, sdl_.CloseAudioDevice, sdl_.GetError},
                          MonotonicMs, std::move(failed));
    speaker_.Attach(soundOutput_.get());
  }

  // Where the scaler draws: the window's own pixels where they are 32
  // bits, else a buffer that SDL converts from.
  // Nothing where SDL has no pixels for the window (`surface` null) or the
  // buffer cannot be had, with the reason: too little memory, most likely,
  // for a large window's picture.
  Result<PixelBuffer> Target(SDL_Surface* surface) {
    if (!surface) return Failure{NoPicture(sdl_.GetError())};
    if (surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
      surface_ = surface;
      surfaceWidth_ = surface->w;
      surfaceHeight_ = surface->h;
      staging_.clear();
      try {
        if (surface->format->BytesPerPixel != 4) staging_.resize(static_cast<size_t>(surface->w) * surface->h);
      } catch (const std::bad_alloc&) {
        surface_ = nullptr;
        return Failure{NoPicture("Out of memory")};
      }
    }
    PixelBuffer target;
    target.width = surface->w;
    target.height = surface->h;
    if (staging_.empty()) {
      const SDL_PixelFormat& f = *surface->format;
      target.pixels = static_cast<uint32_t*>(surface->pixels);
      target.pitch = surface->pitch / 4;
      target.layout = {f.Rshift, f.Gshift, f.Bshift, f.Amask};
    } else {
      target.pixels = staging_.data();
      target.pitch = surface->w;
    }
    return target;
  }

  // Why the window has no picture, from SDL's reason.
  std::string NoPicture(std::string_view why) const {
    int width = 0, height = 0;
    sdl_.GetWindowSize(window_, &width, &height);
    if (why == "Out of memory") {
      return FillIn(Tr("there is too little memory for the window's picture (%sx%s pixels)"),
                  {std::to_string(width), std::to_string(height)});
    }
    return FillIn(Tr("the window has no picture to draw into: %s"), {SafeForMessage(why)});
  }

  // The game's name and the keys that matter, once SDL has the window.
  void ShowTitle() {
    if (!window_ || closed_ || !hint_) return;
    std::string wanted = TitleFor(*hint_);
    if (wanted == title_) return;
    title_ = std::move(wanted);
    SetTitle(title_.c_str());
  }

  // SDL gives X11's older title (WM_NAME, which window managers without the
  // newer UTF-8 one show) in the encoding of the process's locale, which
  // may be one without å ä ö (the person's, or "C"): a UTF-8 one is taken
  // for that moment, where the system has it.
  void SetTitle(const char* title) {
    const char* kept = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = kept ? kept : "C";
    const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    Video([&] { sdl_.SetWindowTitle(window_, title); });
    if (utf8) std::setlocale(LC_CTYPE, before.c_str());
  }

  // SDL's events, each handled. A window that is closed takes none (and a
  // window whose display went away takes no call of SDL's video at all).
  void TakeEvents(const Machine& m) {
    if (closed_ || !window_) return;  // (none before SDL has the window)
    SDL_Event e;
    int polled = 0;
    while (!closed_ && Video([&] { polled = sdl_.PollEvent(&e); }) && polled) Handle(e, m);
    if (!closed_ && (connection_->Lost() || connection_->WindowGone())) {
      // Said on the way out, unless the run was asked to end (and its
      // display then shut out, as it did not answer).
      if (connection_->Lost() && !EndingSignal()) endNote_ = ServerGone();
      Closed();
    }
  }

  // Blocks until the display server sends, the wake pipe is written (an
  // ending signal) or `timeout` (ms) has passed; returns at once where the
  // server's messages are already read and wait for SDL.
  void WaitForServer(std::optional<int64_t> timeout) {
    const int fd = closed_ ? -1 : connection_->Fd();
    if (fd >= 0 && !connection_->ReadyToWait()) return;
    if (fd < 0 && !closed_) timeout = std::min(timeout.value_or(kLookWithoutConnectionMs), kLookWithoutConnectionMs);
    pollfd fds[2] = {{WakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    const int r = ::poll(fds, 2, timeout ? static_cast<int>(std::clamp<int64_t>(*timeout, 0, 1 << 30)) : -1);
    if (fd >= 0) connection_->DoneWaiting();
    if (r > 0 && (fds[0].revents & POLLIN)) {
      char notes[64];
      TakeWakeNotes(notes, sizeof notes);  // the ending signal itself is noted apart
    }
  }

  // What an event is to the program (keys into events_) or to the window.
  void Handle(const SDL_Event& e, const Machine& m) {
    switch (e.type) {
      case SDL_QUIT: Closed(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          Closed();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          NoteSize(e.window.data1, e.window.data2);
          Refresh({});  // the surface is new: drawn afresh
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED && surface_) {
          Video([&] { sdl_.UpdateWindowSurface(window_); });
        }
        break;
      case SDL_KEYDOWN:
        Typed();
        if (ClosesWindow(e.key.keysym)) {
          Closed();
        } else if (SwitchesFullScreen(e.key.keysym)) {
          SetFullScreen(!state_.fullScreen);
        } else if (SavesScreen(e.key.keysym)) {
          events_.push_back(Input::Own(Input::Kind::Screenshot));
        } else if (SwitchesSound(e.key.keysym)) {
          events_.push_back(Input::Own(Input::Kind::SoundSwitch));
        } else if (const auto key = KeyFromPress(e.key.keysym)) {
          events_.push_back(Input::Of(*key));
        }
        break;
      case SDL_TEXTINPUT:
        Typed();
        KeysFromText(e.text.text, typed_);
        for (const KeyEvent& key : typed_) events_.push_back(Input::Of(key));
        typed_.clear();
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Also a touch: SDL gives a tap as the left button.
        if (e.button.button == SDL_BUTTON_LEFT) Clicked(m, e.button.x, e.button.y);
        break;
      default: break;  // what the program has no use for
    }
  }

  // A key restarts the cursor's blinking.
  void Typed() { blinkFrom_ = MonotonicMs(); }

  // A click at (x, y) of the window (SDL's window coordinates, which on a
  // display that scales are not its pixels): the point of the screen shown
  // it falls on, if any.
  void Clicked(const Machine& m, int x, int y) {
    int windowWidth = 0, windowHeight = 0;
    sdl_.GetWindowSize(window_, &windowWidth, &windowHeight);
    const Box place = scaler_.Placement();
    if (windowWidth <= 0 || windowHeight <= 0 || place.Empty() || shown_.width == 0) return;
    const int64_t px = static_cast<int64_t>(x) * surfaceWidth_ / windowWidth;
    const int64_t py = static_cast<int64_t>(y) * surfaceHeight_ / windowHeight;
    if (px < place.x0 || px >= place.x1 || py < place.y0 || py >= place.y1) return;
    const int sx = static_cast<int>((px - place.x0) * shown_.width / (place.x1 - place.x0));
    const int sy = PictureRow(static_cast<int>((py - place.y0) * shown_.height / (place.y1 - place.y0)),
                              pictureHeight_, shown_.height);
    Typed();
    events_.push_back(Input::At(PointOnScreen(m, sx, sy, pictureWidth_, pictureHeight_)));
  }

  // Closing the window ends the input; the window and its sound go at
  // once, the run at the program's next look at the keyboard (the tune
  // after a game looks only after a whole pass). A window destroyed or a
  // display gone is closed the same way.
  void Closed() {
    if (closed_) return;
    RememberState();
    closed_ = true;
    if (!connection_->WindowGone()) connection_->Hide();
    StopSound();
    events_.push_back(Input::Of(KeyEvent::End()));
  }

  void StopSound() {
    if (!soundOutput_) return;
    speaker_.Detach(soundOutput_.get());
    soundOutput_.reset();
  }


  // Everything given back: the sound, the window, SDL. The window and SDL
  // are left to the process's end (the display server takes the window away
  // with the connection) where the display went away, the window was
  // destroyed, or an ending signal came: SDL's teardown would fail, wait for
  // a server that stopped answering, or wait for the window's last events.
  void Shut() {
    StopSound();
    RememberState();
    const bool tearDown = connection_ && !connection_->Lost() && !connection_->WindowGone() && !EndingSignal();
    if (window_ && tearDown) Video([&] { sdl_.DestroyWindow(window_); });
    window_ = nullptr;
    if (initialised_ && tearDown) Video([&] { sdl_.Quit(); });
    initialised_ = false;
    connection_.reset();
  }

  const SdlApi& sdl_;
  Speaker& speaker_;
  Displays displays_;
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<DisplayConnection> connection_;
  std::optional<std::string> endNote_;
  SoundChoice sound_;  // the sound starts with the first picture
  std::unique_ptr<Speaker::Output> soundOutput_;
  bool visible_ = false;    // the window shows (after its first picture)
  // The window's size and state now, and as the state file has them.
  const std::string stateFile_ = WindowStateFile();
  WindowState state_, remembered_;
  // Full screen made by the window itself, and where it was before.
  bool coveredBySelf_ = false;
  SDL_Rect windowed_{};

  // The machine's picture in the monitor's 4:3 frame, as the window shows
  // it (with the cursor, when it is on), and the size of the picture itself.
  RgbImage shown_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  Cursor cursor_;
  bool cursorOn_ = false;
  int64_t blinkFrom_ = 0;
  Scaler scaler_;
  SDL_Surface* surface_ = nullptr;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
  int drawnWidth_ = 0, drawnHeight_ = 0;  // the picture's size at the last full drawing
  std::vector<uint32_t> staging_;

  std::optional<Hint> hint_;  // the keys that matter, as the host last told them
  std::string title_ = "MORVIKANTA";
  std::vector<Input> events_;  // for the next Take
  std::vector<KeyEvent> typed_;
  bool closed_ = false;
};

Result<std::unique_ptr<Frontend>> Make(const FrontendSettings& settings) {
  const Displays displays = DesktopDisplays();
  if (displays.drivers.empty()) {
    return Failure{Tr("there is no desktop display here for a window (neither DISPLAY nor WAYLAND_DISPLAY names one)")};
  }
  const auto sdl = LoadSdl();
  if (!sdl) return sdl.Why();
  auto frontend = std::make_unique<WindowFrontend>(**sdl, settings.speaker);
  if (auto started = frontend->Start(displays, settings.sound); !started) return started.Why();
  return std::unique_ptr<Frontend>(std::move(frontend));
}

}  // namespace

const FrontendPart& WindowPart() {
  static const FrontendPart part{
      "window",
      TrLater("      window           a window on the desktop (where DISPLAY or WAYLAND_DISPLAY\n"
              "                       is set); F11 or Alt+Enter for full screen, a click on a\n"
              "                       column for a move\n"),
      HasDisplay, Make};
  return part;
}

}  // namespace mvk
