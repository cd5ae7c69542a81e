// The platform services: random numbers, the text console, the key script and
// its timing, the call trace, and the ways a run ends.
#include <gtest/gtest.h>

#include <random>

#include "platform/files/keyscript.h"
#include "platform/graphics.h"
#include "platform/os/message.h"
#include "platform/host/options.h"
#include "platform/run.h"
#include "platform/system.h"
#include "platform/files/trace.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

// The expected values come from a second copy of the generator kept in the test, so a change to
// the multiplier, to the increment or to which half of the seed is used shows up here.
TEST(Random, GivesTheNumbersOfItsFormulaForKnownSeeds) {
  // 12:34:56.78: seed = (56 * 256 + 78) * 65536 + 12 * 256 + 34.
  StartHeadless("", ((12 * 60 + 34) * 60 + 56) * 1000 + 780);
  // Seconds and hundredths go into the high half of the seed, hours and minutes into the low half.
  // Here that is 14414 * 65536 + 3106 = 944639010.
  SeedRandomFromClock();
  EXPECT_EQ(TheMachine().randomSeed, (56u * 256 + 78) * 65536 + 12 * 256 + 34);

  // This copy advances in step with the machine's seed. A call that moved the seed twice, or not
  // at all, would throw off the comparisons after it too.
  uint32_t seed = TheMachine().randomSeed;
  for (uint16_t n : {7, 7, 7, 1, 100, 65535, 2}) {
    // The product is meant to overflow: uint32_t arithmetic keeps it modulo 2^32, which is part of
    // the formula.
    seed = seed * 134775813u + 1u;
    EXPECT_EQ(RandomBelow(n), (seed >> 16) % n);
  }
  // From seed 0 the first numbers below 7 are fixed.
  TheMachine().randomSeed = 0;
  EXPECT_EQ(RandomBelow(7), 0);  // seed 1
  // Seed 1 steps to 134775814, whose high half is 2056, and 2056 % 7 is 5.
  EXPECT_EQ(RandomBelow(7), (134775814u >> 16) % 7);
  // A range of 0 has to be caught before the remainder is taken, as a division by zero is
  // undefined.
  EXPECT_EQ(RandomBelow(0), 0);
}

TEST(Random, SeedReadsTheClockAtMidnightAndJustBefore) {
  StartHeadless("", 0);
  SeedRandomFromClock();
  EXPECT_EQ(TheMachine().randomSeed, 0u);
  // This is 23:59:59.999. The last 9 ms are below a hundredth and are dropped, so the hundredths
  // are 99 and do not round up into the next day.
  StartHeadless("", 86'399'999);
  SeedRandomFromClock();
  EXPECT_EQ(TheMachine().randomSeed, (59u * 256 + 99) * 65536 + 23 * 256 + 59);
}

// Each test gets a new run in the 40-column mode. Row and MoveCursor count from 1, while the
// cursor fields and At of the text screen count from 0, so row 25 is index 24.
class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run has to be started before the mode is set, since the mode belongs to the machine of
    // the current run. The empty script means that no key will come.
    StartHeadless("");
    SetTextMode(1);
  }
  std::string Row(int row) { return TextRow(TheMachine(), row); }
  TextScreen& Screen() { return TheMachine().text; }
};

