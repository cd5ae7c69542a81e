// The text console: the text screen as the game writes on it, and the line
// read after a game.
#include "platform/keyboard.h"
#include "platform/run.h"
#include "platform/system.h"

namespace mvk {

namespace {

// The run-time errors of a console write and a line read that fail.
constexpr int kReadFailed = 100;
constexpr int kWriteFailed = 101;
// Where the failing console call stands, as the message shows it.
constexpr uint16_t kConsoleSegment = 0x0001;
constexpr uint16_t kWriteOffset = 0x0A3C;
constexpr uint16_t kReadOffset = 0x0B12;

void ScrollUp(Machine& m) {
  TextScreen& t = m.text;
  for (int row = 1; row < kTextRows; ++row) {
    for (int col = 0; col < kMaxTextColumns; ++col) t.At(col, row - 1) = t.At(col, row);
  }
  for (int col = 0; col < kMaxTextColumns; ++col) t.At(col, kTextRows - 1) = TextCell{' ', m.console.text};
}

void LineFeed(Machine& m) {
  TextScreen& t = m.text;
  if (t.cursorRow == kTextRows - 1) {
    ScrollUp(m);
  } else {
    ++t.cursorRow;
  }
}

// Before every console write: a noted Ctrl-Break ends the run, and a screen
// that can no longer be reached is the input/output error of a write.
void CheckBeforeWrite(Run& run) {
  ActOnEndingSignal();
  if (run.machine.keyboard.breakNoted) ActOnBreak(run);
  if (run.host.WhatIsLost().output) RuntimeFailure(run, kWriteFailed, kConsoleSegment, kWriteOffset);
}

void WriteText(Machine& m, std::string_view text) {
  for (char c : text) PutConsoleChar(m, static_cast<uint8_t>(c));
}

// Clears the text screen to the console's colours, the cursor at the top left.
void Clear(Machine& m) {
  m.text.cells.fill(TextCell{' ', m.console.text});
  m.text.cursorColumn = 0;
  m.text.cursorRow = 0;
}

}  // namespace

void PutConsoleChar(Machine& m, uint8_t ch) {
  TextScreen& t = m.text;
  if (ch == 10) {
    LineFeed(m);
  } else if (ch == 13) {
    t.cursorColumn = 0;
  } else {
    t.At(t.cursorColumn, t.cursorRow) = TextCell{ch, m.console.text};
    if (++t.cursorColumn == t.columns) {
      t.cursorColumn = 0;
      LineFeed(m);
    }
  }
}

}  // namespace mvk

void InitConsoleService() {
  mvk::Machine& m = mvk::TheRun().machine;
  const mvk::TextScreen& t = m.text;
  // The console keeps the colours it finds under the cursor, blink off.
  m.console.start = t.At(t.cursorColumn, t.cursorRow).attr & 0x7F;
  m.console.text = m.console.start;
}

void SetTextMode(int16_t mode) {
  mvk::Run& run = mvk::TheRun();
  TraceCall(run, "SetTextMode", mode);
  mvk::Machine& m = run.machine;
  m.mode = mvk::VideoMode::Text;
  m.text.columns = mode == 1 ? 40 : 80;
  m.text.colour = mode != 2;
  m.console.text = m.console.start;
  mvk::Clear(m);
}

void SetTextForeground(int16_t colour) {
  mvk::Run& run = mvk::TheRun();
  TraceCall(run, "SetTextForeground", colour);
  uint8_t& a = run.machine.console.text;
  a = static_cast<uint8_t>((a & 0x70) | (colour & 0x0F));
}

void SetTextBackground(int16_t colour) {
  mvk::Run& run = mvk::TheRun();
  TraceCall(run, "SetTextBackground", colour);
  uint8_t& a = run.machine.console.text;
  a = static_cast<uint8_t>((a & 0x8F) | ((colour & 0x07) << 4));
}

void ClearTextScreen() {
  mvk::Run& run = mvk::TheRun();
  TraceCall(run, "ClearTextScreen");
  mvk::Clear(run.machine);
}

void MoveCursor(int16_t column, int16_t row) {
  mvk::Run& run = mvk::TheRun();
  TraceCall(run, "MoveCursor", column, row);
  mvk::TextScreen& t = run.machine.text;
  if (column < 1 || column > t.columns || row < 1 || row > mvk::kTextRows) return;
  t.cursorColumn = column - 1;
  t.cursorRow = row - 1;
}

void ConsoleWrite(std::string_view text) {
  mvk::Run& run = mvk::TheRun();
  mvk::CheckBeforeWrite(run);
  TraceCall(run, "ConsoleWrite", mvk::Quoted{text});
  mvk::WriteText(run.machine, text);
}

void ConsoleWriteChar(uint8_t ch) {
  mvk::Run& run = mvk::TheRun();
  mvk::CheckBeforeWrite(run);
  TraceCall(run, "ConsoleWriteChar", ch);
  mvk::PutConsoleChar(run.machine, ch);
}

void ConsoleWriteInteger(int32_t n, int16_t width) {
  mvk::Run& run = mvk::TheRun();
  mvk::CheckBeforeWrite(run);
  TraceCall(run, "ConsoleWriteInteger", n, width);
  const std::string digits = IntegerToText(n);
  for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) mvk::PutConsoleChar(run.machine, ' ');
  mvk::WriteText(run.machine, digits);
}

void ConsoleEndLine() {
  mvk::Run& run = mvk::TheRun();
  mvk::CheckBeforeWrite(run);
  TraceCall(run, "ConsoleEndLine");
  mvk::PutConsoleChar(run.machine, 13);
  mvk::PutConsoleChar(run.machine, 10);
}

void ConsoleReadLine() {
  mvk::Run& run = mvk::TheRun();
  mvk::Machine& m = run.machine;
  std::string line;
  for (;;) {
    if (run.host.WhatIsLost().input) mvk::RuntimeFailure(run, mvk::kReadFailed, mvk::kConsoleSegment, mvk::kReadOffset);
    const uint8_t code = mvk::ReadCode(run, mvk::KeyRead::Line);
    if (code == mvk::key::kEnter) {
      mvk::PutConsoleChar(m, 13);
      mvk::PutConsoleChar(m, 10);
      break;
    }
    if (code == mvk::key::kBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      // Take the character back on the screen too, where it stands on the row.
      mvk::TextScreen& t = m.text;
      if (t.cursorColumn > 0) {
        --t.cursorColumn;
        t.At(t.cursorColumn, t.cursorRow) = mvk::TextCell{' ', m.console.text};
      }
      continue;
    }
    line.push_back(static_cast<char>(code));
    if (code >= 32 && code != 127) mvk::PutConsoleChar(m, code);
  }
  TraceCall(run, "ConsoleReadLine ->", mvk::Quoted{line});
}
