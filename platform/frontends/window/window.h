// The window front end: plays in a window of its own on the desktop.
//
// Implements: the screen scaled to the window with its shape kept and sharp
// pixels, black around it (resizable; F11 or Alt+Enter for full screen,
// also on an X server without a window manager, where the window covers
// its display itself; a first size that is the largest whole multiple of
// the picture that fits the display's work area, and then the size it had
// when it last closed, never smaller than the picture); a blinking cursor on
// the text screens; the keys that matter now (the host's hint) beside the
// name in the window's title, in the player's language, and what the host
// said of its own keys (F12 saves the screen, PrintScreen too; Shift+F12
// turns the sound off and on), or that the sound is off; keys from the keyboard through SDL's text
// input, and a click or touch as the point of the screen it falls on (which
// the host makes the key of the game's place there: a column, a menu line,
// Enter after a game); the speaker through SDL's audio; closing the window
// as the end of input (also a window destroyed by another program, and an X
// server that went away, which is said in one line).
// SDL makes, maps and owns the window. It is made hidden and shown with its
// first picture; the sound's device opens after it.
// Limits: where the desktop gives no display, or SDL cannot open a window on
// it, the program plays in the terminal instead (unless --frontend=window
// was asked for, which then fails with one line). The cursor blinks for ten
// seconds after the last key and then stays on, as many terminals do, so
// that a waiting program makes no timed wake-ups. Dead keys and the Compose
// key make no characters in the window (none that the program reads needs
// them) unless XCOMPOSEFILE or ~/.XCompose gives a compose table: the
// desktop's own costs half of the window's start. On a desktop that scales
// windows (HiDPI on Wayland), SDL 2 gives the window's picture at its size
// in points, and enlarges it to the display's pixels itself. A display
// server that stops answering holds the window until an ending signal, after
// which it is given up (see connection.h).
// Configuration: DISPLAY or WAYLAND_DISPLAY (the desktop); --sound; SDL's own
// variables (SDL_VIDEODRIVER, SDL_AUDIODRIVER ...).
// Dependencies: SDL2 (libsdl2-dev to build; libSDL2-2.0.so.0 is loaded only
// when a window opens, so that other runs start without it), and on X11 the
// libX11 that SDL2 itself depends on (its headers come with libsdl2-dev; it
// is loaded the same way), for the connection's handlers.
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& WindowPart();

}  // namespace mvk