TEST_F(Console, WrapsAfterTheLastColumnAndScrollsBelowTheLastRow) {
  // Columns 39 and 40 take "a" and "b", and "c" wraps to column 1 of row 2. The cursor then stands
  // in column 2, which is index 1.
  MoveCursor(39, 1);
  ConsoleWrite("abc");
  EXPECT_EQ(Row(1).substr(38), "ab");
  EXPECT_EQ(Row(2).substr(0, 2), "c ");
  EXPECT_EQ(Screen().cursorColumn, 1);

  SetTextBackground(Blue);
  MoveCursor(1, 25);
  ConsoleWrite("bottom");
  ConsoleEndLine();  // scrolls: the new last row is blank in the current colours
  EXPECT_EQ(Row(24).substr(0, 6), "bottom");
  EXPECT_EQ(Row(25), std::string(40, ' '));
  // The high digit is the background, Blue (1), and the low digit is the foreground 7 left from
  // the start. The blank row brought in by the scroll takes the colours current at that moment,
  // not those of the row above.
  EXPECT_EQ(Screen().At(0, 24).attr, 0x17);
  EXPECT_EQ(Screen().cursorRow, 24);

  // Writing the very last cell wraps and scrolls at once.
  MoveCursor(40, 25);
  ConsoleWriteChar('z');
  EXPECT_EQ(Row(24).back(), 'z');
  EXPECT_EQ(Screen().cursorColumn, 0);
  EXPECT_EQ(Screen().cursorRow, 24);
}

TEST_F(Console, LineFeedKeepsTheColumnAndCarriageReturnGoesToColumnOne) {
  MoveCursor(5, 3);
  // Row 3 is index 2, so the line feed makes it 3 and leaves the column index at 4.
  // ConsoleEndLine, in contrast, also goes back to the first column.
  ConsoleWriteChar(10);
  EXPECT_EQ(Screen().cursorColumn, 4);
  EXPECT_EQ(Screen().cursorRow, 3);
  ConsoleWriteChar(13);
  EXPECT_EQ(Screen().cursorColumn, 0);
  EXPECT_EQ(Screen().cursorRow, 3);
}

TEST_F(Console, IgnoresCursorPositionsOffTheScreen) {
  MoveCursor(7, 9);
  // Each pair has exactly one coordinate out of range. The cursor must stay at (7, 9), index (6,
  // 8), so the good coordinate may not be applied by itself.
  for (auto [c, r] : {std::pair{0, 1}, {41, 1}, {1, 0}, {1, 26}, {-3, 5}}) {
    MoveCursor(static_cast<int16_t>(c), static_cast<int16_t>(r));
    EXPECT_EQ(Screen().cursorColumn, 6);
    EXPECT_EQ(Screen().cursorRow, 8);
  }
  SetTextMode(2);
  // The limit follows the current mode: column 41 was refused above in 40 columns, and column 80
  // is accepted here.
  MoveCursor(80, 25);  // on screen in 80 columns
  EXPECT_EQ(Screen().cursorColumn, 79);
}

TEST_F(Console, AttributeStartsFromTheScreenAndTextModeRestoresIt) {
  EXPECT_EQ(TheMachine().console.text, kStartAttribute);
  SetTextBackground(Blue);
  SetTextForeground(Yellow);
  // Blue is 1 in the high digit and Yellow is 14 (E) in the low one. Setting either colour must
  // leave the other as it was.
  EXPECT_EQ(TheMachine().console.text, 0x1E);
  // 15 & 7 is 7, so the top bit of the attribute stays clear and the foreground E survives.
  SetTextBackground(15);  // only three bits of background
  EXPECT_EQ(TheMachine().console.text, 0x7E);
  ClearTextScreen();
  EXPECT_EQ(Screen().At(39, 24).attr, 0x7E);
  SetTextMode(2);
  EXPECT_EQ(TheMachine().console.text, kStartAttribute);
  EXPECT_EQ(Screen().columns, 80);
  EXPECT_EQ(Screen().At(0, 0).attr, kStartAttribute);
}

TEST_F(Console, WritesIntegersAtLeastAsWideAsAsked) {
  // The width is a minimum: 7 fills its one column, -42 gets two spaces in front to make five, and
  // 123456 is written whole although only two were asked for. The three writes make 12 characters,
  // and the 13th is still blank.
  ConsoleWriteInteger(7, 1);
  ConsoleWriteInteger(-42, 5);
  ConsoleWriteInteger(123456, 2);
  EXPECT_EQ(Row(1).substr(0, 13), "7  -42123456 ");
  // The smallest 32-bit integer has no positive counterpart, so a conversion that negates first
  // would overflow. It is spelled as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(IntegerToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(CharToText('@'), "@");
  EXPECT_EQ(ToUpperAscii('a'), 'A');
  EXPECT_EQ(ToUpperAscii('z'), 'Z');
  // These codes must come back unchanged: A itself, the neighbours of both letter ranges (64, 91,
  // 96, 123), three code page 437 letters with accents, and 0.
  for (int c : {65, 64, 91, 123, 96, 0x86, 0x84, 0x94, 0}) EXPECT_EQ(ToUpperAscii(static_cast<uint8_t>(c)), c);
}

