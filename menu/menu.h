#pragma once

// The program's main routine: brings up the platform, shows the menu, plays
// games and keeps the points until the user quits. Never returns.
[[noreturn]] void RunMenu();
