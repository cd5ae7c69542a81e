// Text from outside (a file name, a key script, an option) quoted in a
// one-line message on the user's terminal.
#pragma once

#include <string>
#include <string_view>

namespace mvk {

// `text` as it may safely be shown: UTF-8 characters as they are; control
// characters (line ends and escapes among them), the invisible and
// direction-changing ones (U+200B, U+202E and every other format character)
// and bytes that are no UTF-8 as \xHH of their bytes, so that a message stays
// one line, reads as it is written and sends the terminal nothing but text.
// A text of more than 60 characters is cut in the middle, at "...", keeping
// its start and its end (a file's name).
std::string SafeForMessage(std::string_view text);

// `line` on standard error after the program's name ("morvikanta: ..."), as
// the standard tools say what went wrong; one write, so that it stays whole
// beside another process's lines.
void SayOnStandardError(std::string_view line);

}  // namespace mvk
