#pragma once

#include <cstdio>

#include "platform/machine/machine.h"

namespace mvk {

// Writes `image` as an 8-bit RGB PNG; false if the file could not be written.
bool WritePng(std::FILE* file, const RgbImage& image);

}  // namespace mvk
