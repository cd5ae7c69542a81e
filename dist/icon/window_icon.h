// The game's icon as the window shows it: kWindowIconSize x kWindowIconSize
// pixels, 4 bytes each in the order red, green, blue, alpha (SDL's
// SDL_PIXELFORMAT_RGBA32), rows from the top. Written by mkicon at build
// time, from the drawing the desktop's and the page's icons come from.
#pragma once

#include <array>
#include <cstdint>

namespace mvk {

inline constexpr int kWindowIconSize = 64;
extern const std::array<uint8_t, kWindowIconSize * kWindowIconSize * 4> kWindowIcon;

}  // namespace mvk
