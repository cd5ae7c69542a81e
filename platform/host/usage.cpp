// --help's text (options.h): every option, the keys, the exit statuses and
// the environment, as the manual page also reads them. The web page's build
// has usage_page.cpp in its place.
#include "platform/host/options.h"
#include "platform/os/words.h"

namespace mvk {

// Builds the whole help text as one string, piece by piece in the order it is read: usage line and
// introduction, the options, then the longer paragraphs. The fixed words go through Tr during the
// call, so they come in the language Tr gives at that time. The list of front ends is the caller's
// and is put in as it stands, straight after the --frontend line it belongs to. Line ends are part
// of the pieces themselves; the code adds only the empty lines between paragraphs. Nothing is kept
// between calls, and no output is written here.
std::string UsageText(const std::string& frontends) {
  // A paragraph or an option each, as the manual page reads them
  // (app/manpage.cmake): the options' lines start with two spaces, what
  // they do stands from the 24th column on; the examples come last.
  std::string text = Tr("Usage: morvikanta [OPTION]...\n");
  // The neighbouring literals are joined before Tr sees them, so a paragraph is one string to
  // translate, line breaks included, and not six separate lines. Each line needs its own \n inside
  // the quotes, or it runs into the next one.
  text += Tr("Four in a row against the computer, in Swedish: a port of an old MS-DOS game.\n"
             "On a desktop it opens a window; elsewhere, or with --frontend=terminal, it\n"
             "plays in the terminal. The computer always moves first. The menu's two\n"
             "numbers are points since the program started, the computer's and yours: two\n"
             "for a win, one each for a draw. While the computer thinks, the red figures\n"
             "under the board are its best score so far and the column it belongs to.\n");
  // The introduction ends its last line but leaves no gap; this second line end makes the empty
  // line that sets the options apart as a block.
  text += "\n";
  // Two spaces, the 15 characters of --frontend=NAME and six more spaces fill 23 columns, so the
  // description starts at the 24th. The line ends here so that the front ends start on one of
  // their own.
  text += Tr("  --frontend=NAME      where to play (by default the first that can):\n");
  // No line end is added after the list, so it must bring its own, or the --keys line would carry
  // on the last front end's. With an empty list --keys simply follows the --frontend line.
  text += frontends;
  // The braces are filled before the loop starts, so every Tr here has returned before the first
  // option is added: the pointers must all stay good through the later calls. The longest heads,
  // --clock HH:MM:SS.hh and --sound=auto|on|off, are 19 characters, which leaves just two spaces
  // before the 24th column; a longer one would push its description out of line. Doubled
  // backslashes print as one: '1\\r' is shown as '1\r', as the user types it.
  for (const char* option : {
           Tr("  --keys SCRIPT        headless: the keys to press, e.g. '1\\r' or 'a{wait 500}b'\n"),
           Tr("  --keys-file FILE     headless: the key script read from FILE\n"),
           Tr("  --clock HH:MM:SS.hh  headless: the time of day the run starts at (00:00:00.00)\n"),
           Tr("  --trace FILE         write every call of the game to the platform to FILE\n"),
           Tr("  --screenshot FILE    write a PNG of the screen as the run ends to FILE\n"),
           Tr("  --record FILE        write the keys of the session to FILE, each on the\n"
              "                       program's own clock, to be played again with --replay.\n"
              "                       A recorded session takes its time of day (the game's\n"
              "                       random seed) from its start and its own clock\n"),
           Tr("  --replay FILE        watch a recorded session at its own pace, where a game\n"
              "                       would play (a window on a desktop, else the terminal;\n"
              "                       --frontend chooses as for a game); with\n"
              "                       --frontend=headless, play it again: the very same run\n"),
           Tr("  --sound=auto|on|off  play the speaker on this machine's sound device (auto:\n"
              "                       unless the session is remote, as over SSH; on: also\n"
              "                       there, and say so when no sound device opens, and with\n"
              "                       the sound on even where Shift+F12 turned it off)\n"),
           Tr("  --sound-file FILE    write what the speaker plays to FILE, a 16-bit WAV file\n"
              "                       of 96 kB a second of the run, waits too (a headless\n"
              "                       run's {wait 60000} is 5.8 MB of silence), also while\n"
              "                       Shift+F12 has the sound off\n"),
           Tr("  -h, --help           show this help and exit\n"),
           Tr("  --version            show the version and exit\n"),
       }) {
    // Each option ends its own last line, so nothing goes between them and the block stays without
    // gaps.
    text += option;
  }
  // The paragraph on watching repeats in words what the viewer does: its keys are those
  // Viewer::Typed accepts, and "1/4x to 16x" are the first and last entries of kSpeeds. A key or
  // speed changed there has to be changed here too. The same backslash doubling holds for the key
  // script items, where four in the source are shown as two.
  for (const char* paragraph : {
           Tr("Keys: on the menu 1 switches the computer between defence and attack, 2\n"
              "between playing and quitting, and Enter acts. In a game the letters A to G\n"
              "(or a click on a column) drop your disc. After a game any key ends the tune\n"
              "and Enter brings the menu back. Ctrl-C quits at any moment (in the window\n"
              "Ctrl+Break too; on the web page Ctrl+Break or its Break button, as Ctrl+C\n"
              "copies there). The game never sees the keys that follow, which the old PC\n"
              "did not give it: F12 (or PrintScreen) saves the screen as a PNG picture in\n"
              "the pictures folder, named by the date and time, and Shift+F12 turns the\n"
              "sound off and on again, as the next start remembers (on the web page, its\n"
              "buttons do both; F11 is the window's full screen).\n"),
           Tr("Watching a recording: Space pauses and goes on, - and + play it slower and\n"
              "faster (1/4x to 16x), P and N go to the previous and the next move (or the\n"
              "arrows), E to its end, T takes over (you play on from the moment shown, and\n"
              "--record then holds the recording's keys and yours), Q stops (Escape, Ctrl-C\n"
              "and closing the window too); none of them reaches the game. At its end it\n"
              "holds the last screen until Q. Going back plays the run again from its\n"
              "start: --trace, --sound-file and --record start again with it (a file is\n"
              "emptied; a pipe or a device gets the new start after the old).\n"),
           Tr("Swedish words: \"Programmet spelar på försvar/anfall\" = the computer plays\n"
              "defence/attack; \"Jag vill spela/sluta MORVIKANTA\" = I want to play/quit\n"
              "MORVIKANTA; \"PROGRAM <=> SPELARE\" = computer against player; \"Programmets\n"
              "drag\" = the computer's move; \"Ditt drag\" = your move; \"Jag vann Hurra!\" = I\n"
              "won, hooray!; \"Du vann, ren tur!!\" = you won, pure luck!!; \"HA! Ingen vann!\"\n"
              "= ha! nobody won; \"Gjort av\" = made by.\n"),
           Tr("Key script items: a character; \\r \\e \\b \\t \\n \\\\ \\{ \\xHH; \\x00 and a key for a\n"
              "key of two codes; {break} for Ctrl-Break; {wait N} to press the next item N ms\n"
              "after the one before.\n"),
           Tr("Exit status: 1 after quitting from the menu (the game's only normal end) or\n"
              "when graphics cannot be opened, 255 after Ctrl-Break, the end of input or a\n"
              "recording stopped (or one played again to where its session stopped), 2\n"
              "for a command line error or a malformed recording, 74 when the trace,\n"
              "screenshot, sound file or recording could not be written whole; after a\n"
              "signal, the signal's own.\n"),
           Tr("FILE may be /dev/stdout (or another descriptor given to the program): it is\n"
              "written as it stands, appended to if it appends. The lines the screen shows\n"
              "as the run ends (^C, an error) then go to standard error.\n"),
           Tr("Environment: DISPLAY or WAYLAND_DISPLAY names the desktop a window opens on;\n"
              "without either the game plays in the terminal. MORVIKANTA_GRAPHICS=blocks,\n"
              "sixel or kitty chooses how the terminal shows the board (by default the best\n"
              "the terminal offers). SSH_CONNECTION, SSH_CLIENT or SSH_TTY make the session\n"
              "a remote one, where --sound=auto stays silent. TERM names the terminal; a\n"
              "dumb one (or none) is refused. LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose\n"
              "the language of these words (Swedish or English; the game's own screen is\n"
              "Swedish always). XDG_PICTURES_DIR (or ~/.config/user-dirs.dirs) names the\n"
              "pictures folder, else the home folder is taken; XDG_STATE_HOME (else\n"
              "~/.local/state) holds what the window and the sound remember.\n"),
           Tr("Examples:\n"
              "  morvikanta                      play: a window on a desktop, else here\n"
              "  morvikanta --frontend=terminal  play in this terminal, also on a desktop\n"
              "  MORVIKANTA_GRAPHICS=blocks morvikanta --sound=off\n"
              "                                  play in block characters, silent\n"
              "  morvikanta --frontend=headless --keys '\\rd' --screenshot s.png\n"
              "                                  a game's first moves by script, their\n"
              "                                  picture in s.png (status 255: the script\n"
              "                                  ran out)\n"),
       }) {
    // The empty line goes before a paragraph, not after it: the first one is thereby parted from
    // --version, and the text does not finish with an empty line.
    text += "\n";
    // Copied into the text as it stands, so its last \n must be there: with the one added before
    // the next paragraph it makes the gap, and without it the two would only be on separate lines.
    text += paragraph;
  }
  // Ends with the single line end of the last example, so it can be written out without adding
  // another.
  return text;
}

}  // namespace mvk
