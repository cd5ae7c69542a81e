#include "platform/files/statefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/wholefile.h"

namespace mvk {

namespace {

// Makes the folder and those above it that are missing, for the user alone.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string StateFile(std::string_view name) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The XDG rule: a path that is not absolute is to be ignored.
  if (state && state[0] == '/') return std::string(state) + "/morvikanta/" + std::string(name);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/morvikanta/" + std::string(name);
  return {};
}

std::optional<std::string> ReadStateFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Not waiting for anyone (a FIFO), and only a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  char text[64];
  size_t size = 0;
  ssize_t n;
  while (size < sizeof text && (n = ::read(fd, text + size, sizeof text - size)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      size = sizeof text;
      break;
    }
    size += static_cast<size_t>(n);
  }
  ::close(fd);
  if (size >= sizeof text) return std::nullopt;
  return std::string(text, size);
}

bool WriteStateFile(const std::string& path, const std::string& text) {
  const size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string::npos || slash == 0 || !MakeFolders(path.substr(0, slash))) return false;
  // Only a file of ours is replaced: what else stands there is let be.
  struct stat there {};
  if (::lstat(path.c_str(), &there) == 0 ? !S_ISREG(there.st_mode) : errno != ENOENT) return false;
  const std::string temporary = path + ".new." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool written = static_cast<bool>(WriteAll(fd, text));
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace mvk
