#include "platform/frontends/terminal/renderer.h"

namespace mvk {

ScreenRenderer::ScreenRenderer(GraphicsForm form, bool truecolour)
    : form_(form), cells_(truecolour), pixels_(form) {}

ScreenRenderer::~ScreenRenderer() = default;

void ScreenRenderer::Invalidate() {
  cleared_ = false;
  cells_.Forget();
}

void ScreenRenderer::SetHint(std::string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  besideChanged_ = true;
}

void ScreenRenderer::SetHeldKeys(int held) {
  if (held == held_) return;
  held_ = held;
  besideChanged_ = true;
}

void ScreenRenderer::SetLargestPicture(int width, int height) {
  largestWidth_ = width;
  largestHeight_ = height;
  cleared_ = false;
}

std::pair<int, int> ScreenRenderer::Needed(const Machine& m) {
  if (m.mode == VideoMode::Graphics) return {kMinColumnsGraphics, kMinRowsGraphics};
  return {m.text.columns == 40 ? kMinColumnsText40 : kMinColumnsText80, kMinRowsText};
}

bool ScreenRenderer::Fits(const Machine& m, const TerminalSize& size) {
  const auto [columns, rows] = Needed(m);
  return size.columns >= columns && size.rows >= rows;
}

bool ScreenRenderer::InBlocks(const TerminalSize& size) const {
  return form_ == GraphicsForm::Blocks || size.cellWidth <= 0 || size.cellHeight <= 0;
}

std::optional<std::pair<int, int>> ScreenRenderer::PixelAt(int column, int row) const {
  if (!picture_) return std::nullopt;
  return ScreenPixelAt(*picture_, column, row);
}

std::optional<std::pair<int, int>> ScreenRenderer::TextCellAt(int column, int row) const {
  if (!text_) return std::nullopt;
  return text_->CellAt(column, row);
}

bool ScreenRenderer::ScreenChanged(const Machine& m, const TerminalSize& size) {
  bool changed = std::exchange(besideChanged_, false) || m.mode != seenMode_;
  seenMode_ = m.mode;
  const TextScreen& t = m.text;
  if (changed || t.columns != seenText_.columns || t.colour != seenText_.colour || t.cursorColumn != seenText_.cursorColumn ||
      t.cursorRow != seenText_.cursorRow || t.cells != seenText_.cells) {
    seenText_ = t;
    changed = true;
  }
  if (m.mode == VideoMode::Graphics && !changed) {
    // Against what each form last drew the picture from, which it keeps
    // anyway (a picture not drawn, as in too small a terminal, counts as a
    // change: that frame costs little).
    changed = InBlocks(size) ? blocks_.Changed(m) : pixels_.Changed(m);
  }
  return changed;
}

void ScreenRenderer::Render(const Machine& m, const TerminalSize& size, std::string& out) {
  // Nothing to do where nothing changed: no frame.
  if (!ScreenChanged(m, size) && cleared_ && size == size_) return;
  const size_t start = out.size();
  // Synchronized output: a terminal that knows it shows the frame at once,
  // not half-drawn; others ignore it.
  out += "\x1b[?2026h";
  const size_t body = out.size();

  if (!cleared_ || !(size == size_)) {
    size_ = size;
    cells_.Clear(size.columns, size.rows, out);
    pixels_.Erase(out);
    blocks_.Forget();
    cursorShown_ = -1;
    cleared_ = true;
  }

  CellGrid grid(size.columns, size.rows);
  bool cursor = false;
  int cursorColumn = 0, cursorRow = 0;
  const bool graphics = m.mode == VideoMode::Graphics;
  const bool blocks = InBlocks(size);
  const bool fits = Fits(m, size);
  picture_.reset();
  text_.reset();
  PixelPicture pixels;
  if (!fits) {
    const auto [minColumns, minRows] = Needed(m);
    PutLine(TooSmallLine(minColumns, minRows, size), 0, false, grid);
    if (held_ > 0) PutLine(HeldLine(held_, size), 1, false, grid);
  } else if (!graphics) {
    text_ = DrawTextScreen(m.text, grid);
    cursorColumn = text_->cursorColumn;
    cursorRow = text_->cursorRow;
    cursor = true;
  } else {
    // The last row is the hint's; in the pixel forms an image that reached
    // it would also scroll the screen in some terminals.
    PictureLayout at = FitPicture(size, 1);
    if (blocks) {
      blocks_.Draw(m, at, grid);
    } else {
      const PixelPlace place = PlacePixels(at, size, form_ == GraphicsForm::Sixel ? largestWidth_ : 0,
                                           form_ == GraphicsForm::Sixel ? largestHeight_ : 0);
      at = place.at;
      pixels = place.picture;
    }
    picture_ = at;
  }
  if (fits && !hint_.empty()) PutLine(FitHint(hint_, size.columns), size.rows - 1, true, grid);

  // A picture in pixels stays until the screen leaves graphics; the cells
  // under it are left alone.
  if (pixels_.Shown() && !graphics) {
    pixels_.Erase(out);
    cells_.Clear(size.columns, size.rows, out);
    blocks_.Forget();
  }
  cells_.Write(grid, out);
  if (graphics && !blocks && fits && pixels_.Draw(m, *picture_, pixels, out)) cells_.CursorMoved();
  if (cursor) cells_.PlaceCursor(cursorColumn, cursorRow, out);
  if (static_cast<int>(cursor) != cursorShown_) {
    out += cursor ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = cursor;
  }
  if (out.size() == body) {
    out.resize(start);
  } else {
    out += "\x1b[?2026l";
  }
}

}  // namespace mvk
