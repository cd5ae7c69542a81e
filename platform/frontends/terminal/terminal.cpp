#include "platform/frontends/terminal/terminal.h"

namespace mvk {

std::unique_ptr<Frontend> MakeTerminalFrontend(std::string& error) {
  error = "no terminal front end in this build; run headless with --frontend=headless --keys SCRIPT";
  return nullptr;
}

}  // namespace mvk