TEST(ConsoleReadLine, EchoesTakesBackAndReportsTheLineRead) {
  StartHeadless("ab\bc\x01\\x00\\x48\r");
  SetTextMode(1);
  // Tracing starts after the mode is set, so the trace holds the line read alone. Its size of 1
  // also shows that the echo adds no console lines of its own.
  KeepTrace();
  ConsoleReadLine();
  auto trace = TraceLines();
  ASSERT_EQ(trace.size(), 1u);
  // Every code but Enter and Backspace, one less for the Backspace; the
  // control code and the 0 of the arrow key are not echoed.
  EXPECT_EQ(trace[0], "ConsoleReadLine -> \"ac\\x01\\x00H\"");
  EXPECT_EQ(TextRow(TheMachine(), 1).substr(0, 4), "acH ");
  EXPECT_EQ(TheMachine().text.cursorRow, 1);  // Enter echoed a line end
  EXPECT_EQ(TheMachine().text.cursorColumn, 0);
}

TEST(ConsoleReadLine, BackspaceOnAnEmptyLineTakesNothing) {
  StartHeadless("\b\bx\b\by\r");
  KeepTrace();
  ConsoleReadLine();
  EXPECT_EQ(TraceLines()[0], "ConsoleReadLine -> \"y\"");
}

TEST(Keyboard, TwoCodeKeysComeAsZeroAndTheScanCode) {
  StartHeadless("\\x00\\x48a");
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(GetKey(), 0x48);
  EXPECT_EQ(GetKey(), 'a');
}

TEST(Speaker, LowFrequenciesChangeNothing) {
  // What reaches the speaker's outputs.
  struct Heard final : Speaker::Output {
    std::vector<int> tones;
    void Tone(int64_t, int hz) override { tones.push_back(hz); }
  } heard;
  StartHeadless("");
  // The speaker is given a pointer to a local object, so the object has to be detached before the
  // test returns.
  TheRun().host.TheSpeaker().Attach(&heard);
  ToneOn(440);
  ToneOn(18);
  ToneOn(19);
  ToneOff();
  TheRun().host.TheSpeaker().Detach(&heard);
  // 440 and 19 are heard, 18 leaves the tone as it was, and the final 0 is how ToneOff reaches the
  // output.
  EXPECT_EQ(heard.tones, (std::vector<int>{440, 19, 0}));
}

TEST(KeyScript, ParsesEveryKindOfItem) {
  // A wait belongs to the item after it, \x00 and the code after it make one scan item, and a
  // closing brace outside an item is plain text. The UTF-8 letters at the end become the code page
  // 437 codes 134 and 148.
  const auto items = ParseKeyScript("a\\r\\e\\b\\t\\n\\\\\\{\\x7F\\xfe\\x00\\x48{break}{wait 250}b\xC3\xA5\xC3\xB6}");
  ASSERT_TRUE(items) << ErrorOf(items);
  // Without a wait the item is untimed, which is not the same as a wait of 0: KeyItem keeps the
  // two apart by an empty optional.
  auto c = [](uint8_t code, std::optional<int64_t> wait = {}) { return KeyItem{KeyEvent::Char(code), wait}; };
  const std::vector<KeyItem> expected = {
      c('a'), c(13),  c(27), c(8),   c(9),   c(10),
      c(92),  c(123), c(127), c(254), {KeyEvent::Scan(0x48), {}}, {KeyEvent::CtrlBreak(), {}},
      c('b', 250), c(134), c(148), c('}'),
  };
  EXPECT_EQ(*items, expected);
}

