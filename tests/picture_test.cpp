// The graphics screen's operations and the board picture.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/board.h"
#include "platform/graphics.h"
#include "platform/run.h"
#include "platform/system.h"
#include "pictures-and-sounds/layout.h"
#include "pictures-and-sounds/picture.h"
#include "tests/harness.h"
#include "tests/reference_drawing.h"

namespace mvk::test {
namespace {

uint8_t At(int x, int y) { return TheMachine().Pixel(x, y); }

// Colours the game itself does not draw in.
constexpr int16_t Green = 2;
constexpr int16_t Cyan = 3;
constexpr int16_t Brown = 6;
constexpr int16_t LightBlue = 9;

class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless("");
    int16_t driver = Detect, mode = 0;
    InitGraph(driver, mode, "");
    ASSERT_EQ(driver, VGA);
    SetGraphMode(VGAHi);
  }
};

TEST_F(Graphics, SetGraphModeClearsAndRestoresTheDefaults) {
  SetColor(Red);
  Line(0, 0, 10, 0);
  SetTextStyle(DefaultFont, HorizDir, 3);
  SetGraphMode(VGAHi);
  EXPECT_EQ(At(5, 0), Black);
  Line(0, 0, 0, 0);
  EXPECT_EQ(At(0, 0), White);
  OutTextXY(100, 100, "\xDB");  // size 1 again: an 8 x 8 block
  EXPECT_EQ(At(107, 107), White);
  EXPECT_EQ(At(108, 107), Black);
  FloodFill(300, 300, Red);  // solid White fill by default
  EXPECT_EQ(At(300, 300), White);
}

TEST_F(Graphics, LinesDrawBothEndsAndAreClipped) {
  SetColor(Yellow);
  Line(10, 10, 20, 13);
  EXPECT_EQ(At(10, 10), Yellow);
  EXPECT_EQ(At(20, 13), Yellow);
  Line(630, 470, 700, 470);  // runs off the screen
  EXPECT_EQ(At(639, 470), Yellow);
  Line(-5, -5, -1, -1);  // wholly off: nothing
}

TEST_F(Graphics, CircleIsAOnePixelOutlineOfItsRadius) {
  SetColor(Blue);
  Circle(100, 100, 25);
  for (auto [x, y] : {std::pair{125, 100}, {75, 100}, {100, 75}, {100, 125}}) EXPECT_EQ(At(x, y), Blue);
  EXPECT_EQ(At(100, 100), Black);
  EXPECT_EQ(At(126, 100), Black);
  EXPECT_EQ(At(124, 100), Black);
  Circle(0, 0, 25);  // clipped at the corner
  EXPECT_EQ(At(25, 0), Blue);
}

TEST_F(Graphics, FloodFillIsFourConnectedAndBoundedByBorderAndEdge) {
  // A diagonal line closes what lies beside it: diagonal steps do not connect.
  SetColor(Red);
  Line(0, 50, 50, 0);
  SetFillStyle(SolidFill, Blue);
  FloodFill(5, 5, Red);
  EXPECT_EQ(At(0, 0), Blue);
  EXPECT_EQ(At(24, 24), Blue);
  EXPECT_EQ(At(26, 26), Black);
  EXPECT_EQ(At(60, 60), Black);

  // Other colours are painted over; a fill colour unlike the border stops too.
  SetColor(Yellow);
  Line(200, 200, 200, 300);
  Line(200, 300, 300, 300);
  Line(300, 300, 300, 200);
  Line(300, 200, 200, 200);
  SetColor(Magenta);
  Line(210, 250, 290, 250);
  SetFillStyle(SolidFill, Red);
  FloodFill(250, 220, Yellow);
  EXPECT_EQ(At(250, 250), Red);
  EXPECT_EQ(At(250, 299), Red);
  EXPECT_EQ(At(199, 250), Black);

  // A seed on the border colour or off the screen changes nothing.
  SetFillStyle(SolidFill, White);
  FloodFill(200, 250, Yellow);
  FloodFill(-1, 5, Yellow);
  FloodFill(640, 5, Yellow);
  EXPECT_EQ(At(250, 250), Red);
  EXPECT_EQ(At(400, 400), Black);

  // With no border in reach the whole screen is filled.
  SetFillStyle(SolidFill, Magenta);
  FloodFill(400, 400, 9);
  for (auto [x, y] : {std::pair{0, 479}, {639, 0}, {639, 479}, {250, 250}, {0, 0}}) EXPECT_EQ(At(x, y), Magenta);
}

