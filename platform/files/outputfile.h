// The files a run writes (the trace, the screenshot, the sound file): opened
// so that a run that never starts changes nothing that was there before, and
// written so that what stays behind is whole.
//
// - A file that already exists is emptied only when the run starts, and is
//   never removed; a file the run created is removed if the run never starts.
// - A device or a pipe (/dev/null, a FIFO) is written to as a stream and
//   never removed.
// - A name of a descriptor the program was given (/dev/stdout, /dev/stderr,
//   /dev/fd/N, /proc/self/fd/N) is written through that descriptor, as it
//   is: from where it stands, appending if it appends; never reopened,
//   emptied or removed. So `--trace /dev/stdout >> log` adds to the log.
// - An output written in one piece as the run ends (the screenshot) goes to a
//   new file beside it that is given the old file's owner and mode and is
//   renamed over it once it is whole. Where that cannot keep the old file as
//   it was (it has other names, it belongs to someone the new file cannot be
//   given to, its folder takes no new file), the whole picture is written
//   into the old file itself.
// - A symbolic link is followed: the file it names is written, the link stays.
//
// On the web page the files a run writes are the page's: it keeps each by
// the name it was given, as the run writes it (outputfile_page.cpp); there
// is nothing else there to keep whole, and nothing there is rewritten.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/result.h"

namespace mvk {

// What a path names, to tell two names of one file apart from two files:
// the device and inode of a file that exists, else its canonical path.
struct FileIdentity {
  bool exists = false;
  bool regular = false;  // a regular file (or one still to be made)
  dev_t device = 0;
  ino_t inode = 0;
  std::string canonical;  // where a new file would be made
  bool SameFile(const FileIdentity& other) const {
    if (exists != other.exists) return false;
    return exists ? device == other.device && inode == other.inode : canonical == other.canonical;
  }
};

// Follows `path` (symbolic links too, also dangling ones) to the file that
// writing to it would change; a failure when that cannot be written: a
// folder, or a folder that is not there.
Result<FileIdentity> IdentifyOutput(const std::string& path);

// The file that `path` names as it is now (links followed), to be told from
// the outputs; nothing when there is none.
std::optional<FileIdentity> ExistingFile(const std::string& path);

// The file, pipe or socket that standard output writes to, which an output
// may be too; nothing for a terminal, or a standard output that is closed.
std::optional<FileIdentity> StandardOutputFile();

// The descriptor that `path` names (/dev/stdout, /dev/fd/3, /proc/self/fd/3,
// or a link to one of them), whether or not it is open; nothing for any
// other path.
std::optional<int> NamedDescriptor(const std::string& path);

class OutputFile {
 public:
  enum class Mode {
    Stream,   // written as the run goes (the trace, the sound file)
    AtEnd,    // written in one piece as the run ends (the screenshot)
  };

  // Opens `path` for `option` (named in messages: "the trace file") without
  // changing anything that exists; a failure (one line) when it cannot be.
  static Result<std::unique_ptr<OutputFile>> Open(const std::string& option, const std::string& path, Mode mode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The run starts: an existing regular file is emptied. Until then, the
  // destructor takes away only what this object made.
  void Start();

  // Stream mode, from Start on: writes to the stream. The first write that
  // fails is noted, with why, for Finish to give as the output's failure;
  // nothing is written after it (a write into a pipe whose reader stopped,
  // cut short by an ending signal, would otherwise block again).
  void Write(const void* data, size_t size) {
    if (error_ == 0 && std::fwrite(data, 1, size, file_) != size) error_ = errno ? errno : EIO;
  }
  // Hands what is written so far to the file; a failure is noted as a
  // write's.
  void Flush() {
    if (error_ == 0 && std::fflush(file_) != 0) error_ = errno ? errno : EIO;
  }
  // A write has failed: what follows would be lost too.
  bool Failed() const { return error_ != 0; }
  // The run starts again (a watched recording going back): what the output
  // holds since it began is taken away where it is rewritable; a stream goes
  // on after what it has.
  void StartAgain();

  // Whether bytes written earlier can be written again (a WAV file's header,
  // once the length is known): in a file, unless it is one a descriptor
  // appends to; never in a pipe.
  bool Rewritable() const { return rewritable_; }
  // Of a rewritable output: how many of the bytes written so far reached the
  // file (all, unless a write failed), counted from where the output began.
  int64_t Reached();
  // Of a rewritable output: writes `bytes` again, `at` bytes from where the
  // output began; what stands after them stays, and later writes go on from
  // where they would have.
  void Rewrite(int64_t at, const std::string& bytes);
  // Of a rewritable output: moves what stands from `at` bytes on (from where
  // the output began) `count` bytes further, leaving room for a Rewrite
  // there; later writes go on after it. False where the file cannot be read
  // back (nothing changed), or where the move failed (the output's failure,
  // reported by Finish).
  bool MakeRoom(int64_t at, int64_t count);

  // AtEnd mode: writes `bytes` whole, beside the target, and renames it over
  // the target (a device or pipe is written directly).
  Result<Done> WriteWhole(const std::string& bytes);

  // Flushes and closes; a failure (one line, status 74) when not all that
  // was written reached the file. Called once, after the last write. With
  // `wholeLines`, a file of the program's own that was cut short (a full
  // disk, a limit on file sizes) is cut back to its last whole line. Once an
  // ending signal has come, a stream that takes nothing more (a pipe whose
  // reader stopped) holds the end back no longer than kStalledDisplayMs:
  // what it did not take is lost, and said so.
  Result<Done> Finish(bool wholeLines = false);

 private:
  OutputFile() = default;
  // `pattern`'s %s are the output, its path and the error's words.
  Failure FailureOf(const char* pattern, int err) const;
  Result<Done, SystemError> ReplaceWhole(const std::string& bytes);
  Result<Done, SystemError> WriteInPlace(const std::string& bytes);
  void CutToLastLine(int64_t end);
  bool Stalled();

  std::string option_;
  std::string path_;      // as given
  std::string target_;    // the file that is written (links followed)
  Mode mode_ = Mode::Stream;
  std::FILE* file_ = nullptr;
  bool created_ = false;    // this run made the file
  bool started_ = false;
  bool regular_ = false;    // a regular file of the program's own (not a descriptor's)
  bool inherited_ = false;  // written through a descriptor the program was given
  bool rewritable_ = false;
  bool inPlace_ = false;    // AtEnd: the old file itself is written
  int64_t origin_ = 0;      // where in the file the output began
  int error_ = 0;           // the first write that failed, for Finish to report
  mode_t keepMode_ = 0;     // AtEnd: the permissions and owner the file keeps
  uid_t keepOwner_ = 0;
  gid_t keepGroup_ = 0;
  bool hadFile_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace mvk
