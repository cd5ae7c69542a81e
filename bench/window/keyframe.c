/* The time from a key pressed in a window to the window's next drawing: the
 * key is sent with XTEST, the drawing seen as a DAMAGE event on the window.
 *   keyframe WINDOW-ID KEYSYM COUNT PAUSE-MS
 * Presses KEYSYM COUNT times, PAUSE-MS apart, and prints
 *   "key to frame: median M ms, max X ms over N keys"
 * A key that draws nothing within 2 s counts as missing. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Waits up to `ms` for a DamageNotify; true when one came. */
static int wait_damage(Display* d, int event_base, double ms) {
  const double end = now_ms() + ms;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == event_base + XDamageNotify) return 1;
    }
    const double left = end - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, (int)left + 1);
  }
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: keyframe WINDOW-ID KEYSYM COUNT PAUSE-MS\n");
    return 2;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  const int count = atoi(argv[3]), pause_ms = atoi(argv[4]);
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "keyframe: no X display\n");
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(d, &event_base, &error_base) || !XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "keyframe: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  XDamageQueryExtension(d, &event_base, &error_base);
  const KeyCode key = XKeysymToKeycode(d, XStringToKeysym(argv[2]));
  if (!key) {
    fprintf(stderr, "keyframe: no key for %s\n", argv[2]);
    return 1;
  }
  const Damage damage = XDamageCreate(d, window, XDamageReportNonEmpty);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XSync(d, False);
  double* times = calloc((size_t)count, sizeof *times);
  int got = 0, missing = 0;
  for (int i = 0; i < count; ++i) {
    /* Whatever was drawn before the key does not count. */
    wait_damage(d, event_base, pause_ms);
    XDamageSubtract(d, damage, None, None);
    XSync(d, False);
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    const double start = now_ms();
    XTestFakeKeyEvent(d, key, True, 0);
    XTestFakeKeyEvent(d, key, False, 0);
    XFlush(d);
    if (wait_damage(d, event_base, 2000)) {
      times[got++] = now_ms() - start;
    } else {
      ++missing;
    }
  }
  if (got == 0) {
    printf("key to frame: no frame after %d keys\n", count);
    return 1;
  }
  qsort(times, (size_t)got, sizeof *times, by_value);
  printf("key to frame: median %.2f ms, max %.2f ms over %d keys%s\n", times[got / 2], times[got - 1], got,
         missing ? " (some drew nothing)" : "");
  XDamageDestroy(d, damage);
  XCloseDisplay(d);
  free(times);
  return 0;
}