// A fill as the plain definition gives it (tests/reference_drawing.h).
std::vector<uint8_t> FilledByDefinition(const std::vector<uint8_t>& pixels, int x, int y, uint8_t border,
                                        uint8_t colour) {
  ReferenceDrawing plain(TheRun().graphics.driver->font);
  plain.pixels = pixels;
  plain.SetFillStyle(SolidFill, colour);
  plain.FloodFill(x, y, border);
  return plain.pixels;
}

// A circle filled from its centre in its own colour, over whatever the
// screen holds there: the same pixels as the plain definition of a fill,
// also where the outline was broken afterwards, something inside has the
// border's colour, or the circle runs off the screen.
TEST_F(Graphics, AFilledCircleCoversWhatAFillByDefinitionCovers) {
  struct Case {
    const char* what;
    int x, y, radius;
    void (*before)();  // drawn before the circle
    void (*after)();   // drawn between the circle and the fill
    int fillX, fillY, fillColour;
  };
  auto nothing = [] {};
  auto yellowBoard = [] {
    SetFillStyle(SolidFill, Yellow);
    FloodFill(0, 0, Yellow);
  };
  const Case cases[] = {
      {"a hole in the board", 62, 305, 25, yellowBoard, nothing, 62, 305, Black},
      {"a disc in a hole", 62, 305, 25, nothing, nothing, 62, 305, Blue},
      {"radius 1", 100, 100, 1, yellowBoard, nothing, 100, 100, Black},
      {"radius 2", 100, 100, 2, yellowBoard, nothing, 100, 100, Black},
      {"radius 7", 100, 100, 7, nothing, nothing, 100, 100, Red},
      {"radius 100", 320, 240, 100, yellowBoard, nothing, 320, 240, Black},
      {"radius 0", 100, 100, 0, yellowBoard, nothing, 100, 100, Black},
      {"the border's colour inside", 200, 200, 25, [] { SetColor(Green); Line(195, 200, 205, 210); }, nothing,
       200, 200, Green},
      {"another colour inside", 200, 200, 25, [] { SetColor(Red); Line(195, 200, 205, 210); }, nothing, 200, 200,
       Green},
      {"the outline broken", 200, 200, 25, nothing, [] { SetColor(Black); Line(225, 190, 225, 210); }, 200, 200,
       Cyan},
      {"the outline painted over in its colour", 200, 200, 25, nothing, [] { SetColor(Cyan); Line(220, 200, 230, 200); },
       200, 200, Cyan},
      {"off the screen", 10, 470, 25, yellowBoard, nothing, 10, 470, Black},
      {"not from the centre", 200, 200, 25, nothing, nothing, 190, 205, Magenta},
      {"another circle drawn since", 200, 200, 25, nothing, [] { SetColor(Brown); Circle(400, 400, 10); }, 200, 200,
       Brown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGraphMode(VGAHi);
    c.before();
    SetColor(static_cast<int16_t>(c.fillColour));
    Circle(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.radius));
    c.after();
    const std::vector<uint8_t> expected = FilledByDefinition(TheMachine().pixels, c.fillX, c.fillY,
                                                             static_cast<uint8_t>(c.fillColour),
                                                             static_cast<uint8_t>(c.fillColour));
    SetFillStyle(SolidFill, static_cast<int16_t>(c.fillColour));
    FloodFill(static_cast<int16_t>(c.fillX), static_cast<int16_t>(c.fillY), static_cast<int16_t>(c.fillColour));
    EXPECT_EQ(TheMachine().pixels, expected);
  }
  // Every radius up to a circle as high as the screen, on an empty screen.
  for (int16_t radius = 1; radius < 240; ++radius) {
    SetGraphMode(VGAHi);
    SetColor(LightBlue);
    Circle(320, 240, radius);
    const std::vector<uint8_t> expected = FilledByDefinition(TheMachine().pixels, 320, 240, LightBlue, LightBlue);
    SetFillStyle(SolidFill, LightBlue);
    FloodFill(320, 240, LightBlue);
    ASSERT_EQ(TheMachine().pixels, expected) << "radius " << radius;
  }
}

