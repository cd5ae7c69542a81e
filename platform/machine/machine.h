// The emulated PC: plain, deterministic state and no I/O.
//
// The platform services (platform/) change this state as the game calls them;
// the front ends (platform/frontends/) show it to a person or a script, and
// the host (platform/host/) puts what they take into its keyboard buffer.
// The services and the front ends never see each other: this header is what
// they share.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/keys.h"

namespace mvk {

struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The standard 16-colour palette of the PC, the same indices in text and
// graphics modes.
inline constexpr std::array<Rgb, 16> kStandardPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// Glyphs of code page 437, top row first, bit 7 the leftmost pixel: 8x8 for
// the graphics driver's texts, 8x16 for the text modes.
using Font8x8 = std::array<std::array<uint8_t, 8>, 256>;
using Font8x16 = std::array<std::array<uint8_t, 16>, 256>;

// The character set of the video card's text modes, 8x16 (built into the
// program, as a VGA card carries its own in ROM).
const Font8x16& RomFont();

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr int kTextRows = 25;
inline constexpr int kMaxTextColumns = 80;

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
inline constexpr uint8_t kStartAttribute = 0x07;

struct TextCell {
  uint8_t ch = ' ';
  uint8_t attr = kStartAttribute;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct TextScreen {
  int columns = 80;  // 40 or 80
  bool colour = true;  // false: the 80-column black-and-white mode
  // Row-major, always 80 wide in memory; only the first `columns` are shown.
  std::array<TextCell, kMaxTextColumns * kTextRows> cells{};
  int cursorColumn = 0;  // 0-based
  int cursorRow = 0;     // 0-based

  TextCell& At(int column, int row) { return cells[static_cast<size_t>(row * kMaxTextColumns + column)]; }
  const TextCell& At(int column, int row) const {
    return cells[static_cast<size_t>(row * kMaxTextColumns + column)];
  }
};

// A text drawn with OutTextXY that still stands on the graphics screen. The
// pixels are the truth; this list lets a front end that cannot show the
// pixels legibly (block characters in a small terminal) show the words.
struct GraphicsText {
  int x = 0;
  int y = 0;
  int size = 1;  // each character cell is 8*size pixels square
  uint8_t colour = 15;
  std::string text;  // code page 437
  friend bool operator==(const GraphicsText&, const GraphicsText&) = default;
};

enum class VideoMode { Text, Graphics };

// One thing a person or a script does at the keyboard, as every front end
// posts it: a key with a character (its code page 437 code), a key without
// one (its scan code: it reaches the program as 0 and then the scan code),
// Ctrl-Break, the end of the input (a closed window, a terminal gone, a
// script run out), or the session's stop (an ending signal; a recorded
// session's stop played again; a person stopping a recording they watch).
struct KeyEvent {
  enum class Kind : uint8_t { Character, TwoCode, Break, EndOfInput, Stop };
  Kind kind = Kind::Character;
  uint8_t code = 0;

  static constexpr KeyEvent Char(uint8_t code) { return {Kind::Character, code}; }
  static constexpr KeyEvent Scan(uint8_t scanCode) { return {Kind::TwoCode, scanCode}; }
  static constexpr KeyEvent CtrlBreak() { return {Kind::Break, 0}; }
  static constexpr KeyEvent End() { return {Kind::EndOfInput, 0}; }
  static constexpr KeyEvent Stopped() { return {Kind::Stop, 0}; }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Keys as the BIOS keyboard buffer holds them: one code per key, or 0 and the
// scan code for a key without a character. Ctrl-Break, the end of input and
// the session's stop are noted beside the buffer and acted on by the
// services: the stop, as an ending signal is, at the next key read, console
// write or delay.
struct Keyboard {
  std::deque<uint8_t> codes;
  bool breakNoted = false;
  bool inputEnded = false;
  bool stopped = false;

  // The one way keys reach the program, from every front end.
  void Post(const KeyEvent& e) {
    switch (e.kind) {
      case KeyEvent::Kind::Character: codes.push_back(e.code); break;
      case KeyEvent::Kind::TwoCode:
        codes.push_back(0);
        codes.push_back(e.code);
        break;
      case KeyEvent::Kind::Break: breakNoted = true; break;
      case KeyEvent::Kind::EndOfInput: inputEnded = true; break;
      case KeyEvent::Kind::Stop: stopped = true; break;
    }
  }
};

// The text console's colours, as the console library keeps them: the
// attribute it writes with, and the one it found under the cursor at its
// start (a text mode starts with that again).
struct ConsoleColours {
  uint8_t text = kStartAttribute;
  uint8_t start = kStartAttribute;
};

// The graphics library's settings: whether graphics are open (the last
// InitGraph succeeded), the current colour, fill and text size.
struct GraphicsSettings {
  bool ready = false;
  uint8_t colour = 15;
  int16_t fillPattern = 1;  // solid
  uint8_t fillColour = 15;
  int textSize = 1;
};

struct Machine {
  VideoMode mode = VideoMode::Text;
  TextScreen text;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);
  std::vector<GraphicsText> graphicsTexts;
  Keyboard keyboard;
  // The graphics screen's colours, set from the graphics driver.
  std::array<Rgb, 16> palette = kStandardPalette;
  // What the program's libraries keep in the PC's memory between calls.
  ConsoleColours console;
  GraphicsSettings graphics;
  uint32_t randomSeed = 0;  // the run-time library's random numbers

  uint8_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y * kScreenWidth + x)]; }
};

// Records a text drawn at (x, y) in `size`: characters of earlier texts under
// it are taken away, and the new text is kept unless it is an eraser (a run
// of full blocks in Black).
void NoteGraphicsText(Machine& m, int x, int y, int size, uint8_t colour, std::string_view text);

// Renders the screen as it stands into RGB pixels: the graphics screen as its
// 640x480 pixels, a text screen as 640x400 with the ROM font's 8x16 cells in
// the 80-column mode and 16x16 in the 40-column mode (each column doubled).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
};
RgbImage RenderScreen(const Machine& m);

}  // namespace mvk
