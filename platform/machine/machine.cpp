#include "platform/machine/machine.h"

#include <algorithm>

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

bool IsEraser(uint8_t colour, std::string_view text) {
  return colour == 0 && !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) == kFullBlock; });
}

bool Overlaps(int ax0, int ay0, int ax1, int ay1, int bx0, int by0, int bx1, int by1) {
  return ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1;
}

}  // namespace

void NoteGraphicsText(Machine& m, int x, int y, int size, uint8_t colour, std::string_view text) {
  if (text.empty()) return;
  const int cell = 8 * size;
  const int x1 = x + cell * static_cast<int>(text.size());
  const int y1 = y + cell;
  // Each earlier text keeps its place in the list; one that the new text
  // covers in part gives way to the pieces left of it (in order), and one
  // it covers whole is taken out.
  std::vector<GraphicsText>& texts = m.graphicsTexts;
  for (size_t at = 0; at < texts.size();) {
    GraphicsText& old = texts[at];
    const int oldCell = 8 * old.size;
    if (!Overlaps(old.x, old.y, old.x + oldCell * static_cast<int>(old.text.size()), old.y + oldCell, x, y, x1, y1)) {
      ++at;
      continue;
    }
    std::vector<GraphicsText> pieces;
    size_t from = 0;  // the first character of the piece being gathered
    for (size_t i = 0; i <= old.text.size(); ++i) {
      const int cx = old.x + oldCell * static_cast<int>(i);
      if (i < old.text.size() && !Overlaps(cx, old.y, cx + oldCell, old.y + oldCell, x, y, x1, y1)) continue;
      if (i > from) {
        pieces.push_back(GraphicsText{old.x + oldCell * static_cast<int>(from), old.y, old.size, old.colour,
                                      old.text.substr(from, i - from)});
      }
      from = i + 1;
    }
    texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(at));
    texts.insert(texts.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
    at += pieces.size();
  }
  if (!IsEraser(colour, text)) texts.push_back(GraphicsText{x, y, size, colour, std::string(text)});
}

RgbImage RenderScreen(const Machine& m) {
  RgbImage image;
  if (m.mode == VideoMode::Graphics) {
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.pixels.reserve(m.pixels.size());
    for (uint8_t index : m.pixels) image.pixels.push_back(m.palette[index & 15]);
    return image;
  }
  const TextScreen& t = m.text;
  const int cellWidth = t.columns == 40 ? 16 : 8;
  const int cellHeight = 16;
  image.width = t.columns * cellWidth;
  image.height = kTextRows * cellHeight;
  image.pixels.assign(static_cast<size_t>(image.width * image.height), Rgb{0, 0, 0});
  const Font8x16& font = RomFont();
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < t.columns; ++col) {
      const TextCell& cell = t.At(col, row);
      const Rgb fg = kStandardPalette[cell.attr & 15];
      const Rgb bg = kStandardPalette[(cell.attr >> 4) & 7];
      const auto& glyph = font[cell.ch];
      for (int py = 0; py < cellHeight; ++py) {
        const uint8_t bits = glyph[static_cast<size_t>(py)];
        for (int px = 0; px < cellWidth; ++px) {
          const int bit = cellWidth == 16 ? px / 2 : px;
          const bool on = (bits & (0x80 >> bit)) != 0;
          image.pixels[static_cast<size_t>((row * cellHeight + py) * image.width + col * cellWidth + px)] =
              on ? fg : bg;
        }
      }
    }
  }
  return image;
}

}  // namespace mvk