// A row of full blocks painted again where it stood, in its colour, leaves
// the same screen as painting it whole, whatever was drawn in between: over
// it, across its edge, beside it, or in other colours of block.
TEST_F(Graphics, AnEraserPaintedAgainLeavesItsWholeRectangle) {
  struct Case {
    const char* what;
    void (*between)();
  };
  const std::string eraser(38, '\xDB');
  const Case cases[] = {
      {"nothing", [] {}},
      {"the readout", [] { SetColor(Red); OutTextXY(420, 420, "-2"); OutTextXY(540, 420, "@"); }},
      {"a text across its edge", [] { SetColor(White); OutTextXY(400, 412, "Hej"); }},
      {"a text beside it", [] { SetColor(White); OutTextXY(0, 440, "Ditt drag..."); }},
      {"a line through it", [] { SetColor(Green); Line(300, 400, 639, 479); }},
      {"a circle over it", [] { SetColor(Green); Circle(500, 428, 12); }},
      {"a fill over it", [] { SetColor(Green); Line(0, 428, 639, 428); SetFillStyle(SolidFill, Blue); FloodFill(10, 10, Green); }},
      {"a block in another colour", [] { SetColor(Blue); OutTextXY(460, 420, "\xDB\xDB"); }},
      {"another eraser over part of it", [] { SetColor(Black); OutTextXY(500, 410, std::string(5, '\xDB')); }},
      {"many texts", [] {
         SetColor(Red);
         for (int i = 0; i < 40; ++i) OutTextXY(static_cast<int16_t>(420 + 5 * i), 420, "8");
       }},
  };
  for (const Case& c : cases) {
    for (int16_t colour : {Black, Brown}) {
      SCOPED_TRACE(std::string(c.what) + (colour == Black ? " in Black" : " in Brown"));
      SetGraphMode(VGAHi);
      SetTextStyle(DefaultFont, HorizDir, 2);
      SetFillStyle(SolidFill, Cyan);
      FloodFill(0, 0, White);
      SetColor(colour);
      OutTextXY(420, 420, eraser);
      c.between();
      std::vector<uint8_t> expected = TheMachine().pixels;
      for (int y = 420; y < 436; ++y) {
        for (int x = 420; x < 640; ++x) expected[static_cast<size_t>(y * 640 + x)] = static_cast<uint8_t>(colour);
      }
      SetColor(colour);
      OutTextXY(420, 420, eraser);
      EXPECT_EQ(TheMachine().pixels, expected);
    }
  }
}

TEST_F(Graphics, TextIsScaledGlyphsClippedAtTheEdge) {
  SetColor(LightMagenta);
  SetTextStyle(DefaultFont, HorizDir, 2);
  OutTextXY(420, 420, std::string(38, '\xDB'));  // far beyond the right edge
  EXPECT_EQ(At(420, 420), LightMagenta);
  EXPECT_EQ(At(639, 435), LightMagenta);
  EXPECT_EQ(At(639, 436), Black);
  EXPECT_EQ(At(419, 420), Black);
  SetColor(Black);
  OutTextXY(420, 420, std::string(38, '\xDB'));  // the eraser restores the background
  EXPECT_EQ(At(500, 430), Black);
  // A glyph's clear pixels leave what is under them.
  SetColor(White);
  OutTextXY(0, 0, "\xDB");
  SetColor(Red);
  OutTextXY(0, 0, " ");
  EXPECT_EQ(At(8, 8), White);
}

