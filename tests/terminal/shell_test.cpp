// The real program started from a real shell (bash, with job control) in a
// terminal of the test's own: suspended and ended from the shell, started in
// the background, run as another account, and in terminals that cannot show
// it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/terminal/pty_read.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// bash, interactive, on a terminal of `size`; the test types into it and
// reads what it shows. Commands are run from the build folder.
class Shell {
 public:
  explicit Shell(winsize size = {25, 80, 0, 0}) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(127);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("COLORTERM");
      setenv("TERM", "xterm", 1);
      setenv("PS1", "$ ", 1);
      execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
  }
  ~Shell() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Types `line` and Enter.
  void Run(const std::string& line) { Type(line + "\r"); }
  void Type(const std::string& keys) const { (void)!write(master_, keys.data(), keys.size()); }

  // Where the screen's bytes stand now: ReadUntil looks from there.
  size_t Mark() const { return out_.size(); }

  // Reads what the terminal is sent until `text` has come after `from` (or
  // 30 s have passed).
  bool ReadUntil(const std::string& text, size_t from) {
    return mvk::test::ReadPtyUntil(master_, out_, text, from, std::chrono::seconds(30));
  }

  // The status a command line ends with, and the last one's: the shell
  // prints its $? (the quotes keep the line as typed from matching).
  int StatusOf(const std::string& line) { return Status(line + "; "); }
  int LastStatus() { return Status(""); }

  const std::string& Screen() const { return out_; }

  // The job the shell runs now (its first child).
  pid_t Job() const {
    const std::string task = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
    return std::atoi(ReadAll(task).c_str());
  }

 private:
  int Status(const std::string& before) {
    const size_t from = Mark();
    Run(before + "echo \"st\"\"atus $?.\"");
    if (!ReadUntil("status ", from)) return -1;
    const size_t at = out_.find("status ", from);
    if (!ReadUntil(".", at)) return -1;
    return std::atoi(out_.c_str() + at + 7);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
};

