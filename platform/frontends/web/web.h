// The web front end: plays on a web page, the game compiled to WebAssembly.
//
// Implements: the machine's screen (RenderScreen: graphics 640x480, text
// 640x400 in the 8x16 ROM font) on a canvas, scaled without distortion to the
// browser window with sharp pixels; the keys that matter now shown under the
// canvas, in words and as buttons that press them (a phone has no keys), the
// words in the first of the browser's languages the page has a catalogue
// of (else English), saying "click" or "tap" as the person points; keys as
// the desktop window takes them (characters such as å ä ö
// through the one UTF-8 decoder and code page 437, Enter, Backspace, Tab,
// Escape, the arrows, Home, End, PgUp, PgDn, Insert, Delete and F1-F10 as
// two-code keys, Ctrl+Break (Ctrl+Pause) and a Break button as Ctrl-Break;
// Ctrl+C stays the browser's copy), taken from the browser while the game
// has the focus so that the page neither scrolls nor loses them (Shift+Tab
// reaches the page's buttons, whose Tab, Enter and Space are theirs); a
// click or a tap of one finger as the point
// of the screen it falls on, which the host makes the key of the game's
// place there (a column, a menu line, Enter after a game; a pinch zooms the
// page); buttons for the host's own keys: the screen saved (the browser
// downloads the picture) and the sound off and on (remembered in the page's
// local storage);
// the words of the status row under the board (whose move, the result) read
// out to screen readers through a live region, and what the host said in
// another; the speaker core's square
// wave through Web Audio, started on the first key or touch as browsers
// require; at the run's end, the last picture dimmed under a line that says
// in plain words how it ended (you quit, interrupted, an error; the exit
// status and the program's last lines in small under it) and a
// button that starts the game again; a question before the page is left
// during a game (page.js).
//
// How it waits: the game's loop blocks, and the page must not. Wait sleeps
// through Emscripten's Asyncify (the program's stack is put aside and the
// browser runs on) until a key, a click or the deadline; a page that waits
// for a key uses no processor time. Everything goes from the program to the
// page: the page's event handlers only queue what happened and wake the
// sleep, and never call into the program. So nothing runs inside the paused
// program, where Asyncify could not start a second sleep and the program's
// state is halfway through a service call.
//
// Sound: the samples are rendered here (the speaker's page output,
// platform/speaker/web.h) while the program runs,
// up to the moment where nothing can change them (a delay's deadline, or
// now), and handed to the page, which plays them on the audio clock a short
// lead after they happened. While a tone sounds in a wait for a key, the wait
// wakes every few milliseconds to render more. No audio on the page is
// silence, never an error.
//
// Limits: a page hidden in a background tab has its timers slowed by the
// browser (delays and sound then stretch); F11 and F12, and the browser's
// own Ctrl and Alt shortcuts (Ctrl+C among them), stay the browser's (the
// page's buttons save the screen and switch the sound, as do Shift+F12 and,
// where the browser gives it, PrintScreen); the text cursor is not drawn.
// Configuration: none; the page starts the program with --record (and, for
// its tests, --trace; a program given --sound=off stays silent).
// Dependencies: Emscripten (built only in an Emscripten configure), a browser
// with WebAssembly, a canvas and, for sound, Web Audio; the page's files
// index.html and page.js in this folder (page.js goes into the page's one
// script, after the loader).
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& WebPart();

}  // namespace mvk
