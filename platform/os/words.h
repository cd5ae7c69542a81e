// The words of ours around the machine's screen (the key line, the window's
// title, the page's bar, --help, messages), in the player's language. The
// machine's own screen is the old program's and never passes here.
//
// On this computer the words come from gettext's catalogues (po/ in the
// sources; share/locale/LANG/LC_MESSAGES/morvikanta.mo once installed,
// locale/ beside the program in a build folder), in the language gettext
// chooses from LANGUAGE, LC_ALL, LC_MESSAGES and LANG; on the web page from
// the same catalogues built into the page, in the browser's languages.
// Every text is its own English where no catalogue has it.
//
// The catalogues' tool (po/update.sh, xgettext) finds the texts by these
// calls: write each text whole, as a literal, where it is used.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace mvk {

// `english` in the player's language.
const char* Tr(const char* english);

// The words for `n` of something ("1 key" or "3 keys"), in the player's
// language and its plural forms.
const char* TrPlural(const char* one, const char* many, unsigned long n);

// Marks a text for the catalogues where it is kept (a table's words, a front
// end's lines in --help) and said later, through Tr, where it is shown.
constexpr const char* TrLater(const char* english) { return english; }

// `pattern` with each "%s" replaced by the next of `values`, in order, or
// "%N$s" by the Nth (for a language whose words come in another order);
// "%%" is "%". A translated pattern keeps its original's values.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

// Chooses the language as the program starts, before any word is said: the
// locale's messages from the environment (characters, numbers, sorting and
// everything else stay the C locale's, so that no run changes with the
// locale), and the catalogues beside the program or where it is installed.
void StartWords();

}  // namespace mvk
