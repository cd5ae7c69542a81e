// The window front end: plays in a window of its own on the desktop, which
// SDL makes, maps and owns.
//
//  [x] the screen scaled to the window, its shape kept, sharp pixels, black
//      around; resizable; F11 or Alt+Enter for full screen (also on an X
//      server without a window manager)
//  [x] a first size the largest whole multiple of the picture that fits
//      the work area, then the size it last closed at
//  [x] a cursor on the text screens, blinking for ten seconds after the last
//      key and then steady (a waiting program makes no timed wake-ups)
//  [x] the keys that matter now, in the window's title in the player's
//      language (while a recording is watched, where it stands and the
//      viewer's keys), then what the host said of its own keys (F12 or
//      PrintScreen saves the screen, Shift+F12 turns the sound off and on),
//      or that the sound is off
//  [x] keys through SDL's text input; a click or touch as the point of the
//      screen it falls on
//  [x] the speaker through SDL's audio, its device opened after the first
//      picture is shown (the window is made hidden and shown with it)
//  [x] the window closed (or destroyed by another program) as the end of
//      input; an X server that went away too, said in one line
//  [ ] dead keys and the Compose key, unless XCOMPOSEFILE or ~/.XCompose
//      gives a compose table (the desktop's own costs half of the start)
//  [ ] the display's own pixels on a desktop that scales windows (HiDPI on
//      Wayland): SDL 2 gives the picture in points and enlarges it
//
// Limits: with no display, or none SDL can open a window on, the program
// plays in the terminal (--frontend=window fails in one line instead). A
// display server that stops answering holds the window until an ending
// signal, and is then given up (connection.h).
// Configuration: DISPLAY or WAYLAND_DISPLAY (the desktop); --sound; SDL's own
// variables (SDL_VIDEODRIVER, SDL_AUDIODRIVER ...).
// Dependencies: SDL2 (libsdl2-dev to build; libSDL2-2.0.so.0 is loaded only
// when a window opens, so that other runs start without it), and on X11 the
// libX11 that SDL2 itself depends on (loaded the same way), for the
// connection's handlers.
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& WindowPart();

}  // namespace mvk
