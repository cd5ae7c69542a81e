// The program's entry: the front ends this build has, and the game.
#include "menu/menu.h"
#include "parts.h"  // app/parts.h.in
#include "platform/run.h"

int main(int argc, char** argv) {
  const auto parts = FrontendParts();
  return mvk::RunProgram(argc, argv, parts, RunMenu);
}
