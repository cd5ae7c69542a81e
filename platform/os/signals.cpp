#include "platform/os/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace mvk {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t gEnding = 0;
struct sigaction gBefore[std::size(kEndingSignals)];
bool gCaught = false;
int gWake[2] = {-1, -1};
void (*volatile gAlsoOnEnding)() = nullptr;

extern "C" void OnEndingSignal(int sig) {
  if (gEnding == 0) gEnding = sig;
  if (auto hook = gAlsoOnEnding) hook();
  WakeUp('e');
}

}  // namespace

void WakeUp(char note) {
  const int saved = errno;
  if (gWake[1] >= 0) {
    ssize_t unused = ::write(gWake[1], &note, 1);
    (void)unused;
  }
  errno = saved;
}

int TakeWakeNotes(char* notes, int capacity) {
  if (gWake[0] < 0) return 0;
  int got = 0;
  char scratch[64];
  for (;;) {
    const ssize_t n = ::read(gWake[0], scratch, sizeof scratch);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && got < capacity; ++i) notes[got++] = scratch[i];
  }
  return got;
}

void CatchEndingSignals() {
  gEnding = 0;
#ifndef __EMSCRIPTEN__  // a web page has no pipes, and nothing there polls one
  if (gWake[0] < 0 && ::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
#endif
  struct sigaction sa{};
  sa.sa_handler = OnEndingSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a write blocked on a terminal that reads nothing returns.
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &gBefore[i]);
    // A signal ignored when the run began (nohup) stays ignored.
    if (gBefore[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kEndingSignals[i], &sa, nullptr);
  }
  gCaught = true;
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

void ReleaseEndingSignals() {
  if (!gCaught) return;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &gBefore[i], nullptr);
  gCaught = false;
}

int EndingSignal() { return gEnding; }

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int sig : kEndingSignals) sigaddset(&ending, sig);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void AlsoOnEndingSignal(void (*hook)()) { gAlsoOnEnding = hook; }

int WakeFd() { return gWake[0]; }

}  // namespace mvk
