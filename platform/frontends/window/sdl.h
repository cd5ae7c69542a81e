// SDL2, loaded when a window is to be opened, not when the program starts:
// the library and the fifty it brings along (X11, Wayland, PulseAudio, ...)
// would add milliseconds to every terminal and headless start, and a program
// built with the window still plays in a terminal where SDL2 is missing.
//
// The window front end calls SDL only through the table below, e.g.
// `sdl.CreateWindow(...)` for SDL_CreateWindow; the headers give each
// function's type, so a call is checked as a direct call would be.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/os/result.h"

struct SDL_SysWMinfo;

namespace mvk {

// Every SDL function the window and its sound use, without the SDL_ prefix.
#define MVK_SDL_FUNCTIONS(X)                                                                                \
  X(Init) X(InitSubSystem) X(QuitSubSystem) X(Quit) X(GetError) X(SetHint) X(GetCurrentVideoDriver) \
  X(CreateWindow) X(DestroyWindow) X(GetWindowSurface) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects)      \
  X(SetWindowTitle) X(GetWindowSize) X(SetWindowMinimumSize) X(SetWindowFullscreen)          \
  X(GetDisplayUsableBounds) X(GetDisplayBounds) X(GetWindowDisplayIndex) X(GetWindowPosition) X(SetWindowPosition) \
  X(SetWindowSize) X(RaiseWindow) X(HideWindow) X(ConvertPixels) X(PollEvent)              \
  X(StartTextInput) X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) X(CreateRGBSurfaceWithFormatFrom) \
  X(SetWindowIcon) X(FreeSurface) X(ShowWindow)

struct SdlApi {
#define MVK_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  MVK_SDL_FUNCTIONS(MVK_SDL_MEMBER)
#undef MVK_SDL_MEMBER
  // Declared in SDL_syswm.h, which brings the X11 headers' macros along:
  // only the display connection includes it (and checks this type).
  SDL_bool (*GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;
};

// The table, loaded at the first call and kept for the rest of the run (SDL
// is never unloaded: its libraries leave handlers behind); a failure (one
// line) where SDL2 is not installed, or its library is there but does not
// load.
Result<const SdlApi*> LoadSdl();

}  // namespace mvk
