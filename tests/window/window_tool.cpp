// What the window test needs beyond xdotool and ImageMagick:
//
//   window_tool bind KEYSYM             gives KEYSYM a key of its own in the X
//                                       server's keyboard map, if it has none
//   window_tool close WINDOW            asks the window to close, as a window
//                                       manager's close button does
//   window_tool compare CAPTURE SHOT    a capture of the window (PPM) against
//                                       the program's screenshot (PPM)
//   window_tool tones RAW WAV           the click tones in SDL's disk audio
//                                       (signed 16-bit mono, 48000 Hz) against
//                                       the program's own --sound-file
//   window_tool refuse REASON           an X server that refuses every
//                                       connection with REASON (C escapes
//                                       \e \a \n read): prints its display
//                                       number, then serves until ended
//
// Each prints what it found and exits 0 when it is as it should be.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pictures-and-sounds/sound.h"

namespace {

int Close(const char* id) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "close: no display\n");
    return 1;
  }
  const Window window = static_cast<Window>(std::strtoul(id, nullptr, 0));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &e);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

int Bind(const char* name) {
  Display* display = XOpenDisplay(nullptr);
  const KeySym symbol = XStringToKeysym(name);
  if (!display || symbol == NoSymbol) {
    std::fprintf(stderr, "bind: no display, or no key named %s\n", name);
    return 1;
  }
  int status = 0;
  if (XKeysymToKeycode(display, symbol) == 0) {
    // The last key code that bears no symbol at all.
    int first = 0, last = 0, perCode = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perCode);
    int spare = 0;
    for (int code = last; code >= first && spare == 0; --code) {
      bool empty = true;
      for (int k = 0; k < perCode; ++k) empty = empty && map[(code - first) * perCode + k] == NoSymbol;
      if (empty) spare = code;
    }
    XFree(map);
    if (spare == 0) {
      std::fprintf(stderr, "bind: no free key for %s\n", name);
      status = 1;
    } else {
      KeySym both[2] = {symbol, symbol};
      XChangeKeyboardMapping(display, spare, 2, both, 1);
      XSync(display, False);
    }
  }
  XCloseDisplay(display);
  return status;
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// A binary PPM (P6, 8 bits) as ImageMagick writes it.
bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  if (!in || magic != "P6" || max != 255 || image.width <= 0 || image.height <= 0) return false;
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<size_t>(in.gcount()) == image.rgb.size();
}

bool Same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The capture holds the screenshot in a 4:3 frame (a shorter screenshot,
// the text screens' 640x400, with rows repeated: frame row r shows row
// r * height / frame height) scaled by a whole number, centred, black around
// it: every frame pixel a square of its colour. A text screen's
// blinking cursor may stand over the screenshot's pixels: two lines across
// one character cell, near its bottom, in one colour.
int Compare(const char* capturePath, const char* shotPath) {
  Image capture, shot;
  if (!ReadPpm(capturePath, capture) || !ReadPpm(shotPath, shot)) {
    std::fprintf(stderr, "compare: cannot read %s or %s\n", capturePath, shotPath);
    return 1;
  }
  const int frameHeight = std::max(shot.height, shot.width * 3 / 4);
  const int scale = std::min(capture.width / shot.width, capture.height / frameHeight);
  if (scale < 1) {
    std::fprintf(stderr, "compare: the capture (%dx%d) is smaller than the screenshot (%dx%d)\n", capture.width,
                 capture.height, shot.width, shot.height);
    return 1;
  }
  const int left = (capture.width - shot.width * scale) / 2, top = (capture.height - frameHeight * scale) / 2;
  int differing = 0, minX = shot.width, maxX = -1, minY = shot.height, maxY = -1;
  const uint8_t* cursorColour = nullptr;
  bool oneColour = true;
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const int sx = (x - left) / scale, fy = (y - top) / scale;
      const bool inside = x >= left && y >= top && sx < shot.width && fy < frameHeight;
      const int sy = inside ? fy * shot.height / frameHeight : 0;
      static const uint8_t kBlack[3] = {0, 0, 0};
      const uint8_t* want = inside ? shot.At(sx, sy) : kBlack;
      if (Same(capture.At(x, y), want)) continue;
      if (!inside) {
        std::fprintf(stderr, "compare: the border is not black at (%d, %d)\n", x, y);
        return 1;
      }
      ++differing;
      if (!cursorColour) cursorColour = capture.At(x, y);
      oneColour = oneColour && Same(capture.At(x, y), cursorColour);
      minX = std::min(minX, sx), maxX = std::max(maxX, sx);
      minY = std::min(minY, sy), maxY = std::max(maxY, sy);
    }
  }
  std::printf("capture %dx%d: the screenshot %dx%d in a %dx%d frame at %d times its size at (%d, %d)", capture.width,
              capture.height, shot.width, shot.height, shot.width, frameHeight, scale, left, top);
  if (differing == 0) {
    std::printf(", equal\n");
    return 0;
  }
  // The cursor: in one colour, on lines 13 and 14 of one character cell
  // (16 pixels high, at most 16 wide).
  const bool cursor = oneColour && minY / 16 == maxY / 16 && minY % 16 >= 13 && maxY % 16 <= 14 &&
                      minX / 16 == maxX / 16;
  if (cursor) {
    std::printf(", equal but for the cursor at (%d, %d) to (%d, %d)\n", minX, minY, maxX, maxY);
    return 0;
  }
  std::printf(", %d pixels differ in (%d, %d) to (%d, %d)\n", differing, minX, minY, maxX, maxY);
  return 1;
}

