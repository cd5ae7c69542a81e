// The menu, the run's start and end, and what reaches the user's terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/machine/machine.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

// The trace of a run that quits at once (tests/menu_quit.trace): the menu
// drawn, the 2 that turns its second line to quitting, the menu drawn
// again, Enter, the mode set back and the status 1. After a change that
// means to change it, MORVIKANTA_REFRESH_GOLDEN=1 writes the file anew from
// the run (then read the difference before committing it).
const std::string kMenuQuitTrace = MORVIKANTA_TESTS_DIR "/menu_quit.trace";

TEST(Menu, QuittingTracesTwoDrawingsAndEndsWithStatusOne) {
  const std::string trace = TempPath("quit-trace.txt");
  const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys", "2\\r", "--trace", trace});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  if (std::getenv("MORVIKANTA_REFRESH_GOLDEN")) {
    std::filesystem::copy_file(trace, kMenuQuitTrace, std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_EQ(ReadFile(trace), ReadFile(kMenuQuitTrace));
  std::remove(trace.c_str());
}

// The menu screen, cell by cell: every cell Yellow on Blue, the texts at their
// places and nothing else.
void ExpectMenuScreen(const Machine& m, const std::string& strategy, const std::string& choice,
                      const std::string& scores) {
  ASSERT_EQ(m.mode, VideoMode::Text);
  ASSERT_EQ(m.text.columns, 40);
  std::vector<std::string> rows(25, std::string(40, ' '));
  auto put = [&](int row, int col, const std::string& s) { rows[row - 1].replace(col - 1, s.size(), s); };
  put(1, 14, "MORVIKANTA");
  put(4, 1, "1 - Programmet spelar p\x86 " + strategy);
  put(6, 1, "2 - Jag vill " + choice);
  put(8, 1, "->^C");  // the end of the key script ends the run at the menu's key read
  put(15, 1, "PROGRAM <=> SPELARE");
  put(16, 1, scores);
  put(20, 2, "Gjort av MORVIKANTA-laget 2026.");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(TextRow(m, row), rows[row - 1]) << "row " << row;
    for (int col = 0; col < 40; ++col) ASSERT_EQ(m.text.At(col, row - 1).attr, 0x1E) << col << "," << row;
  }
}

TEST(Menu, OneTogglesTheStrategyWithNothingLeftBehind) {
  ExpectMenuScreen(RunGame("1").machine, "anfall.", "spela MORVIKANTA.", "   0           0");
  ExpectMenuScreen(RunGame("11").machine, "f\x94rsvar.", "spela MORVIKANTA.", "   0           0");
  ExpectMenuScreen(RunGame("12").machine, "anfall.", "sluta MORVIKANTA.", "   0           0");
  ExpectMenuScreen(RunGame("1x2\\x00\\x48 2").machine, "anfall.", "spela MORVIKANTA.", "   0           0");
}

TEST(Menu, TheScreenshotShowsTheMenuInItsColours) {
  const std::string png = TempPath("menu.png");
  const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys", "1", "--screenshot", png});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.out, "^C\n");
  const RgbImage image = ReadPng(png);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  const Rgb blue = kStandardPalette[1], yellow = kStandardPalette[14];
  int yellowPixels = 0;
  for (const Rgb& p : image.pixels) {
    ASSERT_TRUE(p == blue || p == yellow);
    yellowPixels += p == yellow;
  }
  EXPECT_GT(yellowPixels, 1000);
  // Row 1 holds only the title, in 16 x 16 cells from column 14 to 23.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x < 13 * 16 || x >= 23 * 16) {
        ASSERT_EQ(image.pixels[static_cast<size_t>(y * 640 + x)], blue);
      }
    }
  }
  std::remove(png.c_str());
}

TEST(Menu, ScoresOfTenOrMoreMoveTheHumansScoreOneColumn) {
  // Games in which the human drops discs in turn; the program wins them all.
  std::string keys;
  for (int game = 0; game < 5; ++game) {
    keys += "\\r";
    for (int i = 0; i < 6; ++i) keys += "abcdefg";
    keys += "\\r";
  }
  const GameRun run = RunGame(keys, "10:00:00.00");
  const std::string row16 = TextRow(run.machine, 16);
  ASSERT_EQ(row16.substr(0, 5), "   10") << row16;
  EXPECT_EQ(row16.substr(5, 12), std::string(11, ' ') + "0");
}

TEST(Menu, NoKeyCodeCrashesOrHangsIt) {
  std::mt19937 random(2026);
  for (int round = 0; round < 20; ++round) {
    std::vector<int> codes(256);
    for (int i = 0; i < 256; ++i) codes[static_cast<size_t>(i)] = i;
    std::shuffle(codes.begin(), codes.end(), random);
    std::string keys;
    for (int code : codes) {
      if (round % 2 == 0 && code == 13) continue;  // half the rounds never leave the menu
      char item[8];
      std::snprintf(item, sizeof item, "\\x%02X", code);
      keys += item;
      if (code == 0) keys += "\\x41";  // a 0 starts a two-code key
    }
    const GameRun run = RunGame(keys);
    EXPECT_TRUE(run.status == 255 || run.status == 1) << keys;
  }
}

