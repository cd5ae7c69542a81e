#include "platform/frontends/terminal/textform.h"

#include <algorithm>
#include <vector>

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

// A row of the text screen that holds nothing: spaces (or the blank codes
// 0 and 255) on one background.
bool BlankRow(const TextScreen& t, int row) {
  const int background = t.At(0, row).attr & 0x70;
  for (int col = 0; col < t.columns; ++col) {
    const TextCell& c = t.At(col, row);
    if ((c.ch != ' ' && c.ch != 0 && c.ch != 255) || (t.colour && (c.attr & 0x70) != background)) return false;
  }
  return true;
}

// The rows of the text screen shown in `rows` terminal rows, top to bottom:
// all 25 where they fit; else blank rows are left out from the bottom up
// (never the cursor's), and where that is not enough, the rows around the
// cursor's.
std::vector<int> ShownTextRows(const TextScreen& t, int rows) {
  std::vector<int> shown;
  for (int r = 0; r < kTextRows; ++r) shown.push_back(r);
  int drop = kTextRows - rows;
  for (int r = kTextRows - 1; r >= 0 && drop > 0; --r) {
    if (r == t.cursorRow || !BlankRow(t, r)) continue;
    shown.erase(shown.begin() + r);
    --drop;
  }
  if (static_cast<int>(shown.size()) > rows) {
    const int at = static_cast<int>(std::find(shown.begin(), shown.end(), t.cursorRow) - shown.begin());
    const int first = std::clamp(at - rows + 1, 0, static_cast<int>(shown.size()) - rows);
    shown = std::vector<int>(shown.begin() + first, shown.begin() + first + rows);
  }
  return shown;
}

}  // namespace

std::optional<std::pair<int, int>> TextPlace::CellAt(int column, int row) const {
  const int x = column - left;
  if (x < 0 || x >= columns) return std::nullopt;
  for (int r = 0; r < kTextRows; ++r) {
    if (rowAt[static_cast<size_t>(r)] == row) return std::pair{x + 1, r + 1};
  }
  return std::nullopt;
}

TextPlace DrawTextScreen(const TextScreen& t, CellGrid& grid) {
  // The last row is the key line's.
  const std::vector<int> rows = ShownTextRows(t, grid.rows - 1);
  TextPlace place;
  place.left = (grid.columns - t.columns) / 2;
  place.columns = t.columns;
  place.rowAt.fill(-1);
  const int top = (grid.rows - 1 - static_cast<int>(rows.size())) / 2;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int row = rows[i];
    const int terminalRow = top + static_cast<int>(i);
    place.rowAt[static_cast<size_t>(row)] = terminalRow;
    if (row == t.cursorRow) place.cursorRow = terminalRow;
    for (int col = 0; col < t.columns; ++col) {
      const TextCell& tc = t.At(col, row);
      Cell& c = grid.At(place.left + col, terminalRow);
      c.ch = Cp437ToUnicode(tc.ch);
      if (t.colour) {
        c.pen.fg = Colour::Indexed(tc.attr & 0x0F);
        c.pen.bg = Colour::Indexed((tc.attr >> 4) & 0x07);
      }
    }
  }
  place.cursorColumn = place.left + t.cursorColumn;
  return place;
}

}  // namespace mvk
