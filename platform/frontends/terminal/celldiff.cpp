#include "platform/frontends/terminal/celldiff.h"

#include "platform/frontends/terminal/escapes.h"
#include "platform/machine/cp437.h"

namespace mvk {

void CellDiff::Blank(int columns, int rows) { shown_ = CellGrid(columns, rows); }

bool CellDiff::Write(const CellGrid& grid, std::string& out) {
  int atColumn = -1, atRow = -1;  // where the terminal's cursor stands, if known
  const Pen* pen = nullptr;       // the colours last set in this frame
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < grid.columns; ++col) {
      const size_t i = static_cast<size_t>(row * grid.columns + col);
      const Cell& c = grid.cells[i];
      if (c == shown_.cells[i]) continue;
      if (col != atColumn || row != atRow) MoveTo(out, col, row);
      // A space shows only its background.
      const bool sameFg = pen && (pen->fg == c.pen.fg || (c.ch == ' ' && !c.pen.bold && !c.pen.dim));
      if (!pen || !sameFg || pen->bg != c.pen.bg || pen->bold != c.pen.bold || pen->dim != c.pen.dim) {
        AppendPen(c.pen, truecolour_, out);
        pen = &c.pen;
      }
      AppendUtf8(out, c.ch);
      shown_.cells[i] = c;
      atColumn = col + 1;
      atRow = row;
      if (atColumn == grid.columns) atColumn = -1;  // the cursor waits at the edge: position again
    }
  }
  if (!pen) return false;
  out += "\x1b[0m";
  return true;
}

}  // namespace mvk
