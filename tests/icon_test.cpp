// The game's icon at every size the desktop, the page and the window take:
// the board and both sides' discs in the game's own colours, opaque; clear
// space around a large one and none around a small one, whose rim lies on
// whole pixels; and the window's icon the very same pixels.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "dist/icon/icon.h"
#include "dist/icon/window_icon.h"
#include "platform/machine/machine.h"

namespace mvk::test {
namespace {

TEST(Icon, EverySizeShowsTheBoardAndBothSidesDiscs) {
  const std::map<const char*, Rgb> colours = {{"rim", kStandardPalette[6]},   {"board", kStandardPalette[14]},
                                              {"hole", kStandardPalette[0]},  {"blue disc", kStandardPalette[1]},
                                              {"red disc", kStandardPalette[4]}};
  for (int size : {16, 22, 24, 32, 48, 64, 128, 192, 256, 512}) {
    const std::vector<uint8_t> rgba = DrawIcon(size);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(size * size * 4)) << size;
    std::map<std::tuple<uint8_t, uint8_t, uint8_t>, int> opaque;
    int clear = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      if (rgba[i + 3] == 255) ++opaque[{rgba[i], rgba[i + 1], rgba[i + 2]}];
      if (rgba[i + 3] == 0) ++clear;
    }
    for (const auto& [what, c] : colours) {
      EXPECT_GT((opaque[{c.r, c.g, c.b}]), 0) << "no " << what << " at " << size << " pixels";
    }
    if (size < 48) {
      EXPECT_EQ(clear, 0) << size;
    } else {
      EXPECT_GT(clear, 0) << size;
    }
  }
}

TEST(Icon, TheWindowsIconIsTheIcon) {
  const std::vector<uint8_t> drawn = DrawIcon(kWindowIconSize);
  EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), kWindowIcon.begin(), kWindowIcon.end()));
}

}  // namespace
}  // namespace mvk::test
