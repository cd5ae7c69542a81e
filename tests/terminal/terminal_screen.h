// A terminal's character cells as Debian's libvterm shows them after the
// bytes it is fed: characters, colours, bold and (which libvterm leaves out)
// dim, followed alongside from the SGR sequences. The pictures' strings
// (sixel, kitty) are left out: they stand over the cells.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mvk::test {

class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows);
  ~TerminalScreen();
  TerminalScreen(TerminalScreen&&) noexcept;

  void Feed(std::string_view bytes);

  // A cell as it shows: a space shows only its background.
  struct Shown {
    char32_t ch = U' ';
    uint32_t fg = 0, bg = 0;  // kDefault, kIndexed | index, or RGB
    bool bold = false, dim = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  static constexpr uint32_t kIndexed = 0x01000000;
  static constexpr uint32_t kDefault = 0x02000000;
  Shown At(int column, int row) const;

  // Row `row` in ASCII, '#' for any other character.
  std::string Line(int row) const;
  // Each cell of the screen, row by row, as At gives it.
  std::vector<Shown> All() const;

  int columns() const;
  int rows() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace mvk::test
