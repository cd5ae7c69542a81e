#include "platform/speaker/alsa.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/words.h"
#include "platform/speaker/device.h"

namespace mvk {

namespace {

constexpr unsigned kLatencyUs = 120000;  // the device's buffer
constexpr int kDelayMs = 60;             // a tone is heard this long after the game sets it
constexpr size_t kBlock = 1024;

// The few functions of libasound this output uses, looked up at run time.
struct Alsa {
  void* library = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_prepare) prepare = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drain) drain = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
  decltype(&snd_config_update_free_global) freeConfig = nullptr;
  decltype(&snd_strerror) error = nullptr;

  bool Load() {
    library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
      return fn != nullptr;
    };
    return find(open, "snd_pcm_open") && find(setParams, "snd_pcm_set_params") && find(prepare, "snd_pcm_prepare") &&
           find(writei, "snd_pcm_writei") && find(recover, "snd_pcm_recover") && find(drain, "snd_pcm_drain") &&
           find(close, "snd_pcm_close") && find(freeConfig, "snd_config_update_free_global") &&
           find(error, "snd_strerror");
  }
  ~Alsa() {
    if (library) ::dlclose(library);
  }
};

class AlsaOutput final : public DeviceThread {
 public:
  AlsaOutput(int64_t (*now)(), SoundFailure failed) : DeviceThread(kDelayMs, std::move(failed)), now_(now) {}
  ~AlsaOutput() override { StopThread(); }

 private:
  void Run() override {
    Alsa alsa;
    snd_pcm_t* pcm = nullptr;
    if (!alsa.Load()) {
      Fail(Tr("ALSA's library libasound.so.2 cannot be loaded"));
      return;
    }
    SilenceAlsaMessages();
    int status = alsa.open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (status >= 0) {
      status = alsa.setParams(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1, kLatencyUs);
    }
    if (status < 0) {
      const std::string why = FillIn(Tr("ALSA's default device: %s"), {alsa.error(status)});
      if (pcm) alsa.close(pcm);
      alsa.freeConfig();  // ALSA's parsed configuration, kept otherwise
      Fail(why);
      return;
    }
    std::vector<int16_t> block(kBlock);
    while (feed_.WaitForSound()) {
      alsa.prepare(pcm);
      feed_.Start(now_());
      // Sounding: what is due by the clock, in small steps, until the speaker
      // has been silent long enough for its last sample to be written.
      while (!feed_.Done()) {
        const size_t n = feed_.RenderUntil(now_(), block.data(), block.size());
        if (n == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(4));
          continue;
        }
        const snd_pcm_sframes_t written = alsa.writei(pcm, block.data(), n);
        if (written < 0) alsa.recover(pcm, static_cast<int>(written), 1);
      }
      alsa.drain(pcm);
    }
    alsa.close(pcm);
    alsa.freeConfig();
  }

  int64_t (*now_)();
};

}  // namespace

std::unique_ptr<Speaker::Output> MakeAlsaOutput(int64_t (*now)(), SoundFailure failed) {
  return std::make_unique<AlsaOutput>(now, std::move(failed));
}

}  // namespace mvk
