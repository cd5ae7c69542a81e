#include "platform/frontends/window/keys.h"

#include "platform/machine/cp437.h"

namespace mvk {

namespace {

struct TwoCodeKey {
  SDL_Keycode key;
  uint8_t scanCode;
};

// The keys without a character, and their scan codes. The keypad's keys
// are these when Num Lock is off (on, they type digits as text).
constexpr TwoCodeKey kTwoCodeKeys[] = {
    {SDLK_UP, scan::kUp},           {SDLK_DOWN, scan::kDown},         {SDLK_LEFT, scan::kLeft},
    {SDLK_RIGHT, scan::kRight},     {SDLK_HOME, scan::kHome},         {SDLK_END, scan::kEnd},
    {SDLK_PAGEUP, scan::kPageUp},   {SDLK_PAGEDOWN, scan::kPageDown}, {SDLK_INSERT, scan::kInsert},
    {SDLK_DELETE, scan::kDelete},
};
constexpr TwoCodeKey kKeypadKeys[] = {
    {SDLK_KP_8, scan::kUp},     {SDLK_KP_2, scan::kDown},     {SDLK_KP_4, scan::kLeft},
    {SDLK_KP_6, scan::kRight},  {SDLK_KP_7, scan::kHome},     {SDLK_KP_1, scan::kEnd},
    {SDLK_KP_9, scan::kPageUp}, {SDLK_KP_3, scan::kPageDown}, {SDLK_KP_0, scan::kInsert},
    {SDLK_KP_PERIOD, scan::kDelete},
};

}  // namespace

bool SwitchesFullScreen(const SDL_Keysym& k) {
  return k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT));
}

namespace {

// The letter a press with Ctrl stands for (0 for A), or -1. Where the
// layout's letters are not Latin ones, the key's place on the keyboard tells.
int ControlLetter(const SDL_Keysym& k) {
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) return k.sym - SDLK_a;
  if (k.sym >= 128 && k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z) return k.scancode - SDL_SCANCODE_A;
  return -1;
}

}  // namespace

bool ClosesWindow(const SDL_Keysym& k) {
  return (k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT) && ControlLetter(k) == 'q' - 'a';
}

namespace {

// Shift, Ctrl, Alt or the system key held.
bool Modified(const SDL_Keysym& k) { return (k.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0; }

}  // namespace

bool SavesScreen(const SDL_Keysym& k) { return (k.sym == SDLK_F12 || k.sym == SDLK_PRINTSCREEN) && !Modified(k); }

bool SwitchesSound(const SDL_Keysym& k) {
  return k.sym == SDLK_F12 && (k.mod & KMOD_SHIFT) && !(k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI));
}

std::optional<KeyEvent> KeyFromPress(const SDL_Keysym& k) {
  if (SwitchesFullScreen(k) || ClosesWindow(k)) return std::nullopt;
  const SDL_Keycode key = k.sym;
  const bool ctrl = (k.mod & KMOD_CTRL) != 0, alt = (k.mod & KMOD_ALT) != 0;
  if (ctrl && (key == SDLK_PAUSE || k.scancode == SDL_SCANCODE_PAUSE)) return KeyEvent::CtrlBreak();
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyEvent::Char(key::kEnter);
    case SDLK_BACKSPACE: return KeyEvent::Char(key::kBackspace);
    case SDLK_TAB: return KeyEvent::Char(key::kTab);
    case SDLK_ESCAPE: return KeyEvent::Char(key::kEscape);
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F10) return KeyEvent::Scan(static_cast<uint8_t>(scan::kF1 + (key - SDLK_F1)));
  for (const TwoCodeKey& two : kTwoCodeKeys) {
    if (two.key == key) return KeyEvent::Scan(two.scanCode);
  }
  if (!(k.mod & KMOD_NUM)) {
    for (const TwoCodeKey& two : kKeypadKeys) {
      if (two.key == key) return KeyEvent::Scan(two.scanCode);
    }
  }
  // Ctrl and a letter types no text: its control code, as on the PC (Alt
  // held too is AltGr on some layouts, which types text).
  if (ctrl && !alt) {
    const int letter = ControlLetter(k);
    if (letter == 'c' - 'a') return KeyEvent::CtrlBreak();
    if (letter >= 0) return KeyEvent::Char(static_cast<uint8_t>(letter + 1));
  }
  return std::nullopt;
}

void KeysFromText(const char* utf8, std::vector<KeyEvent>& out) {
  Utf8Decoder decoder;
  for (const char* p = utf8; *p; ++p) {
    const auto code = TypedCp437(decoder, static_cast<uint8_t>(*p));
    // Text input never carries control codes; one that did is no key here.
    if (code && *code >= 32 && *code != 127) out.push_back(KeyEvent::Char(*code));
  }
}

}  // namespace mvk
