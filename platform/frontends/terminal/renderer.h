// Turns the emulated screen into the bytes that show it on a terminal.
//
// Pure: no I/O. The terminal front end writes what Render returns; the
// terminal benchmark counts it. The renderer remembers what the terminal
// shows, so each frame carries only what changed since the last one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/blockcells.h"
#include "platform/machine/machine.h"

namespace mvk {

// How the graphics screen is shown: character cells of Unicode blocks (every
// terminal), or pixels through a terminal graphics protocol.
enum class GraphicsForm { Blocks, Sixel, Kitty };

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  int cellWidth = 0;   // pixels of one character cell; 0 when unknown
  int cellHeight = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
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

// The line shown when the terminal is too small for the screen: the size
// needed and how to leave, as long as fits in `columns`.
std::string TooSmallLine(int neededColumns, int neededRows, const TerminalSize& size);
// The hint line in `columns`: as much of it as fits, by its parts.
std::string FitHint(const std::string& hint, int columns);
// The line under it while keys wait for the screen to show again.
std::string HeldLine(int held, const TerminalSize& size);

// Where the picture stands on the terminal, in cells.
struct PictureLayout {
  int column = 0, row = 0, columns = 0, rows = 0;
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};
// The largest 4:3 area (in pixels: the cells' own shape counts) that fits
// `size`, centred, less `spareRows` at the bottom.
PictureLayout FitPicture(const TerminalSize& size, int spareRows);

// The pixel forms draw the picture at the terminal's own pixels: `columns` x
// `rows` cells of `cellWidth` x `cellHeight`, each screen pixel showing the
// source pixel its centre falls on. Parts of it are drawn again with the same
// mapping, so that they fit the rest to the pixel.
struct PixelPicture {
  int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
  // The picture's own size in pixels where it is smaller than its cells (a
  // whole multiple of the screen inside a terminal's largest graphic): it
  // stands at their top left, and the cells' pixels past it are not drawn.
  // 0: all of the cells' pixels.
  int width = 0, height = 0;
  int Width() const { return width > 0 ? width : columns * cellWidth; }
  int Height() const { return height > 0 ? height : rows * cellHeight; }
};

// A rectangle of the picture's cells, counted from its top-left cell.
struct CellRect {
  int column = 0, row = 0, columns = 0, rows = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// Along one axis: the source pixels [first, last) that cells [cell, cell +
// count) show, when `cells` cells of `cellPixels` show `sourcePixels` (in
// the first `screenPixels` of their pixels, where given).
struct SourceSpan {
  int first = 0, last = 0;
  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};
SourceSpan CellsToSource(int cell, int count, int cells, int cellPixels, int sourcePixels, int screenPixels = 0);

// The picture's place and pixels in a pixel form: `area` as FitPicture
// gives it, kept inside the terminal's largest graphic (`largestWidth` x
// `largestHeight` pixels; 0: no limit known) at the largest whole multiple
// of the screen that fits there, or at the largest 4:3 size that does where
// none fits; centred in the same rows.
struct PixelPlace {
  PictureLayout at;
  PixelPicture picture;
};
PixelPlace PlacePixels(const PictureLayout& area, const TerminalSize& size, int largestWidth, int largestHeight);

// The rectangles of cells that show a pixel that differs between `before`
// and `after` (both 640x480): per row of cells the columns from the first
// changed one to the last, rows stacked into one rectangle while that wastes
// little (a disc's rows make one, a line of text under it another). Empty when nothing changed.
std::vector<CellRect> ChangedCells(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                                   const PixelPicture& picture);

// The palette indices of the screen pixels of `rect`, row by row.
std::vector<uint8_t> ScaledPixels(const std::vector<uint8_t>& pixels, const PixelPicture& picture,
                                  const CellRect& rect);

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

 private:
  // A colour of a cell: one of the 16 palette indices (shown as the
  // terminal's system colours unless in truecolour), an RGB value, or the
  // terminal's own default.
  struct Colour {
    uint32_t value = kDefault;
    static constexpr uint32_t kIndexed = 0x01000000;
    static constexpr uint32_t kDefault = 0x02000000;
    friend bool operator==(const Colour&, const Colour&) = default;
  };
  struct Cell {
    char32_t ch = ' ';
    Colour fg, bg;
    bool bold = false;
    bool dim = false;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  // Where the text screen stands on the terminal: the console's cursor, and
  // the last terminal row it covers.
  struct TextPlace {
    int cursorColumn = 0, cursorRow = 0, lastRow = 0;
  };
  TextPlace RenderText(const Machine& m, std::vector<Cell>& grid);
  // Whether the screen, or anything drawn beside it, changed since the last
  // frame at `size`; notes the text screen as the last.
  bool ScreenChanged(const Machine& m, const TerminalSize& size);
  void RenderBlocks(const Machine& m, const PictureLayout& at, std::vector<Cell>& grid);
  void RenderPixels(const Machine& m, const PictureLayout& at, const PixelPicture& picture, std::string& out);
  void RenderLine(const std::string& line, int row, bool dim, std::vector<Cell>& grid) const;
  void Diff(const std::vector<Cell>& grid, std::string& out);
  void AppendColours(const Cell& c, std::string& out) const;
  bool GraphicsChanged(const Machine& m);

  GraphicsForm form_;
  bool truecolour_;
  TerminalSize size_{};
  bool cleared_ = false;         // the terminal shows what shown_ says
  std::vector<Cell> shown_;      // size_.columns x size_.rows
  int cursorShown_ = -1;  // 0 hidden, 1 shown, -1 not known
  int cursorColumn_ = -1, cursorRow_ = -1;
  bool imageShown_ = false;      // a pixel image stands on the screen

  // The pixel forms: the picture as the terminal shows it, and the kitty
  // images drawn over the whole one since it was sent (id, cells covered).
  std::vector<uint8_t> sentPixels_;
  std::array<Rgb, 16> sentPalette_{};
  struct KittyPiece {
    uint32_t id;
    CellRect rect;
  };
  std::vector<KittyPiece> kittyPieces_;
  uint32_t nextKittyId_ = 2;  // 1 is the whole picture

  // The graphics screen as last drawn, to tell whether it changed.
  std::vector<uint8_t> lastPixels_;
  std::array<Rgb, 16> lastPalette_{};
  std::vector<GraphicsText> lastTexts_;
  PictureLayout lastLayout_{};
  std::vector<Cell> blocks_;     // the picture's cells in block form
  std::vector<uint8_t> withoutTexts_;  // the picture the block form converts
  BlockConverter converter_;

  std::string hint_;
  int held_ = 0;
  int largestWidth_ = 0, largestHeight_ = 0;
  bool besideChanged_ = true;  // the hint or the held keys' line changed
  std::optional<PictureLayout> picture_;  // where the graphics screen was last shown
  // Where the text screen was last shown: its left column, and the terminal
  // row of each of its rows shown (-1: left out).
  std::optional<int> textLeft_;
  int textColumns_ = 0;
  std::array<int, kTextRows> textRowAt_{};

  // The screen as last rendered, to tell whether a frame is due.
  VideoMode seenMode_ = VideoMode::Text;
  TextScreen seenText_{};
};

}  // namespace mvk
