#include "platform/os/words.h"

namespace mvk {

// Every text is its own English until the catalogues come.
const char* Tr(const char* english) { return english; }

}  // namespace mvk
