// The speaker as a square wave: what a headless run's --sound-file holds,
// counted half period by half period, and a sound device's feed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/run.h"
#include "platform/speaker/speaker.h"
#include "platform/system.h"
#include "platform/speaker/wav.h"
#include "pictures-and-sounds/sound.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

std::vector<int16_t> WavSamples(const std::string& file) {
  std::vector<int16_t> samples;
  const auto header = ReadWavHeader(file);
  if (!header) return samples;
  EXPECT_EQ(header->dataBytes, file.size() - header->dataAt) << "the data length in the header";
  EXPECT_EQ(header->riffBytes, file.size() - 8);
  for (size_t at = header->dataAt; at + 1 < file.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8));
  }
  return samples;
}

std::vector<int16_t> ReadWav(const std::string& path) { return WavSamples(ReadFile(path)); }

struct Tone {
  int hz;
  int ms;
};

// Checks that from sample `at` on the wave holds `tones` back to back, each
// exactly its length: in each, as many half periods as its frequency and
// length make, each as long as the frequency says (to the sample). Returns
// the sample after the last tone.
size_t ExpectTones(const std::vector<int16_t>& wave, size_t at, const std::vector<Tone>& tones) {
  for (const Tone& t : tones) {
    SCOPED_TRACE(std::to_string(t.hz) + " Hz, " + std::to_string(t.ms) + " ms at sample " + std::to_string(at));
    const size_t length = static_cast<size_t>(t.ms) * kSampleRate / 1000;
    if (at + length > wave.size()) {
      ADD_FAILURE() << "the wave ends early";
      return wave.size();
    }
    EXPECT_GT(wave[at], 0) << "a tone starts high";
    std::vector<size_t> runs = {1};
    for (size_t i = at + 1; i < at + length; ++i) {
      EXPECT_NE(wave[i], 0) << i;
      if ((wave[i] > 0) != (wave[i - 1] > 0)) {
        runs.push_back(1);
      } else {
        ++runs.back();
      }
    }
    const double half = kSampleRate / (2.0 * t.hz);
    EXPECT_EQ(runs.size(), static_cast<size_t>(std::ceil(2.0 * t.hz * t.ms / 1000 - 1e-9)));
    for (size_t r = 0; r + 1 < runs.size(); ++r) EXPECT_LE(std::abs(static_cast<double>(runs[r]) - half), 1.0) << r;
    at += length;
  }
  return at;
}

// The game's own tables of the click's and the tune's tones.
std::vector<Tone> Tones(std::span<const uint16_t> hz, uint16_t (*ms)(uint16_t)) {
  std::vector<Tone> tones;
  for (uint16_t f : hz) tones.push_back({f, ms(f)});
  return tones;
}
const std::vector<Tone> kClick = Tones(ClickTones, ClickToneMs);
const std::vector<Tone> kTunePass = Tones(VictoryTones, VictoryToneMs);

TEST(SoundFile, HoldsTheClicksAndTheTuneToTheSample) {
  // The human wins; the key after the game comes 3 s after the winning move,
  // in the second pass of the tune.
  const std::string wav = TempPath("sound.wav");
  const ProcessRun run = RunProgramBinary(
      {"--frontend=headless", "--clock", "00:34:05.00", "--keys", "\\rdfbdeg{wait 3000}\\r", "--sound-file", wav});
  ASSERT_EQ(run.status, 255) << run.err;
  const std::vector<int16_t> wave = ReadWav(wav);
  ASSERT_FALSE(wave.empty());

  // Each move's click (the human's follows the program's at once on the
  // virtual clock), then, after the last move's click, the tune twice and
  // silence to the end. A click opens with 100 Hz, the tune with 50 Hz.
  size_t at = 0;
  int clicks = 0;
  for (;;) {
    while (at < wave.size() && wave[at] == 0) ++at;
    ASSERT_LT(at + 480, wave.size());
    if (wave[at + 240] > 0) break;  // still high half a 100 Hz period on: the tune
    at = ExpectTones(wave, at, kClick);
    ASSERT_FALSE(HasFailure()) << "click " << clicks;
    ++clicks;
  }
  EXPECT_EQ(clicks, 12);  // six moves each
  at = ExpectTones(wave, at, kTunePass);
  at = ExpectTones(wave, at, kTunePass);
  for (size_t i = at; i < wave.size(); ++i) ASSERT_EQ(wave[i], 0) << "after the tune, at " << i;
  std::remove(wav.c_str());
}