// Each text against its glyphs set pixel by pixel, on a screen that is not
// black (a glyph's clear pixels leave it), wherever the text stands: inside,
// cut by each edge, wholly off, and long runs of full blocks.
TEST_F(Graphics, TextMatchesItsGlyphsWhereverItStands) {
  struct Case {
    int x, y, size;
    std::string text;
  };
  const Case cases[] = {
      {100, 100, 1, "Ditt drag..."},
      {420, 420, 2, "-2"},
      {540, 420, 2, "@"},
      {52, 360, 3, "A"},
      {-13, 30, 2, "\xDBx\xDB"},          // the left edge cuts a character
      {-1000, 30, 2, "gone"},             // wholly left of the screen
      {630, 200, 3, "W\x81"},             // the right edge cuts the first character
      {420, 420, 2, std::string(38, '\xDB')},
      {-20, 300, 2, std::string(5, '\xDB') + "a" + std::string(30, '\xDB')},
      {200, -5, 2, "top\x94"},            // the top edge cuts every character
      {200, 474, 1, "bottom"},            // the bottom edge too
      {300, -24, 3, "off"},               // wholly above
      {639, 479, 10, "\xDB"},             // one pixel of it shows
      {640, 0, 1, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    SetGraphMode(VGAHi);
    SetFillStyle(SolidFill, Blue);
    FloodFill(320, 240, White);
    ReferenceDrawing plain(TheRun().graphics.driver->font);
    plain.pixels = TheMachine().pixels;
    plain.SetColor(Red);
    plain.SetTextStyle(c.size);
    plain.OutTextXY(c.x, c.y, c.text);
    const std::vector<uint8_t>& expected = plain.pixels;
    SetTextStyle(DefaultFont, HorizDir, static_cast<int16_t>(c.size));
    SetColor(Red);
    OutTextXY(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), c.text);
    EXPECT_EQ(TheMachine().pixels, expected);
  }
}

// What the machine remembers of the drawn texts: a text drawn over others
// takes away the characters it covers, the rest of each stays in its place,
// and an eraser (full blocks in Black) is not itself kept.
TEST_F(Graphics, TheTextsRecordKeepsWhatIsNotCovered) {
  SetTextStyle(DefaultFont, HorizDir, 2);
  SetColor(LightMagenta);
  OutTextXY(0, 0, "ABCDEF");
  OutTextXY(420, 420, "-2");
  OutTextXY(540, 420, "@");
  OutTextXY(0, 100, "kept");
  SetColor(Black);
  OutTextXY(32, 0, "\xDB\xDB");                 // takes C and D out of the middle
  OutTextXY(420, 420, std::string(38, '\xDB'));  // the read-out, whole
  SetColor(Red);
  OutTextXY(80, 0, "xy");                       // over F, kept itself
  const std::vector<GraphicsText> expected = {
      {0, 0, 2, LightMagenta, "AB"}, {64, 0, 2, LightMagenta, "E"}, {0, 100, 2, LightMagenta, "kept"},
      {80, 0, 2, Red, "xy"}};
  EXPECT_EQ(TheMachine().graphicsTexts, expected);
  SetGraphMode(VGAHi);
  EXPECT_TRUE(TheMachine().graphicsTexts.empty());
}

// Whatever was drawn, the next SetGraphMode or InitGraph clears the whole
// screen; also after a clear with nothing drawn since.
TEST_F(Graphics, EveryDrawingIsClearedByTheNextModeSet) {
  const std::pair<const char*, void (*)()> drawings[] = {
      {"line", [] { Line(0, 0, 639, 479); }},
      {"circle", [] { Circle(320, 240, 25); }},
      {"fill", [] { FloodFill(10, 10, Red); }},
      {"text", [] { OutTextXY(600, 470, "Hej"); }},
      {"nothing", [] {}},
  };
  const std::vector<uint8_t> black(640 * 480, Black);
  for (const auto& [name, draw] : drawings) {
    for (bool byInitGraph : {false, true}) {
      SCOPED_TRACE(std::string(name) + (byInitGraph ? ", InitGraph" : ", SetGraphMode"));
      SetGraphMode(VGAHi);
      SetGraphMode(VGAHi);
      draw();
      EXPECT_NE(TheMachine().pixels == black, std::string(name) != "nothing");
      if (byInitGraph) {
        int16_t driver = Detect, mode = 0;
        InitGraph(driver, mode, "");
      } else {
        SetGraphMode(VGAHi);
      }
      EXPECT_EQ(TheMachine().pixels, black);
    }
  }
}

TEST(GraphicsDriver, IsReadOnceAndKeptForLaterGames) {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  const fs::path dir = TempPath("reuse-dir");
  fs::create_directories(dir);
  fs::copy_file(home / "EGAVGA.BGI", dir / "EGAVGA.BGI", fs::copy_options::overwrite_existing);
  fs::current_path(dir);
  StartHeadless("");
  InitGraphicsService();
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(driver, VGA);
  fs::remove(dir / "EGAVGA.BGI");
  driver = Detect;
  InitGraph(driver, mode, "");  // the next game does not look for the file again
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
  fs::current_path(home);
  fs::remove_all(dir);
}

