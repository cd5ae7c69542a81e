// What SDL's keyboard events are to the program: the PC keyboard's codes.
//
// Characters come from SDL's text input (the layout, dead keys and input
// methods already applied), as code page 437 codes; keys without a
// character come from the key presses: Enter, Backspace, Tab and Escape as
// their codes, the cursor and editing keys and F1 to F10 as two codes (0 and
// the scan code), Ctrl and a letter as the letter's control code, Ctrl-C and
// Ctrl-Break as Ctrl-Break. F11 and Alt+Enter (full screen) and Ctrl+Q
// (closing the window) are the window's own, and F12 (the screenshot key,
// PrintScreen too) and Shift+F12 (the sound key) the host's: none of them
// reaches the program (the old PC's keyboard read never gave it F11 or F12).
//
// Pure: SDL's headers only, for their key names; the window front end calls
// it, the tests check it.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <vector>

#include "platform/machine/machine.h"

namespace mvk {

// A key press as the program gets it; nothing for a key whose character
// comes as text input, or that the PC keyboard does not give the program.
std::optional<KeyEvent> KeyFromPress(const SDL_Keysym& key);

// Whether the press switches the window between full screen and a window.
bool SwitchesFullScreen(const SDL_Keysym& key);

// Whether the press closes the window, as its close button does (Ctrl+Q;
// on a layout without Latin letters, the key where Q is).
bool ClosesWindow(const SDL_Keysym& key);

// Whether the press is the host's screenshot key (F12 or PrintScreen alone),
// or its sound key (Shift+F12).
bool SavesScreen(const SDL_Keysym& key);
bool SwitchesSound(const SDL_Keysym& key);

// The characters of a text input event (UTF-8) that code page 437 has, one
// key each; others are dropped.
void KeysFromText(const char* utf8, std::vector<KeyEvent>& out);

}  // namespace mvk