TEST(KeyScript, RejectsMalformedScriptsWithOneLine) {
  // The faults are unknown or cut-off escapes, waits with no item after them or two for one item,
  // unknown or unclosed braces, a \x00 with no scan code after it, characters outside the code
  // page, broken or overlong UTF-8, and a wait that is too long.
  for (const char* bad : {"\\q", "\\", "\\x4", "\\xg0", "{wait}", "{wait -1}x", "{wait 5}", "{wait 5}{wait 5}x",
                          "{pause}", "{break", "\\x00", "\\x00{break}", "\\x00{wait 1}x", "\xE2\x98\xBA",  // ☺
                          "\xE2\x82\xAC",  // €: no code page 437 code
                          "\xC3", "\xC3\x28", "\xC0\xAF", "{wait 99999999999}x"}) {
    const auto parsed = ParseKeyScript(bad);
    const std::string error = ErrorOf(parsed);
    EXPECT_FALSE(parsed) << bad;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(error.rfind("key script: ", 0), 0u) << error;
  }
}

// A malformed script's message is one line that sends the terminal nothing
// but text, and says where the fault is as a person counts.
TEST(KeyScript, ErrorsShowTheScriptSafelyAndCountCharacters) {
  struct Case {
    std::string script;
    std::string shown;  // in the message
  };
  // Positions count characters, not bytes: in the fourth case the first letter takes two bytes and
  // x one, so the bad escape begins at the fourth byte but at character 3.
  const Case cases[] = {
      {"{\x1b]0;TITLE\x07}", "'{\\x1B]0;TITLE\\x07}' at character 1"},
      {"ab{x\ny}", "'{x\\x0Ay}' at character 3"},
      {"\\\xff", "'\\\\xFF' at character 1"},
      {"\xc3\xa5x\\q", "'\\q' at character 3"},
      {"\xc3\xa5\xe2\x82\xac", "('\xe2\x82\xac') at character 2"},
      {"a\xff", "not UTF-8 at character 2"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseKeyScript(c.script);
    const std::string error = ErrorOf(parsed);
    EXPECT_FALSE(parsed);
    EXPECT_NE(error.find(c.shown), std::string::npos) << error;
    // Where char is signed, the bytes of a UTF-8 letter are negative and would fail the comparison
    // without the cast.
    for (char ch : error) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 && ch != 127) << error;
  }
}

// Outside text in a message: what a terminal would act on, or would show
// as nothing or backwards, is escaped; a long text keeps its start and end.
TEST(Message, ShowsOutsideTextSafelyAndShort) {
  const auto times = [](int n, const std::string& s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string text, shown;
  };
  // Text over 60 characters is cut to its first 40, three dots and its last 17, which is 60 again.
  // The count is in characters, so 100 two-byte letters are cut at the same places and no letter
  // is split. Some literals are in two parts because a hex escape would otherwise take in the
  // digit or letter after it.
  const Case cases[] = {
      {"f\xC3\xB6rsvar.txt", "f\xC3\xB6rsvar.txt"},
      {"a\x1B[2Jb\n", "a\\x1B[2Jb\\x0A"},
      {"\xC2\x9B" "1m", "\\xC2\\x9B1m"},                             // C1: CSI
      {"a\xE2\x80\x8B" "b", "a\\xE2\\x80\\x8Bb"},                   // U+200B zero width space
      {"evil\xE2\x80\xAEtxt.exe", "evil\\xE2\\x80\\xAEtxt.exe"},  // U+202E right-to-left override
      {"\xEF\xBB\xBFx\xE2\x80\xA8", "\\xEF\\xBB\\xBFx\\xE2\\x80\\xA8"},  // U+FEFF, U+2028
      {"\xF3\xA0\x80\x81", "\\xF3\\xA0\\x80\\x81"},               // U+E0001 language tag
      {"\xC2\xAD\xD8\x80", "\\xC2\\xAD\\xD8\\x80"},               // U+00AD, U+0600
      {"\xFF\xC3", "\\xFF\\xC3"},
      {times(60, "a"), times(60, "a")},
      {times(40, "a") + times(30, "b") + "/name.txt", times(40, "a") + "..." + "bbbbbbbb/name.txt"},
      {times(100, "\xC3\xA5"), times(40, "\xC3\xA5") + "..." + times(17, "\xC3\xA5")},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeForMessage(c.text), c.shown) << c.text;
}

