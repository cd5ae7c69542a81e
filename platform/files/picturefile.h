// The screen saved as a picture on a person's key (F12; the page's button):
// a PNG file of its own in the user's pictures folder, named by the date and
// time, never written over another.
//
// On this computer the folder is XDG_PICTURES_DIR (absolute) from the
// environment, else from $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/ where
// XDG_CONFIG_HOME is not set), as xdg-user-dir reads it, else the home
// folder: the first of them that is a folder. The name is
// morvikanta-YYYYMMDD-HHMMSS.png in local time, with -2, -3 ... before
// ".png" where that file is there already. On the web page the browser
// downloads it under that name.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace mvk {

// Writes `png` as a new picture file made at `when`: where it went, as a
// person reads it ("~/Pictures/morvikanta-20270102-203559.png"), or why it
// could not be saved (one line).
Result<std::string> SavePicture(const std::string& png, std::time_t when);

// The name of the `count`th picture of the same second (from 1): no counter
// for the first.
std::string PictureName(const std::tm& local, int count);

// The pictures folder that a line of user-dirs.dirs names
// (XDG_PICTURES_DIR="$HOME/Pictures"), given the home folder; nothing for
// any other line, and for a value that is neither an absolute path nor one
// under $HOME.
std::optional<std::string> PicturesFolderIn(std::string_view line, const std::string& home);

}  // namespace mvk
