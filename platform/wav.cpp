#include "platform/wav.h"

#include <array>
#include <cstdio>
#include <limits>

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
  const std::string header = Header(file_->Seekable() ? 0 : std::numeric_limits<uint32_t>::max());
  std::fwrite(header.data(), 1, header.size(), file_->File());
}

void WavOutput::WriteUntil(int64_t momentMs) {
  const int64_t until = SampleOf(momentMs, originMs_);
  std::array<int16_t, 4096> block;
  while (written_ < until) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(until - written_, block.size()));
    wave_.Render(block.data(), n);
    // Little-endian samples, as WAV has them.
    std::array<unsigned char, 2 * 4096> bytes;
    for (size_t i = 0; i < n; ++i) {
      const auto s = static_cast<uint16_t>(block[i]);
      bytes[2 * i] = static_cast<unsigned char>(s & 0xFF);
      bytes[2 * i + 1] = static_cast<unsigned char>(s >> 8);
    }
    std::fwrite(bytes.data(), 1, 2 * n, file_->File());
    written_ += static_cast<int64_t>(n);
  }
}

void WavOutput::Tone(int64_t momentMs, int hz) {
  WriteUntil(momentMs);
  wave_.Change(SampleOf(momentMs, originMs_), hz);
}

void WavOutput::End(int64_t momentMs) {
  WriteUntil(momentMs);
  if (file_->Seekable() && std::fseek(file_->File(), 0, SEEK_SET) == 0) {
    const std::string header = Header(written_);
    std::fwrite(header.data(), 1, header.size(), file_->File());
  }
}

bool WavOutput::Finish(std::string& error) { return file_->Finish(error); }

}  // namespace mvk
