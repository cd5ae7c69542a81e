// The terminal's character cells, and the bytes that bring the terminal from
// the cells it shows to new ones: only the cells that differ, each colour
// change and cursor move only where it is needed.
//
// Pure: no I/O. Every form draws into a CellGrid (the text screen, the block
// form's picture, the terminal's own lines); the pixel forms' images stand
// over the cells and are not cells.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/frontends/terminal/colours.h"

namespace mvk {

// One character cell: a character in its pen. A fresh cell is a space in the
// terminal's default colours, as a cleared terminal shows it.
struct Cell {
  char32_t ch = ' ';
  Pen pen;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A terminal's worth of cells, row by row, fresh.
struct CellGrid {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;

  CellGrid(int columnCount, int rowCount)
      : columns(columnCount), rows(rowCount), cells(static_cast<size_t>(columnCount * rowCount), Cell{}) {}
  Cell& At(int column, int row) { return cells[static_cast<size_t>(row * columns + column)]; }
};

// What the terminal's cells show, and the writer of their changes.
class CellDiff {
 public:
  // `truecolour`: the terminal takes 24-bit colours.
  explicit CellDiff(bool truecolour) : truecolour_(truecolour) {}

  // The terminal was cleared: it shows `columns` x `rows` fresh cells.
  void Blank(int columns, int rows);

  // Appends the bytes that bring the terminal's cells to `grid` (of the size
  // Blank last gave) and notes them as shown. True when it wrote any: the
  // cursor then stands after the last, and the colours are the terminal's
  // defaults again.
  bool Write(const CellGrid& grid, std::string& out);

 private:
  bool truecolour_;
  CellGrid shown_{0, 0};
};

}  // namespace mvk
