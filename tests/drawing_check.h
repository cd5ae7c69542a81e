// Plays the graphics calls of a call trace again, on the graphics service and
// on the reference drawing side by side, and compares every pixel after every
// call: the service's caches and shortcuts against the plain definitions,
// over whatever the trace drew (a whole run of the game, or calls made up by
// a test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvk::test {

// The first difference, in words: the call's line, the number of pixels that
// differ and the first of them. Empty when every screen was the same and, if
// `lastScreen` is given (the screen that the traced run left), the last one
// is that too. Binds a run of its own for the service.
std::string FirstDrawingDifference(const std::vector<std::string>& trace,
                                   const std::vector<uint8_t>* lastScreen = nullptr);

}  // namespace mvk::test
