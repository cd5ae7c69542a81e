// The call trace: one line for each call that the game makes to a platform
// service, written by the services themselves when a trace file was asked for.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace mvk {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace() { Close(); }

  // Opens (creates or empties) the file; false with `error` set when it
  // cannot be written.
  bool Open(const std::string& path, std::string& error);
  bool On() const { return file_ != nullptr; }
  void Write(std::string_view line);
  void Close();

  // A code page 437 text as the trace shows it: in double quotes, as UTF-8,
  // '"' and '\' escaped with '\', codes below 32 and 127 as \xHH.
  static std::string Quote(std::string_view cp437);

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace mvk
