#include "platform/frontends/terminal/speaker.h"

#include <alsa/asoundlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace mvk {

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 20000;  // the buffer: how late a tone may start
constexpr int16_t kAmplitude = 6000;

// ALSA writes its complaints to standard error, which is the game's screen.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaSpeaker final : public Speaker {
 public:
  explicit AlsaSpeaker(snd_pcm_t* pcm) : pcm_(pcm), thread_([this] { Run(); }) {}

  ~AlsaSpeaker() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
    snd_pcm_close(pcm_);
    snd_config_update_free_global();
  }

  void Tone(int hz) override {
    {
      std::lock_guard lock(mutex_);
      hz_ = hz;
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::vector<int16_t> samples;
    double phase = 0;  // in periods of the wave
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || hz_ > 0; });
      if (quit_) return;
      snd_pcm_prepare(pcm_);
      // Sounding: top the buffer up as it empties, until silence.
      int playing = hz_;
      while (!quit_ && hz_ > 0) {
        const double step = static_cast<double>(hz_) / kRate;
        // A new tone replaces what is queued of the old one at once, so
        // that the tones change when the game says (where the device can
        // take queued sound back; elsewhere up to one buffer later).
        const bool changed = hz_ != playing;
        playing = hz_;
        lock.unlock();
        if (changed) {
          const snd_pcm_sframes_t queued = snd_pcm_rewindable(pcm_);
          if (queued > 0) snd_pcm_rewind(pcm_, static_cast<snd_pcm_uframes_t>(queued));
        }
        // Returns when a period's room is free, or after 10 ms anyway so
        // that a change of tone is seen soon.
        snd_pcm_wait(pcm_, 10);
        snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
        if (room < 0) {
          snd_pcm_recover(pcm_, static_cast<int>(room), 1);
        } else if (room > 0) {
          samples.resize(static_cast<size_t>(room));
          for (int16_t& s : samples) {
            s = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
            phase += step;
            if (phase >= 1) phase -= 1;
          }
          const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples.data(), samples.size());
          if (written < 0) snd_pcm_recover(pcm_, static_cast<int>(written), 1);
        }
        lock.lock();
      }
      // ToneOff stops the sound at once, not when the buffer has played.
      snd_pcm_drop(pcm_);
    }
  }

  snd_pcm_t* pcm_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int hz_ = 0;
  bool quit_ = false;
  std::thread thread_;  // last: starts once the rest is set
};

}  // namespace

std::unique_ptr<Speaker> Speaker::Open() {
  snd_lib_error_set_handler(QuietAlsa);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    snd_config_update_free_global();  // ALSA's parsed configuration, kept otherwise
    return nullptr;
  }
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1, kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    snd_config_update_free_global();
    return nullptr;
  }
  return std::make_unique<AlsaSpeaker>(pcm);
}

}  // namespace mvk
