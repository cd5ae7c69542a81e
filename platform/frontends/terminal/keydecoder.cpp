#include "platform/frontends/terminal/keydecoder.h"

#include <optional>
#include <utility>

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

constexpr uint8_t kEsc = 0x1B;

using namespace scan;

// A sequence's parameters longer than this are no key's: it is still read to
// its end, and dropped.
constexpr size_t kMaxParams = 32;

KeyEvent Key(uint8_t code) { return KeyEvent::Char(code); }
KeyEvent TwoCode(uint8_t scanCode) { return KeyEvent::Scan(scanCode); }

// The letter that ends a cursor or function key sequence, CSI or SS3.
std::optional<uint8_t> LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return std::nullopt;
  }
}

// The number in ESC [ n ~ and its key.
std::optional<uint8_t> TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kInsert;
    case 3: return kDelete;
    case 4: case 8: return kEnd;
    case 5: return kPageUp;
    case 6: return kPageDown;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(kF1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(kF1 + 5 + (n - 17));
    case 23: return kF11;
    case 24: return kF12;
    default: return std::nullopt;
  }
}

// The first parameter of "n;m..." (the key; the rest are modifiers, which
// the PC's plain keys ignore): nothing when it is empty, -1 when it is no
// number.
std::optional<int> FirstParam(const std::string& params) {
  int n = 0;
  size_t i = 0;
  for (; i < params.size() && params[i] != ';'; ++i) {
    const char c = params[i];
    if (c < '0' || c > '9' || n > 999) return -1;
    n = n * 10 + (c - '0');
  }
  if (i == 0) return std::nullopt;
  return n;
}

// Only digits and ';' (not the private markers < = > ? nor intermediates,
// which mark answers and sequences that are no keys).
bool PlainParams(const std::string& params) {
  if (params.size() > kMaxParams) return false;
  for (char c : params) {
    if ((c < '0' || c > '9') && c != ';') return false;
  }
  return true;
}

// The two numbers of the last answer "<prefix>A;B<final>" in `in` whose
// numbers are both above 0 (each read while it is below `limit`: a longer
// one is no answer).
std::optional<std::pair<int, int>> LastNumberPair(std::string_view in, std::string_view prefix, char final,
                                                  int limit) {
  std::optional<std::pair<int, int>> last;
  for (size_t p = in.find(prefix); p != std::string_view::npos; p = in.find(prefix, p + 1)) {
    size_t i = p + prefix.size();
    const auto number = [&] {
      int n = 0;
      while (i < in.size() && in[i] >= '0' && in[i] <= '9' && n < limit) n = n * 10 + (in[i++] - '0');
      return n;
    };
    const int first = number();
    if (i >= in.size() || in[i++] != ';') continue;
    const int second = number();
    if (i < in.size() && in[i] == final && first > 0 && second > 0) last = {first, second};
  }
  return last;
}

}  // namespace

