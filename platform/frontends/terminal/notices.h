// The lines the terminal shows of its own, beside the machine's screen and
// never on it: the keys that matter now (the key line, dim, on the last row,
// which the machine's screen always leaves free), and in a terminal too small
// for the screen what it needs and how many keys wait meanwhile.
//
// Pure: no I/O.
#pragma once

#include <string>

#include "platform/frontends/terminal/celldiff.h"
#include "platform/frontends/terminal/terminalsize.h"

namespace mvk {

// The line shown when the terminal is too small for the screen: the size
// needed and how to leave, as long as fits in `columns`.
std::string TooSmallLine(int neededColumns, int neededRows, const TerminalSize& size);
// The hint line in `columns`: as much of it as fits, by its parts.
std::string FitHint(const std::string& hint, int columns);
// The line under it while keys wait for the screen to show again.
std::string HeldLine(int held, const TerminalSize& size);

// Puts `line` on row `row` of `grid`: `dim` (the key line) and centred, or
// from the left edge; cut at the right edge, nothing outside the grid. The
// cells keep their colours: the lines stand on fresh cells, in the
// terminal's own.
void PutLine(const std::string& line, int row, bool dim, CellGrid& grid);

}  // namespace mvk
