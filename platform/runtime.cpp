#include "platform/runtime.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/frontends/headless/headless.h"
#include "platform/frontends/terminal/terminal.h"
#include "platform/options.h"
#include "platform/png.h"
#include "platform/system.h"

#ifndef MORVIKANTA_VERSION
#define MORVIKANTA_VERSION "0.0"
#endif

namespace mvk {

namespace {

Runtime* gRuntime = nullptr;
std::vector<std::string> gArguments;
// The output files opened at start-up, taken away again if the run never starts.
std::vector<std::string> gCreatedFiles;

// A start-up failure: one line on standard error, exit status 2, nothing run
// and nothing left behind.
[[noreturn]] void StartupError(const std::string& line) {
  Runtime& rt = Rt();
  rt.trace.Close();
  if (rt.screenshot) std::fclose(rt.screenshot);
  rt.screenshot = nullptr;
  for (const std::string& path : gCreatedFiles) std::remove(path.c_str());
  gCreatedFiles.clear();
  std::cerr << "morvikanta: " << line << "\n";
  throw ProcessExit{2};
}

// The key script of a headless run, read and checked before anything else.
std::vector<KeyItem> LoadKeyScript(const Options& o) {
  std::string script;
  if (o.keysFile) {
    std::FILE* in = std::fopen(o.keysFile->c_str(), "rb");
    if (!in) StartupError("cannot read the key script file '" + *o.keysFile + "': " + std::strerror(errno));
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) script.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    const int readError = errno;
    std::fclose(in);
    if (failed) StartupError("cannot read the key script file '" + *o.keysFile + "': " + std::strerror(readError));
    // One final line end belongs to the file, not to the script.
    if (!script.empty() && script.back() == '\n') {
      script.pop_back();
      if (!script.empty() && script.back() == '\r') script.pop_back();
    }
  } else if (o.keys) {
    script = *o.keys;
  }
  std::string error;
  auto items = ParseKeyScript(script, error);
  if (!items) StartupError(error);
  return std::move(*items);
}

std::unique_ptr<Frontend> MakeFrontend(const Options& o, std::vector<KeyItem> script) {
  switch (o.frontend) {
    case FrontendKind::Headless:
      return MakeHeadlessFrontend(std::move(script), o.clockMs);
    case FrontendKind::Window:
      StartupError("the window front end is not part of this build; try --frontend=terminal");
    case FrontendKind::Default:
    case FrontendKind::Terminal: {
      std::string error;
      auto frontend = MakeTerminalFrontend(error);
      if (!frontend) StartupError(error);
      return frontend;
    }
  }
  return nullptr;
}

int FinishRun(int status) {
  Runtime& rt = Rt();
  if (rt.screenshot) {
    if (!WritePng(rt.screenshot, RenderScreen(rt.machine))) {
      std::cerr << "morvikanta: the screenshot could not be written\n";
    }
    std::fclose(rt.screenshot);
    rt.screenshot = nullptr;
  }
  if (rt.frontend) {
    rt.frontend->Sound(0);
    rt.frontend->Close(rt.machine);
  }
  rt.trace.Close();
  for (const std::string& line : rt.closingLines) std::cout << line << "\n";
  std::cout.flush();
  return status;
}

}  // namespace

Runtime& Rt() {
  if (!gRuntime) gRuntime = new Runtime();  // lives for the whole run
  return *gRuntime;
}

void ResetRuntime(std::unique_ptr<Frontend> frontend) {
  if (gRuntime && gRuntime->screenshot) std::fclose(gRuntime->screenshot);
  delete gRuntime;
  gRuntime = new Runtime();
  gRuntime->frontend = std::move(frontend);
}

int RunProgram(int argc, char** argv, void (*mainRoutine)()) {
  gArguments.assign(argv + 1, argv + argc);
  ResetRuntime(nullptr);
  try {
    mainRoutine();
    return FinishRun(0);
  } catch (const ProcessExit& e) {
    return FinishRun(e.status);
  } catch (const std::exception& e) {
    FinishRun(0);
    std::cerr << "morvikanta: internal error: " << e.what() << "\n";
    return 70;
  }
}

void RuntimeFailure(int code, uint16_t segment, uint16_t offset) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code, segment, offset);
  Runtime& rt = Rt();
  if (rt.frontend && rt.frontend->OutputBroken()) {
    // The console is gone; the message still reaches standard output.
    rt.closingLines.emplace_back(line);
    throw ProcessExit{code};
  }
  EndWithConsoleLine(line, code);
}

void EndWithConsoleLine(std::string_view line, int status) {
  Runtime& rt = Rt();
  for (char c : line) PutConsoleChar(static_cast<uint8_t>(c));
  PutConsoleChar(13);
  PutConsoleChar(10);
  rt.closingLines.emplace_back(line);
  throw ProcessExit{status};
}

}  // namespace mvk

void InitRuntimeServices() {
  std::string error;
  const auto options = mvk::ParseOptions(mvk::gArguments, error);
  if (!options) mvk::StartupError(error);
  if (options->help) {
    std::cout << mvk::UsageText();
    throw mvk::ProcessExit{0};
  }
  if (options->version) {
    std::cout << "morvikanta " << MORVIKANTA_VERSION << "\n";
    throw mvk::ProcessExit{0};
  }
  mvk::Runtime& rt = mvk::Rt();
  std::vector<mvk::KeyItem> script;
  if (options->frontend == mvk::FrontendKind::Headless) script = mvk::LoadKeyScript(*options);
  // The output files are opened now, so that a file that cannot be written
  // is found out before anything runs.
  if (options->tracePath) {
    if (!rt.trace.Open(*options->tracePath, error)) mvk::StartupError(error);
    mvk::gCreatedFiles.push_back(*options->tracePath);
  }
  if (options->screenshotPath) {
    rt.screenshot = std::fopen(options->screenshotPath->c_str(), "wb");
    if (!rt.screenshot) {
      mvk::StartupError("cannot write the screenshot file '" + *options->screenshotPath + "': " + std::strerror(errno));
    }
    mvk::gCreatedFiles.push_back(*options->screenshotPath);
  }
  rt.frontend = mvk::MakeFrontend(*options, std::move(script));
  mvk::gCreatedFiles.clear();
}
