#include "platform/outputs.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/message.h"

namespace mvk {

namespace {

// Links followed before a path counts as a loop.
constexpr int kMaxLinks = 40;

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string s = real;
  std::free(real);
  return s;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool FileIdentity::SameFile(const FileIdentity& other) const {
  if (exists != other.exists) return false;
  return exists ? device == other.device && inode == other.inode : canonical == other.canonical;
}

std::optional<FileIdentity> IdentifyOutput(const std::string& path, std::string& error) {
  const std::string shown = "'" + Shown(path) + "'";
  std::string target = path;
  for (int link = 0; link < kMaxLinks; ++link) {
    FileIdentity id;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        error = shown + " is a folder";
        return std::nullopt;
      }
      id.exists = true;
      id.regular = S_ISREG(st.st_mode);
      id.device = st.st_dev;
      id.inode = st.st_ino;
      id.canonical = id.regular ? RealPath(target) : target;
      return id;
    }
    if (errno != ENOENT) {
      error = shown + ": " + std::strerror(errno);
      return std::nullopt;
    }
    // Not there: a link that points nowhere yet is followed to where the
    // file would be made.
    struct stat lst{};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      char buffer[PATH_MAX];
      const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
      if (n <= 0) {
        error = shown + ": " + std::strerror(errno);
        return std::nullopt;
      }
      std::string next(buffer, static_cast<size_t>(n));
      if (next[0] != '/') next = SplitPath(target).first + "/" + next;
      target = next;
      continue;
    }
    const auto [folder, name] = SplitPath(target);
    const std::string realFolder = RealPath(folder);
    if (name.empty() || name == "." || name == "..") {
      error = shown + " names a folder";
      return std::nullopt;
    }
    if (realFolder.empty()) {
      error = "the folder of " + shown + " is not there";
      return std::nullopt;
    }
    id.regular = true;
    id.canonical = (realFolder == "/" ? "" : realFolder) + "/" + name;
    return id;
  }
  error = shown + ": too many levels of symbolic links";
  return std::nullopt;
}

std::string OutputFile::Failure(const std::string& what, int err) const {
  return what + " the " + option_ + " '" + Shown(path_) + "': " + std::strerror(err);
}

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& option, const std::string& path, Mode mode,
                                             std::string& error) {
  std::unique_ptr<OutputFile> out(new OutputFile());
  out->option_ = option;
  out->path_ = path;
  out->mode_ = mode;
  const auto id = IdentifyOutput(path, error);
  if (!id) {
    error = "cannot write the " + option + ": " + error;
    return nullptr;
  }
  out->regular_ = id->regular;
  out->target_ = id->regular ? id->canonical : path;
  out->hadFile_ = id->exists;

  int fd = -1;
  if (!id->regular) {
    // A device, a pipe or a socket: a stream, now as at the end. A FIFO
    // nobody reads would block the open; it is refused instead.
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      error = errno == ENXIO ? "cannot write the " + option + " '" + Shown(path) + "': nothing reads that pipe"
                             : out->Failure("cannot write", errno);
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else if (mode == Mode::AtEnd) {
    // Made beside the target as the run ends; checked now.
    const std::string folder = SplitPath(out->target_).first;
    if (::access(folder.c_str(), W_OK) != 0 || (id->exists && ::access(out->target_.c_str(), W_OK) != 0)) {
      error = out->Failure("cannot write", errno);
      return nullptr;
    }
    if (id->exists) {
      struct stat st{};
      if (::stat(out->target_.c_str(), &st) == 0) out->keepMode_ = st.st_mode & 07777;
    } else {
      out->keepMode_ = 0666 & ~CurrentUmask();
    }
    return out;
  } else {
    fd = ::open(out->target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      out->created_ = true;
    } else if (errno == EEXIST) {
      // There after all: opened as it is, emptied only when the run starts.
      fd = ::open(out->target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
      error = out->Failure("cannot write", errno);
      return nullptr;
    }
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0) {
    out->device_ = st.st_dev;
    out->inode_ = st.st_ino;
    out->seekable_ = S_ISREG(st.st_mode);
  }
  out->file_ = ::fdopen(fd, "w");
  if (!out->file_) {
    error = out->Failure("cannot write", errno);
    ::close(fd);
    return nullptr;
  }
  return out;
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (created_ && !started_) {
    // Only the file this run made, if it is still the one at the path.
    struct stat st{};
    if (::lstat(target_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(target_.c_str());
  }
}

void OutputFile::Start() {
  started_ = true;
  if (file_ && mode_ == Mode::Stream && regular_ && !created_) {
    if (::ftruncate(::fileno(file_), 0) != 0) {
      // Left as it was: the first write reports the failure.
    }
  }
}

bool OutputFile::WriteWhole(const std::string& bytes, std::string& error) {
  if (file_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
      error = Failure("could not write", errno);
      return false;
    }
    return true;
  }
  const auto [folder, name] = SplitPath(target_);
  std::string temp = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = Failure("could not write", errno);
    return false;
  }
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (err == 0 && ::fchmod(fd, keepMode_) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    error = Failure("could not write", err);
    return false;
  }
  return true;
}

bool OutputFile::Finish(std::string& error) {
  if (!file_) return true;
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const int err = errno;
  const bool closed = std::fclose(file_) == 0;
  const int closeErr = errno;
  file_ = nullptr;
  if (!flushed || !closed) {
    error = Failure("could not write the whole of", !flushed ? (err ? err : EIO) : closeErr);
    return false;
  }
  return true;
}

}  // namespace mvk
