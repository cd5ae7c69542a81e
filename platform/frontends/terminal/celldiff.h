// The terminal's character cells, and the bytes that bring the terminal from
// the cells it shows to new ones: only the cells that differ, each in the
// fewest bytes this writer knows. It keeps what the terminal has besides its
// cells (its pen and where its cursor stands) from frame to frame, so a
// colour is set only where it changes, never reset where one change does,
// and the cursor is moved by the shortest sequence, or not at all where
// writing the cells it would skip again is shorter.
//
// Pure: no I/O. Every form draws into a CellGrid (the text screen, the block
// form's picture, the terminal's own lines); the pixel forms' images stand
// over the cells and are not cells.
#pragma once

#include <cstddef>
#include <optional>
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
  const Cell& At(int column, int row) const { return cells[static_cast<size_t>(row * columns + column)]; }
};

// What the terminal shows, and the writer of its changes.
class CellDiff {
 public:
  // `truecolour`: the terminal takes 24-bit colours.
  explicit CellDiff(bool truecolour) : truecolour_(truecolour) {}

  // Appends what clears the terminal, which then shows `columns` x `rows`
  // fresh cells (the colours the terminal's defaults first, as a clear
  // takes the pen's background); where its cursor stands is not known.
  void Clear(int columns, int rows, std::string& out);

  // Appends the bytes that bring the terminal's cells to `grid` (of the size
  // Clear last gave) and notes them as shown.
  void Write(const CellGrid& grid, std::string& out);

  // Appends what puts the cursor on cell (column, row), if it stands
  // elsewhere.
  void PlaceCursor(int column, int row, std::string& out);

  // Other bytes (a picture in pixels) moved the cursor, and left the pen.
  void CursorMoved() { row_ = column_ = -1; }
  // Another program had the terminal meanwhile: its pen and its cursor are
  // not known (its cells are cleared before the next Write).
  void Forget() {
    pen_.reset();
    CursorMoved();
  }

  // The cells the terminal shows, as this writer left them.
  const CellGrid& Shown() const { return shown_; }

 private:
  // Appends the shortest move of the cursor to (column, row).
  void MoveTo(int column, int row, std::string& out);
  // Appends `c`, in its pen, where the cursor stands (on `row`, column
  // `column` of `columns`).
  void Put(const Cell& c, int column, int row, int columns, std::string& out);

  bool truecolour_;
  CellGrid shown_{0, 0};
  std::optional<Pen> pen_;  // the terminal's pen, where known
  // Where the cursor stands: -1 where not known. A column is not known
  // after the last column was written (the cursor waits at the edge).
  int row_ = -1, column_ = -1;
};

}  // namespace mvk
