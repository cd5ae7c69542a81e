// The colours of the terminal's character cells and the sequences that set
// them. A text screen's palette index is one of the terminal's 16 system
// colours (the terminal's own shades, set by the short forms 30-37, 90-97,
// 40-47); a picture's colour is its RGB, as the nearest of the 256-colour
// palette's cube and grey ramp (never its first 16, which each terminal
// shows its own way: the short forms would show the terminal's shades, not
// the PC's), or exact in a terminal that takes 24-bit colours, where the
// palette indices take the standard palette's RGB.
//
// Pure: no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine/machine.h"

namespace mvk {

// A colour of a cell: one of the 16 palette indices, an RGB value, or the
// terminal's own default.
struct Colour {
  uint32_t value = kDefault;
  static constexpr uint32_t kIndexed = 0x01000000;
  static constexpr uint32_t kDefault = 0x02000000;

  static Colour Indexed(int index) { return Colour{kIndexed | static_cast<uint32_t>(index & 15)}; }
  static Colour Of(const Rgb& c) { return Colour{(uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b}; }
  friend bool operator==(const Colour&, const Colour&) = default;
};

// What a cell's character is written in: its colours, bold (the graphics
// screen's large texts) or dim (the key line).
struct Pen {
  Colour fg, bg;
  bool bold = false;
  bool dim = false;
  friend bool operator==(const Pen&, const Pen&) = default;
};

// Whether a cell of `ch` in `a` looks the same as one in `b`: a space shows
// only its background.
bool ShowsTheSame(char32_t ch, const Pen& a, const Pen& b);

// Appends the shortest SGR sequence that takes the terminal's pen from
// `from` (nothing: not known) to one in which `ch` shows as in `to`, and
// returns the terminal's pen after it (for a space, what it keeps of `from`
// where that does not show). Nothing is appended where the pen already
// shows `ch` so. `truecolour`: the terminal takes 24-bit colours.
Pen AppendPenChange(const std::optional<Pen>& from, const Pen& to, char32_t ch, bool truecolour, std::string& out);

}  // namespace mvk
