#include "platform/runtime.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/os/message.h"
#include "platform/files/png.h"
#include "platform/host/recorder.h"
#include "platform/os/signals.h"
#include "platform/system.h"

#ifndef MORVIKANTA_VERSION
#define MORVIKANTA_VERSION "0.0"
#endif

namespace mvk {

namespace {

std::vector<std::string> gArguments;
std::span<const FrontendPart> gParts;

// A start-up failure: one line on standard error, exit status 2, nothing run.
// Whatever was opened on the way is closed by its owner, and only what the
// run itself made is taken away.
[[noreturn]] void StartupError(const std::string& line) {
  std::fprintf(stderr, "morvikanta: %s\n", line.c_str());
  throw ProcessExit{kExitUsage};
}

// --help and --version: into a full or closed standard output, the write
// error is the result, as with the standard tools.
[[noreturn]] void PrintAndEnd(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "morvikanta: cannot write to standard output: %s\n", std::strerror(errno));
    throw ProcessExit{kExitOutputFailed};
  }
  throw ProcessExit{0};
}

std::string FrontendHelp() {
  std::string text;
  for (const FrontendPart& part : gParts) text += part.help;
  return text;
}

// The parts to try, in order: the one --frontend names, or each that plays
// by default (a window where a desktop display is named, then the
// terminal), so that a display that cannot be reached leaves the terminal.
std::vector<const FrontendPart*> PartsToTry(const Options& o) {
  std::vector<const FrontendPart*> parts;
  std::string built;
  for (const FrontendPart& part : gParts) {
    if (o.frontend.empty() ? part.playsByDefault && part.playsByDefault() : o.frontend == part.name) {
      parts.push_back(&part);
    }
    built += std::string(built.empty() ? "" : ", ") + part.name;
  }
  if (!parts.empty()) return parts;
  if (o.frontend.empty()) StartupError("there is nothing to play in here (try --frontend=headless, see --help)");
  for (const char* known : kFrontendNames) {
    if (o.frontend == known) StartupError("the " + o.frontend + " front end is not part of this build (it has " + built + ")");
  }
  StartupError("unknown front end '" + Shown(o.frontend) + "' (this build has " + built + ")");
}

// Outputs that are one file, or an output that is one of the run's inputs,
// would destroy each other; an output where the graphics driver file is
// looked for would be taken for it by this run and every later one: all
// refused before any file is touched. Standard output that is one of the
// outputs takes no closing lines.
void CheckOutputs(const Options& o) {
  struct Named {
    const char* option;
    const std::optional<std::string>& path;
  };
  const Named outputs[] = {{"--trace", o.tracePath},
                           {"--screenshot", o.screenshotPath},
                           {"--sound-file", o.soundFile},
                           {"--record", o.recordPath}};
  std::vector<FileIdentity> driverPlaces;
  for (const std::string& file : DriverFileCandidates()) {
    std::string unused;
    if (const auto id = IdentifyOutput(file, unused); id && id->regular) driverPlaces.push_back(*id);
  }
  struct stat standardOutput{};
  const bool sharedOutput = ::fstat(1, &standardOutput) == 0 && (S_ISREG(standardOutput.st_mode) ||
                                                                 S_ISFIFO(standardOutput.st_mode) ||
                                                                 S_ISSOCK(standardOutput.st_mode));
  std::vector<std::pair<const char*, FileIdentity>> seen;
  for (const Named& out : outputs) {
    if (!out.path) continue;
    std::string error;
    const auto id = IdentifyOutput(*out.path, error);
    if (!id) StartupError(std::string(out.option) + ": " + error);
    if (sharedOutput && id->exists && id->device == standardOutput.st_dev && id->inode == standardOutput.st_ino) {
      Rt().closingToStandardError = true;
    }
    if (!id->regular) continue;  // a device or a pipe is a stream; several may share one
    for (const auto& [option, other] : seen) {
      if (id->SameFile(other)) {
        StartupError(std::string(option) + " and " + out.option + " name the same file '" + Shown(*out.path) + "'");
      }
    }
    for (const FileIdentity& place : driverPlaces) {
      if (!id->SameFile(place)) continue;
      StartupError(std::string(out.option) + (id->exists ? " names the graphics driver file '" + Shown(*out.path) + "'"
                                                         : " '" + Shown(*out.path) +
                                                               "' is where the graphics driver file is looked for"));
    }
    seen.emplace_back(out.option, *id);
  }
  const std::optional<std::string>& input = o.keysFile ? o.keysFile : o.replayPath;
  struct stat keys{};
  if (!input || ::stat(input->c_str(), &keys) != 0) return;
  for (const auto& [option, id] : seen) {
    if (id.exists && id.device == keys.st_dev && id.inode == keys.st_ino) {
      StartupError(std::string(option) + " names the " + (o.keysFile ? "key script file" : "recording") + " '" +
                   Shown(*input) + "'");
    }
  }
}

std::unique_ptr<OutputFile> OpenOutput(const std::optional<std::string>& path, const char* what,
                                       OutputFile::Mode mode) {
  if (!path) return nullptr;
  std::string error;
  auto file = OutputFile::Open(what, *path, mode, error);
  if (!file) StartupError(error);
  return file;
}