TEST(KeyScript, LeadingZerosOfAWaitSayNothing) {
  // The first wait has eleven digits, as many as the 99999999999 refused above, so the limit has
  // to be on the value and not on the length.
  const auto items = ParseKeyScript("{wait 00000000001}x{wait 0000000000000000000000000}y");
  ASSERT_TRUE(items) << ErrorOf(items);
  EXPECT_EQ((*items)[0].waitMs, 1);
  EXPECT_EQ((*items)[1].waitMs, 0);
}

// The moments at which items are pressed, seen through the virtual clock.
TEST(KeyScript, UntimedItemsWaitForTheProgramAndTimedOnesForTheClock) {
  StartHeadless("a{wait 100}b{wait 0}c");
  Host& f = TheRun().host;
  EXPECT_FALSE(KeyAvailable());  // a poll never presses an untimed item
  EXPECT_EQ(GetKey(), 'a');      // pressed at 0
  EXPECT_EQ(f.Now(), 0);
  DelayMs(60);
  EXPECT_FALSE(KeyAvailable());  // b is due at 100
  DelayMs(60);                    // the clock passes 100: b and then c (at 100 too)
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(GetKey(), 'c');
  EXPECT_EQ(f.Now(), 120);
  // Every item pressed and the buffer empty: the end of input.
  EXPECT_EQ(ExitStatus([] { KeyAvailable(); }), 255);
}

TEST(KeyScript, WaitingForATimedKeyMovesTheClockToIt) {
  StartHeadless("{wait 500}x{wait 250}y");
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(TheRun().host.Now(), 500);
  // The clock goes from 500 to 1500. The wait of y counts from the press of x, so y falls due at
  // 750 and lies in the buffer until it is read, and reading it moves the clock no further.
  DelayMs(1000);
  EXPECT_EQ(GetKey(), 'y');  // pressed at 750, during the delay
  EXPECT_EQ(TheRun().host.Now(), 1500);
}

TEST(KeyScript, AKeyAvailableStraightAfterADelayPressesTheNextItem) {
  StartHeadless("ab");
  DelayMs(10);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_TRUE(KeyAvailable());  // still the one key: no longer straight after a delay
  // One code means that the second poll did not press b as well.
  EXPECT_EQ(TheMachine().keyboard.codes.size(), 1u);
  DelayMs(10);
  // A call between the delay and the poll means that the poll no longer comes straight after the
  // delay. It still reports a, which is waiting, and b stays unpressed.
  ToneOff();
  EXPECT_TRUE(KeyAvailable());  // a waiting key is reported whatever came before
  EXPECT_EQ(TheMachine().keyboard.codes.size(), 1u);
}

TEST(KeyScript, TheClockWrapsAtMidnight) {
  StartHeadless("", 86'399'990);
  // 86399990 + 20 is 10 ms past midnight, or one hundredth, which lands in the high half of the
  // seed.
  DelayMs(20);
  SeedRandomFromClock();
  EXPECT_EQ(TheMachine().randomSeed, 1u * 65536);  // 00:00:00.01
}