TEST(Run, MalformedCommandLinesAndUnwritableFilesStopBeforeTheRun) {
  const std::string trace = TempPath("never.txt");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--frontend=headless", "--keys", "\\q", "--trace", trace},
           {"--frontend=headless", "--keys", "\\x00", "--trace", trace},
           {"--frontend=headless", "--keys-file", "/nonexistent/keys", "--trace", trace},
           {"--frontend=headless", "--trace", "/nonexistent/dir/t.txt"},
           {"--frontend=headless", "--screenshot", "/nonexistent/dir/s.png", "--trace", trace},
           {"--nonsense"},
           {"--frontend=window"},
           {"--frontend=headless", "--keys-file", "/", "--trace", trace},
       }) {
    const ProcessRun run = RunProgramBinary(args);
    EXPECT_EQ(run.status, 2) << args[1];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(trace)) << "nothing ran, nothing is left";
  }
  std::remove(trace.c_str());
}

TEST(Run, HelpAndVersionSucceed) {
  const ProcessRun help = RunProgramBinary({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--frontend"), std::string::npos);
  // -h is --help, wherever it stands; it is no prefix of anything else.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"--frontend=headless", "-h"}, {"-h", "--sound=off"}}) {
    const ProcessRun shortHelp = RunProgramBinary(args);
    EXPECT_EQ(shortHelp.status, 0) << args[0];
    EXPECT_EQ(shortHelp.out, help.out) << args[0];
  }
  for (const char* bad : {"-hh", "-H", "-h=1"}) {
    const ProcessRun run = RunProgramBinary({bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_EQ(run.out, "") << bad;
  }
  const ProcessRun version = RunProgramBinary({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("morvikanta ", 0), 0u);
}

TEST(Run, KeysFileDropsOneFinalLineEnd) {
  const std::string keys = TempPath("keys.txt");
  const std::string trace = TempPath("keys-trace.txt");
  // A literal CR in the file is the Enter key; only the last LF or CRLF is dropped.
  for (auto [content, status] : {std::pair{"2\r\r\n", 1}, {"2\r\n", 255}, {"2\r", 1}, {"2\r\n\n", 1}}) {
    std::FILE* f = std::fopen(keys.c_str(), "wb");
    std::fputs(content, f);
    std::fclose(f);
    const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys-file", keys, "--trace", trace});
    EXPECT_EQ(run.status, status) << testing::PrintToString(std::string(content));
  }
  std::remove(keys.c_str());
  std::remove(trace.c_str());
}

TEST(Run, WithoutAnyTerminalTheProgramSaysHowToPlay) {
  const ProcessRun run = RunProgramBinary({});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("--frontend=headless"), std::string::npos) << run.err;
}

// A missing or damaged graphics driver ends the first game before anything
// is drawn. The program runs from a copy in the folder, so that no driver
// stands beside it either.
TEST(Run, AMissingOrDamagedDriverIsABgiError) {
  namespace fs = std::filesystem;
  const fs::path dir = TempPath("driver-dir");
  fs::create_directories(dir);
  const std::string program = CopyOfProgram(dir.string());
  const std::string good = ReadFile(fs::current_path() / "EGAVGA.BGI");
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  flipped[100] = static_cast<char>(flipped[100] ^ 1);
  struct Case {
    const char* name;
    std::optional<std::string> content;
    const char* initGraph;
  };
  for (const Case& c : {Case{"missing", std::nullopt, "InitGraph 0 0 \"\" -> -3 0"},
                        Case{"empty", std::string(), "InitGraph 0 0 \"\" -> -4 0"},
                        Case{"truncated", good.substr(0, good.size() - 1), "InitGraph 0 0 \"\" -> -4 0"},
                        Case{"damaged", flipped, "InitGraph 0 0 \"\" -> -4 0"},
                        Case{"longer", good + "x", "InitGraph 0 0 \"\" -> -4 0"}}) {
    fs::remove(dir / "EGAVGA.BGI");
    if (c.content) {
      std::FILE* f = std::fopen((dir / "EGAVGA.BGI").c_str(), "wb");
      std::fwrite(c.content->data(), 1, c.content->size(), f);
      std::fclose(f);
    }
    const std::string trace = (dir / "trace.txt").string();
    const ProcessRun run =
        RunProgramBinary({"--frontend=headless", "--keys", "\\r", "--trace", trace}, dir.string(), nullptr, program);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, "BGI Error: Graphics not initialized (use InitGraph)\n") << c.name;
    const std::string lines = ReadFile(trace);
    EXPECT_NE(lines.find(std::string("SeedRandomFromClock -> 0\n") + c.initGraph + "\n"), std::string::npos)
        << c.name << "\n" << lines.substr(lines.size() - 200);
    EXPECT_EQ(lines.substr(lines.size() - std::string(c.initGraph).size() - 1), std::string(c.initGraph) + "\n")
        << "the failing SetGraphMode writes no line";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mvk::test
