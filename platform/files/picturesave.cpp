// The screen saved as a picture file on this computer (picturefile.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/files/picturefile.h"
#include "platform/files/wholefile.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

// Pictures of one second beyond this many are none of a person's.
constexpr int kMostInASecond = 1000;

bool IsFolder(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The pictures folder: the environment's, user-dirs.dirs's (its last line
// that names one, as xdg-user-dir reads it), the home folder.
std::string PicturesFolder(const std::string& home) {
  const char* named = std::getenv("XDG_PICTURES_DIR");
  if (named && named[0] == '/' && IsFolder(named)) return named;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string dirs = config && config[0] == '/' ? std::string(config) + "/user-dirs.dirs"
                           : home.empty()             ? std::string()
                                                      : home + "/.config/user-dirs.dirs";
  std::optional<std::string> folder;
  if (!dirs.empty()) {
    std::ifstream in(dirs);
    for (std::string line; std::getline(in, line);) {
      if (auto found = PicturesFolderIn(line, home)) folder = std::move(found);
    }
  }
  if (folder && IsFolder(*folder)) return *folder;
  return IsFolder(home) ? home : std::string();
}

// `path` as a person reads it: the home folder as "~".
std::string AsPersonReadsIt(const std::string& path, const std::string& home) {
  const bool inHome = !home.empty() && home != "/" && path.rfind(home + "/", 0) == 0;
  return SafeForMessage(inHome ? "~" + path.substr(home.size()) : path);
}

}  // namespace

Result<std::string> SavePicture(const std::string& png, std::time_t when) {
  const char* homeNamed = std::getenv("HOME");
  const std::string home = homeNamed && homeNamed[0] == '/' ? homeNamed : "";
  const std::string folder = PicturesFolder(home);
  if (folder.empty()) return Failure{Tr("there is neither a pictures folder nor a home folder to save it in")};
  std::tm local{};
  localtime_r(&when, &local);
  for (int count = 1; count <= kMostInASecond; ++count) {
    const std::string path = (folder == "/" ? "" : folder) + "/" + PictureName(local, count);
    // A new file, never one that is there (nor a link's target).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    const auto cannot = [&](int error) {
      return Failure{FillIn(Tr("cannot write '%s': %s"), {AsPersonReadsIt(path, home), std::strerror(error)})};
    };
    if (fd < 0) return cannot(errno);
    const auto written = WriteAll(fd, png);
    int error = written ? 0 : written.Why().code;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      ::unlink(path.c_str());
      return cannot(error);
    }
    return AsPersonReadsIt(path, home);
  }
  return Failure{FillIn(Tr("%s holds too many pictures of this second"), {AsPersonReadsIt(folder, home)})};
}

}  // namespace mvk
