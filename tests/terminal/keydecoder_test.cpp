// The terminal's key decoder: every key sequence, whole and cut at every byte
// boundary as reads may bring it, the lone Escape, the answers and other
// sequences that must never leak as keys, UTF-8, and random bytes.
#include "platform/frontends/terminal/keydecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mvk {
namespace {

using Events = std::vector<TerminalInput>;

KeyEvent K(uint8_t code) { return {KeyEvent::Kind::Character, code}; }
KeyEvent T(uint8_t scan) { return {KeyEvent::Kind::TwoCode, scan}; }
const KeyEvent kBreak{KeyEvent::Kind::Break, 0};

struct Case {
  std::string bytes;
  Events keys;
  bool answers = false;  // read while the start-up answers may still come
};

// Keys whose bytes end on their own: no pause is needed to know them.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Plain characters and control keys.
      {"a", {K('a')}},
      {"Z", {K('Z')}},
      {"1", {K('1')}},
      {"\r", {K(13)}},
      {"\x7f", {K(8)}},
      {"\b", {K(8)}},
      {"\t", {K(9)}},
      {"\x03", {kBreak}},
      {std::string(1, '\0'), {T(3)}},
      // UTF-8 letters to their code page 437 codes.
      {"å", {K(134)}},
      {"ä", {K(132)}},
      {"ö", {K(148)}},
      {"Å", {K(143)}},
      {"Ä", {K(142)}},
      {"Ö", {K(153)}},
      {"é", {K(130)}},
      // Cursor keys, CSI and SS3, with and without modifiers.
      {"\x1b[A", {T(72)}},
      {"\x1b[B", {T(80)}},
      {"\x1b[C", {T(77)}},
      {"\x1b[D", {T(75)}},
      {"\x1b[H", {T(71)}},
      {"\x1b[F", {T(79)}},
      {"\x1bOA", {T(72)}},
      {"\x1bOB", {T(80)}},
      {"\x1bOC", {T(77)}},
      {"\x1bOD", {T(75)}},
      {"\x1bOH", {T(71)}},
      {"\x1bOF", {T(79)}},
      {"\x1b[1;5A", {T(72)}},
      {"\x1b[1;2D", {T(75)}},
      {"\x1b[1;3H", {T(71)}},
      // The editing keys.
      {"\x1b[1~", {T(71)}},
      {"\x1b[2~", {T(82)}},
      {"\x1b[3~", {T(83)}},
      {"\x1b[4~", {T(79)}},
      {"\x1b[5~", {T(73)}},
      {"\x1b[6~", {T(81)}},
      {"\x1b[7~", {T(71)}},
      {"\x1b[8~", {T(79)}},
      {"\x1b[3;5~", {T(83)}},
      {"\x1b[6;2~", {T(81)}},
      // F1 to F12 in the forms terminals send them.
      {"\x1bOP", {T(59)}},
      {"\x1bOQ", {T(60)}},
      {"\x1bOR", {T(61)}},
      {"\x1bOS", {T(62)}},
      {"\x1b[1;2P", {T(59)}},
      {"\x1b[P", {T(59)}},
      {"\x1b[S", {T(62)}},
      {"\x1b[[A", {T(59)}},
      {"\x1b[[E", {T(63)}},
      {"\x1b[11~", {T(59)}},
      {"\x1b[12~", {T(60)}},
      {"\x1b[13~", {T(61)}},
      {"\x1b[14~", {T(62)}},
      {"\x1b[15~", {T(63)}},
      {"\x1b[17~", {T(64)}},
      {"\x1b[18~", {T(65)}},
      {"\x1b[19~", {T(66)}},
      {"\x1b[20~", {T(67)}},
      {"\x1b[21~", {T(68)}},
      {"\x1b[23~", {T(133)}},
      {"\x1b[24~", {T(134)}},
      {"\x1b[15;5~", {T(63)}},
      // Escape followed by another sequence (tmux sends both in one read).
      {"\x1b\x1b[A", {K(27), T(72)}},
      {"\x1b\x1bOP", {K(27), T(59)}},
      {"\x1b\x1b\x1b[B", {K(27), K(27), T(80)}},
      {"\x1bx", {K(27), K('x')}},
      {"\x1b\r", {K(27), K(13)}},
      // Ctrl-Z asks to suspend; the mouse's first button pressed on a cell
      // is a click there (SGR reports, 1-based, and the older X10 ones whose
      // bytes must not leak as keys); anything else the mouse does is
      // nothing.
      {"\x1a", {TerminalInput::Suspend()}},
      {"\x1b[<0;10;5M", {TerminalInput::Click(9, 4)}},
      {"\x1b[<16;1;1M", {TerminalInput::Click(0, 0)}},  // with Ctrl
      {"\x1b[<0;200;60M", {TerminalInput::Click(199, 59)}},
      {"\x1b[<0;10;5m", {}},   // the release
      {"\x1b[<2;10;5M", {}},   // the right button
      {"\x1b[<64;10;5M", {}},  // the wheel
      {"\x1b[<32;10;5M", {}},  // a drag
      {"\x1b[<0;0;5M", {}},
      {"\x1b[<0;10M", {}},
      {"\x1b[<0;1;2;3M", {}},
      {"\x1b[<0;9999999999;5M", {}},
      {"\x1b[M !!", {TerminalInput::Click(0, 0)}},
      {"\x1b[M aA", {TerminalInput::Click(64, 32)}},
      {"\x1b[M#aA", {}},  // a release
      // Answers to the front end's own questions, and other sequences: gone
      // whole.
      {"\x1b[?62;4;22c", {}},
      {"\x1b[?1;2c", {}},
      {"\x1b[>0;276;0c", {}},
      {"\x1b[6;16;8t", {}},
      {"\x1b[4;480;640t", {}},
      {"\x1b[24;80R", {}},
      {"\x1b_Gi=31;OK\x1b\\", {}, true},
      {"\x1b_Gi=31;ENOENT:file\x1b\\", {}, true},
      {"\x1b]11;rgb:0000/0000/0000\x07", {}, true},
      {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\", {}, true},
      {"\x1bP1$r0m\x1b\\", {}, true},
      {"\x1b[200~", {}},
      {"\x1b[Z", {}},
      {"\x1b[99~", {}},
      {"\x1b[1;5E", {}},
      {"\x1b[97;5u", {}},
      {"\x1bOx", {}},
      {"\x1b[" + std::string(100, '1') + "~", {}},
      // Not UTF-8, or no code page 437 character: dropped.
      {"\x80", {}},
      {"\xbf", {}},
      {"\xc0\xaf", {}},
      {"\xe0\x80\xaf", {}},
      {"\xed\xa0\x80", {}},
      {"\xf5\x80\x80\x80", {}},
      {"\xff", {}},
      {"\xe2\x82\xac", {}},
      {"\xf0\x9f\x98\x80", {}},
      // A sequence cut short by a control byte or the start of another: the
      // rest is read as keys.
      {"\xc3" "a", {K('a')}},
      {"\xe2\x82" "b", {K('b')}},
      {"\x1b[1\r", {K(13)}},
      {"\x1b[1\x1b[B", {T(80)}},
      {"\x1b]0;title\x1b[A", {T(72)}, true},
      // Outside the start-up answers, what would open a string is Alt and a
      // key, typed: Escape and the key, and nothing after it lost.
      {"\x1bP2\r", {K(27), K('P'), K('2'), K(13)}},
      {"\x1b]2\r", {K(27), K(']'), K('2'), K(13)}},
      {"\x1bX2", {K(27), K('X'), K('2')}},
      {"\x1b_2", {K(27), K('_'), K('2')}},
      {"\x1b^2", {K(27), K('^'), K('2')}},
  };
  return cases;
}

