// Turns the emulated screen into the bytes that show it on a terminal.
//
// Pure: no I/O. The terminal front end writes what Render returns; the
// terminal benchmark counts it. The renderer picks how the screen is shown
// (the text screen, the graphics screen in blocks or in pixels, or the line
// that asks for a larger terminal), remembers what the terminal shows, and
// hands each frame's change to the writer of that form, so each frame
// carries only what changed since the last one: textform.h and blockform.h
// draw into character cells, celldiff.h writes the cells that changed,
// pixelform.h the images (sixel.h, kittygraphics.h), notices.h the
// terminal's own lines. What of theirs the front end and the tests use
// comes with this header.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/frontends/terminal/blockform.h"
#include "platform/frontends/terminal/celldiff.h"
#include "platform/frontends/terminal/notices.h"
#include "platform/frontends/terminal/picturelayout.h"
#include "platform/frontends/terminal/pixelform.h"
#include "platform/frontends/terminal/terminalsize.h"
#include "platform/frontends/terminal/textform.h"
#include "platform/machine/machine.h"

namespace mvk {

class ScreenRenderer {
 public:
  // `truecolour`: the terminal takes 24-bit colours (else the 16 system
  // colours for text and the 256-colour cube for pictures).
  ScreenRenderer(GraphicsForm form, bool truecolour);
  ~ScreenRenderer();
  ScreenRenderer(const ScreenRenderer&) = delete;
  ScreenRenderer& operator=(const ScreenRenderer&) = delete;

  // Appends to `out` the bytes that bring the terminal from what it shows to
  // the machine's screen at `size`; nothing when nothing changed.
  void Render(const Machine& m, const TerminalSize& size, std::string& out);

  // The terminal's screen is no longer what was sent (cleared, resized,
  // taken over by another program meanwhile): the next frame draws it all.
  void Invalidate();

  // One dim line of the keys that matter now, shown on the terminal's last
  // row, which the machine's screen always leaves free (never on the
  // machine's screen itself); empty: none. Drawn by the next Render.
  void SetHint(std::string hint);

  // How many keys wait, held while the terminal is too small to show the
  // screen: said under the line that asks for a larger terminal.
  void SetHeldKeys(int held);

  // The largest picture the terminal shows in sixel (its answer to the
  // question for it; 0 x 0: not known, no limit).
  void SetLargestPicture(int width, int height);

  // Whether the terminal can keep sixel colour registers from one picture
  // to the next (mode 1070, which each whole picture then resets).
  void SetColourRegistersKept(bool kept) { pixels_.SetColourRegistersKept(kept); }

  // True when a terminal of `size` shows the machine's screen (else it
  // shows the line that asks for a larger one).
  static bool Fits(const Machine& m, const TerminalSize& size);

  // The graphics screen's pixel (x, y) that terminal cell (column, row)
  // shows, as last rendered; nothing outside the picture or on a text screen.
  std::optional<std::pair<int, int>> PixelAt(int column, int row) const;

  // The text screen's cell (column, row, counted from 1) that terminal cell
  // (column, row) shows, as last rendered; nothing elsewhere or on the
  // graphics screen.
  std::optional<std::pair<int, int>> TextCellAt(int column, int row) const;

  // The cells the terminal shows, as the last Render left them (a picture
  // in pixels stands over them).
  const CellGrid& Cells() const { return cells_.Shown(); }

 private:
  // The smallest terminal that shows the machine's screen.
  static std::pair<int, int> Needed(const Machine& m);
  // Whether the graphics screen is shown in blocks at `size`: in the block
  // form, and in a pixel form where the terminal does not say its cells'
  // pixels.
  bool InBlocks(const TerminalSize& size) const;
  // Whether the screen, or anything drawn beside it, changed since the last
  // frame at `size`; notes the text screen as the last.
  bool ScreenChanged(const Machine& m, const TerminalSize& size);

  GraphicsForm form_;
  TerminalSize size_{};
  bool cleared_ = false;  // the terminal shows what cells_ and pixels_ say
  CellDiff cells_;
  BlockForm blocks_;
  PixelForm pixels_;
  int cursorShown_ = -1;  // 0 hidden, 1 shown, -1 not known

  std::string hint_;
  int held_ = 0;
  int largestWidth_ = 0, largestHeight_ = 0;
  bool besideChanged_ = true;  // the hint or the held keys' line changed
  std::optional<PictureLayout> picture_;  // where the graphics screen was last shown
  std::optional<TextPlace> text_;         // where the text screen was last shown

  // The screen as last rendered, to tell whether a frame is due.
  VideoMode seenMode_ = VideoMode::Text;
  TextScreen seenText_{};
};

// The smallest terminals that show each screen: a text mode one terminal
// column per cell, and the graphics screen with its texts still legible. A
// text screen in fewer than its 25 rows leaves out rows that hold nothing,
// and where that is not enough shows the rows around the cursor.
inline constexpr int kMinColumnsText40 = 40;
inline constexpr int kMinColumnsText80 = 80;
inline constexpr int kMinColumnsGraphics = 40;
inline constexpr int kMinRowsText = 12;
inline constexpr int kMinRowsGraphics = 12;

}  // namespace mvk