TEST(CtrlBreak, IsActedOnAtTheNextKeyReadBeforeWaitingKeys) {
  StartHeadless("x{break}y");
  SetTextMode(1);
  EXPECT_EQ(GetKey(), 'x');
  KeepTrace();
  EXPECT_EQ(ExitStatus([] { GetKey(); }), 255);  // the break is the next item; 'y' never comes
  EXPECT_EQ(TraceLines(), std::vector<std::string>{});
  // The ^C goes both to the closing lines and to the text screen, which are checked separately.
  EXPECT_EQ(TheRun().host.ClosingLines(), std::vector<std::string>{"^C"});
  EXPECT_EQ(TextRow(TheMachine(), 1).substr(0, 3), "^C ");

  StartHeadless("{wait 10}x{wait 0}{break}");
  DelayMs(20);  // both pressed: the key waits, the break is noted
  EXPECT_EQ(TheMachine().keyboard.codes.size(), 1u);
  // The break came after x in the script, yet it ends the run while x is still in the buffer.
  EXPECT_EQ(ExitStatus([] { GetKey(); }), 255);

  StartHeadless("{wait 5}{break}");
  DelayMs(10);  // noted here; a console write acts on it
  EXPECT_EQ(ExitStatus([] { ConsoleWrite("never"); }), 255);
  EXPECT_EQ(TextRow(TheMachine(), 1).substr(0, 5), "^C   ");

  StartHeadless("a{wait 0}{break}");
  DelayMs(0);
  EXPECT_EQ(ExitStatus([] { KeyAvailable(); }), std::nullopt);  // 'a' is untimed and not yet pressed
}

TEST(Trace, QuotesTextsAsUtf8WithEscapes) {
  EXPECT_EQ(Trace::Quote("f\x94rsvar."), "\"försvar.\"");
  EXPECT_EQ(Trace::Quote("\xDB\x86\x84"), "\"█åä\"");
  EXPECT_EQ(Trace::Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  // The length is given because the text begins with a zero byte, at which a plain literal would
  // end.
  EXPECT_EQ(Trace::Quote(std::string("\x00\x1f\x7f", 3)), "\"\\x00\\x1F\\x7F\"");
}

TEST(Trace, WritesOneLinePerCallInTheirFormats) {
  StartHeadless("\\x00\\x48");
  KeepTrace();
  SetTextMode(1);
  ConsoleWriteChar(10);
  ConsoleWriteInteger(-5, 3);
  // InitGraph writes the driver and mode it settles on back into these variables. The trace shows
  // both sides: 0 0 going in, 9 2 coming out.
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  SetFillStyle(SolidFill, Red);
  OutTextXY(420, 420, "-2");
  ToneOn(100);
  DelayMs(10);
  // The && false lets the check hold whatever the poll returns. The call is made for its trace
  // line, where the result 1 is compared below; coming straight after the delay, it presses the
  // arrow key.
  EXPECT_FALSE(KeyAvailable() && false);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(RandomBelow(7), 0);
  // ExitProgram does not return, so its line has to be in the trace before the run ends.
  ExitStatus([] { ExitProgram(1); });
  const std::vector<std::string> expected = {
      "SetTextMode 1",
      "ConsoleWriteChar 10",
      "ConsoleWriteInteger -5 3",
      "InitGraph 0 0 \"\" -> 9 2",
      "SetFillStyle 1 4",
      "OutTextXY 420 420 \"-2\"",
      "ToneOn 100",
      "DelayMs 10",
      "KeyAvailable -> 1",
      "GetKey -> 0",
      "RandomBelow 7 -> 0",
      "ExitProgram 1",
  };
  EXPECT_EQ(TraceLines(), expected);
}

TEST(Options, RejectsMalformedCommandLines) {
  // Each row is one whole command line. Between them they cover a missing value, an unknown
  // option, a stray word, options that do not go together, bad clock times, a repeated option, an
  // empty value and a value where none is taken.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--frontend"},
           {"--bogus"},
           {"plain"},
           {"--keys"},
           {"--keys", "a"},  // not headless
           {"--frontend=headless", "--keys", "a", "--keys-file", "f"},
           {"--frontend=headless", "--clock", "24:00:00.00"},
           {"--frontend=headless", "--clock", "1:00:00.00"},
           {"--frontend=headless", "--clock", "10:60:00.00"},
           {"--trace", "a", "--trace", "b"},
           {"--trace="},
           {"--help=yes"},
       }) {
    const auto parsed = ParseOptions(bad);
    EXPECT_FALSE(parsed) << bad[0];
    EXPECT_FALSE(ErrorOf(parsed).empty());
  }
  // A value may follow as the next argument or after an equals sign, and both forms are mixed
  // here. The keys come back as typed, a backslash and an r, not yet turned into Enter.
  const auto o = ParseOptions({"--frontend", "headless", "--keys=\\r", "--clock", "23:59:59.99"});
  ASSERT_TRUE(o) << ErrorOf(o);
  EXPECT_EQ(o->clockMs, 86'399'990);
  EXPECT_EQ(*o->keys, "\\r");
}

}  // namespace
}  // namespace mvk::test

