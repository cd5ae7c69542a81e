// The game's icon: its yellow board on a brown rim, the black holes, a few
// blue and red discs with four red ones in a row. One set of shapes is drawn
// at each size as RGBA pixels and written as an SVG, so the desktop's
// pictures, the page's and the window's are the same icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvk {

// The icon, `size` x `size` pixels, 4 bytes each (red, green, blue, alpha;
// alpha not premultiplied), rows from the top. Below 48 pixels the board
// has four columns of four holes (the game's seven by six would be specks).
std::vector<uint8_t> DrawIcon(int size);

// The icon as an SVG document: the shapes of the `size` pixel drawing, for
// any size.
std::string IconSvg(int size);

}  // namespace mvk
