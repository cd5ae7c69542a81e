// --help on the web page (options.h): the page gives the program its
// options itself, so no one asks it there; the usage line and the front end
// alone, without the desktop program's whole text (usage.cpp, 6 kB).
#include "platform/host/options.h"
#include "platform/os/words.h"

namespace mvk {

std::string UsageText(const std::string& frontends) { return Tr("Usage: morvikanta [OPTION]...\n") + frontends; }

}  // namespace mvk
