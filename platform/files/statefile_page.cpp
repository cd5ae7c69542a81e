// What the page remembers (statefile.h): items of its local storage, named
// "morvikanta-NAME". A browser that keeps none (storage switched off, a
// private window's end) remembers nothing, which is no error.
#include <emscripten.h>

#include <cstdlib>

#include "platform/files/statefile.h"

// The item `name`, as a text the program frees, or null.
EM_JS(char*, WebPageStored, (const char* name), {
  var text = null;
  try {
    text = localStorage.getItem(UTF8ToString(name));
  } catch (e) {
  }
  if (text === null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Keeps `text` as the item `name`; false where the page cannot.
EM_JS(int, WebPageStore, (const char* name, const char* text), {
  try {
    localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});

namespace mvk {

std::string StateFile(std::string_view name) { return "morvikanta-" + std::string(name); }

std::optional<std::string> ReadStateFile(const std::string& path) {
  char* text = WebPageStored(path.c_str());
  if (!text) return std::nullopt;
  std::string kept(text);
  std::free(text);
  if (kept.size() >= 64) return std::nullopt;
  return kept;
}

bool WriteStateFile(const std::string& path, const std::string& text) {
  return WebPageStore(path.c_str(), text.c_str()) != 0;
}

}  // namespace mvk
