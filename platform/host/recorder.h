// A recorded session (--record): the keys a person typed, written as a key
// script on the program's own clock, so that a headless run of it (--replay)
// is the very same run: the same calls, the same screens.
//
// The program's own clock is the one a headless run keeps: it moves by
// exactly each delay's length and, while the program waits for a key, by the
// real time waited; never while the program works. Each key is stamped with
// that clock at the read where the program first sees it, and reaches the
// program only at a read the replay would press it at:
// - keys that arrive while the clock stands still since the last read (the
//   key polls of the think) are held back until the clock moves (the next
//   delay, or the next wait for a key);
// - a key that arrives while the program waits is stamped at least 1 ms
//   after the last read's moment;
// - the time of day the program reads is the session's start plus its clock.
// A Ctrl-Break is recorded as {break}; the end of the input is the end of the
// script, with the moment it was acted on in the file's last line.
//
// The file is a recording (platform/files/recording.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontends/frontend.h"
#include "platform/files/recording.h"
#include "platform/files/keyscript.h"
#include "platform/files/outputfile.h"
#include "platform/os/result.h"

namespace mvk {

// The keyboard and the clock as the program meets them: the host's own
// loop over its front end, or a recorder around that loop.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void Collect(Machine& m, KeyRead read) = 0;
  virtual void Wait(Machine& m, std::optional<int64_t> deadline) = 0;
  virtual int64_t Now() = 0;
  virtual int64_t TimeOfDay() = 0;
  // The session's recording as it stands, for a front end that offers it.
  virtual void Recorded(const std::string& text) = 0;
};

// Plays the keys of `inner` (the host's loop) as the program's own clock
// has it, and writes the keys that reach the program to `file` (when given;
// started by the caller) and to Text().
class Recorder final : public KeySource {
 public:
  Recorder(KeySource& inner, std::unique_ptr<OutputFile> file);

  void Collect(Machine& m, KeyRead read) override;
  void Wait(Machine& m, std::optional<int64_t> deadline) override;
  int64_t Now() override { return inner_.Now(); }
  int64_t TimeOfDay() override;
  void Recorded(const std::string& text) override { inner_.Recorded(text); }

  // The program delays for `ms`: its clock moves on by exactly that, and
  // what was held back reaches the program, seen at the delay's end.
  void Delayed(Machine& m, int64_t ms);

  // The program is about to wait for a person: what is written so far goes
  // to the file.
  void Flush();

  // The recording so far, as its file would hold it if the run ended now.
  std::string Text() const;

  // Writes the last line and closes the file; a failure when the recording
  // did not reach it whole. Done when there was no file.
  Result<Done> Finish();

  int64_t Clock() const { return clock_; }

 private:
  // Moves what the inner loop posted since `mark` out of the keyboard
  // into held_.
  struct Mark {
    size_t codes;
    bool breakNoted;
    bool inputEnded;
  };
  static Mark MarkOf(const Keyboard& k) { return {k.codes.size(), k.breakNoted, k.inputEnded}; }
  void Hold(Machine& m, const Mark& mark);
  // Whether anything held can reach the program.
  bool Holding() const;
  // Posts what is held, each key stamped with the clock as it stands.
  void Release(Machine& m);
  void Append(const std::string& text);

  KeySource& inner_;
  std::unique_ptr<OutputFile> file_;
  int64_t start_;             // the time of day at the start, in whole hundredths
  int64_t clock_ = 0;         // the program's clock, ms since the start
  int64_t lastRead_ = -1;     // the moment of the last key read
  int64_t lastStamp_ = 0;     // the moment of the last key recorded
  std::vector<uint8_t> heldCodes_;
  bool heldBreak_ = false;
  bool heldEnd_ = false;
  std::string text_;          // the clock line and the script so far
};

}  // namespace mvk
