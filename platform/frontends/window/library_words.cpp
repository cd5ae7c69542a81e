#include "platform/frontends/window/library_words.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace mvk {

LibraryWords::LibraryWords() {
  held_ = ::memfd_create("morvikanta-library-words", MFD_CLOEXEC);
  if (held_ < 0) return;
  std::fflush(stderr);
  saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || ::dup2(held_, 2) < 0) {
    if (saved_ >= 0) ::close(saved_);
    ::close(held_);
    held_ = saved_ = -1;
  }
}

LibraryWords::~LibraryWords() { Take(); }

std::string LibraryWords::Take() {
  std::string text;
  if (held_ < 0) return text;
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
  char chunk[512];
  ssize_t n;
  for (off_t at = 0; (n = ::pread(held_, chunk, sizeof chunk, at)) > 0; at += n) text.append(chunk, static_cast<size_t>(n));
  ::close(held_);
  held_ = saved_ = -1;
  return text;
}

}  // namespace mvk