// A file too long for RIFF's 32-bit lengths becomes RF64, its samples moved
// up for the ds64 chunk that holds its lengths; a shorter one keeps the plain
// 44-byte header. (The limit, 4 GiB, is lowered here.)
TEST(SoundFile, PastTheRiffLimitIsRf64) {
  struct Case {
    uint64_t riffLimit;
    bool rf64;
  };
  for (const Case c : {Case{4800 + 72, false}, Case{4800 + 71, true}, Case{WavOutput::kRiffLimit, false}}) {
    // 4800 + 36 is the RIFF length of the plain file, 4800 + 72 the RF64 one's.
    SCOPED_TRACE(c.riffLimit);
    const std::string path = TempPath("limit.wav");
    auto file = OutputFile::Open("sound file", path, OutputFile::Mode::Stream);
    ASSERT_TRUE(file) << ErrorOf(file);
    (*file)->Start();
    WavOutput wav(std::move(*file), 0, c.riffLimit);
    wav.Tone(0, 440);
    wav.End(50);  // 2400 samples, 4800 bytes
    const auto finished = wav.Finish();
    ASSERT_TRUE(finished) << ErrorOf(finished);
    const std::string bytes = ReadFile(path);
    const auto header = ReadWavHeader(bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->rf64, c.rf64);
    EXPECT_EQ(header->dataAt, c.rf64 ? 80u : 44u);
    EXPECT_EQ(header->dataBytes, 4800u);
    EXPECT_EQ(header->riffBytes, bytes.size() - 8);
    if (c.rf64) {
      EXPECT_EQ(bytes.substr(4, 4), "\xFF\xFF\xFF\xFF") << "the RIFF length is in the ds64 chunk";
      EXPECT_EQ(bytes.substr(76, 4), "\xFF\xFF\xFF\xFF") << "and so is the data length";
      EXPECT_EQ(bytes.substr(12, 4), "ds64");
    } else {
      EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    }
    const auto samples = WavSamples(bytes);
    ASSERT_EQ(samples.size(), 2400u) << "the samples moved whole";
    EXPECT_EQ(samples.front(), kSpeakerAmplitude);
    EXPECT_EQ(samples.back(), -kSpeakerAmplitude) << "440 Hz: sample 2399 in an odd half period";
    std::remove(path.c_str());
  }
}

