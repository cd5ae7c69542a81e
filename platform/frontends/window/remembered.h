// The window's size and full-screen state, remembered from one run to the
// next in the user's state folder (platform/files/statefile.h): the file
// "window", of one line of text, "WIDTH HEIGHT window" or "WIDTH HEIGHT
// full-screen" (the size is that of the window when it is not full
// screen). A file that cannot be read or is damaged is ignored (the window
// opens at its first size); one that cannot be written is let be.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mvk {

struct WindowState {
  int width = 0, height = 0;
  bool fullScreen = false;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The sizes a remembered window may have (in SDL's window units): at
// least the game's own 640x480 frame.
inline constexpr int kRememberedMinWidth = 640, kRememberedMinHeight = 480, kRememberedMax = 16384;
bool Rememberable(int width, int height);

// The file's path; empty where neither XDG_STATE_HOME (absolute) nor HOME
// names a folder.
std::string WindowStateFile();

// The state a file's text holds; nothing when it is damaged.
std::optional<WindowState> ParseWindowState(std::string_view text);
std::string FormatWindowState(const WindowState& state);

std::optional<WindowState> ReadWindowState(const std::string& path);
// True when the file was written.
bool WriteWindowState(const std::string& path, const WindowState& state);

}  // namespace mvk
