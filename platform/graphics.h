// The graphics screen: the BGI operations the game draws with, on a 640 x 480
// screen of 16 colours, (0, 0) at the top left and y downwards. Every
// operation is clipped at the screen's edge.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int16_t Detect = 0;
inline constexpr int16_t VGA = 9;
inline constexpr int16_t VGAHi = 2;
inline constexpr int16_t DefaultFont = 0;
inline constexpr int16_t HorizDir = 0;
inline constexpr int16_t EmptyFill = 0;
inline constexpr int16_t SolidFill = 1;

inline constexpr int16_t Black = 0;
inline constexpr int16_t Blue = 1;
inline constexpr int16_t Red = 4;
inline constexpr int16_t Magenta = 5;
inline constexpr int16_t LightMagenta = 13;
inline constexpr int16_t Yellow = 14;
inline constexpr int16_t White = 15;

// Loads the driver file EGAVGA.BGI (from `path`, the current directory when
// empty) at its first call and keeps it; later calls reuse it. On success
// `driver` and `mode` become VGA and VGAHi and the screen shows graphics; on
// failure `driver` becomes negative and every graphics operation after it
// ends the run with "BGI Error: Graphics not initialized (use InitGraph)".
void InitGraph(int16_t& driver, int16_t& mode, std::string_view path);
// Clears the screen to Black and resets colour (White), fill (solid White),
// font, direction and text size (1).
void SetGraphMode(int16_t mode);
void SetColor(int16_t colour);
void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Circle(int16_t x, int16_t y, int16_t radius);
void SetFillStyle(int16_t pattern, int16_t colour);
// Paints every pixel reached from (x, y) by horizontal and vertical steps
// without crossing a pixel of colour `border` or the screen's edge.
void FloodFill(int16_t x, int16_t y, int16_t border);
void SetTextStyle(int16_t font, int16_t direction, int16_t size);
// Draws a code page 437 text with its first character's top-left corner at
// (x, y), each glyph pixel as a size x size block in the current colour.
void OutTextXY(int16_t x, int16_t y, std::string_view text);