StartupAnswers ReadStartupAnswers(std::string_view in) {
  StartupAnswers a;
  size_t k = in.find("\x1b_Gi=31;");
  if (k != std::string_view::npos && in.substr(k + 8, 2) == "OK") a.kitty = true;
  // ESC [ 6 ; height ; width t: the cell's pixels.
  if (const auto cell = LastNumberPair(in, "\x1b[6;", 't', 10000)) {
    a.cellHeight = cell->first;
    a.cellWidth = cell->second;
  }
  // ESC [ ? 2 ; 0 ; width ; height S: the largest sixel picture.
  if (const auto largest = LastNumberPair(in, "\x1b[?2;0;", 'S', 100000)) {
    a.largestWidth = largest->first;
    a.largestHeight = largest->second;
  }
  // ESC [ ? 1070 ; n $ y: the mode of the sixel colour registers.
  if (const size_t p = in.find("\x1b[?1070;"); p != std::string_view::npos && p + 10 < in.size() &&
      in.substr(p + 9, 2) == "$y" && in[p + 8] >= '0' && in[p + 8] <= '4') {
    a.privateColourRegisters = in[p + 8] - '0';
  }
  // ESC [ ? digits and ';' c: anything else after ESC [ ? is another answer.
  for (size_t d = in.find("\x1b[?"); d != std::string_view::npos && !a.da1; d = in.find("\x1b[?", d + 1)) {
    size_t end = d + 3;
    while (end < in.size() && ((in[end] >= '0' && in[end] <= '9') || in[end] == ';')) ++end;
    if (end >= in.size() || in[end] != 'c') continue;
    a.da1 = true;
    std::string params = ";";
    params.append(in.substr(d + 3, end - d - 3));
    params += ';';
    a.sixel = params.find(";4;") != std::string::npos;
  }
  return a;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<TerminalInput>& out) {
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::Ground:
        Ground(b, out);
        break;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
        } else if (b == 'O') {
          state_ = State::Ss3;
          params_.clear();
        } else if (expectAnswers_ && (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X')) {
          state_ = State::String;
        } else {
          // Not the start of a sequence: the Escape key, then this byte on
          // its own (ESC ESC [ A is Escape and then the up arrow).
          out.push_back(Key(kEsc));
          state_ = State::Ground;
          Ground(b, out);
        }
        break;
      case State::Csi:
        if (b == '[' && params_.empty()) {
          state_ = State::CsiLinuxFn;
        } else if (b >= 0x20 && b <= 0x3F) {
          if (params_.size() <= kMaxParams) params_.push_back(static_cast<char>(b));
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          FinishCsi(b, out);
        } else {
          // A control or non-ASCII byte cuts the sequence short: it is
          // dropped, and the byte taken on its own.
          state_ = State::Ground;
          Ground(b, out);
        }
        break;
      case State::CsiLinuxFn:
        state_ = State::Ground;
        if (b >= 'A' && b <= 'E') {
          out.push_back(TwoCode(static_cast<uint8_t>(kF1 + (b - 'A'))));
        } else if (b < 0x20 || b >= 0x7F) {
          Ground(b, out);
        }
        break;
      case State::Ss3:
        if ((b >= '0' && b <= '9') || b == ';') {
          if (params_.size() <= kMaxParams) params_.push_back(static_cast<char>(b));
        } else if (b >= 0x40 && b <= 0x7E) {
          state_ = State::Ground;
          FinishSs3(b, out);
        } else {
          state_ = State::Ground;
          Ground(b, out);
        }
        break;
      case State::String:
        if (b == 0x07) {
          state_ = State::Ground;
        } else if (b == kEsc) {
          state_ = State::StringEscape;
        }
        break;
      case State::StringEscape:
        if (b == '\\') {
          state_ = State::Ground;
        } else {
          // An escape that is no string terminator ends the string and
          // starts what follows.
          state_ = State::Escape;
          Feed(std::string_view(&ch, 1), out);
        }
        break;
      case State::MouseX10:
        params_.push_back(static_cast<char>(b));
        if (params_.size() == 3) {
          state_ = State::Ground;
          // Each byte is its value plus 32; the first button's press is 0.
          const int button = static_cast<uint8_t>(params_[0]) - 32;
          const int column = static_cast<uint8_t>(params_[1]) - 33, row = static_cast<uint8_t>(params_[2]) - 33;
          if ((button & ~(4 | 8 | 16)) == 0 && column >= 0 && row >= 0) out.push_back(TerminalInput::Click(column, row));
          params_.clear();
        }
        break;
      case State::Utf8: {
        char32_t c = 0;
        switch (utf8_.Feed(b, c)) {
          case Utf8Decoder::Step::More: break;
          case Utf8Decoder::Step::Char:
            state_ = State::Ground;
            // A character without a code page 437 code has no key.
            if (auto code = UnicodeToCp437(c)) out.push_back(Key(*code));
            break;
          case Utf8Decoder::Step::Dropped: state_ = State::Ground; break;
          case Utf8Decoder::Step::Cut:
            state_ = State::Ground;
            Ground(b, out);
            break;
        }
        break;
      }
    }
  }
}

