#include "platform/speaker/device.h"

#include <dlfcn.h>

namespace mvk {

void DeviceThread::Tone(int64_t momentMs, int hz) {
  if (failed_) return;
  if (!thread_.joinable()) {
    if (hz == 0) return;
    thread_ = std::thread([this] { Run(); });
  }
  Queue(momentMs, hz);
}

void DeviceThread::StopThread() {
  feed_.Stop();
  if (thread_.joinable()) thread_.join();
}

namespace {
// ALSA's snd_lib_error_handler_t, spelt out to need no ALSA headers.
extern "C" void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void SilenceAlsaMessages() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(DropAlsaMessage);
  ::dlclose(alsa);
}

}  // namespace mvk
