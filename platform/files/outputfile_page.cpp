// The outputs on the web page (outputfile.h): each is the page's, kept by
// the name the command line gives it (page.js). The stream hands what is
// written to the page as it is flushed; a page's output is never a folder,
// a device or a link, and is written once, in order.
#include <emscripten.h>

#include <cerrno>
#include <cstring>

#include "platform/files/outputfile.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

// `size` bytes more of the output `name`; `fresh`: the output starts, empty.
EM_JS(void, WebPageOutput, (const char* name, const char* data, int size, int fresh), {
  Module.page.output(UTF8ToString(name), HEAPU8.slice(data, data + size), fresh != 0);
});

namespace mvk {

namespace {

ssize_t WriteToPage(void* name, const char* data, size_t size) {
  WebPageOutput(static_cast<const std::string*>(name)->c_str(), data, static_cast<int>(size), 0);
  return static_cast<ssize_t>(size);
}

}  // namespace

// Every name is an output of its own, not there yet.
Result<FileIdentity> IdentifyOutput(const std::string& path) {
  FileIdentity id;
  id.regular = true;
  id.canonical = path;
  return id;
}

// The page gives the program no files and no descriptors.
std::optional<FileIdentity> ExistingFile(const std::string&) { return std::nullopt; }
std::optional<FileIdentity> StandardOutputFile() { return std::nullopt; }
std::optional<int> NamedDescriptor(const std::string&) { return std::nullopt; }

Result<std::unique_ptr<OutputFile>> OutputFile::Open(const std::string& option, const std::string& path, Mode mode) {
  std::unique_ptr<OutputFile> out(new OutputFile());
  out->option_ = option;
  out->path_ = path;
  out->mode_ = mode;
  out->file_ = ::fopencookie(&out->path_, "w", {nullptr, WriteToPage, nullptr, nullptr});
  if (!out->file_) {
    return Failure{FillIn(Tr("cannot write %s '%s': %s"), {option, SafeForMessage(path), std::strerror(errno)})};
  }
  return out;
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::Start() { WebPageOutput(path_.c_str(), nullptr, 0, 1); }

void OutputFile::StartAgain() { Start(); }

int64_t OutputFile::Reached() { return 0; }

void OutputFile::Rewrite(int64_t, const std::string&) {}

bool OutputFile::MakeRoom(int64_t, int64_t) { return false; }

Result<Done> OutputFile::WriteWhole(const std::string& bytes) {
  Write(bytes.data(), bytes.size());
  Flush();
  return kDone;
}

Result<Done> OutputFile::Finish(bool) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  return kDone;
}

}  // namespace mvk
