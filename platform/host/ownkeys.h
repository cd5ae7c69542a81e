// The host's own keys, which the game never sees (frontend.h's
// Input::Kind::Screenshot and SoundSwitch): the screen saved as a picture
// (platform/files/picturefile.h), exactly as --screenshot writes it, and the
// sound turned off and on again, the choice remembered from one run to the
// next (the state "sound", platform/files/statefile.h) for every front end
// that sounds. Each says what it did, in the player's language, for the
// front end to show.
#pragma once

#include <optional>
#include <string>

#include "platform/frontends/frontend.h"
#include "platform/machine/machine.h"
#include "platform/speaker/speaker.h"

namespace mvk {

class OwnKeys {
 public:
  // The sound as the run starts, where `sounds` (the speaker plays on a
  // device here): on where `soundAsked` (--sound=on), else as the last run
  // left it (on where none did).
  void Start(Speaker& speaker, bool sounds, bool soundAsked);

  // Acts on the key `kind` (Screenshot or SoundSwitch): what to say.
  std::string Act(Input::Kind kind, const Machine& m, Speaker& speaker);

  // Whether the sound is on; nothing where the speaker plays on no device.
  std::optional<bool> SoundOn() const { return soundOn_; }

 private:
  std::optional<bool> soundOn_;
};

}  // namespace mvk
