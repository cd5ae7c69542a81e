#include "platform/frontends/window/remembered.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace mvk {

namespace {

// Reads a whole number at `at`, and the one space after it.
std::optional<int> Number(std::string_view text, size_t& at) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() + at || end == text.data() + text.size() || *end != ' ') {
    return std::nullopt;
  }
  at = static_cast<size_t>(end - text.data()) + 1;
  return value;
}

// Makes the folder and those above it that are missing, for the user alone.
bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

bool Rememberable(int width, int height) {
  return width >= kRememberedMinWidth && height >= kRememberedMinHeight && width <= kRememberedMax &&
         height <= kRememberedMax;
}

std::string WindowStateFile() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The XDG rule: a path that is not absolute is to be ignored.
  if (state && state[0] == '/') return std::string(state) + "/morvikanta/window";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/morvikanta/window";
  return {};
}

std::optional<WindowState> ParseWindowState(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  size_t at = 0;
  const auto width = Number(text, at);
  if (!width) return std::nullopt;
  const auto height = Number(text, at);
  if (!height || !Rememberable(*width, *height)) return std::nullopt;
  const std::string_view mode = text.substr(at);
  if (mode != "window" && mode != "full-screen") return std::nullopt;
  return WindowState{*width, *height, mode == "full-screen"};
}

std::string FormatWindowState(const WindowState& state) {
  return std::to_string(state.width) + " " + std::to_string(state.height) +
         (state.fullScreen ? " full-screen\n" : " window\n");
}

std::optional<WindowState> ReadWindowState(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Not waiting for anyone (a FIFO), and only a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // The file is one short line: anything longer is no file of ours.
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
  return ParseWindowState(std::string_view(text, size));
}

bool WriteWindowState(const std::string& path, const WindowState& state) {
  const size_t slash = path.rfind('/');
  if (path.empty() || slash == std::string::npos || slash == 0 || !MakeFolders(path.substr(0, slash))) return false;
  // Only a file of ours is replaced: what else stands there is let be.
  struct stat there {};
  if (::lstat(path.c_str(), &there) == 0 ? !S_ISREG(there.st_mode) : errno != ENOENT) return false;
  const std::string temporary = path + ".new." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const std::string text = FormatWindowState(state);
  bool written = true;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  written = ::fsync(fd) == 0 && written;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace mvk
