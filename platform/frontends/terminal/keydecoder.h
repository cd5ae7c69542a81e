// Turns the bytes a terminal sends for keys into the PC keyboard's codes.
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

namespace mvk {

struct KeyEvent {
  enum class Kind : uint8_t { Key, TwoCode, Break };
  Kind kind = Kind::Key;
  uint8_t code = 0;  // Key: the character's code; TwoCode: the scan code
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KeyDecoder {
 public:
  // Decodes `bytes`, appending the keys they complete to `out`. Bytes that
  // begin a sequence are held until the sequence ends or the pause passes.
  void Feed(std::string_view bytes, std::vector<KeyEvent>& out);

  // The pause after the last byte has passed: a held lone Escape becomes the
  // Escape key, and the start of any other sequence is dropped.
  void PauseElapsed(std::vector<KeyEvent>& out);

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
  };

  void Ground(uint8_t b, std::vector<KeyEvent>& out);
  void FinishCsi(uint8_t final, std::vector<KeyEvent>& out);
  void FinishSs3(uint8_t final, std::vector<KeyEvent>& out);

  State state_ = State::Ground;
  std::string params_;   // CSI/SS3 parameter and intermediate bytes
  char32_t utf8Value_ = 0;
  int utf8Left_ = 0;
  char32_t utf8Min_ = 0;  // the smallest value the sequence's length may encode
};

}  // namespace mvk
