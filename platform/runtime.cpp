#include "platform/runtime.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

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

// A start-up failure: one line on standard error, exit status 2, nothing run.
[[noreturn]] void StartupError(const std::string& line) {
  std::cerr << "morvikanta: " << line << "\n";
  throw ProcessExit{2};
}

std::unique_ptr<Frontend> MakeFrontend(const Options& o) {
  switch (o.frontend) {
    case FrontendKind::Headless: {
      std::string script;
      if (o.keysFile) {
        std::ifstream in(*o.keysFile, std::ios::binary);
        if (!in) StartupError("cannot read the key script file '" + *o.keysFile + "': " + std::strerror(errno));
        script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) StartupError("cannot read the key script file '" + *o.keysFile + "'");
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
      return MakeHeadlessFrontend(std::move(*items), o.clockMs);
    }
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
  Runtime& rt = Rt();
  if (rt.screenshot) std::fclose(rt.screenshot);
  rt.trace.Close();
  rt.~Runtime();
  new (&rt) Runtime();
  rt.frontend = std::move(frontend);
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
  // The output files are opened now, so that a file that cannot be written
  // is found out before anything runs.
  if (options->tracePath && !rt.trace.Open(*options->tracePath, error)) mvk::StartupError(error);
  if (options->screenshotPath) {
    rt.screenshot = std::fopen(options->screenshotPath->c_str(), "wb");
    if (!rt.screenshot) {
      mvk::StartupError("cannot write the screenshot file '" + *options->screenshotPath + "': " + std::strerror(errno));
    }
  }
  rt.frontend = mvk::MakeFrontend(*options);
}
