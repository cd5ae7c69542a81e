#include "platform/frontends/terminal/celldiff.h"

#include <cstdlib>

#include "platform/frontends/terminal/escapes.h"
#include "platform/machine/cp437.h"

namespace mvk {

namespace {

// ESC [ n final, the count left out where it is 1 (every move's default).
void AppendCsi(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
}

// The shortest of the moves that take the cursor from (fromColumn, fromRow)
// (-1: not known) to (toColumn, toRow): the absolute one, or one down or up
// (or to the row) and then along (or to the column, or to the row's start).
std::string CursorMove(int fromColumn, int fromRow, int toColumn, int toRow) {
  std::string best = "\x1b[";
  if (toRow > 0 || toColumn > 0) AppendNumber(best, toRow + 1);
  if (toColumn > 0) {
    best += ';';
    AppendNumber(best, toColumn + 1);
  }
  best += 'H';
  if (fromRow < 0) return best;
  std::string vertical;
  if (toRow != fromRow) {
    AppendCsi(vertical, std::abs(toRow - fromRow), toRow > fromRow ? 'B' : 'A');
    std::string to;
    AppendCsi(to, toRow + 1, 'd');
    if (to.size() < vertical.size()) vertical = to;
  }
  std::string along;
  if (toColumn != fromColumn) {
    AppendCsi(along, toColumn + 1, 'G');
    std::string start = "\r";
    if (toColumn > 0) AppendCsi(start, toColumn, 'C');
    if (start.size() < along.size()) along = start;
    if (fromColumn >= 0) {
      std::string by;
      AppendCsi(by, std::abs(toColumn - fromColumn), toColumn > fromColumn ? 'C' : 'D');
      if (by.size() < along.size()) along = by;
    }
  }
  if (vertical.size() + along.size() < best.size()) best = vertical + along;
  return best;
}

// A space in the terminal's default background, as a clear leaves a cell.
bool Blank(const Cell& c) { return c.ch == U' ' && c.pen.bg.value == Colour::kDefault; }

size_t Utf8Length(char32_t ch) { return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4; }

}  // namespace

void CellDiff::Clear(int columns, int rows, std::string& out) {
  // A clear fills with the pen's background in most terminals.
  pen_ = AppendPenChange(pen_, Pen{}, U' ', truecolour_, out);
  out += "\x1b[2J";
  shown_ = CellGrid(columns, rows);
  row_ = column_ = -1;
}

void CellDiff::MoveTo(int column, int row, std::string& out) {
  out += CursorMove(column_, row_, column, row);
  row_ = row;
  column_ = column;
}

void CellDiff::PlaceCursor(int column, int row, std::string& out) {
  if (column != column_ || row != row_) MoveTo(column, row, out);
}

void CellDiff::Put(const Cell& c, int column, int row, int columns, std::string& out) {
  pen_ = AppendPenChange(pen_, c.pen, c.ch, truecolour_, out);
  AppendUtf8(out, c.ch);
  shown_.At(column, row) = c;
  row_ = row;
  column_ = column + 1 < columns ? column + 1 : -1;  // at the edge the cursor waits: its column is not sure
}

void CellDiff::Write(const CellGrid& grid, std::string& out) {
  for (int row = 0; row < grid.rows; ++row) {
    int blankFrom = grid.columns;  // the cells from here to the row's end are blank
    while (blankFrom > 0 && Blank(grid.At(blankFrom - 1, row))) --blankFrom;
    for (int col = 0; col < grid.columns; ++col) {
      const Cell& c = grid.At(col, row);
      if (c == shown_.At(col, row)) continue;
      if (col >= blankFrom) {
        // The rest of the row blank: erased to its end (in the default
        // background, which every terminal erases with alike) where that
        // is shorter than writing the changed cells.
        int changed = 0;
        for (int x = col; x < grid.columns; ++x) changed += grid.At(x, row) != shown_.At(x, row);
        if (changed > 3) {
          MoveTo(col, row, out);
          pen_ = AppendPenChange(pen_, Pen{}, U' ', truecolour_, out);
          out += "\x1b[K";
          for (int x = col; x < grid.columns; ++x) shown_.At(x, row) = grid.At(x, row);
          break;
        }
      }
      if (row == row_ && column_ >= 0 && column_ < col && pen_) {
        // The unchanged cells between the cursor and this one written again,
        // where they show in the pen as it is and take fewer bytes than a move.
        const std::string move = CursorMove(column_, row_, col, row);
        size_t again = 0;
        for (int x = column_; x < col && again < move.size(); ++x) {
          const Cell& skipped = grid.At(x, row);
          again = ShowsTheSame(skipped.ch, *pen_, skipped.pen) ? again + Utf8Length(skipped.ch) : move.size();
        }
        if (again < move.size()) {
          for (int x = column_; x < col; ++x) AppendUtf8(out, grid.At(x, row).ch);
          column_ = col;
        }
      }
      if (row != row_ || col != column_) MoveTo(col, row, out);
      Put(c, col, row, grid.columns, out);
    }
  }
}

}  // namespace mvk
