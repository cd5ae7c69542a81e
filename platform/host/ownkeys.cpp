/*
 * Keeps one optional switch for the sound: empty where no device plays, otherwise matched by the
 * speaker's mute and, after each switch, by the state file that the next start reads.
 */
#include "platform/host/ownkeys.h"

#include <ctime>

#include "platform/files/picturefile.h"
#include "platform/files/png.h"
#include "platform/files/statefile.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

constexpr const char* kSoundState = "sound";

}  // namespace

void OwnKeys::Start(Speaker& speaker, bool sounds, bool soundAsked) {
  if (!sounds) return;
  const auto remembered = ReadStateFile(StateFile(kSoundState));
  // Only exactly "off\n" silences the start; a missing or different state means on. Asking for
  // sound overrides it without rewriting it.
  soundOn_ = soundAsked || !remembered || *remembered != "off\n";
  speaker.Mute(!*soundOn_);
}

std::string OwnKeys::Act(Input::Kind kind, const Machine& m, Speaker& speaker) {
  if (kind == Input::Kind::Screenshot) {
    const auto png = EncodePng(RenderScreen(m));
    if (!png) return Tr("The screen could not be saved.");
    const auto saved = SavePicture(*png, std::time(nullptr));
    return saved ? FillIn(Tr("The screen is saved in %s."), {*saved})
                 : FillIn(Tr("The screen could not be saved: %s."), {saved.Why().message});
  }
  if (!soundOn_) return Tr("There is no sound here to switch (see --sound).");
  soundOn_ = !*soundOn_;
  speaker.Mute(!*soundOn_);
  // These texts must stay in step with the comparison in Start.
  WriteStateFile(StateFile(kSoundState), *soundOn_ ? "on\n" : "off\n");
  return *soundOn_ ? Tr("Sound on.") : Tr("Sound off.");
}

}  // namespace mvk
