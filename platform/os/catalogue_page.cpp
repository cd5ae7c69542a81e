// The words on the web page (words.h): the page holds the catalogues,
// built into its script from po/, and chooses the language from the
// browser's (page.js).
#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <set>

#include "platform/os/words.h"

// The page's words for `english` (or, `many` not null, for `n` of it): a
// text the program frees.
EM_JS(char*, WebPageWords, (const char* english, const char* many, double n), {
  var text = many ? Module.page.trPlural(UTF8ToString(english), UTF8ToString(many), n)
                  : Module.page.tr(UTF8ToString(english));
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

namespace mvk {

namespace {

// Each text once, for as long as the program runs (as a catalogue's are).
const char* Kept(char* words) {
  static std::set<std::string> kept;
  const char* text = kept.insert(words ? words : "").first->c_str();
  std::free(words);
  return text;
}

}  // namespace

const char* Tr(const char* english) { return *english ? Kept(WebPageWords(english, nullptr, 0)) : english; }

const char* TrPlural(const char* one, const char* many, unsigned long n) {
  return Kept(WebPageWords(one, many, static_cast<double>(n)));
}

// The page chose the language before the program started.
void StartWords() {}

}  // namespace mvk
