// The words of ours around the machine's screen (the key line, the window's
// title, the page's bar, --help, messages), in the player's language. The
// machine's own screen is the old program's and never passes here.
#pragma once

namespace mvk {

// `english` in the player's language where a catalogue has it, else as it
// is. The text is the catalogue's key: write it whole, as a literal, where it
// is used, so that the catalogues' tools find it.
const char* Tr(const char* english);

}  // namespace mvk
