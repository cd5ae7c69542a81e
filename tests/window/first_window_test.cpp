// The first window on a real X server (run by in_xvfb.sh): the picture the
// server shows as it maps the window, pixel for pixel the scaler's at every
// size (enlarged by the server at whole multiples, scaled here between
// them), the window's properties, and the connection handed over once.
#include "platform/frontends/window/first_window.h"

// gtest before Xlib, whose macros (None, Bool) would break its names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/frontends/window/scaling.h"

namespace mvk {
namespace {

// Every pixel a colour of its own, so that a pixel taken from a neighbour
// shows; 640x480 as the window's frame is.
RgbImage Speckled(int width, int height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  uint32_t state = 12345;
  for (Rgb& p : image.pixels) {
    state = state * 1103515245 + 12345;
    p = {static_cast<uint8_t>(state >> 24), static_cast<uint8_t>(state >> 16), static_cast<uint8_t>(state >> 8)};
  }
  return image;
}

class FirstWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "no X server (run by in_xvfb.sh)";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }

  // Until the server has made the window (on the first window's own
  // connection) and, with `mapped`, mapped it: the map paints its
  // background, which was put on the server before it.
  void WaitFor(unsigned long window, bool mapped) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes a{};
    while (!XGetWindowAttributes(display_, window, &a) || (mapped && a.map_state != IsViewable)) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSetErrorHandler(before);
    ASSERT_TRUE(!mapped || a.map_state == IsViewable) << "the window was not mapped";
  }

  std::vector<long> Longs(unsigned long window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1 << 20, False, AnyPropertyType,
                           &type, &format, &items, &after, &data) == Success &&
        data && format == 32) {
      const long* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + items);
    }
    if (data) XFree(data);
    return values;
  }

  Display* display_ = nullptr;
};

TEST_F(FirstWindowTest, ShowsTheScalersPictureAtEverySize) {
  const RgbImage picture = Speckled(640, 480);
  struct Case {
    int width, height;
    const char* what;
  } cases[] = {
      {640, 480, "its own size"},
      {1280, 960, "twice its size, as the first window on a 1280x1024 display"},
      {1920, 1440, "three times"},
      {1300, 960, "twice, black at the sides"},
      {1000, 700, "between whole multiples"},
      {200, 150, "smaller than the picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<FirstWindow> first = FirstWindow::Open();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Create(c.width, c.height, 160, 120, "MORVIKANTA"));
    first->Show(picture);
    WaitFor(first->Id(), true);
    XImage* shown = XGetImage(display_, first->Id(), 0, 0, static_cast<unsigned>(c.width),
                              static_cast<unsigned>(c.height), AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    std::vector<uint32_t> expected(static_cast<size_t>(c.width) * c.height);
    Scaler().DrawAll(picture, PixelBuffer{expected.data(), c.width, c.height, c.width, {}});
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if ((XGetPixel(shown, x, y) & 0xffffff) == expected[static_cast<size_t>(y) * c.width + x]) continue;
        if (wrong++ == 0) firstX = x, firstY = y;
      }
    }
    XDestroyImage(shown);
    EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << ": the first at (" << firstX << ", " << firstY << ")";
  }
}

TEST_F(FirstWindowTest, IsMadeAsSdlMakesItsWindows) {
  std::unique_ptr<FirstWindow> first = FirstWindow::Open();
  ASSERT_NE(first, nullptr);
  // Centred on the display, as SDL places a window.
  const Box bounds = first->Bounds();
  ASSERT_TRUE(first->Create(1000, 700, 160, 120, "MORVIKANTA"));
  const unsigned long window = first->Id();
  WaitFor(window, false);
  // Its icon is the last property made: the others are there with it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (Longs(window, "_NET_WM_ICON").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display_, window, &a));
  EXPECT_EQ(a.x, bounds.x0 + (bounds.x1 - bounds.x0 - 1000) / 2);
  EXPECT_EQ(a.y, bounds.y0 + (bounds.y1 - bounds.y0 - 700) / 2);
  EXPECT_EQ(a.map_state, IsUnmapped) << "shown only with its picture";
  // The events SDL's windows select, so that those before SDL wait for it.
  EXPECT_EQ(a.all_event_masks & (KeyPressMask | StructureNotifyMask | FocusChangeMask | ExposureMask),
            KeyPressMask | StructureNotifyMask | FocusChangeMask | ExposureMask);

  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display_, window, &name));
  EXPECT_STREQ(name, "MORVIKANTA");
  XFree(name);
  EXPECT_EQ(Longs(window, "_NET_WM_PID"), std::vector<long>{::getpid()});
  const std::vector<long> icon = Longs(window, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u);
  EXPECT_EQ(icon[0], 64);
  EXPECT_EQ(icon[1], 64);
  EXPECT_EQ(icon.size(), 2u + 64 * 64);
  const std::vector<long> protocols = Longs(window, "WM_PROTOCOLS");
  const long close = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  EXPECT_NE(std::find(protocols.begin(), protocols.end(), close), protocols.end());
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display_, window, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 160);
  EXPECT_EQ(hints.min_height, 120);
  XClassHint classes{};
  ASSERT_TRUE(XGetClassHint(display_, window, &classes));
  EXPECT_STREQ(classes.res_name, "first_window_tests");
  XFree(classes.res_name);
  XFree(classes.res_class);
}

// What SDL's video gets when it opens the display: the first window's own
// connection, once, while it is offered; libX11's own connections else.
TEST_F(FirstWindowTest, HandsItsConnectionOverOnce) {
  std::unique_ptr<FirstWindow> first = FirstWindow::Open();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->Create(640, 480, 160, 120, "MORVIKANTA"));
  WaitFor(first->Id(), false);
  Display* before = XOpenDisplay(nullptr);
  ASSERT_NE(before, nullptr);
  first->Offer(true);
  Display* taken = XOpenDisplay(nullptr);
  Display* after = XOpenDisplay(nullptr);
  first->Offer(false);
  EXPECT_TRUE(first->Taken());
  ASSERT_NE(taken, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(taken, before);
  EXPECT_NE(taken, after);
  // The connection that made the window, which the server says is its own.
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(taken, first->Id(), &a));
  EXPECT_EQ(a.your_event_mask & KeyPressMask, KeyPressMask);
  XGetWindowAttributes(after, first->Id(), &a);
  EXPECT_EQ(a.your_event_mask, 0);
  XCloseDisplay(before);
  XCloseDisplay(after);
  // Taken, the window and its connection are no longer the first window's
  // to close: the taker's closing ends them.
  const unsigned long window = first->Id();
  first.reset();
  EXPECT_TRUE(XGetWindowAttributes(taken, window, &a));
  XCloseDisplay(taken);

  // Not offered: nothing taken.
  first = FirstWindow::Open();
  ASSERT_NE(first, nullptr);
  Display* own = XOpenDisplay(nullptr);
  ASSERT_NE(own, nullptr);
  first->Offer(false);
  EXPECT_FALSE(first->Taken());
  XCloseDisplay(own);
}

}  // namespace
}  // namespace mvk