// The click's tones, from the game's own table.
constexpr double ClickHz(int k) { return ClickTones[k]; }
constexpr double ClickMs(int k) { return ClickToneMs(ClickTones[k]); }
constexpr int kSamplesPerMs = 48;

// Which of the click's tones a half period of `length` samples belongs to
// (0 to 3), or -1: a square wave's half period is the sample rate over twice
// the frequency, rounded either way.
int ToneOf(int length) {
  for (int k = 0; k < 4; ++k) {
    if (std::abs(length - 24000.0 / ClickHz(k)) <= 1.0) return k;
  }
  return -1;
}

// One tone in the samples: which of the click's, and the samples it spans.
struct Tone {
  int kind;
  size_t start, end;
  double Ms() const { return static_cast<double>(end - start) / kSamplesPerMs; }
};

// The click's tones in the samples: stretches of half periods (runs of
// samples of one sign) of one tone's length. A half period of no tone's
// length is stray: where a tone changed between the edges of its wave, its
// last half period is cut short or runs into the next tone's first.
std::vector<Tone> FindTones(const std::vector<int16_t>& samples, int& stray) {
  std::vector<Tone> tones;
  stray = 0;
  for (size_t i = 0; i < samples.size();) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    const size_t start = i;
    const bool high = samples[i] > 0;
    while (i < samples.size() && samples[i] != 0 && (samples[i] > 0) == high) ++i;
    const int kind = ToneOf(static_cast<int>(i - start));
    if (kind < 0) {
      ++stray;
    } else if (!tones.empty() && tones.back().kind == kind &&
               start - tones.back().end <= static_cast<size_t>(24000.0 / ClickHz(kind)) + 1) {
      tones.back().end = i;  // the same tone, perhaps across one stray half period
    } else {
      tones.push_back({kind, start, i});
    }
  }
  return tones;
}

