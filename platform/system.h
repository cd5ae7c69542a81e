// The text console, keyboard, speaker, clock, random numbers and the process:
// the services of the PC that the game uses besides the graphics screen.
// Texts and characters are code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Start-up, in this order: the run-time services (the command line and the
// front end), the graphics service's own settings, the console.
void InitRuntimeServices();
void InitGraphicsService();
void InitConsoleService();

// Text screen. SetTextMode(1): 40 x 25 colour; SetTextMode(2): 80 x 25 black
// and white. Columns and rows count from 1.
void SetTextMode(int16_t mode);
void SetTextForeground(int16_t colour);
void SetTextBackground(int16_t colour);
void ClearTextScreen();
void MoveCursor(int16_t column, int16_t row);
void ConsoleWrite(std::string_view text);
void ConsoleWriteChar(uint8_t ch);
void ConsoleWriteInteger(int32_t n, int16_t width);
void ConsoleEndLine();
// Reads keys until Enter, echoing them, and drops the line.
void ConsoleReadLine();

// Keyboard. A key without a character gives 0 and then its scan code.
bool KeyAvailable();
uint8_t GetKey();

// Speaker and clock.
void ToneOn(uint16_t hz);
void ToneOff();
void DelayMs(uint16_t ms);

// Random numbers.
void SeedRandomFromClock();
uint16_t RandomBelow(uint16_t n);

// Run-time helpers.
uint8_t ToUpperAscii(uint8_t ch);
std::string IntegerToText(int32_t n);
std::string CharToText(uint8_t ch);

// Ends the process with `status`.
[[noreturn]] void ExitProgram(int status);
