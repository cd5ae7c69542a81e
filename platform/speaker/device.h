// What every sound device fed from a thread of its own shares (ALSA's, SDL's):
// the thread started at the first tone (opening a device or a sound server
// can take a while, and the game does not wait for it), the feed that carries
// the tones to it, and the flag that sends every later tone nowhere once the
// device could not be had. A device that fails is silence, never an error.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/speaker/speaker.h"

namespace mvk {

class DeviceThread : public Speaker::Output {
 public:
  // `failed`: told once, on the device's thread, why the device could not
  // be had (for --sound=on's line); may be empty.
  DeviceThread(int delayMs, SoundFailure failed) : feed_(delayMs), failedTold_(std::move(failed)) {}
  ~DeviceThread() override { StopThread(); }
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // Starts the thread at the first tone that sounds, then queues each tone.
  void Tone(int64_t momentMs, int hz) final;
  void Mute(bool muted) final { feed_.Mute(muted); }

 protected:
  // The device's thread: plays while feed_.WaitForSound() says there is
  // sound, and returns (after Fail) where the device cannot be had.
  virtual void Run() = 0;
  // Hands a tone to the feed; a device that must know of each tone too
  // (to keep itself open) adds that here.
  virtual void Queue(int64_t momentMs, int hz) { feed_.Tone(momentMs, hz); }
  void Fail(const std::string& why) {
    failed_ = true;
    if (failedTold_) failedTold_(why);
  }
  // Ends the thread. A device's destructor calls it first, while what its
  // thread uses is still there.
  void StopThread();

  DeviceFeed feed_;

 private:
  SoundFailure failedTold_;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

// ALSA writes its complaints (no card, no server) to standard error, which is
// the game's screen or the terminal it was started from. Where libasound is
// loaded, they go nowhere from now on.
void SilenceAlsaMessages();

}  // namespace mvk
