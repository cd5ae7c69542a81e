// The sixel encoder: a picture of palette indices as a DEC sixel image, one
// terminal pixel per picture pixel, in bands of six rows, each colour's run
// of equal sixels repeated by count.
//
// Pure: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

// Appends a sixel image of `width` x `height` palette indices (`pixels`, row
// by row) to stand where the cursor stands. Only the colours it uses are
// defined, as colour registers of the same numbers. The last band of six
// rows may reach below the image: its bits there stay 0, which leave the
// screen as it was (P2 = 1), so the image covers exactly its own pixels.
void AppendSixel(const std::vector<uint8_t>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                 std::string& out);

}  // namespace mvk
