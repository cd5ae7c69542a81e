// The files a run writes and reads: nothing that was there before is lost
// when the run never starts, what is written is whole or reported, and the
// driver file must be a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/outputfile.h"
#include "platform/os/message.h"
#include "platform/os/signals.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
}

// The program's process id, told by the child just before it starts the
// program, for a test that sends it a signal.
class ChildId {
 public:
  ChildId() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  ~ChildId() {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::function<void()> Tell() const {
    return [fd = fds_[1]] {
      const pid_t pid = getpid();
      (void)!write(fd, &pid, sizeof pid);
    };
  }
  pid_t Wait() const {
    pid_t pid = 0;
    return read(fds_[0], &pid, sizeof pid) == sizeof pid ? pid : 0;
  }

 private:
  int fds_[2];
};

// A folder of its own for each test, with the driver file in it.
class Folder : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempPath(testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::current_path() / "EGAVGA.BGI", dir_ / "EGAVGA.BGI");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }
  ProcessRun Run(const std::vector<std::string>& args, const std::function<void()>& inChild = nullptr) const {
    return RunProgramBinary(args, dir_.string(), inChild);
  }
  fs::path dir_;
};

using StartupFailure = Folder;

// Every way a run can fail to start, with outputs that were already there:
// a file, a link to a file, a device. Each stays exactly as it was.
TEST_F(StartupFailure, LeavesFilesThatWereThereAsTheyWere) {
  WriteFile(At("precious.txt"), "keep\n");
  WriteFile(At("old.png"), "an old picture");
  fs::create_symlink("precious.txt", At("link.txt"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no terminal", {"--trace", "precious.txt"}},
      {"no terminal, screenshot", {"--screenshot", "old.png"}},
      {"no terminal, through a link", {"--trace", "link.txt", "--screenshot", "old.png"}},
      {"a device", {"--trace", "/dev/null", "--screenshot", "old.png"}},
      {"a bad key script", {"--frontend=headless", "--keys", "\\q", "--trace", "precious.txt", "--screenshot", "old.png"}},
      {"a missing key file", {"--frontend=headless", "--keys-file", "none", "--trace", "link.txt"}},
      {"a bad sound option", {"--frontend=headless", "--sound=loud", "--trace", "precious.txt"}},
      {"an output in no folder", {"--frontend=headless", "--trace", "precious.txt", "--screenshot", "no/s.png"}},
      {"one file twice", {"--frontend=headless", "--trace", "precious.txt", "--screenshot", "precious.txt"}},
      {"one file twice, by a link", {"--frontend=headless", "--trace", "link.txt", "--sound-file", "precious.txt"}},
      {"the driver file", {"--frontend=headless", "--screenshot", "EGAVGA.BGI"}},
      {"the key file", {"--frontend=headless", "--keys-file", "precious.txt", "--trace", "precious.txt"}},
  };
  const std::string driver = ReadFile(At("EGAVGA.BGI"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessRun run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(ReadFile(At("precious.txt")), "keep\n");
    EXPECT_EQ(ReadFile(At("old.png")), "an old picture");
    EXPECT_TRUE(fs::is_symlink(At("link.txt")));
    EXPECT_EQ(fs::read_symlink(At("link.txt")), "precious.txt");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(ReadFile(At("EGAVGA.BGI")), driver);
    EXPECT_FALSE(fs::exists(At("no")));
  }
  // Nothing else appeared.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

// An ending signal the moment the start has made a file of its own (the
// program held there by ptrace, at the return of the call that made the
// sound file, after the trace was opened): the run ends by the signal, the
// new file is taken away and the old trace is as it was.
TEST_F(StartupFailure, AnEndingSignalAsTheStartMakesAFileLeavesNothingBehind) {
  WriteFile(At("old.trace"), "keep\n");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    const int devnull = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(devnull, fd);
    execl(MORVIKANTA_BINARY, MORVIKANTA_BINARY, "--frontend=headless", "--keys", "2\\r", "--trace", "old.trace",
          "--sound-file", "new.wav", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // held at its start
  if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "ptrace is not allowed here";
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  // From one system call's entry or return to the next, until the file is
  // there; a signal the program is sent on the way reaches it.
  int deliver = 0;
  while (!fs::exists(At("new.wav"))) {
    ASSERT_EQ(ptrace(PTRACE_SYSCALL, pid, nullptr, deliver), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended before it made the sound file: " << status;
    deliver = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
  }
  kill(pid, SIGTERM);
  ptrace(PTRACE_DETACH, pid, nullptr, 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(At("new.wav")));
  EXPECT_EQ(ReadFile(At("old.trace")), "keep\n");
}

using Outputs = Folder;

// A run that starts writes through a link into the file it names, into a
// device as a stream, and replaces an old screenshot.
TEST_F(Outputs, GoThroughLinksIntoDevicesAndOverOldFiles) {
  WriteFile(At("old-trace.txt"), std::string(100000, 'x'));
  fs::create_symlink("old-trace.txt", At("link.txt"));
  WriteFile(At("shot.png"), "old");
  const ProcessRun run =
      Run({"--frontend=headless", "--keys", "2\\r", "--trace", "link.txt", "--screenshot", "shot.png", "--sound-file",
           "/dev/null"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(fs::is_symlink(At("link.txt")));
  const std::string trace = ReadFile(At("old-trace.txt"));
  EXPECT_EQ(trace.rfind("SetTextMode 1\n", 0), 0u);
  EXPECT_EQ(trace.substr(trace.size() - 14), "ExitProgram 1\n");
  EXPECT_EQ(ReadPng(At("shot.png")).width, 640);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // No file of the screenshot's making is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

// Outputs that cannot be written whole: one line on standard error and a
// status that is not one of a normal run; an old screenshot is not replaced
// by a broken one.
TEST_F(Outputs, ThatCannotBeWrittenWholeAreReported) {
  WriteFile(At("shot.png"), "the good old picture");
  // Files may grow to 2000 bytes: the trace and the screenshot cannot.
  const auto smallFiles = [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const ProcessRun run =
      Run({"--frontend=headless", "--keys", "\\r", "--trace", "t.txt", "--screenshot", "shot.png"}, smallFiles);
  EXPECT_EQ(run.status, 74);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_NE(run.err.find("screenshot"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("trace"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(At("shot.png")), "the good old picture");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);

  const ProcessRun full = Run({"--frontend=headless", "--keys", "\\r", "--trace", "/dev/full"});
  EXPECT_EQ(full.status, 74);
  EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
}

TEST_F(Outputs, HelpAndVersionIntoAFullOrClosedOutputFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const ProcessRun full = Run({option}, [] {
      const int fd = open("/dev/full", O_WRONLY);
      dup2(fd, 1);
    });
    EXPECT_EQ(full.status, 74);
    EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;
    const ProcessRun closed = Run({option}, [] { close(1); });
    EXPECT_EQ(closed.status, 74);
  }
}

// An output that names a descriptor the program was given is written
// through it, from where it stands and in its own mode: what the file held
// stays, and the closing line (^C) goes to standard error when standard
// output is taken, never into the output.
TEST_F(Outputs, NamingADescriptorWritesThroughItAsItStands) {
  enum class Kind { Trace, Sound, Picture };
  struct Case {
    const char* name;
    std::vector<std::string> output;  // the option and the name
    int fd;                           // the descriptor named
    int flags;                        // how the file is open on it (at its end)
    Kind kind;
  };
  const Case cases[] = {
      {"appended to on standard output", {"--trace", "/dev/stdout"}, 1, O_WRONLY | O_APPEND, Kind::Trace},
      {"standard output after a line", {"--trace", "/dev/stdout"}, 1, O_WRONLY, Kind::Trace},
      {"standard error", {"--trace", "/dev/stderr"}, 2, O_WRONLY | O_APPEND, Kind::Trace},
      {"/dev/fd/N", {"--trace", "/dev/fd/5"}, 5, O_WRONLY | O_APPEND, Kind::Trace},
      {"/proc/self/fd/N", {"--trace", "/proc/self/fd/5"}, 5, O_WRONLY | O_APPEND, Kind::Trace},
      {"a sound file after a line", {"--sound-file", "/dev/stdout"}, 1, O_WRONLY, Kind::Sound},
      {"a screenshot after a line", {"--screenshot", "/dev/fd/5"}, 5, O_WRONLY, Kind::Picture},
  };
  const std::string log = At("log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(log, "keep\n");
    std::vector<std::string> args = {"--frontend=headless", "--keys", "\\r{wait 20}x"};
    args.insert(args.end(), c.output.begin(), c.output.end());
    const ProcessRun run = Run(args, [&] {
      const int fd = open(log.c_str(), c.flags);
      lseek(fd, 0, SEEK_END);
      dup2(fd, c.fd);
    });
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_NE((c.fd == 1 ? run.err : run.out).find("^C\n"), std::string::npos) << "the closing line is said";
    const std::string file = ReadFile(log);
    ASSERT_EQ(file.substr(0, 5), "keep\n") << "what the file held stays";
    const std::string written = file.substr(5);
    ASSERT_FALSE(written.empty());
    switch (c.kind) {
      case Kind::Trace:
        EXPECT_EQ(written.rfind("SetTextMode 1\n", 0), 0u);
        EXPECT_EQ(written.substr(written.size() - 14), "GetKey -> 120\n") << "all of it, and no more";
        break;
      case Kind::Sound: {
        const auto header = ReadWavHeader(written);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->riffBytes, written.size() - 8);
        EXPECT_EQ(header->dataBytes, written.size() - header->dataAt);
        EXPECT_GE(header->dataBytes, 20u * 96) << "the wait is in it";
        break;
      }
      case Kind::Picture:
        EXPECT_EQ(written.rfind("\x89PNG", 0), 0u);
        EXPECT_EQ(written.substr(written.size() - 8, 4), "IEND");
        break;
    }
  }
}

// A limit on file sizes and a pipe that nobody reads any more make writes
// fail, not end the run: one line for each output that failed, status 74,
// the other outputs whole, the trace cut at a whole line, the sound file's
// header true to what it holds, and nothing half made left behind.
TEST_F(Outputs, AFileSizeLimitOrAClosedPipeFailsOnlyThatOutput) {
  const std::vector<std::string> run = {"--frontend=headless", "--keys", "\\r{wait 100}x", "--trace", "t.txt",
                                        "--screenshot", "shot.png", "--sound-file", "s.wav"};
  ASSERT_EQ(Run(run).status, 255);
  const std::string wholeTrace = ReadFile(At("t.txt"));
  fs::remove(At("t.txt")), fs::remove(At("shot.png")), fs::remove(At("s.wav"));
  // As `ulimit -f` leaves it: SIGXFSZ not ignored.
  const ProcessRun limited = Run(run, [] {
    const rlimit limit{5000, 5000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(limited.status, 74);
  EXPECT_EQ(std::count(limited.err.begin(), limited.err.end(), '\n'), 3) << limited.err;
  const std::string trace = ReadFile(At("t.txt"));
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  EXPECT_EQ(wholeTrace.rfind(trace, 0), 0u) << "the start of the trace";
  const std::string wav = ReadFile(At("s.wav"));
  const auto header = ReadWavHeader(wav);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->dataBytes, (wav.size() - header->dataAt) / 2 * 2);
  EXPECT_FALSE(fs::exists(At("shot.png")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3) << "no new file half made";

  // `| head -1`: the trace's reader goes; the screenshot is still made.
  const ProcessRun piped =
      Run({"--frontend=headless", "--keys", "\\r", "--trace", "/dev/stdout", "--screenshot", "shot.png"}, [] {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) _exit(127);
        close(pipeFds[0]);
        dup2(pipeFds[1], 1);
      });
  EXPECT_EQ(piped.status, 74);
  EXPECT_EQ(piped.err, "^C\nmorvikanta: could not write the whole of the trace file '/dev/stdout': Broken pipe\n");
  EXPECT_EQ(ReadPng(At("shot.png")).width, 640);
}

// Why an output cannot be written is said as it is.
TEST_F(Outputs, ThatCannotBeOpenedSayWhy) {
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  struct Case {
    const char* output;
    std::function<void()> inChild;
    const char* why;
  };
  const Case cases[] = {
      {"/dev/tty", [] { setsid(); }, "this process has no controlling terminal"},
      {"fifo", nullptr, "nothing reads that pipe"},
      {"/dev/fd/200", nullptr, "descriptor 200 is not open"},
      {"/dev/stdin", nullptr, "descriptor 0 is only for reading"},  // /dev/null, to read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const ProcessRun run = Run({"--frontend=headless", "--trace", c.output}, c.inChild);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "morvikanta: cannot write the trace file '" + std::string(c.output) + "': " + c.why + "\n");
  }
}

// A run ended by a signal during a long wait stops writing its silence into
// the sound file (96 kB a second), and the file says what it holds.
TEST_F(Outputs, ALongWaitIntoTheSoundFileEndsOnASignal) {
  const ChildId child;
  std::thread ender([&] {
    const pid_t pid = child.Wait();
    while (!fs::exists(At("s.wav")) || fs::file_size(At("s.wav")) < (1 << 20)) std::this_thread::yield();
    kill(pid, SIGTERM);
  });
  const ProcessRun run = Run({"--frontend=headless", "--keys", "\\r{wait 1000000000}x", "--sound-file", "s.wav"},
                             [tell = child.Tell()] {
                               tell();
                               // Should the signal not stop it: 200 MB, not 96 GB.
                               const rlimit limit{200 << 20, 200 << 20};
                               setrlimit(RLIMIT_FSIZE, &limit);
                             });
  ender.join();
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  const std::string wav = ReadFile(At("s.wav"));
  const auto header = ReadWavHeader(wav);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->dataBytes, wav.size() - header->dataAt);
}

// A FIFO with a reader that reads nothing, full: every write into it blocks.
struct StalledPipe {
  int reader = -1, writer = -1;
  explicit StalledPipe(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(writer, block.data(), block.size()) > 0) {
    }
  }
  ~StalledPipe() { close(reader), close(writer); }
};

// The recording or the trace into a pipe whose reader stopped: an ending
// signal still ends the run (SIGTERM to one blocked in its write, which the
// signal cuts short; nothing more is written into a stream that failed), and
// the output is said to be cut short. (Before, the recording's last line
// blocked for good.)
TEST_F(Outputs, AStalledPipeHoldsNoSignalsEndBack) {
  const StalledPipe pipe(At("fifo"));
  ASSERT_GE(pipe.writer, 0);
  for (const char* option : {"--record", "--trace"}) {
    SCOPED_TRACE(option);
    const ChildId child;
    std::thread ender([&] {
      const pid_t pid = child.Wait();
      // Once it is held in its write into the pipe.
      const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
      while (ReadFile(wchan).find("pipe_write") == std::string::npos) std::this_thread::yield();
      kill(pid, SIGTERM);
    });
    const ProcessRun run = Run({"--frontend=headless", "--keys", "\\r", option, "fifo"}, child.Tell());
    ender.join();
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    EXPECT_NE(run.err.find("could not write the whole of the "), std::string::npos) << run.err;
  }
}

// Once an ending signal has come, a stream that takes nothing more is given
// up within its time as the output closes, and said to be cut short: a last
// line still to write does not hold the run's end.
TEST(OutputEnd, AStreamThatTakesNothingMoreAfterASignalIsGivenUp) {
  const std::string path = TempPath("stalled-fifo");
  std::remove(path.c_str());
  const StalledPipe pipe(path);
  ASSERT_GE(pipe.writer, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // held for good: the test fails, it does not hang
    CatchEndingSignals();
    auto out = OutputFile::Open("recording", path, OutputFile::Mode::Stream);
    if (!out) _exit(2);
    (*out)->Start();
    (*out)->Write("end 5\n", 6);
    raise(SIGTERM);
    const auto whole = (*out)->Finish();
    _exit(!whole && whole.Why().message.find("recording") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::remove(path.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// An old screenshot keeps what it was besides its picture: its other names
// (hard links), its owner and its mode; one in a folder that takes no new
// file is written in place. (Some cases change owners: as root only.)
TEST_F(Outputs, AnOldScreenshotKeepsItsNamesOwnerAndMode) {
  const bool root = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  const auto asNobody = [] {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(127);
  };
  const std::string shot = At("shot.png");
  struct Case {
    const char* name;
    bool asRootOnly;
    std::function<void()> setUp;
    std::function<void()> inChild;
    uid_t owner;  // what the file keeps
    mode_t mode;
  };
  const Case cases[] = {
      {"a file of two names", false, [&] { fs::create_hard_link(shot, At("other.png")); }, nullptr, geteuid(), 0644},
      {"someone else's file, as root", true,
       [&] {
         chown(shot.c_str(), kNobody, kNobody);
         chmod(shot.c_str(), 0604);
       },
       nullptr, kNobody, 0604},
      {"someone else's file open to all, in a folder open to all", true,
       [&] {
         chmod(shot.c_str(), 0666);
         chmod(dir_.c_str(), 0777);
       },
       asNobody, 0, 0666},
      {"a folder that takes no new file", false,
       [&] {
         chmod(shot.c_str(), 0666);
         chmod(dir_.c_str(), 0555);
       },
       asNobody, geteuid(), 0666},
  };
  const std::string program = CopyOfProgram(dir_.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asRootOnly && !root) continue;
    WriteFile(shot, "an old picture");
    chmod(shot.c_str(), 0644);
    c.setUp();
    const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys", "\\r", "--screenshot", shot},
                                            dir_.string(), c.inChild, program);
    chmod(dir_.c_str(), 0755);
    EXPECT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(ReadPng(shot).width, 640);
    struct stat st{};
    ASSERT_EQ(stat(shot.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (fs::exists(At("other.png"))) {
      EXPECT_TRUE(fs::equivalent(shot, At("other.png"))) << "still one file";
      fs::remove(At("other.png"));
    }
    fs::remove(shot);
  }
  // Nothing else appeared: the driver and the program.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

using Driver = Folder;

// Only a regular file is a driver: a pipe or a folder of that name is the
// graphics error at once, not a hang (run from a copy of the program, so
// that no driver stands beside it either).
TEST_F(Driver, ThatIsNoFileIsTheGraphicsError) {
  const std::string program = CopyOfProgram(dir_.string());
  for (const char* kind : {"fifo", "folder"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(At("EGAVGA.BGI"));
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(mkfifo(At("EGAVGA.BGI").c_str(), 0600), 0);
    } else {
      fs::create_directory(At("EGAVGA.BGI"));
    }
    const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys", "\\r", "--trace", "t.txt"},
                                            dir_.string(), nullptr, program);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "BGI Error: Graphics not initialized (use InitGraph)\n");
    EXPECT_NE(ReadFile(At("t.txt")).find("InitGraph 0 0 \"\" -> -3 0\n"), std::string::npos);
  }
}

// An output where the driver file is looked for would be taken for it, by
// this run and by every later one: it is refused, and the folder stays as
// it was. (The program's own driver, beside it, is the one found here.)
TEST_F(Driver, AnOutputWhereItIsLookedForIsRefused) {
  fs::remove(At("EGAVGA.BGI"));
  fs::create_symlink("EGAVGA.BGI", At("link"));  // names it, once it is there
  for (const std::vector<std::string>& output : std::vector<std::vector<std::string>>{
           {"--sound-file", "EGAVGA.BGI"}, {"--trace", "./EGAVGA.BGI"}, {"--screenshot", "link"}}) {
    SCOPED_TRACE(output[1]);
    std::vector<std::string> args = {"--frontend=headless", "--keys", "\\r"};
    args.insert(args.end(), output.begin(), output.end());
    const ProcessRun run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "morvikanta: " + output[0] + " '" + output[1] + "' is where the graphics driver file is looked for\n");
    EXPECT_FALSE(fs::exists(At("EGAVGA.BGI")));
  }
  const ProcessRun after = Run({"--frontend=headless", "--keys", "\\r"});
  EXPECT_EQ(after.status, 255) << after.out;
  EXPECT_EQ(after.out, "^C\n");
}

// A damaged driver file hides no good one after it. Where none is good, the
// BGI error stays as it is, and the lines after it name the damaged file
// and where the file was looked for and belongs: the folder the build
// installs it in, looked in last.
TEST_F(Driver, ADamagedOneHidesNoGoodOneAndIsNamedWhenNoneIsGood) {
  struct Case {
    const char* name;
    bool damagedHere;     // else there is none in the current folder
    std::string program;  // a copy stands alone, with no driver beside it
    int status;
    std::string out, err, initGraph;
  };
  const std::string bgiError = "BGI Error: Graphics not initialized (use InitGraph)\n";
  // Long folder names are cut in the middle, as every name from outside.
  const std::string lookedFor = "morvikanta: the graphics driver file EGAVGA.BGI was looked for in " +
                                SafeForMessage(dir_.string()) + " (the current folder), " +
                                SafeForMessage((dir_.parent_path() / "share" / "morvikanta").string()) + ", ";
  const Case cases[] = {
      {"the program's own beside it", true, "", 255, "^C\n", "", "InitGraph 0 0 \"\" -> 9 2\n"},
      {"none other", true, CopyOfProgram(dir_.string()), 1, bgiError,
       "morvikanta: the graphics driver file 'EGAVGA.BGI' is damaged\n" + lookedFor, "InitGraph 0 0 \"\" -> -4 0\n"},
      {"none at all", false, CopyOfProgram(dir_.string()), 1, bgiError, lookedFor, "InitGraph 0 0 \"\" -> -3 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(At("EGAVGA.BGI"));
    if (c.damagedHere) WriteFile(At("EGAVGA.BGI"), "an old driver of another program");
    const ProcessRun run = RunProgramBinary({"--frontend=headless", "--keys", "\\r", "--trace", "t.txt"},
                                            dir_.string(), nullptr, c.program);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(ReadFile(At("t.txt")).find(c.initGraph), std::string::npos);
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
    const size_t belongs = run.err.find("; it belongs in ");
    ASSERT_NE(belongs, std::string::npos) << run.err;
    const size_t home = belongs + std::string("; it belongs in ").size();
    const std::string installFolder = run.err.substr(home, run.err.find(", where", home) - home);
    EXPECT_TRUE(installFolder.ends_with("/share/morvikanta")) << run.err;
    EXPECT_EQ(run.err.substr(c.err.size()), installFolder + "; it belongs in " + installFolder +
                                                ", where installing the program puts it\n");
  }
}

using KeyScriptFile = Folder;

// A key script file is read in pieces up to 16 MB: an endless one is refused
// in one line; a FIFO read from ends by an ending signal as the run would.
TEST_F(KeyScriptFile, HasALimitAndItsReadEndsOnASignal) {
  const ProcessRun endless = Run({"--frontend=headless", "--keys-file", "/dev/zero"});
  EXPECT_EQ(endless.status, 2);
  EXPECT_EQ(endless.err, "morvikanta: the key script file '/dev/zero' is longer than 16 MB\n");

  const std::string fifo = At("keys");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const ChildId child;
  std::atomic<bool> ended = false;
  int writer = -1;
  std::thread ender([&] {
    const pid_t pid = child.Wait();
    // Opens once the program opens the FIFO to read (the ending signals
    // caught by then), which then waits for the script.
    writer = open(fifo.c_str(), O_WRONLY);
    if (!ended) kill(pid, SIGTERM);
  });
  const ProcessRun run = Run({"--frontend=headless", "--keys-file", "keys"}, child.Tell());
  ended = true;
  close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // sets the writer free, had the program not opened it
  ender.join();
  close(writer);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace mvk::test
