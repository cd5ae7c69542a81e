#include "platform/speaker/sdl.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/os/words.h"
#include "platform/speaker/device.h"

namespace mvk {

namespace {

// A moment is heard this long after it happened. SDL asks for the samples
// of a buffer ahead of what is playing, and a tone change must be queued
// before its samples are rendered: the game's thread has this long, less a
// buffer, to make a change after its moment (a wait that returns late on a
// busy machine makes it late).
constexpr int kDelayMs = 100;
constexpr Uint16 kBufferSamples = 512;  // about 11 ms
// When the run ends during a sound, the device plays it to its end first,
// waiting at most this long.
constexpr auto kPlayOut = std::chrono::milliseconds(kDelayMs + 100);
// Silent this long, the device is closed (a click follows a move within
// this time; a person thinking over a move may take longer).
constexpr auto kKeepOpen = std::chrono::seconds(3);

class SdlSound final : public DeviceThread {
 public:
  SdlSound(const SdlAudioApi& sdl, int64_t (*now)(), SoundFailure failed)
      : DeviceThread(kDelayMs, std::move(failed)), sdl_(sdl), now_(now) {}

  ~SdlSound() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    StopThread();
  }

  // The run ends: a sound under way is played to its end (the end of the
  // run silenced it) before the device goes.
  void End(int64_t) override {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, kPlayOut, [this] { return !sounding_.load() || ended_; });
  }

  void Queue(int64_t momentMs, int hz) override {
    {
      // With the callback's test for the end of the sound on the same lock:
      // a tone either keeps the sound going or is counted as a new one.
      std::lock_guard lock(mutex_);
      feed_.Tone(momentMs, hz);
      ++tones_;
    }
    wake_.notify_all();
  }

 private:
  // SDL's audio thread: the samples the device asks for. Once the sound has
  // ended, silence, until the device thread starts the next sound.
  static void Pull(void* self, Uint8* stream, int length) {
    auto* s = static_cast<SdlSound*>(self);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t count = static_cast<size_t>(length) / sizeof(int16_t);
    if (!s->sounding_.load()) {
      std::memset(stream, 0, static_cast<size_t>(length));
      return;
    }
    s->feed_.Render(out, count);
    {
      std::lock_guard lock(s->mutex_);
      if (!s->feed_.Done()) return;
      s->sounding_.store(false);
      s->ended_ = true;
      s->tonesAtEnd_ = s->tones_;
    }
    s->wake_.notify_all();
  }

  SDL_AudioDeviceID Open() {
    // ALSA, which SDL tries when no sound server answers, would write its
    // complaints (no card) where the game was started from.
    SilenceAlsaMessages();
    if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why_ = FillIn(Tr("SDL's audio: %s"), {sdl_.GetError()});
      return 0;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = Pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device plays.
    const SDL_AudioDeviceID device = sdl_.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      why_ = FillIn(Tr("SDL's audio device: %s"), {sdl_.GetError()});
      sdl_.QuitSubSystem(SDL_INIT_AUDIO);
    }
    return device;
  }

  void Close(SDL_AudioDeviceID device) {
    sdl_.CloseAudioDevice(device);
    sdl_.QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Run() override {
    SDL_AudioDeviceID device = 0;
    while (feed_.WaitForSound()) {
      if (device == 0) device = Open();
      if (device == 0) {
        Fail(why_);  // from now on the tones go nowhere
        return;
      }
      {
        std::lock_guard lock(mutex_);
        ended_ = false;
      }
      feed_.Start(now_());
      sounding_.store(true);
      sdl_.PauseAudioDevice(device, 0);
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ended_ || stopping_; });
      // The device plays out what it holds, and stays open for a sound
      // that follows soon.
      const bool more =
          wake_.wait_for(lock, kKeepOpen, [this] { return tones_ != tonesAtEnd_ || stopping_; }) && !stopping_;
      if (!more) {
        lock.unlock();
        Close(device);
        device = 0;
      }
    }
    if (device != 0) Close(device);
  }

  const SdlAudioApi sdl_;
  int64_t (*now_)();
  std::string why_;  // why the device did not open (the device thread's)
  std::atomic<bool> sounding_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ended_ = false;         // the callback has rendered the end of the sound
  uint64_t tones_ = 0;         // tones handed to the feed
  uint64_t tonesAtEnd_ = 0;    // ... when the sound ended
  bool stopping_ = false;
};

}  // namespace

std::unique_ptr<Speaker::Output> MakeSdlSound(const SdlAudioApi& sdl, int64_t (*now)(), SoundFailure failed) {
  return std::make_unique<SdlSound>(sdl, now, std::move(failed));
}

}  // namespace mvk