void KeyDecoder::Ground(uint8_t b, std::vector<TerminalInput>& out) {
  if (b == kEsc) {
    state_ = State::Escape;
  } else if (b == 3) {
    out.push_back(KeyEvent::CtrlBreak());  // Ctrl-C, with signals off in raw mode
  } else if (b == 0x1A) {
    out.push_back(TerminalInput::Suspend());  // Ctrl-Z, likewise
  } else if (b == 127) {
    out.push_back(Key(key::kBackspace));  // the Backspace key of most terminals
  } else if (b == 0) {
    // Ctrl-@ (Ctrl-Space): the BIOS gives it as 0 and scan code 3. A lone 0
    // would make the next key read as a scan code.
    out.push_back(TwoCode(3));
  } else if (b < 0x80) {
    out.push_back(Key(b));
  } else {
    // The start of a UTF-8 character; a byte that cannot start one (a stray
    // continuation, 0xC0, 0xC1, 0xF5 and up) is dropped.
    char32_t c = 0;
    if (utf8_.Feed(b, c) == Utf8Decoder::Step::More) state_ = State::Utf8;
  }
}

namespace {

// An SGR mouse report's "<b;x;y" (the '<' already left out): the first
// button's press, with or without Shift, Alt or Ctrl, is a click.
void MouseReport(const std::string& params, uint8_t final, std::vector<TerminalInput>& out) {
  int values[3] = {0, 0, 0};
  int n = 0;
  for (size_t i = 1; i < params.size(); ++i) {
    const char c = params[i];
    if (c == ';') {
      if (++n == 3) return;
    } else if (c >= '0' && c <= '9' && values[n] < 100000) {
      values[n] = values[n] * 10 + (c - '0');
    } else {
      return;
    }
  }
  if (n != 2 || final != 'M' || (values[0] & ~(4 | 8 | 16)) != 0 || values[1] < 1 || values[2] < 1) return;
  out.push_back(TerminalInput::Click(values[1] - 1, values[2] - 1));
}

}  // namespace

void KeyDecoder::FinishCsi(uint8_t final, std::vector<TerminalInput>& out) {
  // The device attributes' answer (ESC [ ? ... c) is the last of the
  // start-up answers: strings are keys again after it.
  if (final == 'c' && !params_.empty() && params_[0] == '?') expectAnswers_ = false;
  if ((final == 'M' || final == 'm') && !params_.empty() && params_[0] == '<') {
    MouseReport(params_, final, out);
    return;
  }
  if (final == 'M' && params_.empty()) {
    // The older mouse report: its three bytes are no keys.
    state_ = State::MouseX10;
    return;
  }
  if (!PlainParams(params_)) return;  // answers (ESC [ ? ... c) and the like
  const auto first = FirstParam(params_);
  if (first && *first < 0) return;
  if (final == '~') {
    if (!first) return;
    if (auto scan = TildeKey(*first)) out.push_back(TwoCode(*scan));
    return;
  }
  // ESC [ A, and with modifiers ESC [ 1 ; 5 A. Any other number before the
  // letter is an answer (ESC [ 24 ; 80 R is a cursor position).
  if (first && *first != 1) return;
  if (auto scan = LetterKey(final)) out.push_back(TwoCode(*scan));
}

void KeyDecoder::FinishSs3(uint8_t final, std::vector<TerminalInput>& out) {
  if (params_.size() > kMaxParams) return;
  if (auto scan = LetterKey(final)) out.push_back(TwoCode(*scan));
}

void KeyDecoder::PauseElapsed(std::vector<TerminalInput>& out) {
  if (state_ == State::Escape) out.push_back(Key(kEsc));
  state_ = State::Ground;
  utf8_.Reset();
  params_.clear();
}

int KeyDecoder::PauseMs() const {
  switch (state_) {
    case State::Ground: return 0;
    case State::Escape: return 40;
    default: return 400;
  }
}

}  // namespace mvk
