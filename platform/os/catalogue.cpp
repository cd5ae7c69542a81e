// The words from gettext's catalogues (words.h), on this computer.
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/os/programfolder.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

constexpr const char* kDomain = "morvikanta";

// Where the catalogues are: beside the program (a build folder), below its
// prefix (a copy installed anywhere, or moved whole), where the build
// installs them. A folder holds them when it holds the English one, which
// every build makes.
std::optional<std::string> CatalogueFolder() {
  std::string folders[3];
  if (const std::string program = ProgramFolder(); !program.empty()) {
    folders[0] = program + "locale";
    folders[1] = program + MORVIKANTA_LOCALE_FROM_PROGRAM;
  }
  folders[2] = MORVIKANTA_LOCALE_DIR;
  for (const std::string& folder : folders) {
    if (!folder.empty() && ::access((folder + "/en/LC_MESSAGES/morvikanta.mo").c_str(), R_OK) == 0) return folder;
  }
  return std::nullopt;
}

// The language the environment names for messages (LC_ALL, LC_MESSAGES,
// LANG, the first set), as gettext reads a name: "sv_SE" of "sv_SE.UTF-8".
// Only a name of letters and one '_' ("sv", "sv_SE"): the name becomes part
// of the paths where gettext looks.
std::string LanguageNamed() {
  const char* value = nullptr;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(variable);
    if (value && *value) break;
  }
  if (!value) return {};
  std::string name(value);
  name.resize(name.find_first_of(".@") == std::string::npos ? name.size() : name.find_first_of(".@"));
  bool underscore = false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == '_' && !underscore) {
      underscore = true;
    } else if (!letter) {
      return {};
    }
  }
  return name.size() >= 2 && name.front() != '_' && name.back() != '_' ? name : std::string();
}

}  // namespace

const char* Tr(const char* english) { return *english ? dgettext(kDomain, english) : english; }

const char* TrPlural(const char* one, const char* many, unsigned long n) { return dngettext(kDomain, one, many, n); }

void StartWords() {
  const char* language = std::getenv("LANGUAGE");
  const bool languageGiven = language && *language;
  const std::string named = LanguageNamed();
  // No language named (the C locale's, as scripts and services have it):
  // every text is its English, and the locale's files are not read at all.
  if (!languageGiven && (named.empty() || named == "POSIX")) return;
  // A locale named but not made on this computer (a fresh Debian has only
  // C.UTF-8 until locale-gen makes another): the language it names is
  // still the person's, and gettext finds its catalogue through LANGUAGE
  // over C.UTF-8 (gettext looks at LANGUAGE only where the locale is not C).
  if (!std::setlocale(LC_MESSAGES, "") && std::setlocale(LC_MESSAGES, "C.UTF-8") && !languageGiven &&
      !named.empty()) {
    ::setenv("LANGUAGE", named.c_str(), 1);
  }
  if (const auto folder = CatalogueFolder()) bindtextdomain(kDomain, folder->c_str());
  // Every text of ours is UTF-8, as the terminal, the window's title and
  // the page take it, whatever the locale's own characters; those stay the
  // C locale's (with the environment's UTF-8 one, SDL 2.26's X11 key events
  // read past the end of a string of its own, as AddressSanitizer shows in
  // the window's play test).
  bind_textdomain_codeset(kDomain, "UTF-8");
}

}  // namespace mvk
