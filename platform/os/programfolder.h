// The folder the program runs from, for what is installed beside it or
// below its prefix (the graphics driver file, the catalogues of words).
#pragma once

#include <string>

namespace mvk {

// The program's own folder, with a '/' at its end; empty where it cannot be
// known.
std::string ProgramFolder();

}  // namespace mvk
