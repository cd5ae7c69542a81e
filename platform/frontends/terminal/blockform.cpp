#include "platform/frontends/terminal/blockform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

// The colour most of the pixels in the rectangle have, leaving out `except`:
// what stands behind a text.
uint8_t Background(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1, uint8_t except) {
  std::array<int, 16> count{};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) ++count[pixels[static_cast<size_t>(y * kScreenWidth + x)] & 15];
  }
  count[except & 15] = -1;
  const auto best = std::max_element(count.begin(), count.end());
  return *best > 0 ? static_cast<uint8_t>(best - count.begin()) : 0;
}

// The picture without the glyphs of the texts that stand on it (their
// pixels take the colour behind them): the block form shows those texts as
// terminal characters instead.
void WithoutTexts(const Machine& m, std::vector<uint8_t>& pixels) {
  pixels = m.pixels;
  for (const GraphicsText& t : m.graphicsTexts) {
    const int cell = 8 * std::max(1, t.size);
    const int x0 = std::clamp(t.x, 0, kScreenWidth), y0 = std::clamp(t.y, 0, kScreenHeight);
    const int x1 = std::clamp(t.x + cell * static_cast<int>(t.text.size()), 0, kScreenWidth);
    const int y1 = std::clamp(t.y + cell, 0, kScreenHeight);
    if (x0 >= x1 || y0 >= y1) continue;
    const uint8_t behind = Background(m.pixels, x0, y0, x1, y1, t.colour);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        uint8_t& p = pixels[static_cast<size_t>(y * kScreenWidth + x)];
        if (p == t.colour) p = behind;
      }
    }
  }
}

// The terminal column of each graphics text's first character. The texts
// keep their places on the picture, but a row of one-letter texts at even
// distances (the board's column letters) stays evenly spaced, centred where
// the row is centred: rounding each on its own would space them unevenly.
std::vector<int> TextColumns(const std::vector<GraphicsText>& texts, const PictureLayout& at) {
  std::vector<int> columns(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const int x0 = std::clamp(texts[i].x, 0, kScreenWidth);
    columns[i] = at.column + (x0 * at.columns + kScreenWidth / 2) / kScreenWidth;
  }
  std::vector<bool> done(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    if (done[i] || texts[i].text.size() != 1) continue;
    std::vector<size_t> row;
    for (size_t j = i; j < texts.size(); ++j) {
      if (texts[j].text.size() == 1 && texts[j].y == texts[i].y && texts[j].size == texts[i].size) row.push_back(j);
    }
    if (row.size() < 3) continue;
    std::sort(row.begin(), row.end(), [&](size_t a, size_t b) { return texts[a].x < texts[b].x; });
    const int n = static_cast<int>(row.size());
    const int step = texts[row[1]].x - texts[row[0]].x;
    bool even = step > 0;
    for (int k = 2; k < n && even; ++k) {
      even = std::abs(texts[row[static_cast<size_t>(k)]].x - texts[row[static_cast<size_t>(k - 1)]].x - step) <= 1;
    }
    if (!even) continue;
    const int cells = std::max(1, static_cast<int>(std::lround(static_cast<double>(step) * at.columns / kScreenWidth)));
    // The middle of the row, in cells, and the first letter's cell.
    const double middle = (texts[row.front()].x + texts[row.back()].x + 8.0 * texts[i].size) / 2.0 * at.columns /
                          kScreenWidth;
    const long first = std::lround(middle - 0.5 - (n - 1) * cells / 2.0);
    for (int k = 0; k < n; ++k) {
      columns[row[static_cast<size_t>(k)]] = at.column + static_cast<int>(first) + k * cells;
      done[row[static_cast<size_t>(k)]] = true;
    }
  }
  return columns;
}

// The terminal row of each graphics text (its middle's), or -1 off the
// picture.
std::vector<int> TextRows(const std::vector<GraphicsText>& texts, const PictureLayout& at) {
  std::vector<int> rows(texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    const int cell = 8 * std::max(1, texts[k].size);
    const int row = at.row + (std::clamp(texts[k].y, 0, kScreenHeight - 1) + cell / 2) * at.rows / kScreenHeight;
    rows[k] = row < at.row || row >= at.row + at.rows ? -1 : row;
  }
  return rows;
}

