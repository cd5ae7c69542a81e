#pragma once

#include <string>

#include "platform/machine/machine.h"

namespace mvk {

// `image` as the bytes of an 8-bit RGB PNG file.
std::string EncodePng(const RgbImage& image);

}  // namespace mvk
