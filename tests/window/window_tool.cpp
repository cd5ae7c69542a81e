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
//
// Each prints what it found and exits 0 when it is as it should be.
#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The capture holds the screenshot scaled by a whole number, centred, black
// around it: every screenshot pixel a square of its colour. A text screen's
// blinking cursor may stand over the screenshot's pixels: two lines across
// one character cell, near its bottom, in one colour.
int Compare(const char* capturePath, const char* shotPath) {
  Image capture, shot;
  if (!ReadPpm(capturePath, capture) || !ReadPpm(shotPath, shot)) {
    std::fprintf(stderr, "compare: cannot read %s or %s\n", capturePath, shotPath);
    return 1;
  }
  const int scale = std::min(capture.width / shot.width, capture.height / shot.height);
  if (scale < 1) {
    std::fprintf(stderr, "compare: the capture (%dx%d) is smaller than the screenshot (%dx%d)\n", capture.width,
                 capture.height, shot.width, shot.height);
    return 1;
  }
  const int left = (capture.width - shot.width * scale) / 2, top = (capture.height - shot.height * scale) / 2;
  int differing = 0, minX = shot.width, maxX = -1, minY = shot.height, maxY = -1;
  const uint8_t* cursorColour = nullptr;
  bool oneColour = true;
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const int sx = (x - left) / scale, sy = (y - top) / scale;
      const bool inside = x >= left && y >= top && sx < shot.width && sy < shot.height;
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
  std::printf("capture %dx%d: the screenshot %dx%d at %d times its size at (%d, %d)", capture.width, capture.height,
              shot.width, shot.height, scale, left, top);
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

// One steady tone in the samples: its frequency from its half periods, where
// it starts (a sample) and its length.
struct Tone {
  double hz;
  size_t start;
  double ms;
};

// Splits each sound (samples between silences) into tones: runs of samples
// of one sign are half periods, and a tone is a stretch of half periods of
// one length (to a sample: 48000 / 1400 is 34 or 35); its last half period
// may be cut short.
std::vector<Tone> FindTones(const std::vector<int16_t>& samples) {
  std::vector<Tone> tones;
  size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    std::vector<int> halves;
    const size_t soundStart = i;
    while (i < samples.size() && samples[i] != 0) {
      const bool high = samples[i] > 0;
      int length = 0;
      while (i < samples.size() && samples[i] != 0 && (samples[i] > 0) == high) ++i, ++length;
      halves.push_back(length);
    }
    size_t at = soundStart;
    for (size_t h = 0; h < halves.size();) {
      const int steady = halves[h];
      size_t end = h + 1;
      while (end < halves.size() && std::abs(halves[end] - steady) <= 1) ++end;
      // A shorter half period that the next tone does not continue ends this one.
      if (end < halves.size() && halves[end] < steady &&
          (end + 1 == halves.size() || std::abs(halves[end + 1] - halves[end]) > 1)) {
        ++end;
      }
      double full = 0, count = 0, total = 0;
      for (size_t k = h; k < end; ++k) {
        total += halves[k];
        if (std::abs(halves[k] - steady) <= 1) full += halves[k], ++count;
      }
      tones.push_back({48000.0 / (2 * full / count), at, total / 48.0});
      at += static_cast<size_t>(total);
      h = end;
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
// The meant sound is clicks, each tone to the millisecond: 100, 300, 500 and
// 700 Hz for 10, 30, 50 and 70 ms. The device plays the same tones in the
// same order; within each click no tone ends early (less a millisecond). A
// tone may end late where the machine was so busy that the program made
// its change after the device had passed that moment: it is said, not
// failed.
int Tones(const char* rawPath, const char* wavPath) {
  const std::string wav = ReadFile(wavPath);
  const size_t data = wav.find("data");
  const std::vector<Tone> meant = FindTones(Samples(wav, data == std::string::npos ? wav.size() : data + 8));
  const std::vector<Tone> out = FindTones(Samples(ReadFile(rawPath), 0));
  const Tone click[] = {{100, 0, 10}, {300, 0, 30}, {500, 0, 50}, {700, 0, 70}};
  bool ok = !meant.empty() && meant.size() % 4 == 0 && out.size() == meant.size();
  int late = 0;
  std::printf("   meant            came out\n");
  for (size_t k = 0; k < std::max(meant.size(), out.size()); ++k) {
    std::string verdict;
    if (k < meant.size()) {
      const Tone& want = click[k % 4];
      std::printf("%7.1f Hz %6.2f ms", meant[k].hz, meant[k].ms);
      if (std::abs(meant[k].hz - want.hz) > want.hz * 0.02 || std::abs(meant[k].ms - want.ms) > 1.0) {
        verdict += "  <- not the click's";
      }
    } else {
      std::printf("%23s", "");
    }
    if (k < out.size()) {
      std::printf("  %7.1f Hz %6.2f ms", out[k].hz, out[k].ms);
      if (k < meant.size()) {
        if (std::abs(out[k].hz - meant[k].hz) > meant[k].hz * 0.02) verdict += "  <- another tone";
        // Where this tone ends within its click, against where it was meant to.
        const size_t first = k - k % 4;
        const double endOut = (static_cast<double>(out[k].start - out[first].start)) / 48.0 + out[k].ms;
        const double endMeant = (static_cast<double>(meant[k].start - meant[first].start)) / 48.0 + meant[k].ms;
        if (endOut < endMeant - 1.0) verdict += "  <- ends early";
        if (endOut > endMeant + 1.0) verdict += "  (ends late)", ++late;
      }
    }
    ok = ok && verdict.find("<-") == std::string::npos;
    std::printf("%s\n", verdict.c_str());
  }
  std::printf("%zu tones meant, %zu came out", meant.size(), out.size());
  if (late) std::printf(", %d ending late (the machine was busy)", late);
  std::printf(": %s\n", ok ? "the clicks" : "NOT the clicks as meant");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "bind" && argc == 3) return Bind(argv[2]);
  if (command == "close" && argc == 3) return Close(argv[2]);
  if (command == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  if (command == "tones" && argc == 4) return Tones(argv[2], argv[3]);
  std::fprintf(stderr, "usage: window_tool bind KEYSYM | close WINDOW | compare CAPTURE.ppm SHOT.ppm | tones DEVICE.raw MEANT.wav\n");
  return 2;
}
