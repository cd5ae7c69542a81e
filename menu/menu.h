#pragma once

#include <cstdint>

// Where the menu's lines stand on the 40-column text screen, counted from 1
// as MoveCursor counts. The title is written at the top; each option's line
// follows after a blank line (the title's line end, a line feed and a line
// end before the first; two line ends before each of the others).
inline constexpr int16_t MenuTitleRow = 1;
inline constexpr int16_t MenuStrategyRow = MenuTitleRow + 3;  // "1 - Programmet spelar på ..."
inline constexpr int16_t MenuChoiceRow = MenuStrategyRow + 2;  // "2 - Jag vill ..."
inline constexpr int16_t MenuArrowRow = MenuChoiceRow + 2;     // "->", where the cursor waits
inline constexpr int16_t MenuArrowColumn = 3;                  // just after the arrow
inline constexpr int16_t MenuColumns = 40;

// The program's main routine: brings up the platform, shows the menu, plays
// games and keeps the points until the user quits. Never returns.
[[noreturn]] void RunMenu();
