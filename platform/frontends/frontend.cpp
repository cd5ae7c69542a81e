#include "platform/frontends/frontend.h"

#include "platform/os/message.h"

namespace mvk {

std::string SoundChoice::NoDeviceLine(const std::string& why) {
  return "--sound=on, but no sound device opens (" + SafeForMessage(why) + "): the game plays on silent";
}

}  // namespace mvk
