// The call trace: one line for each call that the game makes to a platform
// service, written by the services themselves when a trace file was asked for.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/outputfile.h"
#include "platform/os/result.h"

namespace mvk {

class Trace {
 public:
  // From now on the lines go to `file` (already started).
  void Attach(std::unique_ptr<OutputFile> file);
  bool On() const { return out_ != nullptr; }
  void Write(std::string_view line) {
    out_->Write(line.data(), line.size());
    out_->Write("\n", 1);
  }
  // Hands what is written so far to the file: the program is about to wait
  // for a person, and whoever watches the run (a test) sees every line.
  void Flush() {
    if (out_) out_->Flush();
  }
  // Closes the file; a failure when the trace did not reach it whole (then
  // it ends on its last whole line, where it is a file of the program's
  // own). Done when there was none.
  Result<Done> Finish();
  // The run starts again: so does its trace, as its file can (OutputFile).
  void StartAgain() {
    if (out_) out_->StartAgain();
  }

  // A code page 437 text as the trace shows it: in double quotes, as UTF-8,
  // '"' and '\' escaped with '\', codes below 32 and 127 as \xHH.
  static std::string Quote(std::string_view cp437);

 private:
  std::unique_ptr<OutputFile> file_;
  OutputFile* out_ = nullptr;
};

}  // namespace mvk
