// The screen as a VGA monitor showed it: whatever the mode, the picture
// filled the same 4:3 glass, so the text modes' 400 lines stood taller than
// the graphics screen's 480. The window and the page show every mode in one
// frame of 4:3 the same way: a picture shorter than 4:3 gets some of its
// rows shown twice (the nearest row, never a blend: of each five of the 400
// lines one is repeated), its colours unchanged. Screenshots and the
// terminal show the machine's pixels as they are.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/machine/machine.h"

namespace mvk {

// The height of the 4:3 frame for a picture `width` pixels wide.
inline int FrameHeight(int width) { return width * 3 / 4; }

// The picture's row that row `frameRow` of the frame shows.
inline int PictureRow(int frameRow, int height, int frameHeight) {
  return frameHeight <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(frameRow) * height / frameHeight);
}

// The frame's rows [first, last) that show the picture's rows [y0, y1).
std::pair<int, int> FrameRows(int y0, int y1, int height, int frameHeight);

// `picture` in the 4:3 frame: as it is where it already is 4:3 or taller
// (nothing is cut), else with rows repeated.
RgbImage InFrame(const RgbImage& picture);

// Copies the picture's rows [y0, y1) to the rows of `frame` that show them
// (`frame` made by InFrame from a picture of this size).
void RefreshFrameRows(const RgbImage& picture, int y0, int y1, RgbImage& frame);

}  // namespace mvk
