// SDL's keys as the program gets them: the PC keyboard's codes.
#include "platform/frontends/window/keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mvk {
namespace {

SDL_Keysym Key(SDL_Keycode sym, uint16_t mod = KMOD_NONE, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
  SDL_Keysym k{};
  k.sym = sym;
  k.mod = mod;
  k.scancode = scancode;
  return k;
}

TEST(KeyFromPress, GivesTheCodesOfThePcKeyboard) {
  struct Case {
    const char* name;
    SDL_Keysym key;
    std::optional<KeyEvent> expected;
  };
  const Case cases[] = {
      {"Enter", Key(SDLK_RETURN), KeyEvent::Char(13)},
      {"keypad Enter", Key(SDLK_KP_ENTER), KeyEvent::Char(13)},
      {"Backspace", Key(SDLK_BACKSPACE), KeyEvent::Char(8)},
      {"Tab", Key(SDLK_TAB), KeyEvent::Char(9)},
      {"Escape", Key(SDLK_ESCAPE), KeyEvent::Char(27)},
      {"up", Key(SDLK_UP), KeyEvent::Scan(scan::kUp)},
      {"left", Key(SDLK_LEFT), KeyEvent::Scan(scan::kLeft)},
      {"Home", Key(SDLK_HOME), KeyEvent::Scan(scan::kHome)},
      {"Page Down", Key(SDLK_PAGEDOWN), KeyEvent::Scan(scan::kPageDown)},
      {"Delete", Key(SDLK_DELETE), KeyEvent::Scan(scan::kDelete)},
      {"F1", Key(SDLK_F1), KeyEvent::Scan(59)},
      {"F10", Key(SDLK_F10), KeyEvent::Scan(68)},
      {"keypad 8 without Num Lock", Key(SDLK_KP_8), KeyEvent::Scan(scan::kUp)},
      {"keypad 8 with Num Lock (a digit, as text)", Key(SDLK_KP_8, KMOD_NUM), std::nullopt},
      {"Ctrl-C", Key(SDLK_c, KMOD_LCTRL), KeyEvent::CtrlBreak()},
      {"Ctrl-Break", Key(SDLK_PAUSE, KMOD_RCTRL, SDL_SCANCODE_PAUSE), KeyEvent::CtrlBreak()},
      {"Ctrl-A", Key(SDLK_a, KMOD_LCTRL), KeyEvent::Char(1)},
      {"Ctrl-Z", Key(SDLK_z, KMOD_RCTRL), KeyEvent::Char(26)},
      {"Ctrl and the C key of a Cyrillic layout", Key(0x0441, KMOD_LCTRL, SDL_SCANCODE_C), KeyEvent::CtrlBreak()},
      {"AltGr (Ctrl+Alt) and a letter types text", Key(SDLK_a, KMOD_LCTRL | KMOD_RALT), std::nullopt},
      {"a letter comes as text", Key(SDLK_a), std::nullopt},
      {"Pause alone", Key(SDLK_PAUSE), std::nullopt},
      {"F11 is the window's", Key(SDLK_F11), std::nullopt},
      {"Alt+Enter is the window's", Key(SDLK_RETURN, KMOD_LALT), std::nullopt},
      {"a modifier alone", Key(SDLK_LSHIFT, KMOD_LSHIFT), std::nullopt},
      {"Ctrl+Q is the window's", Key(SDLK_q, KMOD_LCTRL), std::nullopt},
      {"Ctrl+Alt+Q types text", Key(SDLK_q, KMOD_LCTRL | KMOD_RALT), std::nullopt},
      {"F12 is the host's", Key(SDLK_F12), std::nullopt},
      {"Shift+F12 is the host's", Key(SDLK_F12, KMOD_LSHIFT), std::nullopt},
      {"Ctrl+F12 is nothing", Key(SDLK_F12, KMOD_LCTRL), std::nullopt},
      {"PrintScreen is the host's", Key(SDLK_PRINTSCREEN), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyFromPress(c.key), c.expected) << c.name;
  EXPECT_TRUE(SwitchesFullScreen(Key(SDLK_F11)));
  EXPECT_TRUE(SwitchesFullScreen(Key(SDLK_KP_ENTER, KMOD_RALT)));
  EXPECT_FALSE(SwitchesFullScreen(Key(SDLK_RETURN)));
  EXPECT_TRUE(ClosesWindow(Key(SDLK_q, KMOD_RCTRL)));
  EXPECT_TRUE(ClosesWindow(Key(0x0439, KMOD_LCTRL, SDL_SCANCODE_Q)));  // the Q key of a Cyrillic layout
  EXPECT_FALSE(ClosesWindow(Key(SDLK_q)));
  EXPECT_FALSE(ClosesWindow(Key(SDLK_q, KMOD_LCTRL | KMOD_RALT)));
  EXPECT_FALSE(ClosesWindow(Key(SDLK_w, KMOD_LCTRL)));
}

// The host's own keys: F12 or PrintScreen alone saves the screen, Shift+F12
// (either Shift) switches the sound; with another modifier neither.
TEST(OwnKeys, AreF12AndPrintScreenAloneAndShiftF12) {
  struct Case {
    const char* name;
    SDL_Keysym key;
    bool saves, switches;
  };
  const Case cases[] = {
      {"F12", Key(SDLK_F12), true, false},
      {"F12 with Num Lock", Key(SDLK_F12, KMOD_NUM), true, false},
      {"PrintScreen", Key(SDLK_PRINTSCREEN), true, false},
      {"Shift+F12", Key(SDLK_F12, KMOD_LSHIFT), false, true},
      {"right Shift+F12", Key(SDLK_F12, KMOD_RSHIFT), false, true},
      {"Ctrl+F12", Key(SDLK_F12, KMOD_LCTRL), false, false},
      {"Ctrl+Shift+F12", Key(SDLK_F12, KMOD_LCTRL | KMOD_LSHIFT), false, false},
      {"Alt+PrintScreen (SysRq)", Key(SDLK_PRINTSCREEN, KMOD_LALT), false, false},
      {"F11", Key(SDLK_F11), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SavesScreen(c.key), c.saves) << c.name;
    EXPECT_EQ(SwitchesSound(c.key), c.switches) << c.name;
  }
}

TEST(KeysFromText, GivesCodePage437CodesAndDropsWhatItHasNot) {
  struct Case {
    const char* text;
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {"a", {97}},
      {"\xC3\xA5\xC3\xA4\xC3\xB6", {134, 132, 148}},  // å ä ö
      {"\xC3\x85\xC3\x84\xC3\x96", {143, 142, 153}},  // Å Ä Ö
      {"1\xE2\x82\xAC" "2", {49, 50}},                // € has no code
      {"\xE2\x96\x88", {219}},                        // █
      {"\xFF" "b\xC3", {98}},                         // no UTF-8, and a character cut short
      {"\x7F\x01", {}},                               // control codes come as key presses, not text
  };
  for (const Case& c : cases) {
    std::vector<KeyEvent> keys;
    KeysFromText(c.text, keys);
    std::vector<KeyEvent> expected;
    for (uint8_t code : c.codes) expected.push_back(KeyEvent::Char(code));
    EXPECT_EQ(keys, expected) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace mvk
