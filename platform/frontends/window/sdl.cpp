#include "platform/frontends/window/sdl.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <vector>

namespace mvk {

namespace {

// Debian's libsdl2-2.0-0; the run-time library of any SDL 2 release.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

SdlApi api;

}  // namespace

const SdlApi& SdlTable() { return api; }

bool SdlFindable() {
  void* program = ::dlopen(nullptr, RTLD_LAZY);
  Dl_serinfo size;
  if (!program || ::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return false;
  std::vector<max_align_t> room(size.dls_size / sizeof(max_align_t) + 1);
  auto* folders = reinterpret_cast<Dl_serinfo*>(room.data());
  if (::dlinfo(program, RTLD_DI_SERINFOSIZE, folders) != 0 || ::dlinfo(program, RTLD_DI_SERINFO, folders) != 0) {
    return false;
  }
  for (unsigned i = 0; i < folders->dls_cnt; ++i) {
    const std::string path = std::string(folders->dls_serpath[i].dls_name) + "/" + kLibrary;
    if (::access(path.c_str(), R_OK) == 0) return true;
  }
  return false;
}

Result<const SdlApi*> LoadSdl() {
  static bool loaded = false;
  static std::string failure;
  if (!loaded) {
    loaded = true;
    // Lazily bound: of the thousands of functions SDL and its libraries
    // bring, the few called are looked up when first called.
    void* library = ::dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
      failure = std::string("the window needs SDL2, which is not installed (") + kLibrary + ")";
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
