/* Starts one program and reports when its first top-level window is mapped
 * and when that window first shows a picture.
 *
 *   mapwatch TIMEOUT_MS LOGFILE PROGRAM [ARGS...]
 *
 * window_compare.sh relies on the one line this prints on stdout:
 *   mapped PID WINDOW MAP_MS PICTURE_MS TITLE
 *                          the window (hex id) was mapped MAP_MS milliseconds
 *                          after the fork that started PROGRAM, and showed its
 *                          first picture PICTURE_MS after it ("-" when none
 *                          came within TIMEOUT_MS); its title shows whether it
 *                          is the game or, say, an error message
 *   timeout PID            no window within TIMEOUT_MS
 *   exited PID STATUS      the program ended before it showed a window
 *   noexec ERROR           the program could not be started at all
 * After that line it stays until every process of the program has ended, so
 * that the script can measure and then kill the program's whole tree while
 * this process reaps it. It is a child subreaper: a process the program
 * detaches (double fork) is still reaped here and still counts as the
 * program's, for the script finds the program's processes as this one's
 * descendants.
 *
 * The map time is taken from the server's MapNotify event on the root window
 * (SubstructureNotifyMask), read as soon as it arrives, not by polling: its
 * resolution is the scheduler's wake-up latency, well under a millisecond on
 * an idle machine. Without a window manager (the script's own Xvfb has none)
 * a top-level window is a child of the root and is viewable once mapped.
 *
 * A mapped window is not yet a picture: a toolkit may map it and draw much
 * later, or draw its background first. Every top-level window gets a DAMAGE
 * object as it is created (CreateNotify, before it can be drawn), and at each
 * drawing into the mapped window (the background its map paints included)
 * its pixels are read back (through shared memory where the server offers
 * it): the first picture is the first drawing after which the window holds
 * more than one colour (a window the server cleared to its background, or a
 * toolkit's empty frame, is one colour), timed when its damage event
 * arrived, not after the read-back. A window mapped before the server took
 * its DAMAGE object (the event's serial tells) is read back as it maps, and
 * a picture found then is timed at the map. The script's Xvfb has a black
 * root (-br), so a window that is mapped with no background of its own does
 * not show the root's pattern.
 * Windows that another client maps meanwhile are told apart by _NET_WM_PID
 * where the window carries it; override-redirect windows (menus, tooltips)
 * are no program's main window and are skipped.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

/* Whether pid is root_pid or one of its descendants, by walking the parent
 * links in /proc. */
static int descends_from(pid_t pid, pid_t root_pid) {
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    if (pid == root_pid) return 1;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f) return 0;
    char buf[1024];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    /* The command name may hold spaces and parentheses: the fields after it
     * start after the last ')'. */
    char *close = strrchr(buf, ')');
    int ppid = 0;
    if (!close || sscanf(close + 1, " %*c %d", &ppid) != 1) return 0;
    pid = (pid_t)ppid;
  }
  return 0;
}

/* Whether the mapped window may be the program's: it is, unless it names
 * another process as its owner. */
static int window_is_programs(Display *dpy, Window w, pid_t child) {
  Atom net_wm_pid = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  int result = 1;
  if (XGetWindowProperty(dpy, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 1) {
    pid_t owner = (pid_t) * (unsigned long *)data;
    result = descends_from(owner, child);
  }
  if (data) XFree(data);
  return result;
}

/* The window's title, UTF-8 where the program gives one, on one line. */
static void print_title(Display *dpy, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  char *name = NULL;
  const char *title = "";
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), 0, 256, False,
                         XInternAtom(dpy, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8 && count > 0) {
    title = (const char *)data;
  } else if (XFetchName(dpy, w, &name) && name) {
    title = name;
  }
  for (const char *c = title; *c; ++c) putchar(*c == '\n' || *c == '\r' ? ' ' : *c);
  if (data) XFree(data);
  if (name) XFree(name);
}

/* The window's pixels are read back through shared memory (MIT-SHM) where
 * the server offers it: a large window read back through the connection
 * would take this tool tens of milliseconds, during which the next drawing
 * waits to be seen. One segment the size of the screen serves every read;
 * it is attached once and touched by both sides before the program starts,
 * so that a read costs the copy and not the first touch of 5 MB of pages. */
static XShmSegmentInfo shared = {.shmid = -1, .shmaddr = (char *)-1};

