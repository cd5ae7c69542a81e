// The terminal front end: plays in the terminal on standard input and
// output, also over SSH.
//
//  [x] the text screens as terminal text in their colours, with the cursor
//  [x] the graphics screen in kitty graphics or sixel where the terminal
//      answers that it has them (never asked inside tmux or screen), else
//      in Unicode block characters with the screen's texts as characters;
//      sixel's colour registers kept from picture to picture where the
//      terminal says it can (set back on the way out)
//  [x] keys decoded from the terminal's bytes; Ctrl-C is Ctrl-Break; F12
//      and Shift+F12 the host's own keys (the screen saved, the sound off
//      and on), in every form
//  [x] a click as the point of the screen it falls on
//  [x] the keys that matter now, in a dim last row, in the player's
//      language, after what the host said of its own keys (while a
//      recording is watched, where it stands and the viewer's keys)
//  [x] the speaker on the sound card (ALSA)
//  [x] the terminal restored on every way out; Ctrl-Z and kill -TSTP
//      suspend, fg resumes (tty.h)
//  [x] the size asked at start and after SIGWINCH; a frame written only
//      where the screen changed, in few bytes (renderer.h)
//
// Limits: a terminal smaller than a screen needs (40x12; 80 columns for the
// 80-column text mode) says so in one line, and the keys typed are held
// until the screen shows again (Ctrl-C acts at once). A sixel picture stays
// within the largest the terminal says it shows. A dumb terminal (TERM=dumb,
// or TERM not set) is refused in one line before anything is sent to it. In
// the background the terminal is never touched: continued there, the game
// stops until fg, or ends at once on an ending signal.
// Configuration: MORVIKANTA_GRAPHICS=blocks|sixel|kitty forces an output
// form; COLORTERM=truecolor|24bit gives 24-bit colours (else 256); --sound.
// Dependencies: libasound's headers (the library is loaded when the first
// tone sounds), zlib (kitty images); the block form's cells are our own.
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& TerminalPart();

}  // namespace mvk
