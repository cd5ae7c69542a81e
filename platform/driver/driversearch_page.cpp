#include "platform/driver/driversearch.h"

#include "platform/os/words.h"

namespace mvk {

namespace {

// The page's EGAVGA.BGI, as the build wrote it.
const std::vector<uint8_t>& PageDriverFile() {
  static const std::vector<uint8_t> bytes = {
#include "page_driver.inc"
  };
  return bytes;
}

}  // namespace

// The page has one folder, its own: the current one.
std::vector<std::string> DriverFileCandidates() { return {DriverFileIn("")}; }

Result<GraphicsDriver, DriverMissing> FindDriver(const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (file != kDriverFileName) continue;
    if (auto driver = DecodeDriver(PageDriverFile())) return std::move(*driver);
    return DriverMissing{DriverMissing::kInvalidDriver, {Tr("the page's graphics driver file is damaged")}};
  }
  return DriverMissing{DriverMissing::kFileNotFound,
                       {FillIn(Tr("the page has no graphics driver file but its own %s"), {kDriverFileName})}};
}

}  // namespace mvk