static void share_screen(Display *dpy) {
  if (!XShmQueryExtension(dpy)) return;
  const int screen = DefaultScreen(dpy);
  const unsigned width = (unsigned)DisplayWidth(dpy, screen), height = (unsigned)DisplayHeight(dpy, screen);
  XImage *image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), (unsigned)DefaultDepth(dpy, screen), ZPixmap,
                                  NULL, &shared, width, height);
  if (!image) return;
  shared.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * height, IPC_CREAT | 0600);
  if (shared.shmid >= 0) {
    shared.shmaddr = shmat(shared.shmid, NULL, 0);
    shmctl(shared.shmid, IPC_RMID, NULL); /* gone once both sides detach */
  }
  shared.readOnly = False;
  image->data = shared.shmaddr;
  if (shared.shmaddr == (char *)-1 || !XShmAttach(dpy, &shared) ||
      !XShmGetImage(dpy, DefaultRootWindow(dpy), image, 0, 0, AllPlanes)) {
    if (shared.shmaddr != (char *)-1) shmdt(shared.shmaddr);
    shared.shmaddr = (char *)-1;
  } else {
    memset(shared.shmaddr, 0, (size_t)image->bytes_per_line * height);
  }
  image->data = NULL;
  XDestroyImage(image);
}

/* The window's pixels, through the shared segment where there is one;
 * NULL where they cannot be had. */
static XImage *read_back(Display *dpy, Window w, const XWindowAttributes *a) {
  if (shared.shmaddr == (char *)-1) {
    return XGetImage(dpy, w, 0, 0, (unsigned)a->width, (unsigned)a->height, AllPlanes, ZPixmap);
  }
  XImage *image = XShmCreateImage(dpy, a->visual, (unsigned)a->depth, ZPixmap, shared.shmaddr, &shared,
                                  (unsigned)a->width, (unsigned)a->height);
  if (!image) return NULL;
  if (!XShmGetImage(dpy, w, image, 0, 0, AllPlanes)) {
    image->data = NULL;
    XDestroyImage(image);
    return NULL;
  }
  return image;
}

/* Whether the window holds more than one colour: read back from the server. */
static int shows_picture(Display *dpy, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.width < 1 || a.height < 1) return 0;
  const int screen = DefaultScreen(dpy);
  if (a.width > DisplayWidth(dpy, screen) || a.height > DisplayHeight(dpy, screen)) return 0;
  XImage *image = read_back(dpy, w, &a);
  if (!image) return 0;
  const unsigned long first = XGetPixel(image, 0, 0);
  int more = 0;
  if (image->bits_per_pixel == 32) {
    const unsigned long mask = image->red_mask | image->green_mask | image->blue_mask;
    for (int y = 0; y < image->height && !more; ++y) {
      const unsigned int *row = (const unsigned int *)(image->data + (size_t)y * (size_t)image->bytes_per_line);
      for (int x = 0; x < image->width; ++x) {
        if ((row[x] & mask) != (first & mask)) {
          more = 1;
          break;
        }
      }
    }
  } else {
    for (int y = 0; y < image->height && !more; ++y) {
      for (int x = 0; x < image->width && !more; ++x) more = XGetPixel(image, x, y) != first;
    }
  }
  if (image->data == shared.shmaddr) image->data = NULL; /* the segment stays */
  XDestroyImage(image);
  return more;
}

/* The windows watched for damage, and the request that started each one's
 * watch: a window mapped after the server took that request reports all
 * its drawing (and a background the map paints) as damage, so only a
 * window mapped before needs to be read back as it maps. */
enum { kWatched = 256 };
static struct {
  Window window;
  unsigned long request;
} watched[kWatched];
static int watched_count;

static void watch(Display *dpy, Window w) {
  const unsigned long request = NextRequest(dpy);
  XDamageCreate(dpy, w, XDamageReportNonEmpty);
  if (watched_count == kWatched) watched_count = 0; /* the oldest are long mapped or gone */
  watched[watched_count].window = w;
  watched[watched_count].request = request;
  ++watched_count;
}

/* Whether all of the window's drawing since its map is told as damage: the
 * map event's serial is the last request of ours the server had taken. */
static int watched_before(Window w, unsigned long map_serial) {
  for (int i = 0; i < watched_count; ++i) {
    if (watched[i].window == w) return (long)(map_serial - watched[i].request) >= 0;
  }
  return 0;
}

/* Reaps every child (the program and whatever it left to this subreaper)
 * until none is left. */
static void reap_all(void) {
  while (waitpid(-1, NULL, 0) > 0 || errno == EINTR) {
  }
}

/* The "mapped" line (a picture time below 0: none came); then waits for
 * the program's end. */
