#include "platform/files/trace.h"

#include "platform/machine/cp437.h"
#include "platform/os/digits.h"

namespace mvk {

void Trace::Attach(std::unique_ptr<OutputFile> file) {
  file_ = std::move(file);
  out_ = file_.get();
}

Result<Done> Trace::Finish() {
  out_ = nullptr;
  if (!file_) return kDone;
  auto whole = file_->Finish(/*wholeLines=*/true);
  file_.reset();
  return whole;
}

std::string Trace::Quote(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    const auto code = static_cast<uint8_t>(c);
    if (code == '"' || code == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (code < 32 || code == 127) {
      out += "\\x" + Digits(code, 2, 16);
    } else {
      AppendUtf8(out, Cp437ToUnicode(code));
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace mvk
