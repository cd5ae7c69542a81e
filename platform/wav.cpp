#include "platform/wav.h"

#include <array>
#include <limits>

#include "platform/signals.h"

namespace mvk {

namespace {

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The 44-byte header of a PCM WAV file holding `samples` samples. A stream
// that cannot be rewritten keeps the largest lengths, as streamed WAV does.
std::string Header(int64_t samples) {
  const int64_t bytes = samples * 2;
  const uint32_t data = bytes > std::numeric_limits<uint32_t>::max() - 36 ? std::numeric_limits<uint32_t>::max() - 36
                                                                          : static_cast<uint32_t>(bytes);
  std::string h = "RIFF";
  Put32(h, data + 36);
  h += "WAVEfmt ";
  Put32(h, 16);
  Put16(h, 1);  // PCM
  Put16(h, 1);  // mono
  Put32(h, kSampleRate);
  Put32(h, kSampleRate * 2);
  Put16(h, 2);   // bytes per frame
  Put16(h, 16);  // bits per sample
  h += "data";
  Put32(h, data);
  return h;
}

}  // namespace

WavOutput::WavOutput(std::unique_ptr<OutputFile> file, int64_t originMs) : file_(std::move(file)), originMs_(originMs) {
  const std::string header = Header(file_->Rewritable() ? 0 : std::numeric_limits<uint32_t>::max());
  file_->Write(header.data(), header.size());
}

void WavOutput::WriteUntil(int64_t momentMs) {
  const int64_t until = SampleOf(momentMs, originMs_);
  std::array<int16_t, 4096> block;
  // A file that failed takes no more (its failure is reported as the run
  // ends); a run being ended stops writing (a long wait is gigabytes).
  while (written_ < until && !file_->Failed() && !EndingSignal()) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(until - written_, block.size()));
    wave_.Render(block.data(), n);
    // Little-endian samples, as WAV has them.
    std::array<unsigned char, 2 * 4096> bytes;
    for (size_t i = 0; i < n; ++i) {
      const auto s = static_cast<uint16_t>(block[i]);
      bytes[2 * i] = static_cast<unsigned char>(s & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(s >> 8);
    }
    file_->Write(bytes.data(), 2 * n);
    written_ += static_cast<int64_t>(n);
  }
}

void WavOutput::Tone(int64_t momentMs, int hz) {
  WriteUntil(momentMs);
  wave_.Change(SampleOf(momentMs, originMs_), hz);
}

void WavOutput::End(int64_t momentMs) {
  WriteUntil(momentMs);
  if (!file_->Rewritable()) return;
  // The whole samples that reached the file, however many were written.
  const int64_t reached = file_->Reached() - 44;
  if (reached < 0) return;  // not even the header: nothing to mend
  file_->Rewrite(0, Header(reached / 2));
}

bool WavOutput::Finish(std::string& error) { return file_->Finish(error); }

}  // namespace mvk
