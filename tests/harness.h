// Helpers shared by the test suites: the game run in-process on the headless
// front end, the services driven directly, and the real program run as a
// child process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk::test {

// A whole run of the program in this process, headless, with a trace.
struct GameRun {
  int status = 0;
  std::vector<std::string> trace;
  Machine machine;  // as the run left it
};
GameRun RunGame(const std::string& keys, const std::string& clock = "00:00:00.00");

// A fresh platform on the headless front end with `keys` as its key script,
// for calling services and game routines directly.
void StartHeadless(const std::string& keys, int64_t clockMs = 0);
// Whether a trace is being kept into the returned lines (call before the calls).
void KeepTrace();
std::vector<std::string> TraceLines();
// Runs `body`; the exit status if it ended the process, nothing if it returned.
std::optional<int> ExitStatus(const std::function<void()>& body);
Machine& TheMachine();

// The one line of a failed result (empty for a success).
template <typename R>
std::string ErrorOf(const R& result) {
  return result ? std::string() : result.Why().message;
}

// The real program, run in `directory` (the build folder by default).
struct ProcessRun {
  int status = 0;
  std::string out;
  std::string err;
};
// `inChild` runs in the child just before the program starts (to set its
// environment, limits or standard streams).
// `program`: another copy of the program to run (one in a folder of its own
// has no driver file beside it).
ProcessRun RunProgramBinary(const std::vector<std::string>& args, const std::string& directory = "",
                            const std::function<void()>& inChild = nullptr, const std::string& program = "");

// Copies the program into `directory`; returns the copy's path.
std::string CopyOfProgram(const std::string& directory);

// The text shown in one row of the text screen, columns [from, to) counted from 1.
std::string TextRow(const Machine& m, int row, int from = 1, int to = 0);

std::string TempPath(const std::string& name);
std::string ReadFile(const std::string& path);

}  // namespace mvk::test

namespace mvk::test {

// Reads a PNG as the program writes it (8-bit RGB, one image data stream, no
// filters); an empty image if it is not one.
RgbImage ReadPng(const std::string& path);

// The lengths in a WAV file's header, as a reader finds them (an RF64 file's
// in its ds64 chunk), and where the samples start; nothing if the bytes are
// not a mono 16-bit 48 kHz PCM WAV file.
struct WavHeader {
  bool rf64 = false;
  uint64_t riffBytes = 0;  // all but the first 8 bytes
  uint64_t dataBytes = 0;
  size_t dataAt = 0;
};
std::optional<WavHeader> ReadWavHeader(const std::string& bytes);

}  // namespace mvk::test

namespace mvk::test {

// Sets the Board from a picture: six rows, the top (row 6) first, 'P' the
// program's disc, 'H' the human's, '.' empty; the border stays empty.
void SetBoardPicture(const std::vector<std::string>& rows);
// 42 discs and no four in a row anywhere.
extern const std::vector<std::string> kFullBoardNoFour;

// Checks a disc drawn in `colour` centred at (x, y) between two frames: the
// centre, the inside and the rim in `colour`, the ring just outside as it was,
// and no other pixel above `rowsBelow` changed.
void ExpectDiscDrawn(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int x, int y,
                     uint8_t colour, int rowsBelow = 480);

}  // namespace mvk::test