// Signed 16-bit little-endian samples from `bytes`, from `offset` on.
std::vector<int16_t> Samples(const std::string& bytes, size_t offset) {
  std::vector<int16_t> samples(bytes.size() > offset ? (bytes.size() - offset) / 2 : 0);
  for (size_t k = 0; k < samples.size(); ++k) {
    const size_t at = offset + 2 * k;
    samples[k] = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  }
  return samples;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the program meant to play (its --sound-file, on its own clock: the
// delays' deadlines) against what came out of the device (SDL's disk audio).
// The meant sound is clicks, each tone to the millisecond. The device plays
// the same tones in the same order, and none starts early within its click,
// nor does a click end early (by more than a millisecond and a cut half
// period). A tone may start late where the machine was so busy that the
// program made its change after the device had passed that moment: it is
// said, not failed.
int Tones(const char* rawPath, const char* wavPath) {
  const std::string wav = ReadFile(wavPath);
  const size_t data = wav.find("data");
  int strayMeant = 0, strayOut = 0;
  const std::vector<Tone> meant = FindTones(Samples(wav, data == std::string::npos ? wav.size() : data + 8), strayMeant);
  const std::vector<Tone> out = FindTones(Samples(ReadFile(rawPath), 0), strayOut);
  bool ok = !meant.empty() && meant.size() % 4 == 0 && out.size() == meant.size() &&
            strayOut <= 2 * static_cast<int>(out.size());
  int late = 0;
  std::printf("   meant            came out\n");
  for (size_t k = 0; k < std::max(meant.size(), out.size()); ++k) {
    std::string verdict;
    const size_t first = k - k % 4;  // the click's first tone
    if (k < meant.size()) {
      std::printf("%7.0f Hz %6.2f ms", ClickHz(meant[k].kind), meant[k].Ms());
      if (meant[k].kind != static_cast<int>(k % 4) || std::abs(meant[k].Ms() - ClickMs(k % 4)) > 1.0) {
        verdict += "  <- not the click's";
      }
    } else {
      std::printf("%20s", "");
    }
    if (k < out.size()) {
      std::printf("  %7.0f Hz %6.2f ms", ClickHz(out[k].kind), out[k].Ms());
      if (k < meant.size()) {
        if (out[k].kind != meant[k].kind) verdict += "  <- another tone";
        const auto at = [first](const std::vector<Tone>& t, size_t s) {
          return static_cast<double>(s - t[first].start) / kSamplesPerMs;
        };
        const double startOut = at(out, out[k].start), startMeant = at(meant, meant[k].start);
        if (startOut < startMeant - 1.0) verdict += "  <- starts early";
        if (startOut > startMeant + 1.0) verdict += "  (starts late)", ++late;
        if (k % 4 == 3 && at(out, out[k].end) < at(meant, meant[k].end) - 1.0 - 500.0 / ClickHz(3)) {
          verdict += "  <- the click ends early";
        }
      }
    }
    ok = ok && verdict.find("<-") == std::string::npos;
    std::printf("%s\n", verdict.c_str());
  }
  std::printf("%zu tones meant, %zu came out (%d stray half periods)", meant.size(), out.size(), strayOut);
  if (late) std::printf(", %d starting late (the machine was busy)", late);
  std::printf(": %s\n", ok ? "the clicks" : "NOT the clicks as meant");
  return ok ? 0 : 1;
}

// A local X server's socket in the abstract namespace (where libxcb looks
// first, and nothing on disk is needed), on the first free display number
// from 100; each client is told the setup failed, for `reason`.
int Refuse(const char* escaped) {
  std::string reason;
  for (const char* c = escaped; *c; ++c) {
    if (*c != '\\' || !c[1]) {
      reason += *c;
      continue;
    }
    ++c;
    reason += *c == 'e' ? '\x1b' : *c == 'a' ? '\a' : *c == 'n' ? '\n' : *c;
  }
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  int number = 100;
  for (;; ++number) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::copy(name.begin(), name.end(), address.sun_path + 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0) break;
    if (number > 1000) return 1;
  }
  listen(listener, 8);
  std::printf("%d\n", number);
  std::fflush(stdout);
  // The failed setup: status 0, the reason's length, protocol 11.0, then the
  // reason padded to four bytes, its length in four-byte units before it.
  const size_t padded = (reason.size() + 3) / 4 * 4;
  std::string reply(8 + padded, '\0');
  reply[1] = static_cast<char>(reason.size());
  reply[2] = 11;
  reply[6] = static_cast<char>(padded / 4);
  std::copy(reason.begin(), reason.end(), reply.begin() + 8);
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    char request[64];
    if (read(client, request, sizeof request) > 0) {
      ssize_t unused = write(client, reply.data(), reply.size());
      (void)unused;
    }
    close(client);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "bind" && argc == 3) return Bind(argv[2]);
  if (command == "close" && argc == 3) return Close(argv[2]);
  if (command == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  if (command == "tones" && argc == 4) return Tones(argv[2], argv[3]);
  if (command == "refuse" && argc == 3) return Refuse(argv[2]);
  std::fprintf(stderr,
               "usage: window_tool bind KEYSYM | close WINDOW | compare CAPTURE.ppm SHOT.ppm | tones DEVICE.raw MEANT.wav"
               " | refuse REASON\n");
  return 2;
}
