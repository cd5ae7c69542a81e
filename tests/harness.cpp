#include "tests/harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace mvk::test {

namespace {

std::string gTracePath;

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string DrainFd(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/morvikanta-test-" + std::to_string(getpid()) + "-" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

GameRun RunGame(const std::string& keys, const std::string& clock) {
  const std::string tracePath = TempPath("game-trace.txt");
  std::vector<std::string> args = {"morvikanta", "--frontend=headless", "--keys", keys, "--clock", clock,
                                   "--trace", tracePath};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  GameRun run;
  run.status = RunProgram(static_cast<int>(argv.size()), argv.data(), RunMenu);
  run.trace = ReadLines(tracePath);
  run.machine = Rt().machine;
  std::remove(tracePath.c_str());
  return run;
}

void StartHeadless(const std::string& keys, int64_t clockMs) {
  std::string error;
  auto items = ParseKeyScript(keys, error);
  if (!items) throw std::runtime_error(error);
  ResetRuntime(MakeHeadlessFrontend(std::move(*items), clockMs));
  InitConsoleService();
}

void KeepTrace() {
  gTracePath = TempPath("trace.txt");
  std::string error;
  if (!Rt().trace.Open(gTracePath, error)) throw std::runtime_error(error);
}

std::vector<std::string> TraceLines() {
  Rt().trace.Close();
  auto lines = ReadLines(gTracePath);
  std::remove(gTracePath.c_str());
  return lines;
}

std::optional<int> ExitStatus(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProcessExit& e) {
    return e.status;
  }
  return std::nullopt;
}

Machine& TheMachine() { return Rt().machine; }

ProcessRun RunProgramBinary(const std::vector<std::string>& args, const std::string& directory) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    close(out[0]), close(err[0]), close(out[1]), close(err[1]);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    std::string binary = MORVIKANTA_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]), close(err[1]);
  ProcessRun run;
  // The outputs are small; read stdout then stderr.
  run.out = DrainFd(out[0]);
  run.err = DrainFd(err[0]);
  close(out[0]), close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string TextRow(const Machine& m, int row, int from, int to) {
  if (to == 0) to = m.text.columns + 1;
  std::string s;
  for (int col = from; col < to; ++col) s.push_back(static_cast<char>(m.text.At(col - 1, row - 1).ch));
  return s;
}

}  // namespace mvk::test
