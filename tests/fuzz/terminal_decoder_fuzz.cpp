// The terminal's input decoder on any bytes (keys, mouse reports, the
// start-up answers): no crash, only what the keyboard can hold, and the same
// inputs however the bytes are split into reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/frontends/terminal/keydecoder.h"

namespace {

std::vector<mvk::TerminalInput> Decode(std::string_view bytes, bool answers, const uint8_t* cuts, size_t cutCount) {
  mvk::KeyDecoder d;
  d.ExpectAnswers(answers);
  std::vector<mvk::TerminalInput> out;
  size_t at = 0;
  for (size_t c = 0; c < cutCount && at < bytes.size(); ++c) {
    const size_t piece = 1 + cuts[c] % 16;
    d.Feed(bytes.substr(at, piece), out);
    at += piece;
  }
  d.Feed(bytes.substr(std::min(at, bytes.size())), out);
  d.PauseElapsed(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte: whether answers are awaited, and how many of the bytes
  // after it say where reads end; the rest is what the terminal sent.
  const bool answers = data[0] & 1;
  const size_t cutCount = std::min<size_t>(data[0] >> 1, size - 1);
  const uint8_t* cuts = data + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1 + cutCount), size - 1 - cutCount);

  const auto whole = Decode(bytes, answers, nullptr, 0);
  if (Decode(bytes, answers, cuts, cutCount) != whole) std::abort();
  for (const mvk::TerminalInput& in : whole) {
    if (in.kind == mvk::TerminalInput::Kind::Key) {
      // A lone 0 would make the next key read as a scan code.
      if (in.key.kind == mvk::KeyEvent::Kind::Character && in.key.code == 0) std::abort();
      if (in.key.kind == mvk::KeyEvent::Kind::EndOfInput) std::abort();
    } else if (in.kind == mvk::TerminalInput::Kind::Click) {
      if (in.column < 0 || in.row < 0) std::abort();
    }
  }
  const mvk::StartupAnswers a = mvk::ReadStartupAnswers(bytes);
  if (a.cellWidth < 0 || a.cellHeight < 0 || a.cellWidth > 100000 || a.cellHeight > 100000) std::abort();
  return 0;
}
