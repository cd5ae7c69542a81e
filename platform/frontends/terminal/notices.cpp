#include "platform/frontends/terminal/notices.h"

#include <algorithm>

namespace mvk {

std::string TooSmallLine(int neededColumns, int neededRows, const TerminalSize& size) {
  const std::string need = std::to_string(neededColumns) + "x" + std::to_string(neededRows);
  const std::string is = std::to_string(size.columns) + "x" + std::to_string(size.rows);
  // From the whole sentence down to the size alone: the longest that fits.
  const std::string lines[] = {
      "MORVIKANTA needs a terminal of at least " + need + " (this one is " + is + "). Ctrl-C quits.",
      "MORVIKANTA needs at least " + need + " (this is " + is + "). Ctrl-C quits.",
      "Needs " + need + " (is " + is + "). Ctrl-C quits.",
      "Needs " + need + ". Ctrl-C quits.",
      need + ", ^C quits",
  };
  for (const std::string& line : lines) {
    if (static_cast<int>(line.size()) <= size.columns) return line;
  }
  return need.substr(0, static_cast<size_t>(std::max(0, size.columns)));
}

std::string FitHint(const std::string& hint, int columns) {
  // Its parts stand three spaces apart: the last ones go first.
  std::string line = hint;
  for (size_t cut; static_cast<int>(line.size()) > columns && (cut = line.rfind("   ")) != std::string::npos;) {
    line.resize(cut);
  }
  return line;
}

std::string HeldLine(int held, const TerminalSize& size) {
  const std::string n = std::to_string(held);
  const std::string keys = n + (held == 1 ? " key" : " keys");
  const std::string lines[] = {
      keys + " held until the game shows again.",
      keys + " held until it fits.",
      keys + " held.",
      n + " held",
  };
  for (const std::string& line : lines) {
    if (static_cast<int>(line.size()) <= size.columns) return line;
  }
  return n.substr(0, static_cast<size_t>(std::max(0, size.columns)));
}

void PutLine(const std::string& line, int row, bool dim, CellGrid& grid) {
  if (row < 0 || row >= grid.rows) return;
  const int width = static_cast<int>(line.size());
  const int left = std::max(0, dim ? (grid.columns - width) / 2 : 0);
  for (int i = 0; i < width && left + i < grid.columns; ++i) {
    Cell& c = grid.At(left + i, row);
    c.ch = static_cast<unsigned char>(line[static_cast<size_t>(i)]);
    c.pen.dim = dim;
  }
}

}  // namespace mvk
