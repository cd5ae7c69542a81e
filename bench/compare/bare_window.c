/* The floor of the window comparison: a plain Xlib window that is mapped,
 * draws one black square as its picture, and then only waits for events. No toolkit can start faster or hold less, so
 * window_compare.sh measures every game against it when ours is missing.
 * It names its process in _NET_WM_PID, as the toolkits do, and ends when the
 * window is closed or a key is pressed.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "bare_window: cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 640, 480, 0,
                                 BlackPixel(dpy, screen), WhitePixel(dpy, screen));
  XStoreName(dpy, w, "bare Xlib window");
  unsigned long pid = (unsigned long)getpid();
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, (unsigned char *)&pid, 1);
  Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(dpy, w, &delete_window, 1);
  XSelectInput(dpy, w, ExposureMask | KeyPressMask);
  XMapWindow(dpy, w);
  for (;;) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (ev.type == Expose && ev.xexpose.count == 0) {
      XFillRectangle(dpy, w, DefaultGC(dpy, screen), 160, 120, 320, 240);
      XFlush(dpy);
    }
    if (ev.type == KeyPress) break;
    if (ev.type == ClientMessage && (Atom)ev.xclient.data.l[0] == delete_window) break;
  }
  XCloseDisplay(dpy);
  return 0;
}
