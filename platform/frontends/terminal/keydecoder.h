// Turns the bytes a terminal sends for keys into the PC keyboard's codes,
// and the other things a person does at a terminal into what the front end
// acts on (Ctrl-Z, a click of the mouse).
//
// Pure: no I/O and no clock. The terminal front end feeds it what each read
// brings and tells it when a pause has passed (so that a lone Escape, which
// is also the first byte of every escape sequence, can be told from one); the
// key decoder tests feed it every sequence split at every byte boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"

namespace mvk {

// What the terminal's bytes mean: a key for the machine (posted through its
// keyboard), a request to suspend (Ctrl-Z, which raw mode leaves as a byte),
// or a press of the mouse's first button on a cell (0-based column and row,
// as SGR mouse reports or the older X10 ones tell it).
struct TerminalInput {
  enum class Kind : uint8_t { Key, Suspend, Click };
  Kind kind = Kind::Key;
  KeyEvent key{};
  int column = 0, row = 0;

  constexpr TerminalInput() = default;
  // A key is the common input: it converts, so that lists of keys read as such.
  constexpr TerminalInput(KeyEvent k) : key(k) {}  // NOLINT(google-explicit-constructor)
  static constexpr TerminalInput Suspend() {
    TerminalInput in;
    in.kind = Kind::Suspend;
    return in;
  }
  static constexpr TerminalInput Click(int column, int row) {
    TerminalInput in;
    in.kind = Kind::Click;
    in.column = column;
    in.row = row;
    return in;
  }
  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

// What the terminal said about itself in its answers to the start-up
// questions: the kitty graphics query's (ESC _ G i=31 ; OK ESC \), the cell
// size (ESC [ 6 ; h ; w t) and the primary device attributes (ESC [ ? ... c,
// where 4 means sixel graphics).
struct StartupAnswers {
  bool sixel = false;
  bool kitty = false;
  bool da1 = false;  // the device attributes came: the last answer is in
  int cellWidth = 0, cellHeight = 0;
  // The largest sixel picture, in pixels (XTSMGRAPHICS); 0: not said.
  int largestWidth = 0, largestHeight = 0;
  // Whether each sixel picture has colour registers of its own (mode 1070,
  // ESC [ ? 1070 ; n $ y): 1 yes, 2 no (they are kept from one to the
  // next), 3 and 4 the same for good; 0: not said.
  int privateColourRegisters = 0;
};
StartupAnswers ReadStartupAnswers(std::string_view in);

class KeyDecoder {
 public:
  // While the terminal's answers to the start-up questions may still come,
  // ESC P, ESC ], ESC _, ESC ^ and ESC X open a string (an answer) that is
  // dropped up to its end. Otherwise they are what a person typed (Alt and a
  // key: Escape, then the key), so that no key after them is lost. The
  // answer to the last question (the device attributes) ends the wait on
  // its own.
  void ExpectAnswers(bool expect) { expectAnswers_ = expect; }
  bool ExpectingAnswers() const { return expectAnswers_; }

  // Decodes `bytes`, appending the inputs they complete to `out`. Bytes that
  // begin a sequence are held until the sequence ends or the pause passes.
  void Feed(std::string_view bytes, std::vector<TerminalInput>& out);

  // The pause after the last byte has passed: a held lone Escape becomes the
  // Escape key, and the start of any other sequence is dropped.
  void PauseElapsed(std::vector<TerminalInput>& out);

  // How long to wait for the rest of a held sequence before PauseElapsed,
  // in milliseconds; 0 when nothing is held. A lone Escape waits briefly (a
  // person pressing Escape feels no delay); a sequence already under way,
  // such as a terminal's answer cut across two reads, gets longer.
  int PauseMs() const;

 private:
  enum class State : uint8_t {
    Ground,
    Escape,       // ESC seen
    Csi,          // ESC [ and parameters
    CsiLinuxFn,   // ESC [ [: the Linux console's F1-F5, one letter follows
    Ss3,          // ESC O
    String,       // ESC ] / P / _ / ^ / X: a string up to ST or BEL
    StringEscape, // ESC inside a string: ST if '\' follows
    Utf8,
    MouseX10,     // ESC [ M: three bytes of button, column and row follow
  };

  void Ground(uint8_t b, std::vector<TerminalInput>& out);
  void FinishCsi(uint8_t final, std::vector<TerminalInput>& out);
  void FinishSs3(uint8_t final, std::vector<TerminalInput>& out);

  State state_ = State::Ground;
  bool expectAnswers_ = false;
  std::string params_;   // CSI/SS3 parameter and intermediate bytes; an X10 mouse report's bytes
  Utf8Decoder utf8_;
};

}  // namespace mvk
