#include "platform/frontends/terminal/notices.h"

#include <algorithm>

#include "platform/machine/cp437.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

// The terminal columns a line of ours takes: one a character (every
// character of our words is a narrow one).
int Columns(const std::string& line) {
  return static_cast<int>(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first of `lines` that fits in `columns`, else `shortest` cut to fit.
template <size_t N>
std::string Fitting(const std::string (&lines)[N], const std::string& shortest, int columns) {
  for (const std::string& line : lines) {
    if (Columns(line) <= columns) return line;
  }
  return shortest.substr(0, static_cast<size_t>(std::max(0, columns)));
}

}  // namespace

std::string TooSmallLine(int neededColumns, int neededRows, const TerminalSize& size) {
  const std::string need = std::to_string(neededColumns) + "x" + std::to_string(neededRows);
  const std::string is = std::to_string(size.columns) + "x" + std::to_string(size.rows);
  // From the whole sentence down to the size alone: the longest that fits.
  const std::string lines[] = {
      FillIn(Tr("MORVIKANTA needs a terminal of at least %s (this one is %s). Ctrl-C quits."), {need, is}),
      FillIn(Tr("MORVIKANTA needs at least %s (this is %s). Ctrl-C quits."), {need, is}),
      FillIn(Tr("Needs %s (is %s). Ctrl-C quits."), {need, is}),
      FillIn(Tr("Needs %s. Ctrl-C quits."), {need}),
      FillIn(Tr("%s, ^C quits"), {need}),
  };
  return Fitting(lines, need, size.columns);
}

std::string FitHint(const std::string& hint, int columns) {
  // Its parts stand three spaces apart: the last ones go first.
  std::string line = hint;
  for (size_t cut; Columns(line) > columns && (cut = line.rfind("   ")) != std::string::npos;) {
    line.resize(cut);
  }
  return line;
}

std::string HeldLine(int held, const TerminalSize& size) {
  const std::string n = std::to_string(held);
  const auto count = static_cast<unsigned long>(held);
  const std::string lines[] = {
      FillIn(TrPlural("%s key held until the game shows again.", "%s keys held until the game shows again.", count),
             {n}),
      FillIn(TrPlural("%s key held until it fits.", "%s keys held until it fits.", count), {n}),
      FillIn(TrPlural("%s key held.", "%s keys held.", count), {n}),
      FillIn(Tr("%s held"), {n}),
  };
  return Fitting(lines, n, size.columns);
}

void PutLine(const std::string& line, int row, bool dim, CellGrid& grid) {
  if (row < 0 || row >= grid.rows) return;
  const int left = std::max(0, dim ? (grid.columns - Columns(line)) / 2 : 0);
  Utf8Decoder decoder;
  int column = left;
  for (const char byte : line) {
    char32_t c = 0;
    if (decoder.Feed(static_cast<uint8_t>(byte), c) != Utf8Decoder::Step::Char) continue;
    if (column >= grid.columns) break;
    Cell& cell = grid.At(column++, row);
    cell.ch = c;
    cell.pen.dim = dim;
  }
}

}  // namespace mvk