static int report(Display *dpy, pid_t child, Window w, double map_ms, double picture_ms) {
  printf("mapped %d 0x%lx %.1f ", (int)child, w, map_ms);
  if (picture_ms < 0) {
    printf("- ");
  } else {
    printf("%.1f ", picture_ms);
  }
  print_title(dpy, w);
  putchar('\n');
  fflush(stdout);
  XCloseDisplay(dpy);
  reap_all();
  return 0;
}

/* A window watched here may be gone before its damage is: no matter. */
static int ignore_error(Display *dpy, XErrorEvent *error) {
  (void)dpy;
  (void)error;
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s TIMEOUT_MS LOGFILE PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  long timeout_ms = strtol(argv[1], NULL, 10);
  if (timeout_ms <= 0) timeout_ms = 20000;
  const char *log_path = argv[2];

  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    printf("noexec cannot-open-display\n");
    return 1;
  }
  XSetErrorHandler(ignore_error);
  Window root = DefaultRootWindow(dpy);
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
    printf("noexec no-damage-extension\n");
    return 1;
  }
  XSelectInput(dpy, root, SubstructureNotifyMask);
  share_screen(dpy);
  XSync(dpy, False); /* the selection is in force before the program starts */

  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

  /* The child reports a failed exec through this pipe; a successful exec
   * closes it (close-on-exec) with nothing written. */
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    printf("noexec pipe\n");
    return 1;
  }

  double start = now_ms();
  pid_t child = fork();
  if (child < 0) {
    printf("noexec fork\n");
    return 1;
  }
  if (child == 0) {
    close(exec_pipe[0]);
    close(ConnectionNumber(dpy)); /* the program opens its own connection */
    setpgid(0, 0);                /* its own group, killable as a whole */
    int in = open("/dev/null", O_RDONLY);
    int log = open(log_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0) dup2(in, 0);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    execvp(argv[3], argv + 3);
    int err = errno;
    if (write(exec_pipe[1], &err, sizeof err) < 0) {
      /* nothing more to tell */
    }
    _exit(127);
  }
  close(exec_pipe[1]);
  int err = 0;
  if (read(exec_pipe[0], &err, sizeof err) == (ssize_t)sizeof err) {
    printf("noexec %s\n", strerror(err));
    fflush(stdout);
    reap_all();
    return 1;
  }
  close(exec_pipe[0]);

  struct pollfd pfd = {.fd = ConnectionNumber(dpy), .events = POLLIN, .revents = 0};
  Window shown = None; /* the program's mapped window */
  double mapped = 0;
  for (;;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && !ev.xcreatewindow.override_redirect) {
        /* Watched from before its first drawing; a window that is gone by
         * now only makes an error, which is ignored. */
        watch(dpy, ev.xcreatewindow.window);
        continue;
      }
      if (ev.type == damage_event + XDamageNotify) {
        const XDamageNotifyEvent *d = (const XDamageNotifyEvent *)&ev;
        XDamageSubtract(dpy, d->damage, None, None);
        /* The picture's time is when its drawing was announced, before it
         * is read back to see whether it is one. */
        const double drawn = now_ms();
        if (shown == None || d->drawable != shown || !shows_picture(dpy, shown)) continue;
        return report(dpy, child, shown, mapped - start, drawn - start);
      }
      if (shown != None || ev.type != MapNotify || ev.xmap.event != root || ev.xmap.override_redirect) continue;
      const double now = now_ms();
      if (!window_is_programs(dpy, ev.xmap.window, child)) continue;
      shown = ev.xmap.window;
      mapped = now;
      /* Drawn before its damage was watched: a picture from its map on. */
      if (!watched_before(shown, ev.xmap.serial) && shows_picture(dpy, shown)) {
        return report(dpy, child, shown, mapped - start, mapped - start);
      }
    }
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      printf("exited %d %d\n", (int)child,
             WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      fflush(stdout);
      XCloseDisplay(dpy);
      reap_all();
      return 0;
    }
    double left = (double)timeout_ms - (now_ms() - start);
    if (left <= 0 && shown != None) return report(dpy, child, shown, mapped - start, -1);
    if (left <= 0) {
      printf("timeout %d\n", (int)child);
      fflush(stdout);
      XCloseDisplay(dpy);
      reap_all();
      return 0;
    }
    /* An event wakes this at once; the slice only bounds how late a program
     * that died without a window is noticed. */
    poll(&pfd, 1, left < 50 ? (int)left + 1 : 50);
  }
}
