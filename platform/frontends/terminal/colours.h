// The colours of the terminal's character cells and the sequence that sets
// them. A text screen's palette index is one of the terminal's 16 system
// colours (the terminal's own shades); a picture's colour is its RGB, as the
// nearest of the 256-colour palette's cube and grey ramp (never its first 16,
// which each terminal shows its own way), or exact in a terminal that takes
// 24-bit colours, where the palette indices take the standard palette's RGB.
//
// Pure: no I/O.
#pragma once

#include <cstdint>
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

// Appends the SGR sequence that sets `pen` from the terminal's defaults.
// `truecolour`: the terminal takes 24-bit colours.
void AppendPen(const Pen& pen, bool truecolour, std::string& out);

}  // namespace mvk
