// The console (text screen and keyboard), speaker, clock, random numbers and
// process services.
#include <algorithm>

#include "platform/host/recorder.h"
#include "platform/runtime.h"
#include "platform/system.h"

using mvk::Rt;
using mvk::TraceCall;

namespace mvk {

namespace {

// The run-time errors of a console write and a line read that fail.
constexpr int kReadFailed = 100;
constexpr int kWriteFailed = 101;
// Where the failing console call stands, as the message shows it.
constexpr uint16_t kConsoleSegment = 0x0001;
constexpr uint16_t kWriteOffset = 0x0A3C;
constexpr uint16_t kReadOffset = 0x0B12;

TextScreen& Screen() { return Rt().machine.text; }

void ScrollUp() {
  TextScreen& t = Screen();
  for (int row = 1; row < kTextRows; ++row) {
    for (int col = 0; col < kMaxTextColumns; ++col) t.At(col, row - 1) = t.At(col, row);
  }
  for (int col = 0; col < kMaxTextColumns; ++col) t.At(col, kTextRows - 1) = TextCell{' ', Rt().textAttribute};
}

void LineFeed() {
  TextScreen& t = Screen();
  if (t.cursorRow == kTextRows - 1) {
    ScrollUp();
  } else {
    ++t.cursorRow;
  }
}

// Ctrl-Break: "^C" and a line end on the console, exit status 255.
[[noreturn]] void ActOnBreak() { EndWithConsoleLine("^C", 255); }

// Before every console write: a noted Ctrl-Break ends the run, and a screen
// that can no longer be reached is the input/output error of a write.
void CheckBeforeWrite() {
  Runtime& rt = Rt();
  ActOnEndingSignal();
  if (rt.machine.keyboard.breakNoted) ActOnBreak();
  if (rt.frontend && rt.frontend->OutputBroken()) RuntimeFailure(kWriteFailed, kConsoleSegment, kWriteOffset);
}

// Brings in what has arrived and tells whether a key code waits; a noted
// Ctrl-Break, or the end of input with the buffer empty, ends the run here.
bool CodeWaits(KeyRead read) {
  Runtime& rt = Rt();
  rt.frontend->Collect(rt.machine, read);
  ActOnEndingSignal();
  Keyboard& kb = rt.machine.keyboard;
  if (kb.breakNoted) ActOnBreak();
  if (!kb.codes.empty()) return true;
  if (kb.inputEnded) ActOnBreak();
  return false;
}

// Waits for the next key code and takes it.
uint8_t ReadCode(KeyRead read) {
  Runtime& rt = Rt();
  rt.frontend->Present(rt.machine);
  if (!CodeWaits(read)) {
    rt.trace.Flush();
    do rt.frontend->Wait(rt.machine, std::nullopt);
    while (!CodeWaits(read));
  }
  const uint8_t code = rt.machine.keyboard.codes.front();
  rt.machine.keyboard.codes.pop_front();
  return code;
}

void WriteText(std::string_view text) {
  for (char c : text) PutConsoleChar(static_cast<uint8_t>(c));
}

// The tone from the tones' time (see Runtime::toneTime), or from now.
void SetTone(int hz, std::optional<int64_t> toneTime) {
  Runtime& rt = Rt();
  const int64_t moment = toneTime ? *toneTime : rt.frontend->Now();
  rt.speaker.Tone(moment, hz);
  rt.toneTime = moment;
}

}  // namespace

void PutConsoleChar(uint8_t ch) {
  TextScreen& t = Screen();
  if (ch == 10) {
    LineFeed();
  } else if (ch == 13) {
    t.cursorColumn = 0;
  } else {
    t.At(t.cursorColumn, t.cursorRow) = TextCell{ch, Rt().textAttribute};
    if (++t.cursorColumn == t.columns) {
      t.cursorColumn = 0;
      LineFeed();
    }
  }
}

}  // namespace mvk

void InitGraphicsService() {
  // The driver is read at the first InitGraph; nothing to do on the screen.
  Rt().graphics = mvk::GraphicsState{};
}

void InitConsoleService() {
  mvk::Runtime& rt = Rt();
  const mvk::TextScreen& t = rt.machine.text;
  // The console keeps the colours it finds under the cursor, blink off.
  rt.startAttribute = t.At(t.cursorColumn, t.cursorRow).attr & 0x7F;
  rt.textAttribute = rt.startAttribute;
}

void SetTextMode(int16_t mode) {
  TraceCall("SetTextMode", mode);
  mvk::Runtime& rt = Rt();
  mvk::TextScreen& t = rt.machine.text;
  rt.machine.mode = mvk::VideoMode::Text;
  t.columns = mode == 1 ? 40 : 80;
  t.colour = mode != 2;
  rt.textAttribute = rt.startAttribute;
  t.cells.fill(mvk::TextCell{' ', rt.textAttribute});
  t.cursorColumn = 0;
  t.cursorRow = 0;
}

void SetTextForeground(int16_t colour) {
  TraceCall("SetTextForeground", colour);
  uint8_t& a = Rt().textAttribute;
  a = static_cast<uint8_t>((a & 0x70) | (colour & 0x0F));
}

void SetTextBackground(int16_t colour) {
  TraceCall("SetTextBackground", colour);
  uint8_t& a = Rt().textAttribute;
  a = static_cast<uint8_t>((a & 0x8F) | ((colour & 0x07) << 4));
}

