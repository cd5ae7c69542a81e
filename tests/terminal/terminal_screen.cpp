#include "tests/terminal/terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdlib>

namespace mvk::test {

namespace {

uint32_t ColourOf(const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return TerminalScreen::kDefault;
  if (VTERM_COLOR_IS_INDEXED(&c)) return TerminalScreen::kIndexed | c.indexed.idx;
  return (uint32_t{c.rgb.red} << 16) | (uint32_t{c.rgb.green} << 8) | c.rgb.blue;
}

}  // namespace

struct TerminalScreen::State {
  int columns, rows;
  VTerm* vt;
  VTermScreen* screen;
  bool dim = false;  // the pen's dim, as the SGR sequences so far set it
  std::vector<bool> dimCells;

  // The cells written or erased take the pen's dim.
  static int Damage(VTermRect r, void* self) {
    auto* s = static_cast<State*>(self);
    for (int row = r.start_row; row < r.end_row; ++row) {
      for (int c = r.start_col; c < r.end_col; ++c) s->dimCells[static_cast<size_t>(row * s->columns + c)] = s->dim;
    }
    return 1;
  }

  void FollowPen(std::string_view params) {
    std::vector<int> p;
    for (size_t i = 0; i <= params.size();) {
      const size_t end = std::min(params.find(';', i), params.size());
      p.push_back(end > i ? std::atoi(std::string(params.substr(i, end - i)).c_str()) : 0);
      i = end + 1;
    }
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] == 0 || p[i] == 22) dim = false;
      if (p[i] == 2) dim = true;
      if ((p[i] == 38 || p[i] == 48) && i + 1 < p.size()) i += p[i + 1] == 5 ? 2 : 4;  // a colour's own numbers
    }
  }
};

TerminalScreen::TerminalScreen(int columns, int rows)
    : s_(new State{columns, rows, vterm_new(rows, columns), nullptr, false,
                   std::vector<bool>(static_cast<size_t>(columns * rows), false)}) {
  vterm_set_utf8(s_->vt, 1);
  s_->screen = vterm_obtain_screen(s_->vt);
  static const VTermScreenCallbacks callbacks = {State::Damage, nullptr, nullptr, nullptr,
                                                 nullptr,       nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(s_->screen, &callbacks, s_.get());
  vterm_screen_set_damage_merge(s_->screen, VTERM_DAMAGE_CELL);
  vterm_screen_reset(s_->screen, 1);
}

TerminalScreen::~TerminalScreen() {
  if (s_) vterm_free(s_->vt);
}

TerminalScreen::TerminalScreen(TerminalScreen&&) noexcept = default;

int TerminalScreen::columns() const { return s_->columns; }
int TerminalScreen::rows() const { return s_->rows; }

void TerminalScreen::Feed(std::string_view bytes) {
  // In pieces: each SGR sequence is followed before the cells after it are
  // written, which take their dim from it.
  size_t from = 0;
  auto write = [&](size_t to) {
    if (to > from) vterm_input_write(s_->vt, bytes.data() + from, to - from);
    vterm_screen_flush_damage(s_->screen);
    from = to;
  };
  for (size_t i = 0; i + 1 < bytes.size();) {
    if (bytes[i] != '\x1b') {
      ++i;
      continue;
    }
    if (bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end < bytes.size() && bytes[end] == 'm') {
        write(end + 1);
        s_->FollowPen(bytes.substr(i + 2, end - i - 2));
      }
      i = end + 1;
    } else if (bytes[i + 1] == 'P' || bytes[i + 1] == '_') {
      // A picture: not a cell.
      write(i);
      const size_t end = bytes.find("\x1b\\", i);
      from = i = end == std::string_view::npos ? bytes.size() : end + 2;
    } else {
      i += 2;
    }
  }
  write(bytes.size());
}

TerminalScreen::Shown TerminalScreen::At(int column, int row) const {
  VTermScreenCell cell;
  vterm_screen_get_cell(s_->screen, VTermPos{row, column}, &cell);
  Shown s;
  s.ch = cell.chars[0] ? cell.chars[0] : U' ';
  s.bg = ColourOf(cell.bg, false);
  if (s.ch != U' ') {
    s.fg = ColourOf(cell.fg, true);
    s.bold = cell.attrs.bold;
    s.dim = s_->dimCells[static_cast<size_t>(row * s_->columns + column)];
  }
  return s;
}

std::string TerminalScreen::Line(int row) const {
  std::string out;
  for (int c = 0; c < s_->columns; ++c) {
    const char32_t ch = At(c, row).ch;
    out += ch < 128 ? static_cast<char>(ch) : '#';
  }
  return out;
}

std::vector<TerminalScreen::Shown> TerminalScreen::All() const {
  std::vector<Shown> cells;
  cells.reserve(static_cast<size_t>(s_->columns * s_->rows));
  for (int r = 0; r < s_->rows; ++r) {
    for (int c = 0; c < s_->columns; ++c) cells.push_back(At(c, r));
  }
  return cells;
}

}  // namespace mvk::test
