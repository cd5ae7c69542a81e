#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/os/result.h"

namespace mvk {

// `image` as the bytes of an 8-bit RGB PNG file.
Result<std::string> EncodePng(const RgbImage& image);
// `rgba` (`width` x `height` pixels, 4 bytes each, rows from the top) as the
// bytes of an 8-bit RGBA PNG file.
Result<std::string> EncodePngRgba(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace mvk
