#include "platform/frontends/window/first_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/Xrender.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dist/icon/window_icon.h"

namespace {

using OpenDisplayFn = Display* (*)(const char*);

// The connection offered to SDL, and whether SDL took it.
std::atomic<Display*> gOffered{nullptr};
std::atomic<bool> gTaken{false};

OpenDisplayFn LibX11OpenDisplay() {
  static const OpenDisplayFn real = []() -> OpenDisplayFn {
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    return library ? reinterpret_cast<OpenDisplayFn>(::dlsym(library, "XOpenDisplay")) : nullptr;
  }();
  return real;
}

}  // namespace

// Every XOpenDisplay in the process comes here, SDL's included (the
// executable exports it): the display's offered connection once, for SDL's
// video, else libX11's own.
extern "C" Display* XOpenDisplay(const char* name) {
  const char* ours = std::getenv("DISPLAY");
  if (!name || (ours && std::strcmp(name, ours) == 0)) {
    if (Display* offered = gOffered.exchange(nullptr)) {
      gTaken = true;
      return offered;
    }
  }
  const OpenDisplayFn real = LibX11OpenDisplay();
  return real ? real(name) : nullptr;
}

namespace mvk {

namespace {

// The events SDL selects on its windows (and on the root, for its
// properties), so that those that come before SDL takes the window over
// wait for it.
constexpr long kWindowEvents = FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                               ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                               KeyReleaseMask | PropertyChangeMask | StructureNotifyMask | KeymapStateMask;

// The largest whole multiple drawn by the server: up to it the server's
// sampling (16.16 fixed point) meets each window pixel's picture pixel.
constexpr int kLargestServerScale = 8;

enum Atoms {
  kWorkArea, kPid, kName, kUtf8, kIcon, kProtocols, kDeleteWindow, kTakeFocus, kPing, kWindowType,
  kWindowTypeNormal, kBypassCompositor, kClientMachine, kAtomCount
};
const char* const kAtomNames[kAtomCount] = {
    "_NET_WORKAREA", "_NET_WM_PID",   "_NET_WM_NAME",        "UTF8_STRING",
    "_NET_WM_ICON",  "WM_PROTOCOLS",  "WM_DELETE_WINDOW",    "WM_TAKE_FOCUS",
    "_NET_WM_PING",  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_BYPASS_COMPOSITOR",
    "WM_CLIENT_MACHINE",
};

// SDL's hints read from the environment: off where set to 0 or false.
bool HintOff(const char* name) {
  const char* value = std::getenv(name);
  return value && (std::strcmp(value, "0") == 0 || ::strcasecmp(value, "false") == 0);
}

// The window's class as SDL names it: SDL_VIDEO_X11_WMCLASS, else the
// program's file name.
std::string ClassName() {
  if (const char* name = std::getenv("SDL_VIDEO_X11_WMCLASS")) return name;
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "SDL_App";
  const std::string file(path, static_cast<size_t>(n));
  return file.substr(file.rfind('/') + 1);
}

Box Intersection(const Box& a, const Box& b) {
  const Box c{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return c.Empty() ? Box{} : c;
}

}  // namespace

#define MVK_XLIB_FUNCTIONS(X)                                                                                  \
  X(InitThreads) X(CloseDisplay) X(InternAtoms) X(GetWindowProperty) X(Free) X(GetWindowAttributes)           \
  X(ListPixmapFormats) X(CreateWindow) X(ChangeProperty) X(SetWMHints) X(SetWMNormalHints) X(SelectInput)     \
  X(CreatePixmap) X(FreePixmap) X(CreateGC) X(FreeGC) X(SetForeground) X(FillRectangle) X(CreateImage)        \
  X(PutImage) X(SetWindowBackgroundPixmap) X(MapWindow) X(SetInputFocus) X(Flush) X(DestroyWindow)
#define MVK_XRENDER_FUNCTIONS(X)                                                                         \
  X(QueryExtension) X(FindVisualFormat) X(CreatePicture) X(SetPictureTransform) X(SetPictureFilter) X(Composite) \
  X(FreePicture)
#define MVK_XRANDR_FUNCTIONS(X) X(QueryExtension) X(QueryVersion) X(GetMonitors) X(FreeMonitors)

// The functions of libX11 (and of X RENDER's and RandR's libraries, where
// they are there) that the first window needs: the libraries SDL's own
// depend on, loaded as SDL will load them.
struct FirstWindow::Xlib {
#define MVK_XLIB_MEMBER(name) decltype(&::X##name) name = nullptr;
  MVK_XLIB_FUNCTIONS(MVK_XLIB_MEMBER)
#undef MVK_XLIB_MEMBER
#define MVK_XRENDER_MEMBER(name) decltype(&::XRender##name) Render##name = nullptr;
  MVK_XRENDER_FUNCTIONS(MVK_XRENDER_MEMBER)
#undef MVK_XRENDER_MEMBER
#define MVK_XRANDR_MEMBER(name) decltype(&::XRR##name) RR##name = nullptr;
  MVK_XRANDR_FUNCTIONS(MVK_XRANDR_MEMBER)
#undef MVK_XRANDR_MEMBER
  bool render = false, randr = false;  // their functions there (and, for X RENDER, the server's)
  // The display's.
  Atom atoms[kAtomCount] = {};
  XRenderPictFormat* format = nullptr;  // the visual's, for X RENDER
};

namespace {

// `fn` from `library`; `all` stays true while every one is found.
template <typename Fn>
void Find(void* library, Fn& fn, const char* name, bool& all) {
  fn = library ? reinterpret_cast<Fn>(::dlsym(library, name)) : nullptr;
  all = all && fn != nullptr;
}

}  // namespace

// The functions, found once; nothing where libX11 is not there.
FirstWindow::Xlib* FirstWindow::Load() {
  static FirstWindow::Xlib* const loaded = []() -> FirstWindow::Xlib* {
    static FirstWindow::Xlib x;
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    bool found = library && LibX11OpenDisplay() != nullptr;
#define MVK_XLIB_FIND(name) Find(library, x.name, "X" #name, found);
    MVK_XLIB_FUNCTIONS(MVK_XLIB_FIND)
#undef MVK_XLIB_FIND
    if (!found) return nullptr;
    x.render = true;
    library = ::dlopen("libXrender.so.1", RTLD_LAZY | RTLD_LOCAL);
#define MVK_XRENDER_FIND(name) Find(library, x.Render##name, "XRender" #name, x.render);
    MVK_XRENDER_FUNCTIONS(MVK_XRENDER_FIND)
#undef MVK_XRENDER_FIND
    x.randr = true;
    library = ::dlopen("libXrandr.so.2", RTLD_LAZY | RTLD_LOCAL);
#define MVK_XRANDR_FIND(name) Find(library, x.RR##name, "XRR" #name, x.randr);
    MVK_XRANDR_FUNCTIONS(MVK_XRANDR_FIND)
#undef MVK_XRANDR_FIND
    return &x;
  }();
  return loaded;
}

bool FirstWindow::Applies() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const char* name = std::getenv("DISPLAY");
  return !(driver && *driver && std::strcmp(driver, "x11") != 0) && !std::getenv("SDL_VIDEO_X11_VISUALID") && name &&
         *name && Load() != nullptr;
}

FirstWindow::FirstWindow(const Xlib& x) : x_(std::make_unique<Xlib>(x)) {}

std::unique_ptr<FirstWindow> FirstWindow::Open() {
  if (!Applies()) return nullptr;
  std::unique_ptr<FirstWindow> first(new FirstWindow(*Load()));
  Xlib& x = *first->x_;

  // As SDL does before it opens its connection, which this one becomes.
  x.InitThreads();
  Display* d = LibX11OpenDisplay()(nullptr);
  if (!d) return nullptr;
  first->display_ = d;

  const int screen = DefaultScreen(d);
  const Window root = RootWindow(d, screen);

  // Pixels as the scaler packs them: red, green and blue bytes of 32 bits.
  const Visual* visual = DefaultVisual(d, screen);
  if (DefaultDepth(d, screen) != 24 || visual->c_class != TrueColor || visual->red_mask != 0xff0000 ||
      visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
    return nullptr;
  }
  int count = 0;
  XPixmapFormatValues* formats = x.ListPixmapFormats(d, &count);
  bool thirtyTwo = false;
  for (int i = 0; i < count; ++i) thirtyTwo = thirtyTwo || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32);
  if (formats) x.Free(formats);
  if (!thirtyTwo || !x.InternAtoms(d, const_cast<char**>(kAtomNames), kAtomCount, False, x.atoms)) return nullptr;

