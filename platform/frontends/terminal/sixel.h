// The sixel encoder: a picture of palette indices as a DEC sixel image, one
// terminal pixel per picture pixel, in bands of six rows.
//
// An image paints over what the terminal shows (P2 = 1: a pixel no colour
// sets stays as it was), so a change is drawn as only the bands of six rows
// that hold one, and in each band only the columns from the first changed
// one to the last. Within them the colours are painted one over the other:
// each colour sets its own pixels and those of the colours painted after it,
// which makes its shape simpler (the first is one run across the band), in
// the order that leaves the fewest runs. Each run of equal sixels is one
// repeat (!n).
//
// Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

// Which colours an image defines, as colour registers of the same numbers:
// those it uses; all 16, for the images after it in a terminal that keeps
// its registers; or none, kept from such an image.
enum class SixelColours { Used, All, Kept };

// Appends a sixel image of `width` x `height` palette indices (`pixels`, row
// by row) to stand where the cursor stands. `shown`: the pixels the terminal
// shows there now (the same size), of which only those that differ are
// drawn; nothing: all are, and the image says its size. The image covers no
// pixel outside its own `width` x `height`.
void AppendSixel(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>* shown, int width, int height,
                 const std::array<Rgb, 16>& palette, SixelColours colours, std::string& out);

}  // namespace mvk
