#include "platform/frontends/frontend.h"

#include "platform/os/message.h"
#include "platform/os/words.h"

namespace mvk {

std::string SoundChoice::NoDeviceLine(const std::string& why) {
  return FillIn(Tr("--sound=on, but no sound device opens (%s): the game plays on silent"), {SafeForMessage(why)});
}

std::string OwnKeysLine(const Hint& hint) {
  std::string line;
  if (hint.soundOn) line = std::string(*hint.soundOn ? Tr("Shift+F12: sound off") : Tr("Shift+F12: sound on")) + "   ";
  return line + Tr("F12: screenshot");
}

}  // namespace mvk
