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
// script, with the moment it was acted on in the file's last line. An ending
// signal (SIGTERM, SIGHUP as a terminal closes) is the session's stop, held
// and stamped as a key is, so that the program acts on it where the replay
// will: the file's last line then says where it stopped.
//
// The file is a recording (platform/files/recording.h), one key a line, so
// that a file cut short keeps every whole key before the cut; the program's
// front end is handed it as it grows (a page offers it as a download at any
// moment).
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
// loop over its front end, or what plays or records over that loop (a
// watched replay, a recorder).
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual void Collect(Machine& m, KeyRead read) = 0;
  virtual void Wait(Machine& m, std::optional<int64_t> deadline) = 0;
  virtual int64_t Now() = 0;
  virtual int64_t TimeOfDay() = 0;
  // The session's recording grew by `added` (whole lines), and would end
  // with `last` if the run ended now: for a front end that offers it.
  virtual void Recorded(std::string_view added, std::string_view last) = 0;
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
  void Recorded(std::string_view added, std::string_view last) override { inner_.Recorded(added, last); }

  // The program delays for `ms`: its clock moves on by exactly that, and
  // what was held back reaches the program, seen at the delay's end.
  void Delayed(Machine& m, int64_t ms);

  // The program is about to wait for a person: what is written so far goes
  // to the file.
  void Flush();

  // The recording so far, as its file would hold it if the run ended now,
  // and its last lines alone.
  std::string Text() const { return text_ + LastLines(); }
  std::string LastLines() const { return RecordingEndLines(stopped_, clock_, clock_ - lastStamp_); }

  // Writes the last lines and closes the file; a failure when the
  // recording did not reach it whole. Done when there was no file.
  Result<Done> Finish();

  int64_t Clock() const { return clock_; }

  // The run starts again (a watched recording going back): so does the
  // recording, from its clock line, and its file as it can
  // (OutputFile::StartAgain).
  void StartAgain();

 private:
  // The recording's start: its clock line, on the inner loop's time of day.
  void Begin();
  // Moves what the inner loop posted since `mark` out of the keyboard
  // into held_.
  struct Mark {
    size_t codes;
    bool breakNoted;
    bool inputEnded;
    bool stopped;
  };
  static Mark MarkOf(const Keyboard& k) { return {k.codes.size(), k.breakNoted, k.inputEnded, k.stopped}; }
  void Hold(Machine& m, const Mark& mark);
  // Whether anything held can reach the program.
  bool Holding() const;
  // Posts what is held, each key stamped with the clock as it stands.
  void Release(Machine& m);
  void Append(const std::string& lines);

  KeySource& inner_;
  std::unique_ptr<OutputFile> file_;
  int64_t start_ = 0;         // the time of day at the start, in whole hundredths
  int64_t clock_ = 0;         // the program's clock, ms since the start
  int64_t lastRead_ = -1;     // the moment of the last key read
  int64_t lastStamp_ = 0;     // the moment of the last key recorded
  std::vector<uint8_t> heldCodes_;
  bool heldBreak_ = false;
  bool heldEnd_ = false;
  bool heldStop_ = false;
  bool stopped_ = false;      // the stop reached the program
  std::string text_;          // the lines so far, the last ones to come
};

}  // namespace mvk
