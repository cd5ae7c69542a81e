// --sound-file: what the speaker plays, on the run's clock, as a mono 16-bit
// WAV file at 48 kHz. In a headless run the clock is the virtual one, so the
// file is the same on every run of the same script.
#pragma once

#include <memory>
#include <string>

#include "platform/outputs.h"
#include "platform/speaker.h"

namespace mvk {

class WavOutput final : public Speaker::Output {
 public:
  // Writes to `file` (already started); sample 0 is the moment `originMs`.
  WavOutput(std::unique_ptr<OutputFile> file, int64_t originMs);
  void Tone(int64_t momentMs, int hz) override;
  // Writes the samples up to `momentMs` and the header's lengths: those of
  // what reached the file.
  void End(int64_t momentMs) override;
  // Closes the file; false with `error` set when it was not written whole.
  bool Finish(std::string& error);

 private:
  void WriteUntil(int64_t momentMs);
  std::unique_ptr<OutputFile> file_;
  int64_t originMs_;
  SquareWave wave_;
  int64_t written_ = 0;  // samples
};

}  // namespace mvk
