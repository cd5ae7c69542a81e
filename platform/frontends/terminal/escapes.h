// The parts of control sequences that the renderer's writers share: a
// decimal number, and the move of the cursor to a cell.
#pragma once

#include <charconv>
#include <string>

namespace mvk {

inline void AppendNumber(std::string& out, int n) {
  char buf[16];
  const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end.ptr);
}

// The cursor to cell (column, row), counted from 0.
inline void MoveTo(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

}  // namespace mvk
