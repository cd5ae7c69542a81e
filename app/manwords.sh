#!/bin/sh
# The manual page's own words, beside those of --help (app/manpage.cmake
# reads them), in the language gettext chooses from the environment, one a
# line: the manual's section, the page's headings (NAME, SYNOPSIS,
# DESCRIPTION, OPTIONS, FILES), the line under NAME, and what the FILES say
# of the program, its driver file (%s: the folder it is installed in) and
# its catalogues.
#   manwords.sh LOCALE_FOLDER
set -eu
export TEXTDOMAIN=morvikanta TEXTDOMAINDIR="$1"
# TRANSLATORS: the name of section 6 of the manual.
gettext "Games"; echo
# TRANSLATORS: the headings of the manual page, in capitals.
gettext "NAME"; echo
gettext "SYNOPSIS"; echo
gettext "DESCRIPTION"; echo
gettext "OPTIONS"; echo
gettext "FILES"; echo
gettext "four in a row against the computer, in Swedish"; echo
gettext "The game."; echo
gettext "The graphics driver. Looked for in the current folder, then beside the program, then in %s. Without it the game stops with a BGI error when a game starts."; echo
gettext "The words around the game's screen, one catalogue a language (the screen itself is the old program's, in Swedish)."; echo