Events FeedChunks(const std::vector<std::string>& chunks, bool answers) {
  KeyDecoder d;
  d.ExpectAnswers(answers);
  Events out;
  for (const std::string& c : chunks) d.Feed(c, out);
  EXPECT_EQ(d.PauseMs(), 0) << "a whole sequence must leave nothing held";
  return out;
}

// Each case between two plain keys, so that a sequence that swallows its
// neighbour or leaks its bytes shows; whole, byte by byte, and cut in two at
// every boundary.
TEST(KeyDecoder, EverySequenceWholeAndCutAtEveryBoundary) {
  for (const Case& c : Cases()) {
    const std::string bytes = "x" + c.bytes + "y";
    Events want = {K('x')};
    want.insert(want.end(), c.keys.begin(), c.keys.end());
    want.push_back(K('y'));
    SCOPED_TRACE(testing::PrintToString(c.bytes));

    EXPECT_EQ(FeedChunks({bytes}, c.answers), want);
    std::vector<std::string> single;
    for (char b : bytes) single.emplace_back(1, b);
    EXPECT_EQ(FeedChunks(single, c.answers), want);
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      EXPECT_EQ(FeedChunks({bytes.substr(0, cut), bytes.substr(cut)}, c.answers), want) << "cut at " << cut;
    }
  }
}

