// --sound-file: what the speaker plays, on the run's clock, as a mono 16-bit
// WAV file at 48 kHz (96 bytes a millisecond). In a headless run the clock is
// the virtual one, so the file is the same on every run of the same script.
//
// The file is valid at any size: a plain RIFF file with the usual 44-byte
// header, and a file whose length passes what RIFF's 32-bit lengths hold
// (4 GiB) becomes an RF64 file (EBU Tech 3306) when the run ends, its
// samples moved up to make room for the ds64 chunk with its lengths.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/files/outputfile.h"
#include "platform/os/result.h"
#include "platform/speaker/speaker.h"

namespace mvk {

class WavOutput final : public Speaker::Output {
 public:
  // The largest RIFF length (all of the file but its first 8 bytes).
  static constexpr uint64_t kRiffLimit = std::numeric_limits<uint32_t>::max();

  // Writes to `file` (already started); sample 0 is the moment `originMs`.
  // `riffLimit`: where the file becomes RF64 (smaller in tests).
  WavOutput(std::unique_ptr<OutputFile> file, int64_t originMs, uint64_t riffLimit = kRiffLimit);
  void Tone(int64_t momentMs, int hz) override;
  // The run starts again at `originMs`: so does the file, as it can
  // (OutputFile::StartAgain), from its header.
  void StartAgain(int64_t originMs);
  // Writes the samples up to `momentMs` and the header's lengths: those of
  // what reached the file.
  void End(int64_t momentMs) override;
  // Closes the file; a failure when it was not written whole.
  Result<Done> Finish();

 private:
  void WriteUntil(int64_t momentMs);
  void Begin();
  std::unique_ptr<OutputFile> file_;
  int64_t originMs_;
  uint64_t riffLimit_;
  SquareWave wave_;
  int64_t written_ = 0;  // samples
};

}  // namespace mvk
