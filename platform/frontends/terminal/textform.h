// The text screen on the terminal: one terminal column per cell, the
// screen's columns centred as a block (whole words, which read, copy and
// sound as words), in the terminal's system colours. A terminal of fewer
// rows than the screen's 25 (its last row is the key line's) leaves out
// rows that hold nothing, from the bottom up, and where that is not enough
// shows the rows around the cursor.
//
// Pure: no I/O.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include "platform/frontends/terminal/celldiff.h"
#include "platform/machine/machine.h"

namespace mvk {

// Where the text screen stands on the terminal.
struct TextPlace {
  int left = 0, columns = 0;              // the terminal column of its first column; its columns
  std::array<int, kTextRows> rowAt{};     // the terminal row of each of its rows; -1: left out
  int cursorColumn = 0, cursorRow = 0;    // the terminal cell of the console's cursor

  // The text screen's cell (column, row, counted from 1) that terminal cell
  // (column, row) shows; nothing elsewhere.
  std::optional<std::pair<int, int>> CellAt(int column, int row) const;
};

// Draws `t` into `grid`, above its last row.
TextPlace DrawTextScreen(const TextScreen& t, CellGrid& grid);

}  // namespace mvk
