// The terminal front end: plays in the terminal on standard input and
// output, also over SSH.
//
// Implements: the text screens as terminal text in their colours; the
// graphics screen as pixels (kitty graphics or sixel, where the terminal
// answers that it has them; never asked inside tmux or screen; sixel with
// its colour registers kept from one picture to the next where the terminal
// says it can, and set back on the way out) or as Unicode block characters
// with the screen's texts as characters; each frame only what changed, in
// few bytes (renderer.h); keys decoded from
// the terminal's bytes (Ctrl-C is Ctrl-Break); a click as the point of the
// machine's screen it falls on (which the host makes the key of the game's
// place there: a board column, a menu line, the board after a game); the
// last row a dim line of the keys that matter now (the host's hint); the
// speaker on the sound card (ALSA); the terminal restored on every way out,
// Ctrl-Z and kill -TSTP suspending and `fg` resuming (tty.h). The terminal's
// size is asked at start and after SIGWINCH, and a frame is written only
// where the screen changed.
// Limits: a terminal smaller than a screen needs (40x12; 80 columns for the
// 80-column text mode) says so in one line, and the host holds the keys
// typed until the screen shows again (Ctrl-C acts at once). A sixel picture stays within
// the largest the terminal says it shows. A dumb terminal (TERM=dumb, or
// TERM not set) is refused with one line before anything is sent to it. In
// the background the game never touches the terminal: continued there, it
// stops until fg, or ends at once on an ending signal.
// Configuration: MORVIKANTA_GRAPHICS=blocks|sixel|kitty forces an output
// form; COLORTERM=truecolor|24bit gives 24-bit colours (else 256); --sound.
// Dependencies: libasound headers (the library is loaded when the first tone
// sounds), zlib (kitty images); the block form's cells are our own.
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& TerminalPart();

}  // namespace mvk
