#include "platform/host/host.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>

#include "platform/driver/driversearch.h"
#include "platform/files/png.h"
#include "platform/host/options.h"
#include "platform/os/message.h"
#include "platform/os/signals.h"
#include "platform/os/words.h"

namespace mvk {

// The host's own loop over its front end, as a KeySource for a recorder to
// wrap.
class Host::OwnLoop final : public KeySource {
 public:
  explicit OwnLoop(Host& host) : host_(host) {}
  void Collect(Machine& m, KeyRead read) override { host_.CollectNow(m, read); }
  void Wait(Machine& m, std::optional<int64_t> deadline) override { host_.WaitNow(m, deadline); }
  int64_t Now() override { return host_.frontend_->Now(); }
  int64_t TimeOfDay() override { return host_.frontend_->TimeOfDay(); }
  void Recorded(std::string_view added, std::string_view last) override { host_.frontend_->Recorded(added, last); }

 private:
  Host& host_;
};

namespace {

// The parts to try, in order: the one --frontend names, or each that plays
// by default (a window where a desktop display is named, then the
// terminal), so that a display that cannot be reached leaves the terminal.
Result<std::vector<const FrontendPart*>> PartsToTry(const Options& o, std::span<const FrontendPart> parts) {
  std::vector<const FrontendPart*> tried;
  std::string built;
  bool known = false;
  for (const FrontendPart& part : parts) {
    known = known || o.frontend == part.name;
    if (!part.make) continue;  // one this build was made without
    if (o.frontend.empty() ? part.playsByDefault && part.playsByDefault() : o.frontend == part.name) {
      tried.push_back(&part);
    }
    built += std::string(built.empty() ? "" : ", ") + part.name;
  }
  if (!tried.empty()) return tried;
  if (o.frontend.empty()) return Failure{Tr("there is nothing to play in here (try --frontend=headless, see --help)")};
  if (known) return Failure{FillIn(Tr("the %s front end is not part of this build (it has %s)"), {o.frontend, built})};
  return Failure{FillIn(Tr("unknown front end '%s' (this build has %s)"), {SafeForMessage(o.frontend), built})};
}

// The start goes on unless an ending signal was noted on the way: then it
// ends there, and the run ends by that signal.
Result<Done> NotCutShort() {
  if (const int sig = EndingSignal()) return Failure{Tr("the start was cut short by a signal"), 128 + sig};
  return kDone;
}

// The outputs the command line names.
struct NamedOutput {
  const char* option;
  const std::optional<std::string>& path;
};

// Outputs that are one file, or an output that is one of the run's inputs,
// would destroy each other; an output where the graphics driver file is
// looked for would be taken for it by this run and every later one: all
// refused before any file is touched. True: standard output is one of the
// outputs (and takes no closing lines).
Result<bool> CheckOutputs(const Options& o, std::span<const NamedOutput> outputs) {
  std::vector<FileIdentity> driverPlaces;
  for (const std::string& file : DriverFileCandidates()) {
    if (const auto id = IdentifyOutput(file); id && id->regular) driverPlaces.push_back(*id);
  }
  const std::optional<FileIdentity> standardOutput = StandardOutputFile();
  bool toStandardOutput = false;
  std::vector<std::pair<const char*, FileIdentity>> seen;
  for (const NamedOutput& out : outputs) {
    if (!out.path) continue;
    const auto id = IdentifyOutput(*out.path);
    if (!id) return Failure{std::string(out.option) + ": " + id.Why().message};
    if (standardOutput && id->SameFile(*standardOutput)) toStandardOutput = true;
    if (!id->regular) continue;  // a device or a pipe is a stream; several may share one
    for (const auto& [option, other] : seen) {
      if (id->SameFile(other)) {
        return Failure{
            FillIn(Tr("%s and %s name the same file '%s'"), {option, out.option, SafeForMessage(*out.path)})};
      }
    }
    for (const FileIdentity& place : driverPlaces) {
      if (!id->SameFile(place)) continue;
      return Failure{FillIn(id->exists ? Tr("%s names the graphics driver file '%s'")
                                     : Tr("%s '%s' is where the graphics driver file is looked for"),
                          {out.option, SafeForMessage(*out.path)})};
    }
    seen.emplace_back(out.option, *id);
  }
  const std::optional<std::string>& input = o.keysFile ? o.keysFile : o.replayPath;
  const std::optional<FileIdentity> keys = input ? ExistingFile(*input) : std::nullopt;
  if (!keys) return toStandardOutput;
  for (const auto& [option, id] : seen) {
    if (id.SameFile(*keys)) {
      return Failure{FillIn(o.keysFile ? Tr("%s names the key script file '%s'") : Tr("%s names the recording '%s'"),
                          {option, SafeForMessage(*input)})};
    }
  }
  return toStandardOutput;
}

Result<std::unique_ptr<OutputFile>> OpenOutput(const std::optional<std::string>& path, const char* what,
                                               OutputFile::Mode mode) {
  if (!path) return std::unique_ptr<OutputFile>();
  return OutputFile::Open(what, *path, mode);
}

}  // namespace

Host::Host() : loop_(std::make_unique<OwnLoop>(*this)) {}

Host::~Host() = default;

Result<Done> Host::Start(const Options& o, std::span<const FrontendPart> parts) {
  // From here on an ending signal is noted, not acted on at once, so that
  // none leaves half made what the start makes (an output's new file, a
  // terminal taken over). One noted before the front end is made ends the
  // start there, the new files taken away; once a front end is made, the
  // run starts and ends by it at its first service, its outputs whole.
  CatchEndingSignals();
  const auto tried = PartsToTry(o, parts);
  if (!tried) return tried.Why();

  // Everything that can fail is checked, and the outputs opened without
  // changing anything that is there, before the front end is made; only
  // then do the outputs start (an existing trace is emptied).
  const NamedOutput outputs[] = {{"--trace", o.tracePath},
                                 {"--screenshot", o.screenshotPath},
                                 {"--sound-file", o.soundFile},
                                 {"--record", o.recordPath}};
  const auto shared = CheckOutputs(o, outputs);
  if (!shared) return shared.Why();
  auto trace = OpenOutput(o.tracePath, Tr("the trace file"), OutputFile::Mode::Stream);
  if (!trace) return trace.Why();
  auto screenshot = OpenOutput(o.screenshotPath, Tr("the screenshot file"), OutputFile::Mode::AtEnd);
  if (!screenshot) return screenshot.Why();
  auto sound = OpenOutput(o.soundFile, Tr("the sound file"), OutputFile::Mode::Stream);
  if (!sound) return sound.Why();
  auto record = OpenOutput(o.recordPath, Tr("the recording"), OutputFile::Mode::Stream);
  if (!record) return record.Why();
  if (auto going = NotCutShort(); !going) return going;  // before a window or a terminal is opened for nothing

  if (o.replayPath) {
    auto recording = ReadRecording(*o.replayPath);
    if (!recording) return recording.Why();
    recording_ = std::move(*recording);
  }
  // The first part that starts; when none does, each one's reason (a
  // display that cannot be reached, and then no terminal either). A
  // recording is played by a part that plays scripts, and watched in any
  // other, whose sound is then the watched run's, paced.
  std::string reasons;
  const FrontendPart* made = nullptr;
  for (const FrontendPart* part : *tried) {
    const bool watching = recording_ && !part->playsScripts;
    const FrontendSettings settings{watching ? sounding_ : speaker_,
                                    {PlaysSoundHere(o.sound), o.sound == SoundMode::On},
                                    {o.keys, o.keysFile, recording_ ? &*recording_ : nullptr, o.clockMs}};
    auto frontend = part->make(settings);
    if (frontend) {
      frontend_ = std::move(*frontend);
      made = part;
      break;
    }
    reasons += (reasons.empty() ? "" : "; ") + frontend.Why().message;
  }
  if (!frontend_) return Failure{reasons};

  if (recording_ && !made->playsScripts) {
    const auto kept = frontend_->KeptFromLastRun();
    viewer_ = std::make_unique<Viewer>(*this, *loop_, sounding_, *recording_, ViewerState::FromText(kept.value_or("")));
    speaker_.Attach(&viewer_->Pacer());
  }
  ownKeys_.Start(Heard(), frontend_->Sounds(), o.sound == SoundMode::On);
  closingToStandardError_ = *shared;
  if (*screenshot) (*screenshot)->Start();
  screenshot_ = std::move(*screenshot);
  waitingOutputs_ = {std::move(*trace), std::move(*sound), std::move(*record)};
  // A watched recording's first run only counts its moves: its outputs
  // start with the run after it.
  if (!viewer_ || !viewer_->Counting()) StartOutputs();
  return kDone;
}

void Host::StartOutputs() {
  WaitingOutputs& o = waitingOutputs_;
  for (auto* file : {o.trace.get(), o.sound.get(), o.record.get()}) {
    if (file) file->Start();
  }
  if (o.record) recorder_ = std::make_unique<Recorder>(viewer_ ? static_cast<KeySource&>(*viewer_) : *loop_, std::move(o.record));
  trace_.Attach(std::move(o.trace));
  if (o.sound) {
    soundFile_ = std::make_unique<WavOutput>(std::move(o.sound), Keys().Now());
    speaker_.Attach(soundFile_.get());
  }
  outputsStarted_ = true;
}

bool Host::StartsAgainAfter(const ProcessExit& end) {
  if (!viewer_ || end.signal || EndingSignal()) return false;
  if (end.again) return true;
  if (!viewer_->Counting()) return false;
  // The program ended the first run itself (it quit): the moves are counted.
  viewer_->Counted();
  return true;
}

void Host::StartAgain() {
  inputs_.clear();
  held_.clear();
  endDelivered_ = stopDelivered_ = false;
  waits_ = {};
  waiting_ = ::Wait::Nothing;
  hint_.reset();
  hintStale_ = true;
  closingLines_.clear();
  driverFaults_.clear();
  // The run's clock starts at 0 again; the outputs with it, as they can.
  viewer_->StartAgain();
  speaker_.StartAgain();
  if (!outputsStarted_) {
    StartOutputs();
    return;
  }
  trace_.StartAgain();
  if (recorder_) recorder_->StartAgain();
  if (soundFile_) soundFile_->StartAgain(Keys().Now());
}

void Host::KeepForNextRun() { frontend_->KeepForNextRun(viewer_->Lasting().ToText()); }

void Host::Adopt(std::unique_ptr<Frontend> frontend) {
  frontend_ = std::move(frontend);
  ownKeys_.Start(speaker_, frontend_->Sounds(), false);
}

KeySource& Host::Keys() {
  if (recorder_) return *recorder_;
  if (viewer_) return *viewer_;
  return *loop_;
}

void Host::Present(const Machine& m) {
  // Nothing is shown while a watched recording plays on fast.
  if (viewer_ && !viewer_->Shows()) return;
  UpdateHint(m, false);
  frontend_->Show(m);
}

void Host::Collect(Machine& m, KeyRead read) { Keys().Collect(m, read); }

void Host::Wait(Machine& m, std::optional<int64_t> deadline) { Keys().Wait(m, deadline); }

void Host::Delayed(Machine& m, int64_t ms) {
  if (recorder_) recorder_->Delayed(m, ms);
}

void Host::AboutToWait() { trace_.Flush(); }

int64_t Host::Now() { return Keys().Now(); }

int64_t Host::TimeOfDay() { return Keys().TimeOfDay(); }

Lost Host::WhatIsLost() const { return frontend_ ? frontend_->WhatIsLost() : Lost{}; }

void Host::DescribeWaits(const WaitTable& table) {
  waits_ = table;
  hint_.reset();
  hintStale_ = true;
}

void Host::SayWaiting(::Wait wait) {
  if (wait == waiting_) return;
  waiting_ = wait;
  hintStale_ = true;
  if (viewer_) viewer_->Waiting(wait);
}

void Host::CollectNow(Machine& m, KeyRead read) {
  frontend_->Take(m, read, inputs_);
  NoteEndingSignal();
  Deliver(m);
  UpdateHint(m, read != KeyRead::Poll);
}

void Host::WaitNow(Machine& m, std::optional<int64_t> deadline) {
  for (;;) {
    frontend_->Take(m, KeyRead::Wait, inputs_);
    NoteEndingSignal();
    const bool delivered = Deliver(m);
    UpdateHint(m, true);
    if (delivered || EndingSignal()) return;
    // Once the input has ended nothing more comes: only a delay waits on.
    if (!deadline && endDelivered_) return;
    if (deadline && frontend_->Now() >= *deadline) return;
    frontend_->Wait(deadline);
  }
}

// Keys and points in the order they came; a point is the key of the game's
// place it falls on, or nothing; the host's own keys are acted on here, and
// what the host said of them stands until the next key. While the screen
// cannot be shown, the keys typed are held (Ctrl-Break and the end of the
// input act at once), and given in order once it shows again. The end of
// the input counts as new only the first time, so that a delay after it
// goes on waiting instead of spinning.
bool Host::Deliver(Machine& m) {
  if (inputs_.empty() && held_.empty()) return false;
  // What is posted or held may change the keys that matter.
  hintStale_ = true;
  bool any = false;
  const bool shows = frontend_->Shows(m);
  const auto post = [&](const KeyEvent& key) {
    m.keyboard.Post(key);
    frontend_->KeyReached(key);
    said_.clear();
  };
  if (shows && !held_.empty()) {
    for (const KeyEvent& key : held_) post(key);
    held_.clear();
    any = true;
  }
  for (const Input& in : inputs_) {
    if (in.kind == Input::Kind::Screenshot || in.kind == Input::Kind::SoundSwitch) {
      said_ = ownKeys_.Act(in.kind, m, Heard());
      continue;
    }
    // A person watching a recording types the viewer's keys; the stop of an
    // ending signal reaches the machine all the same.
    if (viewer_ && viewer_->Watching() && !(in.kind == Input::Kind::Key && in.key.kind == KeyEvent::Kind::Stop)) {
      viewer_->Typed(in);
      said_.clear();
      any = true;
      continue;
    }
    if (in.kind == Input::Kind::Point) {
      if (const auto key = KeyAtPoint(Describe(waits_, waiting_), in.point)) {
        post(KeyEvent::Char(*key));
        any = true;
      }
      continue;
    }
    const KeyEvent& key = in.key;
    if (key.kind == KeyEvent::Kind::EndOfInput || key.kind == KeyEvent::Kind::Stop) {
      bool& delivered = key.kind == KeyEvent::Kind::Stop ? stopDelivered_ : endDelivered_;
      any = any || !delivered;
      delivered = true;
    } else if (!shows && (key.kind == KeyEvent::Kind::Character || key.kind == KeyEvent::Kind::TwoCode)) {
      held_.push_back(key);
      continue;
    } else {
      any = true;
    }
    post(key);
  }
  inputs_.clear();
  // Input gone while keys are held: none of them is seen, the run ends.
  if (m.keyboard.inputEnded) held_.clear();
  return any;
}

// An ending signal reaches the machine as the session's stop, once: a
// recorder holds it as it holds a key.
void Host::NoteEndingSignal() {
  if (EndingSignal() && !signalNoted_) {
    signalNoted_ = true;
    inputs_.push_back(Input::Of(KeyEvent::Stopped()));
  }
}

std::optional<ProcessExit> Host::EndNow(const Machine& m) const {
  if (viewer_ && viewer_->StartsAgain()) return ProcessExit{0, 0, true};
  // A recorded session acts on an ending signal where its recorder lets the
  // stop through; any other at once.
  const bool stopped = m.keyboard.stopped || (!recorder_ && EndingSignal());
  if (!stopped) return std::nullopt;
  const int sig = EndingSignal();
  return sig ? ProcessExit{128 + sig, sig} : ProcessExit{kExitBreak};
}

// A change shows at once while the program waits (the front end shows the
// screen again with it), and where the screen cannot be shown (how many keys
// are held); otherwise with the next Present.
void Host::UpdateHint(const Machine& m, bool waiting) {
  if (!hintStale_ || !frontend_ || (viewer_ && !viewer_->Shows())) return;
  hintStale_ = false;
  // While a recording plays, the viewer's keys and where it stands.
  const bool watching = viewer_ && viewer_->Watching();
  const WaitDescription& keys = watching ? viewer_->Keys() : Describe(waits_, waiting_);
  const Hint now{waiting_,
                 &keys,
                 &waits_,
                 !watching && HintedKeyWaiting(keys, m.keyboard.codes),
                 static_cast<int>(held_.size()),
                 ownKeys_.SoundOn(),
                 said_,
                 watching ? viewer_->Where() : std::string()};
  if (hint_ == now) return;
  hint_ = now;
  frontend_->ShowHint(now);
  if (waiting || !frontend_->Shows(m)) frontend_->Show(m);
}

int Host::Finish(const Machine& m, int status) {
  // Each output's outcome, in the order of the end; every failure is said.
  std::vector<Failure> failures;
  const auto note = [&](const Result<Done>& outcome) {
    if (!outcome) failures.push_back(outcome.Why());
  };
  if (screenshot_) {
    const auto png = EncodePng(RenderScreen(m));
    note(png ? screenshot_->WriteWhole(*png) : Failure{Tr("the screenshot could not be made"), kExitOutputFailed});
    screenshot_.reset();
  }
  const int64_t now = frontend_ ? Keys().Now() : 0;
  speaker_.Tone(now, 0);
  speaker_.End(now);
  if (soundFile_) {
    note(soundFile_->Finish());
    speaker_.Detach(soundFile_.get());
    soundFile_.reset();
  }
  std::optional<std::string> endNote;
  if (frontend_) {
    if (recorder_) frontend_->Recorded({}, recorder_->LastLines());
    frontend_->Close(m);
    endNote = frontend_->EndNote();
  }
  if (recorder_) note(recorder_->Finish());
  note(trace_.Finish());
  ReleaseEndingSignals();
  // After every output is closed, so that a trace on standard output is
  // whole before them.
  std::FILE* closing = closingToStandardError_ ? stderr : stdout;
  for (const std::string& line : closingLines_) {
    std::fwrite(line.data(), 1, line.size(), closing);
    std::fputc('\n', closing);
  }
  std::fflush(closing);
  for (const std::string& fault : driverFaults_) SayOnStandardError(fault);
  if (endNote) SayOnStandardError(*endNote);
  for (const Failure& f : failures) SayOnStandardError(f.message);
  return failures.empty() ? status : failures.front().status;
}

}  // namespace mvk