TEST(SoundFile, TheSameRunGivesTheSameFile) {
  const std::string a = TempPath("a.wav"), b = TempPath("b.wav");
  for (const std::string& wav : {a, b}) {
    RunProgramBinary({"--frontend=headless", "--keys", "\\rab{wait 700}c", "--sound-file", wav});
  }
  EXPECT_FALSE(ReadFile(a).empty());
  EXPECT_TRUE(ReadFile(a) == ReadFile(b));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

// A sound device's feed: tones come on the game's clock, samples go out on
// the device's; a moment is heard the delay after it, exactly in place.
TEST(DeviceFeed, PutsEachChangeOnItsSampleAfterTheDelay) {
  DeviceFeed feed(50);
  feed.Tone(1000, 100);
  ASSERT_TRUE(feed.WaitForSound());
  feed.Start(1002);  // the device opens a little late
  feed.Tone(1010, 300);
  feed.Tone(1040, 0);
  std::vector<int16_t> out(48 * 200);
  // The device's clock: samples are due up to its now.
  const size_t due = feed.RenderUntil(1002, out.data(), out.size());
  // Sample 0 is the moment 50 ms before the device started; the first tone,
  // at 1000, is heard 50 ms after it.
  EXPECT_EQ(due, 48u * 50) << "the delay's worth";
  feed.Render(out.data() + due, out.size() - due);
  const std::vector<int16_t> wave(out.begin(), out.end());
  size_t start = 0;
  while (wave[start] == 0) ++start;
  EXPECT_EQ(start, 48u * 48);
  EXPECT_EQ(ExpectTones(wave, start, {{100, 10}, {300, 30}}), 48u * 88);
  EXPECT_EQ(wave[48 * 88], 0);
  EXPECT_TRUE(feed.Done());
}

// A front end on the clock of a busy machine: each look at the clock finds
// it a millisecond on, and each wait ends `late` ms after its deadline.
class LateFrontend final : public Frontend {
 public:
  explicit LateFrontend(int64_t late) : late_(late) {}
  void Show(const Machine&) override {}
  void Take(const Machine&, KeyRead, std::vector<Input>&) override {}
  void Wait(std::optional<int64_t> deadline) override {
    if (deadline) now_ = std::max(now_, *deadline + late_);
  }
  int64_t Now() override { return now_++; }
  int64_t TimeOfDay() override { return now_; }
  void Close(const Machine&) override {}
  void Spend(int64_t ms) { now_ += ms; }

 private:
  int64_t late_;
  int64_t now_ = 1000;
};

struct ToneLog final : Speaker::Output {
  std::vector<std::pair<int64_t, int>> changes;
  void Tone(int64_t momentMs, int hz) override { changes.emplace_back(momentMs, hz); }
};

// Tones and delays that follow one another are timed from the first tone
// and the delays' deadlines, so neither a wait that returns late nor the
// time between the calls lengthens a tone; anything else the program does
// in between starts the timing afresh from the clock.
TEST(Speaker, TonesBetweenDelaysLastWhatTheDelaysSayWhenWaitsReturnLate) {
  auto frontend = std::make_unique<LateFrontend>(3);
  LateFrontend& clock = *frontend;
  StartRunWith(std::move(frontend));
  ToneLog log;
  TheRun().host.TheSpeaker().Attach(&log);
  ToneOn(100);
  DelayMs(10);
  ToneOn(300);
  DelayMs(30);
  ToneOff();
  EXPECT_FALSE(KeyAvailable());  // the program looks at the keyboard: its own time
  clock.Spend(5);
  ToneOn(500);
  DelayMs(50);
  ToneOff();
  // The first three on the tones' own time; the 500 Hz tone from the clock
  // as it stands after the late wait and the time spent (how often the host
  // looked at the clock on the way moves it on by a millisecond a look),
  // and lasting its 50 ms all the same.
  ASSERT_EQ(log.changes.size(), 5u);
  const std::vector<std::pair<int64_t, int>> timed = {{1000, 100}, {1010, 300}, {1040, 0}};
  EXPECT_EQ(std::vector(log.changes.begin(), log.changes.begin() + 3), timed);
  EXPECT_EQ(log.changes[3].second, 500);
  EXPECT_GE(log.changes[3].first, 1043 + 5);
  EXPECT_EQ(log.changes[4], std::make_pair(log.changes[3].first + 50, 0));
  TheRun().host.TheSpeaker().Detach(&log);
}

TEST(SquareWave, EdgesFallOnTheirSamples) {
  SquareWave w;
  w.Change(0, 700);
  std::vector<int16_t> out(48 * 70);
  w.Render(out.data(), out.size());
  EXPECT_EQ(ExpectTones(out, 0, {{700, 70}}), out.size());
  // Half period k starts at the first sample at or after k * 48000 / 1400.
  for (int k = 1; k < 98; ++k) {
    const size_t edge = static_cast<size_t>((k * 48000 + 1399) / 1400);
    EXPECT_NE(out[edge] > 0, out[edge - 1] > 0) << k;
  }
}

}  // namespace
}  // namespace mvk::test
