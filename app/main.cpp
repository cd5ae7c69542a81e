// The program's entry: the front ends this build has, and the game.
#include "menu/menu.h"
#include "platform/os/words.h"
#include "platform/run.h"
#ifdef MORVIKANTA_WITH_HEADLESS
#include "platform/frontends/headless/headless.h"
#endif
#ifdef MORVIKANTA_WITH_TERMINAL
#include "platform/frontends/terminal/terminal.h"
#endif
#ifdef MORVIKANTA_WITH_WINDOW
#include "platform/frontends/window/window.h"
#endif
#ifdef MORVIKANTA_WITH_WEB
#include "platform/frontends/web/web.h"
#endif

int main(int argc, char** argv) {
  // Our words in the player's language, from the first (--help, a message).
  mvk::StartWords();
  // In the order they are tried when --frontend names none.
  const mvk::FrontendPart parts[] = {
#ifdef MORVIKANTA_WITH_WEB
      mvk::WebPart(),  // a web build plays on its page
#endif
#ifdef MORVIKANTA_WITH_WINDOW
      mvk::WindowPart(),
#endif
#ifdef MORVIKANTA_WITH_TERMINAL
      mvk::TerminalPart(),
#endif
#ifdef MORVIKANTA_WITH_HEADLESS
      mvk::HeadlessPart(),
#endif
  };
  return mvk::RunProgram(argc, argv, parts, RunMenu);
}
