#include "tests/harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/run.h"
#include "platform/system.h"
#include "pictures-and-sounds/picture.h"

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
  // A fresh process starts with the graphics globals at zero.
  GraphDriver = 0;
  GraphMode = 0;
  GameRun run;
  const FrontendPart parts[] = {HeadlessPart()};
  run.status = RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu, &run.machine);
  run.trace = ReadLines(tracePath);
  std::remove(tracePath.c_str());
  return run;
}

void StartHeadless(const std::string& keys, int64_t clockMs) {
  auto items = ParseKeyScript(keys);
  if (!items) throw std::runtime_error(items.Why().message);
  StartRunWith(MakeHeadlessFrontend(std::move(*items), clockMs));
  InitConsoleService();
}

void KeepTrace() {
  gTracePath = TempPath("trace.txt");
  auto file = OutputFile::Open("trace file", gTracePath, OutputFile::Mode::Stream);
  if (!file) throw std::runtime_error(file.Why().message);
  (*file)->Start();
  TheRun().host.TheTrace().Attach(std::move(*file));
}

std::vector<std::string> TraceLines() {
  (void)TheRun().host.TheTrace().Finish();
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

Machine& TheMachine() { return TheRun().machine; }

ProcessRun RunProgramBinary(const std::vector<std::string>& args, const std::string& directory,
                            const std::function<void()>& inChild, const std::string& program) {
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
    // A test that would hang ends instead.
    alarm(60);
    // The same runs on a desktop as elsewhere: no window opens unless a
    // test names a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (inChild) inChild();
    std::vector<char*> argv;
    std::string binary = program.empty() ? MORVIKANTA_BINARY : program;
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

std::string CopyOfProgram(const std::string& directory) {
  const std::filesystem::path copy = std::filesystem::path(directory) / "morvikanta";
  std::filesystem::copy_file(MORVIKANTA_BINARY, copy, std::filesystem::copy_options::overwrite_existing);
  return copy.string();
}

std::string TextRow(const Machine& m, int row, int from, int to) {
  if (to == 0) to = m.text.columns + 1;
  std::string s;
  for (int col = from; col < to; ++col) s.push_back(static_cast<char>(m.text.At(col - 1, row - 1).ch));
  return s;
}

}  // namespace mvk::test

#include <zlib.h>

namespace mvk::test {

RgbImage ReadPng(const std::string& path) {
  const std::string file = ReadFile(path);
  RgbImage image;
  if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return image;
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(file[at]) << 24 | static_cast<uint8_t>(file[at + 1]) << 16 |
                                 static_cast<uint8_t>(file[at + 2]) << 8 | static_cast<uint8_t>(file[at + 3]));
  };
  std::string packed;
  int width = 0, height = 0;
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = be32(at);
    const std::string type = file.substr(at + 4, 4);
    if (type == "IHDR") {
      width = static_cast<int>(be32(at + 8));
      height = static_cast<int>(be32(at + 12));
    } else if (type == "IDAT") {
      packed += file.substr(at + 8, length);
    }
    at += 12 + length;
  }
  std::string raw(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3), '\0');
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size()) {
    return image;
  }
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * (1 + static_cast<size_t>(width) * 3) + 1 + static_cast<size_t>(x) * 3;
      image.pixels.push_back(
          Rgb{static_cast<uint8_t>(raw[at]), static_cast<uint8_t>(raw[at + 1]), static_cast<uint8_t>(raw[at + 2])});
    }
  }
  return image;
}

std::optional<WavHeader> ReadWavHeader(const std::string& file) {
  const auto u = [&](size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(file[at + static_cast<size_t>(i)]);
    return v;
  };
  if (file.size() < 12 || file.compare(8, 4, "WAVE") != 0) return std::nullopt;
  WavHeader h;
  h.rf64 = file.compare(0, 4, "RF64") == 0;
  if (!h.rf64 && file.compare(0, 4, "RIFF") != 0) return std::nullopt;
  h.riffBytes = u(4, 4);
  bool format = false;
  // The chunks, each padded to an even length, up to the samples.
  for (size_t at = 12; at + 8 <= file.size();) {
    const std::string id = file.substr(at, 4);
    uint64_t size = u(at + 4, 4);
    if (id == "ds64" && at == 12 && h.rf64 && size >= 28 && at + 36 <= file.size()) {
      h.riffBytes = u(at + 8, 8);
      h.dataBytes = u(at + 16, 8);
    } else if (id == "fmt " && size >= 16 && at + 24 <= file.size()) {
      format = u(at + 8, 2) == 1 && u(at + 10, 2) == 1 && u(at + 12, 4) == 48000 && u(at + 22, 2) == 16;
    } else if (id == "data") {
      if (!h.rf64) h.dataBytes = size;
      h.dataAt = at + 8;
      return format ? std::optional(h) : std::nullopt;
    } else if (h.rf64 && at == 12) {
      return std::nullopt;  // RF64 opens with its ds64 chunk
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace mvk::test

#include <gtest/gtest.h>

#include "board/board.h"

namespace mvk::test {

const std::vector<std::string> kFullBoardNoFour = {
    "PPHPHHP", "HPPHPHH", "HHHPPHH", "HPPHHPH", "PHHPHPP", "HHPHPPP",
};

void SetBoardPicture(const std::vector<std::string>& rows) {
  ClearBoard();
  for (int i = 0; i < 6; ++i) {
    for (int column = 1; column <= 7; ++column) {
      const char ch = rows[static_cast<size_t>(i)][static_cast<size_t>(column - 1)];
      if (ch == 'P') Board[column][6 - i] = ProgramDisc;
      if (ch == 'H') Board[column][6 - i] = PlayerDisc;
    }
  }
}

void ExpectDiscDrawn(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int x, int y,
                     uint8_t colour, int rowsBelow) {
  auto at = [&](const std::vector<uint8_t>& frame, int dx, int dy) {
    return static_cast<int>(frame[static_cast<size_t>((y + dy) * 640 + x + dx)]);
  };
  EXPECT_EQ(at(before, 0, 0), 0) << "the hole was black";
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{
           {0, 0}, {23, 0}, {-23, 0}, {0, 23}, {0, -23}, {16, 16}, {-16, -16}, {25, 0}, {-25, 0}, {0, 25}, {0, -25}}) {
    EXPECT_EQ(at(after, dx, dy), colour) << dx << "," << dy;
  }
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{27, 0}, {-27, 0}, {0, 27}, {0, -27}, {20, 20}}) {
    EXPECT_EQ(at(after, dx, dy), at(before, dx, dy)) << dx << "," << dy;
  }
  for (int py = 0; py < rowsBelow; ++py) {
    for (int px = 0; px < 640; ++px) {
      const size_t i = static_cast<size_t>(py * 640 + px);
      if (after[i] == before[i]) continue;
      ASSERT_LE((px - x) * (px - x) + (py - y) * (py - y), 26 * 26) << "changed at " << px << "," << py;
      ASSERT_EQ(after[i], colour) << px << "," << py;
    }
  }
}

}  // namespace mvk::test
