#include "platform/machine/monitor.h"

#include <algorithm>
#include <cstddef>

namespace mvk {

namespace {

// The first frame row that shows picture row `y` or one below it.
int FirstFrameRow(int y, int height, int frameHeight) {
  return static_cast<int>((static_cast<int64_t>(y) * frameHeight + height - 1) / height);
}

}  // namespace

std::pair<int, int> FrameRows(int y0, int y1, int height, int frameHeight) {
  if (height <= 0 || y0 >= y1) return {0, 0};
  return {FirstFrameRow(std::max(y0, 0), height, frameHeight),
          FirstFrameRow(std::min(y1, height), height, frameHeight)};
}

RgbImage InFrame(const RgbImage& picture) {
  const int frameHeight = FrameHeight(picture.width);
  if (picture.height >= frameHeight || picture.height <= 0) return picture;
  RgbImage frame;
  frame.width = picture.width;
  frame.height = frameHeight;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  RefreshFrameRows(picture, 0, picture.height, frame);
  return frame;
}

void RefreshFrameRows(const RgbImage& picture, int y0, int y1, RgbImage& frame) {
  if (frame.height == picture.height) {
    const auto from = picture.pixels.begin() + static_cast<ptrdiff_t>(std::max(y0, 0)) * picture.width;
    const auto to = picture.pixels.begin() + static_cast<ptrdiff_t>(std::min(y1, picture.height)) * picture.width;
    if (from < to) std::copy(from, to, frame.pixels.begin() + (from - picture.pixels.begin()));
    return;
  }
  const auto [first, last] = FrameRows(y0, y1, picture.height, frame.height);
  const size_t width = static_cast<size_t>(picture.width);
  for (int row = first; row < last; ++row) {
    const auto source = picture.pixels.begin() + static_cast<ptrdiff_t>(PictureRow(row, picture.height, frame.height) * width);
    std::copy_n(source, width, frame.pixels.begin() + static_cast<ptrdiff_t>(row * width));
  }
}

}  // namespace mvk
