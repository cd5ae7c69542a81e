// What the program remembers from one run to the next (the window's size,
// whether the sound is on), each a small text of its own.
//
// On this computer each is a file in the user's state folder,
// $XDG_STATE_HOME/morvikanta/NAME, or ~/.local/state/morvikanta/NAME where
// XDG_STATE_HOME is not set (or not absolute), in a folder for the user
// alone. A file is written whole to a file beside it and renamed over the
// old one, so that a run that ends half-way leaves the old one. A file that
// cannot be read is none; one that cannot be written is let be. Anything
// but a regular file in its place (a FIFO, a folder, a symbolic link) is
// neither read nor written over. On the web page each is an item of the
// page's local storage.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mvk {

// Where the text `name` is kept; empty where neither XDG_STATE_HOME
// (absolute) nor HOME names a folder.
std::string StateFile(std::string_view name);

// The text kept at `path`, if it is one: at most 63 bytes, as every text
// kept is one short line (anything longer is no text of ours).
std::optional<std::string> ReadStateFile(const std::string& path);
// True when `text` was kept.
bool WriteStateFile(const std::string& path, const std::string& text);

}  // namespace mvk