TEST(KeyDecoder, LoneEscapeIsAKeyOnlyAfterThePause) {
  KeyDecoder d;
  Events out;
  d.Feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_GT(d.PauseMs(), 0);
  EXPECT_LE(d.PauseMs(), 100) << "a person pressing Escape must not wait long";
  d.PauseElapsed(out);
  EXPECT_EQ(out, Events{K(27)});
  EXPECT_EQ(d.PauseMs(), 0);

  // Two Escapes, then the pause: two keys.
  out.clear();
  d.Feed("\x1b\x1b", out);
  d.PauseElapsed(out);
  EXPECT_EQ(out, (Events{K(27), K(27)}));

  // Nothing held: the pause does nothing.
  out.clear();
  d.PauseElapsed(out);
  EXPECT_TRUE(out.empty());
}

TEST(KeyDecoder, PauseDropsASequenceLeftUnfinished) {
  for (const char* start : {"\x1b[", "\x1b[1;", "\x1bO", "\x1b]0;ti", "\x1b_Gi=31", "\x1bP", "\xc3", "\xe2\x82"}) {
    SCOPED_TRACE(testing::PrintToString(start));
    KeyDecoder d;
    d.ExpectAnswers(true);
    Events out;
    d.Feed(start, out);
    EXPECT_GT(d.PauseMs(), 0);
    d.PauseElapsed(out);
    d.Feed("A", out);
    EXPECT_EQ(out, Events{K('A')});
  }
}

// The answer to the last start-up question ends the answers: what would open
// a string after it is typed keys.
TEST(KeyDecoder, TheDeviceAttributesEndTheStartUpAnswers) {
  KeyDecoder d;
  d.ExpectAnswers(true);
  Events out;
  d.Feed("\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c\x1bP2\r", out);
  EXPECT_EQ(out, (Events{K(27), K('P'), K('2'), K(13)}));
  EXPECT_FALSE(d.ExpectingAnswers());
}

// The answer about sixel colour registers (DECRPM for mode 1070), among the
// start-up answers, whole or not at all.
TEST(StartupAnswers, TheColourRegistersMode) {
  const std::pair<const char*, int> cases[] = {
      {"\x1b[?1070;1$y\x1b[?63;4c", 1},  // xterm: each picture its own
      {"\x1b[?2;0;1000;1000S\x1b[?1070;2$y\x1b[?63;4c", 2},
      {"\x1b[?1070;4$y", 4},
      {"\x1b[?1070;0$y\x1b[?62c", 0},  // not known to the terminal
      {"\x1b[?1070;1$", 0},             // cut short
      {"\x1b[?1070;9$y", 0},
      {"\x1b[?1071;2$y", 0},
      {"\x1b[?62;22c", 0},
  };
  for (const auto& [in, registers] : cases) {
    EXPECT_EQ(ReadStartupAnswers(in).privateColourRegisters, registers) << in + 1;
  }
}

