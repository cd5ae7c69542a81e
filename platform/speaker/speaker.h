// The PC speaker: the tone the game sets with ToneOn and ToneOff, as a square
// wave rendered sample by sample.
//
// The services hand the speaker each change of tone with its moment on the
// run's clock (milliseconds: the virtual clock of a headless run, the real
// one elsewhere). Every place the sound goes (a sound device, a WAV file) is
// an Output of its own with its own square wave, so a device that is late or
// missing changes nothing in a file. An edge of the wave falls on the sample
// its moment gives, so a tone of 10 ms is 480 samples, whatever the device.
// The person's sound key mutes the outputs a person hears (the devices) at
// once; a file still gets what the game played.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace mvk {

inline constexpr int kSampleRate = 48000;

// Told once, on a sound device's own thread, that the device could not be
// opened (from then on its tones go nowhere): why, in a few words.
using SoundFailure = std::function<void(const std::string& why)>;
inline constexpr int16_t kSpeakerAmplitude = 8000;

// The sample of a moment, `originMs` being sample 0.
constexpr int64_t SampleOf(int64_t momentMs, int64_t originMs) {
  return momentMs <= originMs ? 0 : (momentMs - originMs) * (kSampleRate / 1000);
}

// A square wave that follows tone changes. Each tone starts high at its
// first sample; its edges fall at the samples where a whole number of half
// periods has passed since then.
class SquareWave {
 public:
  // From sample `at` on, `hz` Hz (0: silence). Changes come in order; one
  // at a sample already rendered takes effect at the next sample rendered.
  void Change(int64_t at, int hz);
  // Renders the next `count` samples.
  void Render(int16_t* out, size_t count);
  int64_t Position() const { return position_; }
  // No tone now and none to come.
  bool Silent() const { return hz_ == 0 && pending_.empty(); }
  // The sample from which nothing changes any more (the last change's).
  int64_t SettledAt() const { return pending_.empty() ? toneStart_ : pending_.back().at; }

 private:
  struct Step {
    int64_t at;
    int hz;
  };
  std::deque<Step> pending_;
  int hz_ = 0;
  int64_t toneStart_ = 0;
  int64_t position_ = 0;
};

// The speaker as the services see it: one tone at a time, handed on to
// every attached output.
class Speaker {
 public:
  class Output {
   public:
    virtual ~Output() = default;
    // The tone from `momentMs` on; 0 is silence. Moments never go back.
    virtual void Tone(int64_t momentMs, int hz) = 0;
    // The run ends at `momentMs`.
    virtual void End(int64_t /*momentMs*/) {}
    // A person's output (a sound device) is silent from its next sample
    // while `muted`, the wave going on unheard; a file is not muted.
    virtual void Mute(bool /*muted*/) {}
  };

  // `output` hears every change from now on, until detached; not owned. It
  // starts muted while the speaker is.
  void Attach(Output* output);
  void Detach(Output* output);

  void Tone(int64_t momentMs, int hz);
  void End(int64_t momentMs);
  // Mutes every output a person hears, or sounds them again.
  void Mute(bool muted);
  // The run starts again (a watched recording going back): its moments
  // start again from 0.
  void StartAgain() { last_ = 0; }

 private:
  std::vector<Output*> outputs_;
  int64_t last_ = 0;
  bool muted_ = false;
};

// What a sound device needs of the speaker: tone changes queued from the
// game's thread, and samples rendered on the device's own thread, each run
// moment heard a fixed delay after it happened, so that changes that come
// a little late (the game's thread was busy) still fall on their samples.
//
// A device that pulls (SDL's callback) calls Render for what it asks; one
// that is pushed (ALSA) renders what is due by its clock with RenderUntil.
class DeviceFeed final : public Speaker::Output {
 public:
  explicit DeviceFeed(int delayMs) : delayMs_(delayMs) {}

  void Tone(int64_t momentMs, int hz) override;

  // The device thread: blocks until a tone is to be played or Stop is
  // called; true when there is sound to play.
  bool WaitForSound();
  // The device starts playing at `nowMs`: a moment is heard `delayMs` after
  // it happened (the first tone, if it came earlier, at once).
  void Start(int64_t nowMs);
  // The next `count` samples.
  void Render(int16_t* out, size_t count);
  // The samples due by `nowMs` (those of moments up to it), at most `max`.
  size_t RenderUntil(int64_t nowMs, int16_t* out, size_t max);
  // Everything queued has been rendered and the wave is silent: the device
  // may stop once it has played what it holds.
  bool Done();
  // Wakes WaitForSound for good.
  void Stop();
  // Renders silence from the next sample on while `muted`, the wave going
  // on, so that it sounds again where it would have.
  void Mute(bool muted) override { muted_ = muted; }

 private:
  int delayMs_;
  std::atomic<bool> muted_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  bool playing_ = false;
  int64_t originMs_ = 0;  // the run moment of the wave's sample 0
  std::deque<std::pair<int64_t, int>> queued_;
  SquareWave wave_;
};

}  // namespace mvk