// A folder of the test's own that any account may write in.
std::string Folder(const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("morvikanta-shell-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::create_directories(path);
  chmod(path.c_str(), 0777);
  return path.string();
}

std::string Program() { return MORVIKANTA_BINARY; }

// Whether process `pid` catches `sig` (waiting up to 30 s for it to).
bool Catches(pid_t pid, int sig) {
  const auto end = Clock::now() + std::chrono::seconds(30);
  do {
    const std::string status = ReadAll("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("SigCgt:");
    if (at != std::string::npos && (std::strtoull(status.c_str() + at + 7, nullptr, 16) >> (sig - 1) & 1)) return true;
    usleep(10000);
  } while (Clock::now() < end);
  return false;
}

// The outputs a run ended by a signal leaves: the trace whole, a screenshot.
void ExpectWholeOutputs(const std::string& folder) {
  const std::string trace = ReadAll(folder + "/trace.txt");
  EXPECT_TRUE(trace.empty() || trace.back() == '\n') << "the trace is cut";
  EXPECT_EQ(ReadAll(folder + "/shot.png").substr(0, 4), "\x89PNG");
}

constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";

// The program's own ways of taking a terminal over: none may reach a
// terminal it must not touch.
bool TookTheTerminal(const std::string& screen) {
  for (const char* sequence : {"\x1b[?1049h", "\x1b[?1000h", "\x1b[c", "\x1b_G"}) {
    if (screen.find(sequence) != std::string::npos) return true;
  }
  return false;
}

// A game in the background is ended from the shell at once, by the signal,
// with its outputs whole, and without the terminal: suspended with Ctrl-Z
// (bash's kill also continues it, in the background), or started there with
// &. Stopped from outside (SIGSTOP) with the terminal taken, it leaves the
// alternate screen from the background once continued there. Continued in
// the background without a signal, it waits for fg, and then takes the
// terminal again and draws it whole.
TEST(ShellJobs, AGameInTheBackgroundLeavesTheTerminalAlone) {
  enum class Stop { CtrlZ, Sigstop, StartedInTheBackground };
  enum class Then { Kill, BgThenFg };
  struct Case {
    const char* name;
    Stop stop;
    Then then;
    int status;
  };
  for (const Case& c : {Case{"Ctrl-Z, kill %1", Stop::CtrlZ, Then::Kill, 143},
                        Case{"SIGSTOP, kill %1", Stop::Sigstop, Then::Kill, 143},
                        Case{"&, kill %1", Stop::StartedInTheBackground, Then::Kill, 143},
                        Case{"Ctrl-Z, bg, fg, Ctrl-C", Stop::CtrlZ, Then::BgThenFg, 255},
                        Case{"SIGSTOP, bg, fg, Ctrl-C", Stop::Sigstop, Then::BgThenFg, 255}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = Folder("jobs");
    Shell shell;
    ASSERT_TRUE(shell.ReadUntil("$ ", 0));
    const std::string run = "MORVIKANTA_GRAPHICS=blocks " + Program() + " --trace " + folder + "/trace.txt" +
                            " --screenshot " + folder + "/shot.png";
    size_t from = shell.Mark();
    if (c.stop == Stop::StartedInTheBackground) {
      shell.Run(run + " &");
      ASSERT_TRUE(shell.ReadUntil("[1] ", from));
      // Its ending signals caught, and the terminal's own (SIGCONT): it waits
      // in the background.
      ASSERT_TRUE(Catches(std::atoi(shell.Screen().c_str() + shell.Screen().find("[1] ", from) + 4), SIGCONT));
    } else {
      shell.Run(run);
      ASSERT_TRUE(shell.ReadUntil("Gjort av", from));
      shell.Type("\r");
      ASSERT_TRUE(shell.ReadUntil("Ditt drag...", from));
      if (c.stop == Stop::Sigstop) {
        kill(shell.Job(), SIGSTOP);
      } else {
        shell.Type("\x1a");
      }
      ASSERT_TRUE(shell.ReadUntil("Stopped", from));
    }
    from = shell.Mark();
    if (c.then == Then::Kill) {
      EXPECT_EQ(shell.StatusOf("kill -TERM %1; wait -f %1"), c.status);
    } else {
      shell.Run("bg");
      ASSERT_TRUE(shell.ReadUntil("&", from));
      if (c.stop == Stop::Sigstop) {
        ASSERT_TRUE(shell.ReadUntil(kLeaveAlternateScreen, from)) << "the game's screen kept in the background";
      }
      from = shell.Mark();
      shell.Run("fg");
      ASSERT_TRUE(shell.ReadUntil("Ditt drag...", from)) << "not drawn again: " << shell.Screen().substr(from);
      shell.Type("\x03");
      // Typed only at the prompt: the game flushes what it did not read.
      ASSERT_TRUE(shell.ReadUntil("^C", from));
      ASSERT_TRUE(shell.ReadUntil("$ ", shell.Screen().find("^C", from)));
      EXPECT_EQ(shell.LastStatus(), c.status);
    }
    const std::string after = shell.Screen().substr(from);
    if (c.stop == Stop::StartedInTheBackground) {
      EXPECT_FALSE(TookTheTerminal(after));
    } else if (c.stop == Stop::Sigstop) {
      EXPECT_NE(after.find(kLeaveAlternateScreen), std::string::npos) << "left on the game's screen";
    }
    ExpectWholeOutputs(folder);
    std::filesystem::remove_all(folder);
  }
}

// A terminal the program cannot open again by name (another account's, as
// after su): a terminal that stops reading in the middle of a frame still
// cannot hold the run, and the shell's own description of the terminal, made
// non-blocking while the game has it, gets its flags back on every way out.
// The other account's own copy of the program and its driver file, in a
// folder of the test's that any account can reach: the build may sit where
// only its owner can (a checkout under /root, mode 0700). Empty, with the
// reason in `why`, where that account cannot run it even there.
std::string CopyForAnotherAccount(const std::string& folder, std::string& why) {
  namespace fs = std::filesystem;
  const fs::path program = Program();
  const std::string copy = folder + "/morvikanta";
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  fs::copy_file(program.parent_path() / "EGAVGA.BGI", folder + "/EGAVGA.BGI", fs::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  chmod((folder + "/EGAVGA.BGI").c_str(), 0644);
  if (std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups test -x " + copy + " -a -r " + folder +
                   "/EGAVGA.BGI").c_str()) != 0) {
    why = "account 65534 cannot run " + copy + " (a folder on the way it cannot enter, or a noexec mount)";
    return "";
  }
  return copy;
}

TEST(ShellAccount, AnotherAccountsTerminalIsLeftAsItWas) {
  if (getuid() != 0) GTEST_SKIP() << "running the program as another account needs root";
  enum class End { StalledThenSigterm, CtrlC, Crash };
  struct Case {
    const char* name;
    End end;
    int status;
  };
  for (const Case& c : {Case{"a stalled frame, then SIGTERM", End::StalledThenSigterm, 143},
                        Case{"Ctrl-C", End::CtrlC, 255}, Case{"a crash (SIGSEGV)", End::Crash, 139}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = Folder("account");
    std::string why;
    const std::string program = CopyForAnotherAccount(folder, why);
    if (program.empty()) {
      std::filesystem::remove_all(folder);
      GTEST_SKIP() << why;
    }
    // Large sixel frames: the terminal's buffer fills at the board's first.
    Shell shell({60, 200, 4000, 2400});
    ASSERT_TRUE(shell.ReadUntil("$ ", 0));
    const std::string pidFile = folder + "/pid";
    size_t from = shell.Mark();
    shell.Run("cd " + folder + " && sh -c 'echo $$ > " + pidFile +
              "; exec setpriv --reuid=65534 --regid=65534 --clear-groups env MORVIKANTA_GRAPHICS=sixel " + program +
              " --trace " + folder + "/trace.txt --screenshot " + folder +
              "/shot.png'; echo \"st\"\"atus $?.\"; grep flags /proc/self/fdinfo/0");
    ASSERT_TRUE(shell.ReadUntil("Gjort av", from));
    const pid_t pid = std::atoi(ReadAll(pidFile).c_str());
    ASSERT_GT(pid, 0);
    shell.Type("\r");
    // The board's frame has begun; from now on nothing is read.
    ASSERT_TRUE(shell.ReadUntil("\x1bP", from));
    if (c.end == End::StalledThenSigterm) {
      // Watched through a descriptor of the process itself, which becomes
      // readable when it ends: its number, once free, may be another's.
      // (By system call: Debian 12's C library declares the wrappers for C
      // only.)
      const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
      ASSERT_GE(process, 0) << "pidfd_open: " << std::strerror(errno);
      const auto sent = Clock::now();
      syscall(SYS_pidfd_send_signal, process, SIGTERM, nullptr, 0);
      pollfd ended{process, POLLIN, 0};
      // It ends in a second; the rest is room for a loaded machine.
      EXPECT_EQ(poll(&ended, 1, 60000), 1) << "a stalled terminal held the run";
      close(process);
      std::printf("SIGTERM ended the stalled run in %.0f ms\n",
                  std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    } else if (c.end == End::CtrlC) {
      shell.Type("\x03");  // read once the frame is out
    } else {
      kill(pid, SIGSEGV);
    }
    ASSERT_TRUE(shell.ReadUntil("status " + std::to_string(c.status) + ".", from));
    ASSERT_TRUE(shell.ReadUntil("flags:", from));
    const std::string& screen = shell.Screen();
    const long flags = std::strtol(screen.c_str() + screen.find("flags:", from) + 6, nullptr, 8);
    EXPECT_EQ(flags & O_NONBLOCK, 0) << "the shell's terminal was left non-blocking";
    if (c.end != End::Crash) ExpectWholeOutputs(folder);
    std::filesystem::remove_all(folder);
  }
}

// A terminal that says it can show nothing, or says nothing, is refused in
// one line (status 2) before anything is sent to it: no queries, no
// alternate screen, no mouse modes.
TEST(ShellTerm, ATerminalThatCannotShowTheGameIsRefused) {
  struct Case {
    const char* prefix;
    const char* said;
  };
  for (const Case& c : {Case{"TERM=dumb", "this terminal is a dumb one (TERM=dumb), which cannot show the game"},
                        Case{"env -u TERM", "TERM is not set, so the terminal's kind is unknown"}}) {
    SCOPED_TRACE(c.prefix);
    Shell shell;
    ASSERT_TRUE(shell.ReadUntil("$ ", 0));
    const size_t from = shell.Mark();
    EXPECT_EQ(shell.StatusOf(std::string(c.prefix) + " " + Program()), 2);
    const std::string screen = shell.Screen().substr(from);
    EXPECT_NE(screen.find(std::string("morvikanta: ") + c.said), std::string::npos) << screen;
    EXPECT_FALSE(TookTheTerminal(screen)) << screen;
  }
}

}  // namespace
