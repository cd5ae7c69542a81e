// The program's entry: the front ends this build has, and the game.
#include "menu/menu.h"
#include "pictures-and-sounds/picture.h"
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

namespace {

// The game from the state a fresh process gives it, also when a watched
// recording runs it again: the one variable it reads before it sets it (the
// graphics mode InitGraph is handed, and traces, at the first game) at zero.
void RunGame() {
  GraphMode = 0;
  RunMenu();
}

}  // namespace

int main(int argc, char** argv) {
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
  return mvk::RunProgram(argc, argv, parts, RunGame);
}
