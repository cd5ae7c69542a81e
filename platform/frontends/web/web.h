// The web front end: plays on a web page, the game compiled to WebAssembly.
//
//  [x] the screen (graphics 640x480, text 640x400 in the 8x16 ROM font) on a
//      canvas, scaled without distortion to the browser window, sharp pixels
//  [x] the keys that matter now under the canvas, in words and as buttons
//      that press them (a phone has no keys); the page's words in the first
//      of the browser's languages it has a catalogue of (else English), with
//      "click" or "tap" as the person points
//  [x] keys as the window takes them (å ä ö through UTF-8 and code page
//      437; Enter, Backspace, Tab, Escape, the arrows, Home, End, PgUp, PgDn,
//      Insert, Delete and F1-F10 as two-code keys), taken from the browser
//      while the game has the focus, so that the page neither scrolls nor
//      loses them; Ctrl+Break (Ctrl+Pause) and a Break button as Ctrl-Break
//  [x] the page's buttons by keyboard: Shift+Tab from the game reaches them,
//      Tab past the last comes back; a button's Tab, Enter and Space are its
//      own, other keys still the game's
//  [x] the host's own keys as buttons: the screen saved (the browser
//      downloads the picture; PrintScreen where the browser gives it), the
//      sound off and on (Shift+F12 too; remembered in the local storage)
//  [x] a click or a tap of one finger as the point of the screen it falls
//      on; a pinch zooms the page
//  [x] the status row's words (whose move, the result) read out to screen
//      readers through a live region, and what the host said in another
//  [x] the speaker through Web Audio, started on the first key or touch
//  [x] at the run's end the last picture dimmed under how it ended in plain
//      words (the exit status and the program's last lines in small under
//      them), and a button that plays again; a question before a game is
//      left (page.js)
//  [x] a recording watched (platform/host/viewer.h): opened from a file,
//      dropped on the page, or from a link that holds it after '#' (page.js
//      makes one of the session); the viewer's keys and where it stands in
//      the bar, as buttons too; going back is a new instance of the program,
//      to which the page hands the viewer's state
//  [ ] the text cursor
//  [ ] F11, F12 and the browser's own Ctrl and Alt shortcuts: Ctrl+C copies
//      (the buttons save the screen)
//
// How it waits: the game's loop blocks and the page must not, so Wait sleeps
// through Emscripten's Asyncify until a key, a click or the deadline. The
// page's handlers only queue what happened and wake the sleep; they never
// call into the paused program, where Asyncify could not sleep again. The
// speaker's samples are rendered here up to the moment nothing can change
// them (platform/speaker/web.h), and played by the page a short lead later;
// a wait for a key while a tone sounds wakes every few milliseconds to
// render more. No audio on the page is silence, never an error.
// Limits: a page hidden in a background tab has its timers slowed by the
// browser (delays and sound then stretch).
// Configuration: none; the page starts the program with --record, with
// --replay for a recording it opened (its files are the page's:
// platform/files), and, for its tests, --trace (a program given
// --sound=off stays silent).
// Dependencies: Emscripten (built only in an Emscripten configure), a browser
// with WebAssembly, a canvas and, for sound, Web Audio; the page's files
// index.html and page.js in this folder (page.js goes into the page's one
// script, after the loader; the page's words from po/ before it).
#pragma once

#include "platform/frontends/frontend.h"

namespace mvk {

const FrontendPart& WebPart();

}  // namespace mvk
