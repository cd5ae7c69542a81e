// The program's entry: the front ends this build has, and the game.
#include "menu/menu.h"
#include "parts.h"  // app/parts.h.in
#include "platform/os/words.h"
#include "platform/run.h"

int main(int argc, char** argv) {
  // Our words in the player's language, from the first (--help, a message).
  mvk::StartWords();
  const auto parts = FrontendParts();
  return mvk::RunProgram(argc, argv, parts, RunMenu);
}
