// The graphics service's own memory, kept in the run beside the machine
// (whose graphics settings are the ones the game sees): the driver it read,
// and what makes its drawing quick. Only platform/graphics.cpp reads or
// writes it; tests/drawing_test.cpp holds what it draws against the plain
// drawing of the same calls.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/driver/driverfile.h"

namespace mvk {

struct GraphicsMemory {
  std::optional<GraphicsDriver> driver;  // read at the first InitGraph, kept
  // Nothing has been drawn since the screen was last cleared: clearing it
  // again (a new game clears it three times) has nothing to do. Every
  // drawing operation unmarks it as it starts.
  bool screenClear = false;
  // The circle drawn last, which a fill from its centre may find whole.
  struct CircleDrawn {
    int x = 0;
    int y = 0;
    int radius = -1;
  };
  CircleDrawn lastCircle;
  // The fills' scratch, kept so that a fill allocates nothing. A seed is a
  // pixel to fill from, how far right its row is known to be open (`openTo`,
  // one past), and the row and span [fromLeft, fromRight) that the fill came
  // from, already painted (none for the first).
  struct Seed {
    int x = 0;
    int y = 0;
    int openTo = 0;
    int fromY = -1;
    int fromLeft = 0;
    int fromRight = 0;
  };
  std::vector<Seed> seeds;
  // A fill in another colour than its border's: the pixels it has painted.
  std::vector<uint8_t> painted;
};

}  // namespace mvk
