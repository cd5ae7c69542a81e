// The terminal front end: the text screens as terminal text, the graphics
// screen as pixels (kitty graphics or sixel) or Unicode blocks, keys decoded
// from the terminal's bytes, the terminal restored on every way out.
#pragma once

#include <memory>
#include <string>

#include "platform/frontends/frontend.h"

namespace mvk {

// Takes over the terminal on standard input and output. Returns nothing, with
// `error` set to one line, when there is no terminal to play in.
std::unique_ptr<Frontend> MakeTerminalFrontend(std::string& error);

}  // namespace mvk
