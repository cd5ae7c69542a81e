#include "platform/files/outputfile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files/wholefile.h"
#include "platform/os/clock.h"
#include "platform/os/message.h"
#include "platform/os/signals.h"
#include "platform/os/words.h"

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

// Why a device or pipe opened without waiting is not there to write to.
std::string NotThere(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISFIFO(st.st_mode)) return Tr("nothing reads that pipe");
    // /dev/tty, the controlling terminal, of a process that has none (started
    // by cron, a service, setsid).
    if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(5, 0)) return Tr("this process has no controlling terminal");
  }
  return std::strerror(ENXIO);
}

}  // namespace

Result<FileIdentity> IdentifyOutput(const std::string& path) {
  const std::string shown = SafeForMessage(path);
  std::string target = path;
  for (int link = 0; link < kMaxLinks; ++link) {
    FileIdentity id;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        return Failure{FillIn(Tr("'%s' is a folder"), {shown})};
      }
      id.exists = true;
      id.regular = S_ISREG(st.st_mode);
      id.device = st.st_dev;
      id.inode = st.st_ino;
      id.canonical = id.regular ? RealPath(target) : target;
      return id;
    }
    if (errno != ENOENT) {
      return Failure{FillIn(Tr("'%s': %s"), {shown, std::strerror(errno)})};
    }
    // Not there: a link that points nowhere yet is followed to where the
    // file would be made.
    struct stat lst{};
    if (::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
      char buffer[PATH_MAX];
      const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
      if (n <= 0) {
        return Failure{FillIn(Tr("'%s': %s"), {shown, std::strerror(errno)})};
      }
      std::string next(buffer, static_cast<size_t>(n));
      if (next[0] != '/') next = SplitPath(target).first + "/" + next;
      target = next;
      continue;
    }
    const auto [folder, name] = SplitPath(target);
    const std::string realFolder = RealPath(folder);
    if (name.empty() || name == "." || name == "..") {
      return Failure{FillIn(Tr("'%s' names a folder"), {shown})};
    }
    if (realFolder.empty()) {
      return Failure{FillIn(Tr("the folder of '%s' is not there"), {shown})};
    }
    id.regular = true;
    id.canonical = (realFolder == "/" ? "" : realFolder) + "/" + name;
    return id;
  }
  return Failure{FillIn(Tr("'%s': too many levels of symbolic links"), {shown})};
}

namespace {

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.regular = S_ISREG(st.st_mode);
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

}  // namespace

std::optional<FileIdentity> ExistingFile(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityOf(st);
}