// Random bytes, in random pieces with random pauses: no crash, only codes the
// keyboard can hold, and the decoder reads keys normally afterwards.
TEST(KeyDecoder, RandomBytesGiveOnlyValidKeysAndLeaveItWorking) {
  const std::set<uint8_t> scans = {3, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83, 133, 134};
  std::mt19937 rng(12345);
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder d;
    d.ExpectAnswers(round % 2 == 0);
    Events out;
    const int pieces = static_cast<int>(rng() % 8) + 1;
    for (int p = 0; p < pieces; ++p) {
      std::string bytes(rng() % 64, '\0');
      // Biased towards the bytes that start and shape sequences.
      for (char& b : bytes) {
        static const char special[] = {'\x1b', '[', 'O', ';', '~', '\\', ']', '_', 'P', '\x07', '1', '\xc3', '\xa5'};
        b = rng() % 3 == 0 ? special[rng() % sizeof special] : static_cast<char>(rng() % 256);
      }
      d.Feed(bytes, out);
      if (rng() % 2) d.PauseElapsed(out);
    }
    for (const TerminalInput& in : out) {
      if (in.kind != TerminalInput::Kind::Key) {
        EXPECT_TRUE(in.column >= 0 && in.row >= 0);
        continue;
      }
      const KeyEvent& e = in.key;
      if (e.kind == KeyEvent::Kind::Character) {
        EXPECT_NE(e.code, 0) << "a lone 0 would swallow the next key";
      } else if (e.kind == KeyEvent::Kind::TwoCode) {
        EXPECT_TRUE(scans.count(e.code)) << int(e.code);
      } else {
        EXPECT_EQ(e.code, 0);
      }
    }
    d.PauseElapsed(out);
    out.clear();
    d.Feed("\x1b[Aq", out);
    ASSERT_EQ(out, (Events{T(72), K('q')})) << "round " << round;
  }
}

// The start-up answers' pairs of numbers: the cell's pixels (height first)
// and the largest sixel picture (width first); one with a 0, a cut, a number
// too long to be one or another ending says nothing, and the last good one
// counts.
TEST(StartupAnswers, PairsOfNumbers) {
  struct Answer {
    std::string in;
    int cellWidth, cellHeight, largestWidth, largestHeight;
  };
  const Answer cases[] = {
      {"\x1b[6;16;8t", 8, 16, 0, 0},
      {"\x1b[?2;0;1000;800S", 0, 0, 1000, 800},
      {"\x1b[6;20;10t\x1b[?2;0;4096;4096S\x1b[?62;4c", 10, 20, 4096, 4096},
      {"\x1b[6;16;8t\x1b[6;0;9t\x1b[6;18;9t", 9, 18, 0, 0},
      {"\x1b[6;16;8t\x1b[6;99999999;9t", 8, 16, 0, 0},
      {"\x1b[6;16;0t\x1b[6;16t\x1b[6;16;8", 0, 0, 0, 0},
      {"\x1b[6;16;8S\x1b[?2;0;1000;800t", 0, 0, 0, 0},
      {"\x1b[?2;0;1000000;800S\x1b[?2;1;1000;800S", 0, 0, 0, 0},
  };
  for (const Answer& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const StartupAnswers a = ReadStartupAnswers(c.in);
    EXPECT_EQ(a.cellWidth, c.cellWidth);
    EXPECT_EQ(a.cellHeight, c.cellHeight);
    EXPECT_EQ(a.largestWidth, c.largestWidth);
    EXPECT_EQ(a.largestHeight, c.largestHeight);
  }
}

}  // namespace
}  // namespace mvk