// Texts that stand apart on the picture stay apart on the terminal: in a
// small terminal a character is wider than on the picture, and the
// computer's score would run into the column after it ("30000C"). Where a
// text starts at least half a character after the end of the one before it
// on the same row, it starts a cell later than that one's end at least.
void KeepGaps(const std::vector<GraphicsText>& texts, const std::vector<int>& rows, std::vector<int>& columns) {
  std::vector<size_t> order(texts.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return rows[a] != rows[b] ? rows[a] < rows[b] : texts[a].x < texts[b].x;
  });
  for (size_t i = 1; i < order.size(); ++i) {
    const size_t a = order[i - 1], b = order[i];
    if (rows[a] < 0 || rows[a] != rows[b]) continue;
    const int cell = 8 * std::max(1, texts[a].size);
    const int end = texts[a].x + cell * static_cast<int>(texts[a].text.size());
    const int after = columns[a] + static_cast<int>(texts[a].text.size()) + 1;
    if (2 * (texts[b].x - end) >= cell && columns[b] < after) columns[b] = after;
  }
}

}  // namespace

bool BlockForm::Changed(const Machine& m) const {
  return lastPixels_ != m.pixels || lastPalette_ != m.palette || lastTexts_ != m.graphicsTexts;
}

bool BlockForm::Note(const Machine& m) {
  if (!Changed(m)) return false;
  lastPixels_ = m.pixels;
  lastPalette_ = m.palette;
  lastTexts_ = m.graphicsTexts;
  return true;
}

void BlockForm::Draw(const Machine& m, const PictureLayout& at, CellGrid& grid) {
  if (Note(m) || !(at == lastLayout_) || blocks_.empty()) {
    lastLayout_ = at;
    WithoutTexts(m, withoutTexts_);
    const std::vector<BlockCell>& cells = converter_.Convert(withoutTexts_, at.columns, at.rows);
    blocks_.resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      Cell& c = blocks_[i];
      c.ch = cells[i].glyph;
      c.pen.fg = Colour::Of(m.palette[cells[i].fg & 15]);
      c.pen.bg = Colour::Of(m.palette[cells[i].bg & 15]);
    }
  }
  for (int y = 0; y < at.rows; ++y) {
    for (int x = 0; x < at.columns; ++x) grid.At(at.column + x, at.row + y) = blocks_[static_cast<size_t>(y * at.columns + x)];
  }
  // The texts as terminal characters where they stand on the picture.
  std::vector<int> columns = TextColumns(m.graphicsTexts, at);
  const std::vector<int> rows = TextRows(m.graphicsTexts, at);
  KeepGaps(m.graphicsTexts, rows, columns);
  for (size_t k = 0; k < m.graphicsTexts.size(); ++k) {
    const GraphicsText& t = m.graphicsTexts[k];
    const int cell = 8 * std::max(1, t.size);
    const int row = rows[k];
    if (row < 0) continue;
    const int x0 = std::clamp(t.x, 0, kScreenWidth);
    const int y0 = std::clamp(t.y, 0, kScreenHeight - 1);
    const uint8_t behind = Background(m.pixels, x0, y0, std::min(kScreenWidth, x0 + cell),
                                      std::min(kScreenHeight, y0 + cell), t.colour);
    for (size_t i = 0; i < t.text.size(); ++i) {
      const int col = columns[k] + static_cast<int>(i);
      if (col < 0) continue;
      if (col >= grid.columns) break;
      Cell& c = grid.At(col, row);
      c.ch = Cp437ToUnicode(static_cast<uint8_t>(t.text[i]));
      c.pen.fg = Colour::Of(m.palette[t.colour & 15]);
      c.pen.bg = Colour::Of(m.palette[behind]);
      c.pen.bold = t.size > 1;
    }
  }
}

}  // namespace mvk
