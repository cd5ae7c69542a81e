// The terminal's size as the renderer is told it: character cells, and the
// pixels of one cell where the terminal says them.
#pragma once

namespace mvk {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;   // pixels of one character cell; 0 when unknown
  int cellHeight = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace mvk