std::optional<FileIdentity> StandardOutputFile() {
  struct stat st{};
  if (::fstat(1, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return std::nullopt;
  return IdentityOf(st);
}

std::optional<int> NamedDescriptor(const std::string& path) {
  const std::string descriptors = "/proc/" + std::to_string(::getpid()) + "/fd";
  std::string at = path;
  for (int link = 0; link < kMaxLinks; ++link) {
    const auto [folder, name] = SplitPath(at);
    if (!name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos &&
        RealPath(folder) == descriptors) {
      return std::stoi(name);
    }
    // /dev/stdout and the like are links to the descriptor's name.
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    std::string next(buffer, static_cast<size_t>(n));
    if (next[0] != '/') next = folder + "/" + next;
    at = next;
  }
  return std::nullopt;
}

Failure OutputFile::FailureOf(const char* pattern, int err) const {
  return Failure{FillIn(pattern, {option_, SafeForMessage(path_), std::strerror(err)}), kExitOutputFailed};
}

Result<std::unique_ptr<OutputFile>> OutputFile::Open(const std::string& option, const std::string& path, Mode mode) {
  std::unique_ptr<OutputFile> out(new OutputFile());
  out->option_ = option;
  out->path_ = path;
  out->mode_ = mode;
  const auto cannot = [&](const std::string& why) {
    return Failure{FillIn(Tr("cannot write %s '%s': %s"), {option, SafeForMessage(path), why})};
  };

  int fd = -1;
  if (const auto given = NamedDescriptor(path)) {
    // The caller's own stream, shared: its offset, its appending, its file.
    const int flags = ::fcntl(*given, F_GETFL);
    if (flags < 0) return cannot(FillIn(Tr("descriptor %s is not open"), {std::to_string(*given)}));
    if ((flags & O_ACCMODE) == O_RDONLY) {
      return cannot(FillIn(Tr("descriptor %s is only for reading"), {std::to_string(*given)}));
    }
    fd = ::fcntl(*given, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return cannot(std::strerror(errno));
    out->inherited_ = true;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(flags & O_APPEND)) {
      out->origin_ = ::lseek(fd, 0, SEEK_CUR);
      out->rewritable_ = out->origin_ >= 0;
    }
  } else {
    const auto id = IdentifyOutput(path);
    if (!id) return Failure{FillIn(Tr("cannot write %s: %s"), {option, id.Why().message})};
    out->regular_ = id->regular;
    out->target_ = id->regular ? id->canonical : path;
    out->hadFile_ = id->exists;
    if (!id->regular) {
      // A device, a pipe or a socket: a stream, now as at the end. A FIFO
      // nobody reads would block the open; it is refused instead.
      fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0) return errno == ENXIO ? cannot(NotThere(path)) : cannot(std::strerror(errno));
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else if (mode == Mode::AtEnd) {
      // Made as the run ends; checked now.
      const std::string folder = SplitPath(out->target_).first;
      const bool folderTakesFiles = ::access(folder.c_str(), W_OK) == 0;
      if (!id->exists) {
        if (!folderTakesFiles) return cannot(std::strerror(errno));
        out->keepMode_ = 0666 & ~CurrentUmask();
        return out;
      }
      struct stat st{};
      if (::access(out->target_.c_str(), W_OK) != 0 || ::stat(out->target_.c_str(), &st) != 0) {
        return cannot(std::strerror(errno));
      }
      out->keepMode_ = st.st_mode & 07777;
      out->keepOwner_ = st.st_uid;
      out->keepGroup_ = st.st_gid;
      // A new file renamed over it would part it from its other names.
      out->inPlace_ = st.st_nlink > 1 || !folderTakesFiles;
      return out;
    } else {
      fd = ::open(out->target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
      if (fd >= 0) {
        out->created_ = true;
      } else if (errno == EEXIST) {
        // There after all: opened as it is, emptied only when the run starts.
        fd = ::open(out->target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      }
      if (fd < 0) return cannot(std::strerror(errno));
    }
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0) {
    out->device_ = st.st_dev;
    out->inode_ = st.st_ino;
    if (!out->inherited_) out->rewritable_ = S_ISREG(st.st_mode);
  }
  out->file_ = ::fdopen(fd, "w");
  if (!out->file_) {
    ::close(fd);
    return cannot(std::strerror(errno));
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

void OutputFile::StartAgain() {
  if (!file_ || !rewritable_ || error_ != 0) return;
  if (std::fflush(file_) != 0 || ::ftruncate(::fileno(file_), static_cast<off_t>(origin_)) != 0 ||
      std::fseek(file_, static_cast<long>(origin_), SEEK_SET) != 0) {
    error_ = errno ? errno : EIO;
  }
}

int64_t OutputFile::Reached() {
  std::fflush(file_);
  // What a failed write left unwritten is dropped, not written later.
  __fpurge(file_);
  const off_t at = ::lseek(::fileno(file_), 0, SEEK_CUR);
  return at < origin_ ? 0 : at - origin_;
}

void OutputFile::Rewrite(int64_t at, const std::string& bytes) {
  std::fflush(file_);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(::fileno(file_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(origin_ + at + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error_ == 0) error_ = n < 0 ? errno : EIO;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

bool OutputFile::MakeRoom(int64_t at, int64_t count) {
  std::fflush(file_);
  const int out = ::fileno(file_);
  // The output is open only to write; the file is read through its
  // descriptor's own name (also one the program was given).
  const int in = ::open(("/proc/self/fd/" + std::to_string(out)).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return false;
  const off_t end = ::lseek(out, 0, SEEK_CUR);
  const int64_t from = origin_ + at;
  std::vector<char> block(1 << 20);
  // From the end back, so that nothing is overwritten before it has moved.
  bool moved = end >= from;
  for (int64_t stop = end; moved && stop > from;) {
    const int64_t start = std::max<int64_t>(from, stop - static_cast<int64_t>(block.size()));
    const auto size = static_cast<size_t>(stop - start);
    moved = ::pread(in, block.data(), size, static_cast<off_t>(start)) == static_cast<ssize_t>(size) &&
            ::pwrite(out, block.data(), size, static_cast<off_t>(start + count)) == static_cast<ssize_t>(size);
    stop = start;
  }
  ::close(in);
  if (!moved) {
    if (error_ == 0) error_ = errno ? errno : EIO;
    return false;
  }
  ::lseek(out, static_cast<off_t>(end + count), SEEK_SET);
  return true;
}

// The whole of `bytes` in a new file beside the target, with the old file's
// owner and mode, renamed over it (EPERM: the new file cannot be the old
// one's).
Result<Done, SystemError> OutputFile::ReplaceWhole(const std::string& bytes) {
  const auto [folder, name] = SplitPath(target_);
  std::string temp = folder + "/." + name + ".XXXXXX";
  // A second ending signal would end the process at once, with the new file
  // half made: it waits until the file is renamed or taken away.
  const EndingSignalsHeld held;
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return SystemError{errno};
  auto made = WriteAll(fd, bytes);
  struct stat st{};
  if (made && hadFile_ && ::fstat(fd, &st) == 0 && (st.st_uid != keepOwner_ || st.st_gid != keepGroup_) &&
      ::fchown(fd, keepOwner_, keepGroup_) != 0) {
    made = SystemError{errno};
  }
  // After the owner, which clears the set-user-ID bits.
  if (made && ::fchmod(fd, keepMode_) != 0) made = SystemError{errno};
  if (::close(fd) != 0 && made) made = SystemError{errno};
  if (made && ::rename(temp.c_str(), target_.c_str()) != 0) made = SystemError{errno};
  if (!made) ::unlink(temp.c_str());
  return made;
}

// The whole of `bytes` into the old file itself, emptied first.
Result<Done, SystemError> OutputFile::WriteInPlace(const std::string& bytes) {
  const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemError{errno};
  struct stat st{};
  Result<Done, SystemError> written = kDone;
  if (::fstat(fd, &st) != 0) {
    written = SystemError{errno};
  } else if (!S_ISREG(st.st_mode)) {
    written = SystemError{EINVAL};
  } else if (::ftruncate(fd, 0) != 0) {
    written = SystemError{errno};
  } else {
    written = WriteAll(fd, bytes);
  }
  if (::close(fd) != 0 && written) written = SystemError{errno};
  return written;
}

Result<Done> OutputFile::WriteWhole(const std::string& bytes) {
  if (file_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
      return FailureOf(Tr("could not write %s '%s': %s"), errno);
    }
    return kDone;
  }
  auto written = inPlace_ ? WriteInPlace(bytes) : ReplaceWhole(bytes);
  // A file that cannot be replaced by one of the same owner (or at all, in
  // a folder where only its owner may) is written in place, as it is
  // writable: the picture is whole in memory by now.
  if (!written && !inPlace_ && written.Why().code == EPERM && hadFile_) written = WriteInPlace(bytes);
  if (!written) return FailureOf(Tr("could not write %s '%s': %s"), written.Why().code);
  return kDone;
}

void OutputFile::CutToLastLine(int64_t end) {
  // The output is open only to write; the file is read by its name.
  const int in = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return;  // the cut line stays; the failure is reported all the same
  char block[4096];
  while (end > origin_) {
    const int64_t from = std::max<int64_t>(origin_, end - static_cast<int64_t>(sizeof block));
    const ssize_t n = ::pread(in, block, static_cast<size_t>(end - from), static_cast<off_t>(from));
    if (n != end - from) break;
    if (const void* last = ::memrchr(block, '\n', static_cast<size_t>(n))) {
      end = from + (static_cast<const char*>(last) - block) + 1;
      break;
    }
    end = from;
  }
  ::close(in);
  if (::ftruncate(::fileno(file_), static_cast<off_t>(end)) != 0) {
    // As above.
  }
}

// After an ending signal: whether the stream takes no more within its time
// (a regular file always does).
bool OutputFile::Stalled() {
  if (regular_ || !EndingSignal()) return false;
  const int64_t giveUpAt = MonotonicMs() + kStalledDisplayMs;
  pollfd out{::fileno(file_), POLLOUT, 0};
  for (;;) {
    const int64_t left = giveUpAt - MonotonicMs();
    if (left <= 0) return true;
    const int r = ::poll(&out, 1, static_cast<int>(left));
    if (r > 0) return !(out.revents & POLLOUT);
    if (r < 0 && errno != EINTR) return false;  // not one to poll: as without the signal
  }
}

Result<Done> OutputFile::Finish(bool wholeLines) {
  if (!file_) return kDone;
  if (error_ == 0 && Stalled()) {
    // Dropped unwritten, so that closing does not wait for it either.
    __fpurge(file_);
    error_ = EINTR;
  }
  errno = 0;
  if (error_ == 0 && std::fflush(file_) != 0) error_ = errno ? errno : EIO;
  if (std::ferror(file_) && error_ == 0) error_ = EIO;
  if (error_ != 0 && wholeLines && regular_) CutToLastLine(origin_ + Reached());
  // What a failed output still holds would follow a gap: it stays unwritten.
  if (error_ != 0) __fpurge(file_);
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno;
  file_ = nullptr;
  if (error_ != 0) return FailureOf(Tr("could not write the whole of %s '%s': %s"), error_);
  return kDone;
}

}  // namespace mvk
