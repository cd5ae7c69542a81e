// Reading a whole file on the web page (wholefile.h): the page gives the
// program no file system, and its files are the page's own, by the name the
// command line gives them (page.js: a recording opened from a file or a
// link).
#include <emscripten.h>

#include <cstdlib>

#include "platform/files/wholefile.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

// The bytes the page holds as `name`, malloc'd, their number in `size`; null
// where it holds none.
EM_JS(char*, WebPageInput, (const char* name, int* size), {
  var bytes = Module.page.input(UTF8ToString(name));
  if (!bytes) return 0;
  var at = _malloc(Math.max(1, bytes.length));
  HEAPU8.set(bytes, at);
  HEAP32[size >> 2] = bytes.length;
  return at;
});

namespace mvk {

Result<std::string> ReadWholeFile(const std::string& path, const std::string& what, size_t limit) {
  int size = 0;
  char* bytes = WebPageInput(path.c_str(), &size);
  if (!bytes) {
    return Failure{FillIn(Tr("cannot read %s '%s': %s"), {what, SafeForMessage(path), Tr("the page has no such file")})};
  }
  std::string text(bytes, static_cast<size_t>(size));
  std::free(bytes);
  if (text.size() > limit) {
    return Failure{
        FillIn(Tr("%s '%s' is longer than %s MB"), {what, SafeForMessage(path), std::to_string(limit >> 20)})};
  }
  return text;
}

}  // namespace mvk
