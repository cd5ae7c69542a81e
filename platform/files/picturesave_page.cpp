// The screen saved as a picture on the web page (picturefile.h): the browser
// downloads it, under the name it would have on a computer.
#include <emscripten.h>

#include "platform/files/picturefile.h"

// Offers the `size` bytes of the PNG at `png` as the download `name`.
EM_JS(void, WebPageDownloadPicture, (const char* png, int size, const char* name), {
  Module.page.download(HEAPU8.slice(png, png + size), 'image/png', UTF8ToString(name));
});

namespace mvk {

Result<std::string> SavePicture(const std::string& png, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  const std::string name = PictureName(local, 1);
  WebPageDownloadPicture(png.data(), static_cast<int>(png.size()), name.c_str());
  return name;
}

}  // namespace mvk
