#include "platform/trace.h"

#include <cerrno>
#include <cstring>

#include "platform/machine/cp437.h"

namespace mvk {

bool Trace::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the trace file '" + path + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

void Trace::Write(std::string_view line) {
  if (!file_) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
}

void Trace::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

std::string Trace::Quote(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    if (code == '"' || code == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (code < 32 || code == 127) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kHex[code >> 4]);
      out.push_back(kHex[code & 15]);
    } else {
      AppendUtf8(out, Cp437ToUnicode(code));
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace mvk
