#include "menu/menu.h"
#include "platform/runtime.h"

int main(int argc, char** argv) { return mvk::RunProgram(argc, argv, RunMenu); }