void ClearTextScreen() {
  TraceCall("ClearTextScreen");
  mvk::Runtime& rt = Rt();
  rt.machine.text.cells.fill(mvk::TextCell{' ', rt.textAttribute});
  rt.machine.text.cursorColumn = 0;
  rt.machine.text.cursorRow = 0;
}

void MoveCursor(int16_t column, int16_t row) {
  TraceCall("MoveCursor", column, row);
  mvk::TextScreen& t = Rt().machine.text;
  if (column < 1 || column > t.columns || row < 1 || row > mvk::kTextRows) return;
  t.cursorColumn = column - 1;
  t.cursorRow = row - 1;
}

void ConsoleWrite(std::string_view text) {
  mvk::CheckBeforeWrite();
  TraceCall("ConsoleWrite", mvk::Quoted{text});
  mvk::WriteText(text);
}

void ConsoleWriteChar(uint8_t ch) {
  mvk::CheckBeforeWrite();
  TraceCall("ConsoleWriteChar", ch);
  mvk::PutConsoleChar(ch);
}

void ConsoleWriteInteger(int32_t n, int16_t width) {
  mvk::CheckBeforeWrite();
  TraceCall("ConsoleWriteInteger", n, width);
  const std::string digits = IntegerToText(n);
  for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) mvk::PutConsoleChar(' ');
  mvk::WriteText(digits);
}

void ConsoleEndLine() {
  mvk::CheckBeforeWrite();
  TraceCall("ConsoleEndLine");
  mvk::PutConsoleChar(13);
  mvk::PutConsoleChar(10);
}

void ConsoleReadLine() {
  std::string line;
  for (;;) {
    if (Rt().frontend->InputBroken()) mvk::RuntimeFailure(mvk::kReadFailed, mvk::kConsoleSegment, mvk::kReadOffset);
    const uint8_t code = mvk::ReadCode(mvk::KeyRead::Line);
    if (code == mvk::key::kEnter) {
      mvk::PutConsoleChar(13);
      mvk::PutConsoleChar(10);
      break;
    }
    if (code == mvk::key::kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      // Take the character back on the screen too, where it stands on the row.
      mvk::TextScreen& t = Rt().machine.text;
      if (t.cursorColumn > 0) {
        --t.cursorColumn;
        t.At(t.cursorColumn, t.cursorRow) = mvk::TextCell{' ', Rt().textAttribute};
      }
      continue;
    }
    line.push_back(static_cast<char>(code));
    if (code >= 32 && code != 127) mvk::PutConsoleChar(code);
  }
  TraceCall("ConsoleReadLine ->", mvk::Quoted{line});
}

bool KeyAvailable() {
  const bool waiting = mvk::CodeWaits(Rt().afterDelay ? mvk::KeyRead::PollAfterDelay : mvk::KeyRead::Poll);
  TraceCall("KeyAvailable ->", waiting ? 1 : 0);
  return waiting;
}

uint8_t GetKey() {
  const uint8_t code = mvk::ReadCode(mvk::KeyRead::Key);
  TraceCall("GetKey ->", code);
  return code;
}

void ToneOn(uint16_t hz) {
  const auto toneTime = Rt().toneTime;
  TraceCall("ToneOn", hz);
  // The timer cannot divide its clock down to 18 Hz or less: nothing changes.
  if (hz > 18) {
    mvk::SetTone(hz, toneTime);
  } else {
    Rt().toneTime = toneTime;
  }
}

void ToneOff() {
  const auto toneTime = Rt().toneTime;
  TraceCall("ToneOff");
  mvk::SetTone(0, toneTime);
}

void DelayMs(uint16_t ms) {
  mvk::Runtime& rt = Rt();
  const auto toneTime = rt.toneTime;
  TraceCall("DelayMs", ms);
  if (rt.recorder) rt.recorder->Delayed(rt.machine, ms);
  // The delay runs from the call (or from the tones' time): the time a frame
  // takes to show is part of it, so that a tone lasts what the delay says.
  const int64_t deadline = (toneTime ? *toneTime : rt.frontend->Now()) + ms;
  rt.frontend->Present(rt.machine);
  while (rt.frontend->Now() < deadline) {
    rt.frontend->Wait(rt.machine, deadline);
    mvk::ActOnEndingSignal();
  }
  rt.afterDelay = true;
  rt.toneTime = deadline;
}

void SeedRandomFromClock() {
  mvk::Runtime& rt = Rt();
  const int64_t t = rt.frontend->TimeOfDay();
  const uint32_t hour = static_cast<uint32_t>(t / 3600000);
  const uint32_t minute = static_cast<uint32_t>(t / 60000 % 60);
  const uint32_t second = static_cast<uint32_t>(t / 1000 % 60);
  const uint32_t hundredths = static_cast<uint32_t>(t % 1000 / 10);
  rt.randomSeed = (second * 256 + hundredths) * 65536 + hour * 256 + minute;
  TraceCall("SeedRandomFromClock ->", rt.randomSeed);
}

uint16_t RandomBelow(uint16_t n) {
  mvk::Runtime& rt = Rt();
  rt.randomSeed = rt.randomSeed * 134775813u + 1u;
  const uint16_t r = n == 0 ? 0 : static_cast<uint16_t>((rt.randomSeed >> 16) % n);
  TraceCall("RandomBelow", n, "->", r);
  return r;
}

uint8_t ToUpperAscii(uint8_t ch) { return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch; }

std::string IntegerToText(int32_t n) { return std::to_string(n); }

std::string CharToText(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

void ExitProgram(int status) {
  TraceCall("ExitProgram", status);
  throw mvk::ProcessExit{status};
}
