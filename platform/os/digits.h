// Numbers written with a fixed number of digits, for the lines the program
// writes (its trace, its recordings, its messages).
#pragma once

#include <cstdint>
#include <string>

namespace mvk {

// `value` in `base` (10, or 16 with upper-case digits), zeros in front up to
// `width` digits.
inline std::string Digits(uint32_t value, size_t width, uint32_t base = 10) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[value % base]);
    value /= base;
  } while (value > 0);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace mvk
