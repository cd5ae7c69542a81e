#include "platform/driver/driversearch.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/os/message.h"

namespace mvk {

// Where the driver file is looked for when the game names no folder: in the
// current folder, as always; then beside the program (a build folder); then
// in the installed data folder, found from the program's own folder first
// (so that a copy installed under any prefix, or moved whole, finds its own)
// and then where the build was configured to install it. The first good
// file is taken: a damaged one (an old driver of another program, say)
// hides no good one after it.
std::vector<std::string> DriverFileCandidates() {
  std::vector<std::string> files = {DriverFileIn("")};
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.rfind('/') + 1);
    files.push_back(DriverFileIn(dir));
#ifdef MORVIKANTA_DATA_FROM_PROGRAM
    files.push_back(DriverFileIn(dir + MORVIKANTA_DATA_FROM_PROGRAM));
#endif
  }
#ifdef MORVIKANTA_DATA_DIR
  files.push_back(DriverFileIn(MORVIKANTA_DATA_DIR));
#endif
  return files;
}

namespace {

// Nothing bigger is read as a driver file.
constexpr size_t kMaxDriverBytes = 1 << 16;

// Where no good driver was found: the folders looked in, and the folder the
// file belongs in (where installing the program puts it), for a person to
// mend it. The current folder is named as a path of its own.
std::string WhereTheDriverBelongs(const std::vector<std::string>& files) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  std::vector<std::filesystem::path> folders;
  for (const std::string& file : files) {
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!ec) folder = here / folder;  // the current folder's own name
    folder = folder.lexically_normal();
    if (folder.has_relative_path() && !folder.has_filename()) folder = folder.parent_path();  // no trailing '/'
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  std::string line = std::string("the graphics driver file ") + kDriverFileName + " was looked for in ";
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) line += ", ";
    line += folders[i].empty() ? std::string("the current folder") : SafeForMessage(folders[i].string());
    if (!ec && folders[i] == here.lexically_normal()) line += " (the current folder)";
  }
#ifdef MORVIKANTA_DATA_DIR
  std::filesystem::path home = std::filesystem::path(MORVIKANTA_DATA_DIR).lexically_normal();
  if (home.has_relative_path() && !home.has_filename()) home = home.parent_path();
  line += "; it belongs in " + SafeForMessage(home.string()) + ", where installing the program puts it";
#else
  line += "; it belongs beside the program";
#endif
  return line;
}

}  // namespace

Result<GraphicsDriver, DriverMissing> FindDriver(const std::vector<std::string>& files) {
  std::vector<std::string> faults;
  std::vector<std::pair<dev_t, ino_t>> tried;  // one file by two names is read once
  bool anyThere = false;
  for (const std::string& file : files) {
    // Only a regular file is a driver: a FIFO would block the read, a device
    // would never end. Opened without blocking, then looked at.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        faults.push_back("cannot read the graphics driver file '" + SafeForMessage(file) +
                         "': " + std::strerror(errno));
      }
      continue;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        std::find(tried.begin(), tried.end(), std::pair{st.st_dev, st.st_ino}) != tried.end()) {
      ::close(fd);
      continue;
    }
    tried.emplace_back(st.st_dev, st.st_ino);
    std::vector<uint8_t> bytes(static_cast<size_t>(kMaxDriverBytes) + 1);
    size_t got = 0;
    int readError = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) readError = errno;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    auto driver = readError ? std::nullopt : DecodeDriver(bytes);
    if (driver) return std::move(*driver);
    anyThere = true;
    faults.push_back(readError ? "cannot read the graphics driver file '" + SafeForMessage(file) +
                                     "': " + std::strerror(readError)
                               : "the graphics driver file '" + SafeForMessage(file) + "' is damaged");
  }
  faults.push_back(WhereTheDriverBelongs(files));
  return DriverMissing{anyThere ? DriverMissing::kInvalidDriver : DriverMissing::kFileNotFound, std::move(faults)};
}


}  // namespace mvk
