// EGAVGA.BGI, this program's own graphics driver file: the 16-colour palette
// and the 8x8 code page 437 character set that the graphics service draws
// with, behind a magic number and a version, closed by a CRC-32.
//
// Layout, little-endian: "MVKBGI\r\n" (8 bytes), version (2 bytes, 1),
// palette (16 x R, G, B), font (256 glyphs x 8 rows, bit 7 leftmost),
// CRC-32 of everything before it (4 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

inline constexpr char kDriverFileName[] = "EGAVGA.BGI";

struct GraphicsDriver {
  std::array<Rgb, 16> palette{};
  Font8x8 font{};
};

std::vector<uint8_t> EncodeDriver(const GraphicsDriver& driver);
// Empty when the bytes are not a whole, undamaged driver of a known version.
std::optional<GraphicsDriver> DecodeDriver(const std::vector<uint8_t>& bytes);

uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace mvk
