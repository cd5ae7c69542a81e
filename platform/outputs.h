// The files a run writes (the trace, the screenshot, the sound file): opened
// so that a run that never starts changes nothing that was there before, and
// written so that what stays behind is whole.
//
// - A file that already exists is emptied only when the run starts, and is
//   never removed; a file the run created is removed if the run never starts.
// - A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written to as a
//   stream and never removed.
// - An output written in one piece as the run ends (the screenshot) goes to a
//   new file beside it that is renamed over it once it is whole.
// - A symbolic link is followed: the file it names is written, the link stays.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mvk {

// What a path names, to tell two names of one file apart from two files:
// the device and inode of a file that exists, else its canonical path.
struct FileIdentity {
  bool exists = false;
  bool regular = false;  // a regular file (or one still to be made)
  dev_t device = 0;
  ino_t inode = 0;
  std::string canonical;  // where a new file would be made
  bool SameFile(const FileIdentity& other) const;
};

// Follows `path` (symbolic links too, also dangling ones) to the file that
// writing to it would change. Nothing, with `error` set, when that cannot be
// written: a folder, or a folder that is not there.
std::optional<FileIdentity> IdentifyOutput(const std::string& path, std::string& error);

class OutputFile {
 public:
  enum class Mode {
    Stream,   // written as the run goes (the trace, the sound file)
    AtEnd,    // written in one piece as the run ends (the screenshot)
  };

  // Opens `path` for `option` (named in messages) without changing anything
  // that exists. Nothing, with `error` set to one line, when it cannot be.
  static std::unique_ptr<OutputFile> Open(const std::string& option, const std::string& path, Mode mode,
                                          std::string& error);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The run starts: an existing regular file is emptied. Until then, the
  // destructor takes away only what this object made.
  void Start();

  // The stream to write (Stream mode: from Start on; AtEnd mode: in Finish).
  std::FILE* File() { return file_; }
  // Seeks back to rewrite a header once the length is known (a WAV file's);
  // false where the output cannot seek (a pipe).
  bool Seekable() const { return seekable_; }

  // AtEnd mode: writes `bytes` whole, beside the target, and renames it over
  // the target (a device or pipe is written directly).
  bool WriteWhole(const std::string& bytes, std::string& error);

  // Flushes and closes; false with `error` set (one line) when not all that
  // was written reached the file. Called once, after the last write.
  bool Finish(std::string& error);

  const std::string& Path() const { return path_; }

 private:
  OutputFile() = default;
  std::string Failure(const std::string& what, int err) const;

  std::string option_;
  std::string path_;      // as given
  std::string target_;    // the file that is written (links followed)
  Mode mode_ = Mode::Stream;
  std::FILE* file_ = nullptr;
  bool created_ = false;  // this run made the file
  bool started_ = false;
  bool regular_ = false;
  bool seekable_ = false;
  mode_t keepMode_ = 0;  // the permissions an existing file had
  bool hadFile_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace mvk