// The run's end, however it ends: the screenshot of the screen as it stands,
// the speaker's last samples, the front end closed, the trace closed; then
// the console's last lines on standard output, and any output that could not
// be written whole named on standard error.
int FinishRun(const ProcessExit& end) {
  Runtime& rt = Rt();
  std::vector<std::string> failures;
  std::string error;
  if (rt.screenshot) {
    const std::string png = EncodePng(RenderScreen(rt.machine));
    if (png.empty()) {
      failures.push_back("the screenshot could not be made");
    } else if (!rt.screenshot->WriteWhole(png, error)) {
      failures.push_back(error);
    }
    rt.screenshot.reset();
  }
  const int64_t now = rt.frontend ? rt.frontend->Now() : 0;
  rt.speaker.Tone(now, 0);
  rt.speaker.End(now);
  if (rt.soundFile) {
    if (!rt.soundFile->Finish(error)) failures.push_back(error);
    rt.speaker.Detach(rt.soundFile.get());
    rt.soundFile.reset();
  }
  std::string note;
  if (rt.frontend) {
    rt.frontend->Close(rt.machine);
    note = rt.frontend->EndNote();
  }
  if (rt.recorder && !rt.recorder->Finish(error)) failures.push_back(error);
  if (!rt.trace.Finish(error)) failures.push_back(error);
  ReleaseEndingSignals();
  // After every output is closed, so that a trace on standard output is
  // whole before them.
  std::FILE* closing = rt.closingToStandardError ? stderr : stdout;
  for (const std::string& line : rt.closingLines) std::fprintf(closing, "%s\n", line.c_str());
  std::fflush(closing);
  for (const std::string& fault : rt.driverFaults) std::fprintf(stderr, "morvikanta: %s\n", fault.c_str());
  if (!note.empty()) std::fprintf(stderr, "morvikanta: %s\n", note.c_str());
  for (const std::string& f : failures) std::fprintf(stderr, "morvikanta: %s\n", f.c_str());
  return failures.empty() ? end.status : kExitOutputFailed;
}

}  // namespace

namespace detail {
Runtime* gRuntime = nullptr;
Runtime& NewRuntime() {
  gRuntime = new Runtime();  // lives for the whole run
  return *gRuntime;
}
}  // namespace detail

void ResetRuntime(std::unique_ptr<Frontend> frontend) {
  delete detail::gRuntime;
  detail::gRuntime = new Runtime();
  detail::gRuntime->frontend = std::move(frontend);
}

int RunProgram(int argc, char** argv, std::span<const FrontendPart> parts, void (*mainRoutine)()) {
  gArguments.assign(argv + 1, argv + argc);
  gParts = parts;
  // Saying what the program is needs nothing of the machine (whose screen
  // alone is 300 kB to clear): --help and --version end here.
  std::string error;
  if (const auto o = ParseOptions(gArguments, error); o && (o->help || o->version)) {
    try {
      PrintAndEnd(o->help ? UsageText(FrontendHelp()) : "morvikanta " MORVIKANTA_VERSION "\n");
    } catch (const ProcessExit& e) {
      return e.status;
    }
  }
  ResetRuntime(nullptr);
  ProcessExit end{0};
  try {
    mainRoutine();
  } catch (const ProcessExit& e) {
    end = e;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "morvikanta: internal error: %s\n", e.what());
    end = ProcessExit{kExitInternal};
  }
  const int status = FinishRun(end);
  // Ended by a signal, or one came as it ended (and cut the sound file
  // short): the parent sees that signal, as without us.
  if (const int sig = end.signal ? end.signal : EndingSignal()) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
  return status;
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

void ActOnEndingSignal() {
  if (const int sig = EndingSignal()) throw ProcessExit{128 + sig, sig};
}

}  // namespace mvk

void InitRuntimeServices() {
  mvk::Runtime& rt = mvk::Rt();
  std::string error;
  rt.options = mvk::ParseOptions(mvk::gArguments, error);
  if (!rt.options) mvk::StartupError(error);
  const mvk::Options& o = *rt.options;  // --help and --version ended the run before it began
  const auto parts = mvk::PartsToTry(o);

  // Everything that can fail is checked, and the outputs opened without
  // changing anything that is there, before the front end is made; only
  // then do the outputs start (an existing trace is emptied).
  mvk::CheckOutputs(o);
  auto trace = mvk::OpenOutput(o.tracePath, "trace file", mvk::OutputFile::Mode::Stream);
  auto screenshot = mvk::OpenOutput(o.screenshotPath, "screenshot file", mvk::OutputFile::Mode::AtEnd);
  auto sound = mvk::OpenOutput(o.soundFile, "sound file", mvk::OutputFile::Mode::Stream);
  auto record = mvk::OpenOutput(o.recordPath, "recording", mvk::OutputFile::Mode::Stream);
  // From here on an ending signal is noted, not acted on at once: a front
  // end taking the terminal over is never cut short with the terminal raw.
  mvk::CatchEndingSignals();
  // The first part that starts; when none does, each one's reason (a
  // display that cannot be reached, and then no terminal either).
  std::unique_ptr<mvk::Frontend> frontend;
  std::string reasons;
  for (const mvk::FrontendPart* part : parts) {
    frontend = part->make(mvk::FrontendSettings{o, rt.speaker}, error);
    if (frontend) break;
    reasons += (reasons.empty() ? "" : "; ") + error;
  }
  if (!frontend) {
    // An ending signal that cut the start short (a key script file read
    // from a FIFO that no one writes) ends the run as that signal.
    mvk::ActOnEndingSignal();
    mvk::StartupError(reasons);
  }

  for (auto* file : {trace.get(), screenshot.get(), sound.get(), record.get()}) {
    if (file) file->Start();
  }
  if (record) {
    auto recorder = std::make_unique<mvk::Recorder>(std::move(frontend), std::move(record));
    rt.recorder = recorder.get();
    frontend = std::move(recorder);
  }
  rt.trace.Attach(std::move(trace));
  rt.screenshot = std::move(screenshot);
  if (sound) {
    rt.soundFile = std::make_unique<mvk::WavOutput>(std::move(sound), frontend->Now());
    rt.speaker.Attach(rt.soundFile.get());
  }
  rt.frontend = std::move(frontend);
}