  int event = 0, error = 0;
  x.render = x.render && x.RenderQueryExtension(d, &event, &error) &&
             (x.format = x.RenderFindVisualFormat(d, DefaultVisual(d, screen))) != nullptr;

  // A window manager takes the maps of the root's windows to itself.
  XWindowAttributes rootAttributes{};
  if (!x.GetWindowAttributes(d, root, &rootAttributes)) return nullptr;
  first->windowManager_ = (rootAttributes.all_event_masks & SubstructureRedirectMask) != 0;

  first->bounds_ = {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
  int major = 0, minor = 0;
  if (x.randr && x.RRQueryExtension(d, &event, &error) && x.RRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int monitors = 0;
    if (XRRMonitorInfo* m = x.RRGetMonitors(d, root, True, &monitors)) {
      const XRRMonitorInfo* chosen = monitors > 0 ? &m[0] : nullptr;
      for (int i = 0; i < monitors; ++i) {
        if (m[i].primary) chosen = &m[i];
      }
      if (chosen && chosen->width > 0 && chosen->height > 0) {
        first->bounds_ = {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
      }
      x.RRFreeMonitors(m);
    }
  }
  first->usable_ = first->bounds_;

  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (x.GetWindowProperty(d, root, x.atoms[kWorkArea], 0, 4, False, XA_CARDINAL, &type, &format, &items, &after,
                          &data) == Success &&
      data && format == 32 && items >= 4) {
    const long* area = reinterpret_cast<const long*>(data);
    const Box work{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[0] + area[2]),
                   static_cast<int>(area[1] + area[3])};
    first->usable_ = Intersection(first->bounds_, work);
  }
  if (data) x.Free(data);
  return first;
}

FirstWindow::~FirstWindow() {
  if (!display_ || abandoned_) return;
  Display* d = static_cast<Display*>(display_);
  Offer(false);
  if (taken_) {
    DropPicture();
    return;
  }
  if (background_) x_->FreePixmap(d, background_);
  if (window_) x_->DestroyWindow(d, window_);
  x_->CloseDisplay(d);
}

bool FirstWindow::Create(int width, int height, int minWidth, int minHeight, const std::string& title) {
  Display* d = static_cast<Display*>(display_);
  const Xlib& x = *x_;
  const Window root = DefaultRootWindow(d);
  width_ = width;
  height_ = height;
  minWidth_ = minWidth;
  minHeight_ = minHeight;
  // Centred on the first display, as SDL places a window.
  x0_ = bounds_.x0 + (bounds_.x1 - bounds_.x0 - width) / 2;
  y0_ = bounds_.y0 + (bounds_.y1 - bounds_.y0 - height) / 2;
  XSetWindowAttributes a{};
  a.background_pixmap = None;
  a.border_pixel = 0;
  a.backing_store = NotUseful;
  a.event_mask = kWindowEvents;
  window_ = x.CreateWindow(d, root, x0_, y0_, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixmap | CWBorderPixel | CWBackingStore | CWEventMask, &a);
  if (!window_) return false;

  const auto text = [&](Atom property, Atom type, const std::string& value) {
    x.ChangeProperty(d, window_, property, type, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
  };
  const auto longs = [&](Atom property, Atom type, const long* values, size_t n) {
    x.ChangeProperty(d, window_, property, type, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values),
                     static_cast<int>(n));
  };
  text(XA_WM_NAME, XA_STRING, title);
  text(x.atoms[kName], x.atoms[kUtf8], title);
  const std::string name = ClassName();
  text(XA_WM_CLASS, XA_STRING, name + '\0' + name + '\0');
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) text(x.atoms[kClientMachine], XA_STRING, host);
  const long pid = ::getpid();
  longs(x.atoms[kPid], XA_CARDINAL, &pid, 1);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  x.SetWMHints(d, window_, &hints);
  RestoreSizeHints();
  const long normal = static_cast<long>(x.atoms[kWindowTypeNormal]);
  longs(x.atoms[kWindowType], XA_ATOM, &normal, 1);
  if (!HintOff("SDL_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR")) {
    const long bypass = 1;
    longs(x.atoms[kBypassCompositor], XA_CARDINAL, &bypass, 1);
  }
  std::vector<long> protocols{static_cast<long>(x.atoms[kDeleteWindow]), static_cast<long>(x.atoms[kTakeFocus])};
  if (!HintOff("SDL_VIDEO_X11_NET_WM_PING")) protocols.push_back(static_cast<long>(x.atoms[kPing]));
  longs(x.atoms[kProtocols], XA_ATOM, protocols.data(), protocols.size());
  // The icon, ARGB in the low 32 bits of each long, after its size.
  std::vector<long> icon{kWindowIconSize, kWindowIconSize};
  for (size_t i = 0; i < kWindowIcon.size(); i += 4) {
    icon.push_back(static_cast<long>(static_cast<uint32_t>(kWindowIcon[i + 3]) << 24 |
                                     static_cast<uint32_t>(kWindowIcon[i]) << 16 |
                                     static_cast<uint32_t>(kWindowIcon[i + 1]) << 8 | kWindowIcon[i + 2]));
  }
  longs(x.atoms[kIcon], XA_CARDINAL, icon.data(), icon.size());
  x.SelectInput(d, root, PropertyChangeMask);
  // Made by the server while the first picture is drawn here.
  x.Flush(d);
  return true;
}