// The empty board as the first game shows it, read back from the screenshot.
TEST(BoardPicture, ShowsTheFrameHolesAndLetters) {
  const std::string png = TempPath("board.png");
  const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys", "\\r", "--screenshot", png});
  EXPECT_EQ(run.status, 255);
  const RgbImage image = ReadPng(png);
  std::remove(png.c_str());
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  auto colour = [&](int x, int y) {
    const Rgb p = image.pixels[static_cast<size_t>(y * 640 + x)];
    for (int i = 0; i < 16; ++i) {
      if (kStandardPalette[static_cast<size_t>(i)] == p) return i;
    }
    return -1;
  };
  for (int16_t column = 1; column <= 7; ++column) {
    for (int16_t row = 1; row <= 6; ++row) {
      const int x = DiscX(column), y = DiscY(row);
      SCOPED_TRACE(testing::Message() << "hole " << column << "," << row);
      EXPECT_EQ(colour(x, y), Black);
      EXPECT_EQ(colour(x + 25, y), Black);  // the rim
      EXPECT_EQ(colour(x, y - 25), Black);
      EXPECT_EQ(colour(x - 27, y), Yellow);  // just outside it
      EXPECT_EQ(colour(x, y + 27), Yellow);
    }
    // The letter stands in its 24 x 24 cell, and only there.
    int inCell = 0;
    for (int y = LetterY; y < LetterY + 24; ++y) {
      for (int x = LetterX(column); x < LetterX(column) + 24; ++x) inCell += colour(x, y) == LightMagenta;
    }
    EXPECT_GT(inCell, 30) << "letter " << column;
  }
  // The frame's corners, the slanted sides, and the lower right corner beyond
  // the screen's last column, where the screen's edge bounds the fill.
  for (auto [x, y] : {std::pair{20, 0}, {620, 0}, {0, 349}, {639, 349}, {639, 348}, {320, 349}, {21, 1}}) {
    EXPECT_EQ(colour(x, y), Yellow) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{5, 5}, {19, 0}, {621, 0}, {639, 100}, {0, 350}, {639, 350}, {320, 355}}) {
    EXPECT_EQ(colour(x, y), Black) << x << "," << y;
  }
  int magenta = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) magenta += colour(x, y) == LightMagenta;
  }
  int lettersOnly = 0;
  for (int16_t column = 1; column <= 7; ++column) {
    for (int y = LetterY; y < LetterY + 24; ++y) {
      for (int x = LetterX(column); x < LetterX(column) + 24; ++x) lettersOnly += colour(x, y) == LightMagenta;
    }
  }
  EXPECT_EQ(magenta, lettersOnly);
}

TEST(BoardPicture, IsDrawnInItsOrderAndLeavesTextSizeTwo) {
  StartHeadless("");
  InitGraphicsService();
  GraphMode = 0;  // as at the program's start
  KeepTrace();
  StartNewGame();
  DrawBoard();
  std::vector<std::string> expected = {
      "SeedRandomFromClock -> 0", "InitGraph 0 0 \"\" -> 9 2", "SetGraphMode 2", "SetGraphMode 2",
      "SetTextStyle 0 0 3",       "SetColor 14",               "Line 0 349 20 0", "Line 20 0 620 0",
      "Line 620 0 640 349",       "Line 640 349 0 349",        "SetColor 14",     "SetFillStyle 1 14",
      "FloodFill 100 100 14"};
  for (int i = 1; i <= 7; ++i) {
    for (int j = 1; j <= 6; ++j) {
      const std::string centre = std::to_string(84 * i - 22) + " " + std::to_string(55 * j - 25);
      expected.push_back("SetColor 0");
      expected.push_back("Circle " + centre + " 25");
      expected.push_back("SetFillStyle 1 0");
      expected.push_back("FloodFill " + centre + " 0");
    }
    expected.push_back("SetColor 13");
    expected.push_back("OutTextXY " + std::to_string(84 * i - 32) + " 360 \"" + std::string(1, char('A' + i - 1)) +
                       "\"");
    expected.push_back("SetColor 0");
  }
  expected.push_back("SetTextStyle 0 0 2");
  EXPECT_EQ(TraceLines(), expected);
  for (int c = 0; c <= 8; ++c) {
    for (int r = 0; r <= 7; ++r) EXPECT_EQ(Board[c][r], EmptyCell);
  }
}

}  // namespace
}  // namespace mvk::test