namespace mvk::test {
namespace {

// A terminal that has gone away: writes and reads fail.
class BrokenFrontend final : public Frontend {
 public:
  BrokenFrontend(bool output, bool input) : output_(output), input_(input) {}
  void Show(const Machine&) override {}
  // A key comes at every call, so the input does not run out. A failed read in these tests
  // therefore comes from WhatIsLost and not from the end of input.
  void Take(const Machine&, KeyRead, std::vector<Input>& into) override { into.push_back(Input::Of(KeyEvent::Char('x'))); }
  void Wait(std::optional<int64_t>) override {}
  int64_t Now() override { return 0; }
  int64_t TimeOfDay() override { return 0; }
  Lost WhatIsLost() const override { return {output_, input_}; }
  void Close(const Machine&) override {}

 private:
  bool output_, input_;
};

TEST(RuntimeFailure, AFailedWriteIsError101AndAFailedLineReadError100) {
  StartRunWith(std::make_unique<BrokenFrontend>(true, false));
  EXPECT_EQ(ExitStatus([] { ConsoleWrite("lost"); }), 101);
  EXPECT_EQ(TheRun().host.ClosingLines(), std::vector<std::string>{"Runtime error 101 at 0001:0A3C."});
  // The other ways of writing must each notice the lost output themselves, in the same run that
  // the first failure has already ended.
  for (auto write : std::vector<std::function<void()>>{[] { ConsoleWriteChar('a'); }, [] { ConsoleEndLine(); },
                                                       [] { ConsoleWriteInteger(1, 1); }}) {
    EXPECT_EQ(ExitStatus(write), 101);
  }

  // Only the input is lost this time, so the status 100 cannot come from a failed echo.
  StartRunWith(std::make_unique<BrokenFrontend>(false, true));
  SetTextMode(1);
  EXPECT_EQ(ExitStatus([] { ConsoleReadLine(); }), 100);
  EXPECT_EQ(TheRun().host.ClosingLines(), std::vector<std::string>{"Runtime error 100 at 0001:0B12."});
  EXPECT_EQ(TextRow(TheMachine(), 1).substr(0, 31), "Runtime error 100 at 0001:0B12.");
}

}  // namespace
}  // namespace mvk::test

namespace mvk::test {
namespace {

TEST(KeyScript, RandomTextNeverBreaksTheParser) {
  // The fixed seed gives the same 20000 scripts each time, so a failure can be repeated.
  std::mt19937 random(7);
  // The pieces are fragments of the script's own syntax and of UTF-8 sequences, so that joining
  // them often gives items that are nearly right. The zero byte is built with a length, as a
  // literal would give an empty string.
  const std::string pieces[] = {"\\", "x", "0", "F", "{", "}", "wait ", "break", "1", "\xC3", "\xA5", "\xE2",
                                "\x82", "r", "a", " ", "\xFF", std::string(1, '\0')};
  for (int round = 0; round < 20000; ++round) {
    std::string script;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) script += pieces[random() % std::size(pieces)];
    const auto items = ParseKeyScript(script);
    // A script that parses needs no further check: what matters is that the parser returns, and
    // that a refusal carries a message of one line.
    if (!items) {
      const std::string error = ErrorOf(items);
      EXPECT_FALSE(error.empty()) << script;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace mvk::test
