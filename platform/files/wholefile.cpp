#include "platform/files/wholefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/message.h"
#include "platform/os/signals.h"

namespace mvk {

Result<std::string> ReadWholeFile(const std::string& path, const std::string& what, size_t limit) {
  const auto fail = [&](const std::string& why) {
    return Failure{"cannot read the " + what + " '" + SafeForMessage(path) + "': " + why};
  };
  int fd;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR && !EndingSignal()) {
  }
  if (fd < 0) return fail(std::strerror(errno));
  std::string text;
  char buffer[1 << 16];
  int readError = 0;
  while (!EndingSignal()) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      readError = n < 0 ? errno : 0;
      break;
    }
    if (text.size() + static_cast<size_t>(n) > limit) {
      ::close(fd);
      return Failure{"the " + what + " '" + SafeForMessage(path) + "' is longer than " + std::to_string(limit >> 20) +
                     " MB"};
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (EndingSignal()) return fail(std::strerror(EINTR));
  if (readError) return fail(std::strerror(readError));
  return text;
}

}  // namespace mvk
