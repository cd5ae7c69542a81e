// The window's quick start on X11: the window made and shown with its first
// picture through Xlib, before SDL's video starts; SDL then takes the
// connection and the window over.
//
// Loading SDL and starting its video take most of a window's start (about
// 5 and 8 ms on a virtual X server, where a plain Xlib game shows its
// picture in 8 to 10 ms). So on X11 the program opens the display itself, makes
// the window as SDL makes its own (title, class, process, icon, protocols,
// the events SDL selects, centred on the first display), and puts the first
// picture on the server as the window's background before the window is
// mapped: the window shows its picture as it appears. A picture at a whole
// multiple of its size goes to the server once at its own size and is
// enlarged there (X RENDER, each pixel a square, as the scaler draws it);
// any other size is scaled here and sent whole. The first picture's pixels
// are the scaler's at every size.
//
// Then SDL's video starts, and the first XOpenDisplay it makes is answered
// with this connection: the program defines XOpenDisplay itself (exported
// from the executable, so that SDL's calls, bound at its load, reach it
// before libX11's), and hands the connection out once while offered. SDL's
// connection is then the one that made the window, and what the server sent
// meanwhile (keys, focus, a new size, a close) waits in its queue, for the
// window already selects the events SDL's windows select. SDL_CreateWindowFrom
// takes the window over. Where SDL does not take the connection (an SDL that
// looks libX11 up for itself), it makes its own window as before and this
// one goes.
//
// Only where all of that holds: DISPLAY names the display, SDL's video
// driver is x11, libX11 is there, SDL's library is where the loader looks for
// it (SDL is loaded only after the first picture; a library that is there
// but does not load then closes the window with the reason, where a missing
// one lets the program play in the terminal as before), the display's
// default visual is 24-bit TrueColor (red, green, blue bytes in 32-bit
// pixels), and the window does not open full screen. Everywhere else
// (Wayland, another driver named in SDL_VIDEODRIVER, another visual) SDL
// makes and shows the window itself.
#pragma once

#include <memory>
#include <string>

#include "platform/frontends/window/scaling.h"
#include "platform/machine/machine.h"

namespace mvk {

class FirstWindow {
 public:
  // Whether the quick start applies here: loads libX11 and the rest (the
  // first call, before SDL starts loading on another thread).
  static bool Applies();
  // The display's connection; nothing where the quick start does not apply.
  static std::unique_ptr<FirstWindow> Open();
  // Destroys the window and closes the connection, unless SDL took them
  // (then only the picture kept on the server goes) or they were abandoned.
  ~FirstWindow();
  FirstWindow(const FirstWindow&) = delete;
  FirstWindow& operator=(const FirstWindow&) = delete;

  // The first display (the primary monitor, else the first, else the whole
  // screen) and the part of it the desktop's work area leaves, as SDL gives
  // its display 0's bounds and usable bounds.
  Box Bounds() const { return bounds_; }
  Box Usable() const { return usable_; }

  // Makes the window, not yet shown: `width` x `height`, centred on the
  // first display, at least `minWidth` x `minHeight`, with `title` (ASCII).
  bool Create(int width, int height, int minWidth, int minHeight, const std::string& title);
  // Puts `picture` (the frame as the window shows it) on the server as the
  // window's background, scaled as the scaler scales it, and shows the
  // window: without a window manager, with the keyboard's focus, as SDL
  // gives its windows.
  void Show(const RgbImage& picture);

  // While offered, SDL's next XOpenDisplay of the display gets this
  // connection; whether it did.
  void Offer(bool on);
  bool Taken() const { return taken_; }
  // The window's X id, for SDL_CreateWindowFrom.
  unsigned long Id() const { return window_; }
  // The window's size hints as they were made (a minimum size, the
  // position asked for), written again after SDL wrote its own.
  void RestoreSizeHints();
  // The background picture given up: SDL draws the window now.
  void DropPicture();
  // Nothing more is asked of the server, not even at the end (it went
  // away, or stopped answering, or the run ends by a signal).
  void Abandon() { abandoned_ = true; }

 private:
  struct Xlib;
  static Xlib* Load();
  explicit FirstWindow(const Xlib& x);

  std::unique_ptr<Xlib> x_;
  void* display_ = nullptr;  // Display*
  unsigned long window_ = 0, background_ = 0;
  int width_ = 0, height_ = 0, minWidth_ = 0, minHeight_ = 0, x0_ = 0, y0_ = 0;
  bool windowManager_ = false;  // one redirects the maps on the root
  Box bounds_, usable_;
  bool taken_ = false, abandoned_ = false;
};

}  // namespace mvk
