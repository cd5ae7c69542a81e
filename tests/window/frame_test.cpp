// The 4:3 frame every screen is shown in, the window's remembered state,
// and the keys that wait unread for a title that says what follows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/frontends/window/remembered.h"
#include "platform/machine/monitor.h"
#include "platform/waits.h"

namespace mvk {
namespace {

// A picture whose every row has a colour of its own.
RgbImage Rows(int width, int height) {
  RgbImage p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.pixels.push_back({static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8), 7});
  }
  return p;
}

int RowOf(const RgbImage& p, int y) { return p.pixels[static_cast<size_t>(y) * p.width].r | p.pixels[static_cast<size_t>(y) * p.width].g << 8; }

TEST(InFrame, RepeatsRowsOfAShorterScreenAndKeepsTheRest) {
  const RgbImage text = Rows(640, 400);
  const RgbImage framed = InFrame(text);
  ASSERT_EQ(framed.width, 640);
  ASSERT_EQ(framed.height, 480);
  // Every row shown, in order, each once or twice; of each five one twice.
  int twice = 0;
  for (int y = 0; y < 480; ++y) {
    const int row = RowOf(framed, y);
    EXPECT_EQ(row, PictureRow(y, 400, 480));
    if (y > 0) {
      EXPECT_TRUE(row == RowOf(framed, y - 1) || row == RowOf(framed, y - 1) + 1) << y;
      twice += row == RowOf(framed, y - 1);
    }
    // Colours are the picture's: no blend of two rows.
    EXPECT_EQ(framed.pixels[static_cast<size_t>(y) * 640 + 639], text.pixels[static_cast<size_t>(row) * 640]);
  }
  EXPECT_EQ(RowOf(framed, 479), 399);
  EXPECT_EQ(twice, 80);
  // A 4:3 picture and a taller one are shown as they are.
  for (const RgbImage& same : {Rows(640, 480), Rows(8, 9)}) {
    const RgbImage f = InFrame(same);
    EXPECT_EQ(f.height, same.height);
    EXPECT_EQ(f.pixels, same.pixels);
  }
}

TEST(InFrame, RefreshesTheFrameRowsOfChangedPictureRows) {
  RgbImage text = Rows(640, 400);
  RgbImage framed = InFrame(text);
  // The cursor's two lines of a cell (lines 13 and 14 of row 8).
  for (int y = 125; y < 127; ++y) std::fill_n(text.pixels.begin() + y * 640, 640, Rgb{255, 255, 255});
  RefreshFrameRows(text, 125, 127, framed);
  EXPECT_EQ(framed.pixels, InFrame(text).pixels);
  const auto [first, last] = FrameRows(125, 127, 400, 480);
  EXPECT_EQ(PictureRow(first, 400, 480), 125);
  EXPECT_EQ(PictureRow(last - 1, 400, 480), 126);
  EXPECT_EQ(PictureRow(last, 400, 480), 127);
  EXPECT_LT(PictureRow(first - 1, 400, 480), 125);
}

TEST(WindowState, ReadsWhatItWritesAndIgnoresWhatIsDamaged) {
  struct Case {
    const char* text;
    std::optional<WindowState> state;
  };
  const Case cases[] = {
      {"1280 960 window\n", WindowState{1280, 960, false}},
      {"640 480 full-screen\n", WindowState{640, 480, true}},
      {"700 500 window", WindowState{700, 500, false}},
      {"", std::nullopt},
      {"1280 960\n", std::nullopt},
      {"1280 960 windowed\n", std::nullopt},
      {"1280  960 window\n", std::nullopt},
      {"-640 480 window\n", std::nullopt},
      {"0 480 window\n", std::nullopt},
      // Smaller than the game's own frame: no size the window is given.
      {"639 480 window\n", std::nullopt},
      {"640 479 full-screen\n", std::nullopt},
      {"16 16 window\n", std::nullopt},
      {"99999 480 window\n", std::nullopt},
      {"99999999999999999999 480 window\n", std::nullopt},
      {"1280 960 window\n\n", std::nullopt},
      {"1280x960 window\n", std::nullopt},
      {"\x80\xff\x00", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWindowState(c.text), c.state) << c.text;
  for (const WindowState& s : {WindowState{1280, 960, false}, WindowState{kRememberedMinWidth, kRememberedMax, true}}) {
    EXPECT_EQ(ParseWindowState(FormatWindowState(s)), s);
  }
}

TEST(WindowState, IsKeptInTheUsersStateFolder) {
  char folder[] = "/tmp/window_state_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string base = folder;
  ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
  const std::string path = WindowStateFile();
  EXPECT_EQ(path, base + "/state/morvikanta/window");
  EXPECT_EQ(ReadWindowState(path), std::nullopt);  // none yet
  // The folders are made; a second write replaces the first.
  ASSERT_TRUE(WriteWindowState(path, {800, 600, false}));
  ASSERT_TRUE(WriteWindowState(path, {1024, 768, true}));
  EXPECT_EQ(ReadWindowState(path), (WindowState{1024, 768, true}));
  struct stat info {};
  ASSERT_EQ(::stat((base + "/state/morvikanta").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A damaged or overlong file is none.
  std::ofstream(path) << "1024 768 full-scr";
  EXPECT_EQ(ReadWindowState(path), std::nullopt);
  std::ofstream(path) << std::string(100, '1') << " 768 window\n";
  EXPECT_EQ(ReadWindowState(path), std::nullopt);
  // Anything but a regular file in its place is neither read (a FIFO would
  // hold the start for ever) nor written over.
  ::unlink(path.c_str());
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(ReadWindowState(path), std::nullopt);
  EXPECT_FALSE(WriteWindowState(path, {800, 600, false}));
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ::unlink(path.c_str());
  std::ofstream(base + "/elsewhere") << "800 600 window\n";
  ASSERT_EQ(::symlink((base + "/elsewhere").c_str(), path.c_str()), 0);
  EXPECT_EQ(ReadWindowState(path), std::nullopt);
  EXPECT_FALSE(WriteWindowState(path, {1024, 768, false}));
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ::unlink(path.c_str());
  // A state folder that is not absolute is ignored, for HOME's.
  ::setenv("XDG_STATE_HOME", "relative", 1);
  ::setenv("HOME", folder, 1);
  EXPECT_EQ(WindowStateFile(), base + "/.local/state/morvikanta/window");
  // Where the folder cannot be made (a file stands in its way), nothing is written.
  std::ofstream(base + "/.local") << "";
  EXPECT_FALSE(WriteWindowState(WindowStateFile(), {800, 600, false}));
  ::unsetenv("XDG_STATE_HOME");
  std::system(("rm -rf " + base).c_str());
}

TEST(HintedKeyWaiting, IsAKeyTheHintsNameAmongThoseUnread) {
  WaitDescription afterGame;
  afterGame.hints = {{{{"Enter", 13}}, "back to the menu"}};
  WaitDescription move;
  move.hints = {{{{"A-G", 0}}, "your move"}};
  struct Case {
    const WaitDescription* wait;
    std::deque<uint8_t> codes;
    bool waiting;
  };
  const Case cases[] = {
      {&afterGame, {}, false},
      {&afterGame, {13}, true},
      {&afterGame, {'x', 13}, true},  // Enter after another key
      {&afterGame, {'x'}, false},     // another key: Enter is still to come
      {&move, {0}, false},            // "A-G" names no one key
  };
  for (const Case& c : cases) EXPECT_EQ(HintedKeyWaiting(*c.wait, c.codes), c.waiting) << c.codes.size();
}

}  // namespace
}  // namespace mvk
