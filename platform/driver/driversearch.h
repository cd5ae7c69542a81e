// Finding the graphics driver file: where it is looked for, and the first
// good one read (a damaged file hides no good one after it). On this
// computer in its folders (driversearch.cpp); on the web page the file is the
// page's own, built into the program so that it comes with it in one
// download (driversearch_page.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/driver/driverfile.h"
#include "platform/os/result.h"

namespace mvk {

// The driver file in folder `path` (the current folder when empty).
inline std::string DriverFileIn(std::string_view path) {
  std::string file(path);
  if (!file.empty() && file.back() != '/') file += '/';
  return file + kDriverFileName;
}

// Where the driver file is looked for when the game names no folder, in
// order: the current folder, beside the program, the installed data folder.
std::vector<std::string> DriverFileCandidates();

// Why no good driver was found: the code InitGraph writes back, and for a
// person, the files that are there but could not be used and where the file
// was looked for and belongs (a line each, for standard error).
struct DriverMissing {
  static constexpr int16_t kFileNotFound = -3;
  static constexpr int16_t kInvalidDriver = -4;
  int16_t code = kFileNotFound;  // none of the files is there, or none is a good driver
  std::vector<std::string> faults;
};

// Reads the driver from the first of `files` that holds a good one.
Result<GraphicsDriver, DriverMissing> FindDriver(const std::vector<std::string>& files);

}  // namespace mvk
