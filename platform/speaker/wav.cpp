#include "platform/speaker/wav.h"

#include <array>

#include "platform/os/signals.h"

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
void Put64(std::string& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

constexpr uint32_t kDs64Bytes = 28;  // the RIFF and data lengths, the sample count, an empty table
constexpr uint64_t kRiffHeaderBytes = 12 + 8 + 16 + 8;
constexpr uint64_t kDs64ChunkBytes = 8 + kDs64Bytes;
constexpr uint32_t kUnknown = 0xFFFFFFFF;  // a 32-bit length that is not known, or is in the ds64 chunk

// The header of a PCM WAV file holding `dataBytes` bytes of samples: plain
// RIFF, or RF64 with its ds64 chunk (36 bytes longer) for a file whose
// RIFF length passes `riffLimit`, or RIFF with unknown lengths (`known`
// false: a stream, or a file too long that cannot be made RF64).
std::string Header(uint64_t dataBytes, uint64_t riffLimit, bool known = true) {
  const uint64_t riffBytes = kRiffHeaderBytes - 8 + dataBytes;
  const bool rf64 = known && riffBytes + kDs64ChunkBytes > riffLimit;
  const bool lengths = known && !rf64;
  std::string h = rf64 ? "RF64" : "RIFF";
  Put32(h, lengths ? static_cast<uint32_t>(riffBytes) : kUnknown);
  h += "WAVE";
  if (rf64) {
    h += "ds64";
    Put32(h, kDs64Bytes);
    Put64(h, riffBytes + kDs64ChunkBytes);
    Put64(h, dataBytes);
    Put64(h, dataBytes / 2);  // samples
    Put32(h, 0);              // no table
  }
  h += "fmt ";
  Put32(h, 16);
  Put16(h, 1);  // PCM
  Put16(h, 1);  // mono
  Put32(h, kSampleRate);
  Put32(h, kSampleRate * 2);
  Put16(h, 2);   // bytes per frame
  Put16(h, 16);  // bits per sample
  h += "data";
  Put32(h, lengths ? static_cast<uint32_t>(dataBytes) : kUnknown);
  return h;
}

}  // namespace

WavOutput::WavOutput(std::unique_ptr<OutputFile> file, int64_t originMs, uint64_t riffLimit)
    : file_(std::move(file)), originMs_(originMs), riffLimit_(riffLimit) {
  Begin();
}

void WavOutput::StartAgain(int64_t originMs) {
  file_->StartAgain();
  originMs_ = originMs;
  wave_ = SquareWave();
  written_ = 0;
  Begin();
}

void WavOutput::Begin() {
  // A stream that cannot be rewritten keeps the largest lengths, as streamed
  // WAV does.
  const std::string header = Header(0, riffLimit_, file_->Rewritable());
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
  const int64_t reached = file_->Reached() - static_cast<int64_t>(kRiffHeaderBytes);
  if (reached < 0) return;  // not even the header: nothing to mend
  const uint64_t dataBytes = static_cast<uint64_t>(reached) / 2 * 2;
  std::string header = Header(dataBytes, riffLimit_);
  // Past 4 GiB (hours of sound) the ds64 chunk needs room after "WAVE":
  // everything after it moves up. Where the file cannot be read back, its
  // lengths are left unknown, as a stream's, which players read to the end.
  if (header.size() > kRiffHeaderBytes && !file_->MakeRoom(12, kDs64ChunkBytes)) {
    header = Header(dataBytes, riffLimit_, false);
  }
  file_->Rewrite(0, header);
}

Result<Done> WavOutput::Finish() { return file_->Finish(); }

}  // namespace mvk
