// Text from outside (a file name, a key script, an option) quoted in a
// one-line message on the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace mvk {

// `text` as it may safely be shown: UTF-8 characters as they are, control
// characters (line ends and escapes among them) and bytes that are no UTF-8
// as \xHH, so that a message stays one line and sends the terminal nothing
// but text.
std::string Shown(std::string_view text);

}  // namespace mvk