void FirstWindow::RestoreSizeHints() {
  if (!window_ || abandoned_) return;
  XSizeHints hints{};
  hints.flags = USPosition | PMinSize;
  hints.x = x0_;
  hints.y = y0_;
  hints.min_width = minWidth_;
  hints.min_height = minHeight_;
  x_->SetWMNormalHints(static_cast<Display*>(display_), window_, &hints);
}

void FirstWindow::Show(const RgbImage& picture) {
  Display* d = static_cast<Display*>(display_);
  const Xlib& x = *x_;
  Visual* visual = DefaultVisual(d, DefaultScreen(d));
  GC gc = x.CreateGC(d, window_, 0, nullptr);
  // `pixels` (0x00RRGGBB, this machine's byte order), `width` x `height`,
  // into `drawable` at (0, `y`).
  const auto put = [&](Drawable drawable, std::vector<uint32_t>& pixels, int width, int height, int y) {
    XImage* image = x.CreateImage(d, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (!image) return;
    const uint32_t one = 1;
    image->byte_order = *reinterpret_cast<const uint8_t*>(&one) == 1 ? LSBFirst : MSBFirst;
    x.PutImage(d, drawable, gc, image, 0, 0, 0, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr;  // the vector's
    XDestroyImage(image);
  };
  const PixelLayout layout;
  background_ = x.CreatePixmap(d, window_, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 24);
  const Box place = PlacePicture(picture.width, picture.height, width_, height_);
  const int scale = picture.width > 0 ? (place.x1 - place.x0) / picture.width : 0;
  const bool whole = x.render && scale >= 1 && scale <= kLargestServerScale &&
                     place.x1 - place.x0 == scale * picture.width && place.y1 - place.y0 == scale * picture.height;
  if (whole) {
    // The picture at its own size, enlarged by the server: each pixel a
    // square of `scale` window pixels, black around.
    if (!(place == Box{0, 0, width_, height_})) {
      x.SetForeground(d, gc, 0);
      x.FillRectangle(d, background_, gc, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    }
    // Sent a band of rows at a time from one small buffer: no megabyte of
    // fresh memory to touch, and the server takes in each band while the
    // next is packed.
    constexpr int kBandRows = 32;
    std::vector<uint32_t> band(static_cast<size_t>(picture.width) * kBandRows);
    const Pixmap own = x.CreatePixmap(d, window_, static_cast<unsigned>(picture.width),
                                      static_cast<unsigned>(picture.height), 24);
    for (int y = 0; y < picture.height; y += kBandRows) {
      const int rows = std::min(kBandRows, picture.height - y);
      const auto from = picture.pixels.begin() + static_cast<ptrdiff_t>(y) * picture.width;
      std::transform(from, from + static_cast<ptrdiff_t>(rows) * picture.width, band.begin(),
                     [&](const Rgb& p) { return layout.Pack(p.r, p.g, p.b); });
      put(own, band, picture.width, rows, y);
    }
    const Picture from = x.RenderCreatePicture(d, own, x.format, 0, nullptr);
    const Picture to = x.RenderCreatePicture(d, background_, x.format, 0, nullptr);
    if (scale > 1) {
      const XFixed shrink = XDoubleToFixed(1.0 / scale);
      XTransform transform{{{shrink, 0, 0}, {0, shrink, 0}, {0, 0, XDoubleToFixed(1)}}};
      x.RenderSetPictureTransform(d, from, &transform);
      x.RenderSetPictureFilter(d, from, FilterNearest, nullptr, 0);
    }
    x.RenderComposite(d, PictOpSrc, from, None, to, 0, 0, 0, 0, place.x0, place.y0,
                      static_cast<unsigned>(place.x1 - place.x0), static_cast<unsigned>(place.y1 - place.y0));
    x.RenderFreePicture(d, from);
    x.RenderFreePicture(d, to);
    x.FreePixmap(d, own);
  } else {
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    Scaler().DrawAll(picture, PixelBuffer{pixels.data(), width_, height_, width_, layout});
    put(background_, pixels, width_, height_, 0);
  }
  x.FreeGC(d, gc);
  x.SetWindowBackgroundPixmap(d, window_, background_);
  x.MapWindow(d, window_);
  if (!windowManager_) x.SetInputFocus(d, window_, RevertToNone, CurrentTime);
  x.Flush(d);
}

void FirstWindow::Offer(bool on) {
  if (on) {
    gTaken = false;
    gOffered = static_cast<Display*>(display_);
  } else {
    gOffered = nullptr;
    taken_ = taken_ || gTaken.exchange(false);
  }
}

void FirstWindow::DropPicture() {
  if (!background_ || abandoned_) return;
  Display* d = static_cast<Display*>(display_);
  x_->SetWindowBackgroundPixmap(d, window_, None);
  x_->FreePixmap(d, background_);
  background_ = 0;
  x_->Flush(d);
}

}  // namespace mvk
