#include "platform/frontends/window/sdl.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "platform/os/message.h"

namespace mvk {

namespace {

// Debian's libsdl2-2.0-0; the run-time library of any SDL 2 release.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

// Where the loader finds SDL's library (LD_LIBRARY_PATH, the system's
// folders), found without loading it; nothing where it is in none.
std::optional<std::string> FoundLibrary() {
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  Dl_serinfo size;
  if (!program || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return std::nullopt;
  std::vector<max_align_t> room(size.dls_size / sizeof(max_align_t) + 1);
  auto* folders = reinterpret_cast<Dl_serinfo*>(room.data());
  if (::dlinfo(program, RTLD_DI_SERINFOSIZE, folders) != 0 || ::dlinfo(program, RTLD_DI_SERINFO, folders) != 0) {
    return std::nullopt;
  }
  for (unsigned i = 0; i < folders->dls_cnt; ++i) {
    std::string path = std::string(folders->dls_serpath[i].dls_name) + "/" + kLibrary;
    if (::access(path.c_str(), F_OK) == 0) return path;
  }
  return std::nullopt;
}

// Why the library did not load: not there at all, or there and damaged
// (or missing a library of its own), named by its path.
std::string LoadFailure(std::string why) {
  const auto path = FoundLibrary();
  if (!path) return std::string("the window needs SDL2, which is not installed (") + kLibrary + ")";
  // The loader's reason, without the path it starts with.
  if (why.rfind(*path + ": ", 0) == 0) why.erase(0, path->size() + 2);
  return "the window needs SDL2, whose library '" + SafeForMessage(*path) + "' does not load: " + SafeForMessage(why);
}

}  // namespace

Result<const SdlApi*> LoadSdl() {
  static SdlApi api;
  static bool loaded = false;
  static std::string failure;
  if (!loaded) {
    loaded = true;
    // Lazily bound: of the thousands of functions SDL and its libraries
    // bring, the few called are looked up when first called.
    void* library = ::dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      failure = LoadFailure(why ? why : "");
    } else {
      const char* missing = nullptr;
      auto find = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(library, name));
        if (!fn && !missing) missing = name;
      };
#define MVK_SDL_FIND(name) find(api.name, "SDL_" #name);
      MVK_SDL_FUNCTIONS(MVK_SDL_FIND)
#undef MVK_SDL_FIND
      find(api.GetWindowWMInfo, "SDL_GetWindowWMInfo");
      if (missing) failure = std::string("the installed SDL2 is too old for the window (it has no ") + missing + ")";
    }
  }
  if (!failure.empty()) return Failure{failure};
  return &api;
}

}  // namespace mvk
