/*
 * Reads the arguments once, left to right, into an Options, then checks the combinations that can
 * only be judged when all of them are known. The first fault found ends the parse with a failure,
 * so a partly filled Options never gets out. Whether the speaker sounds here is decided apart from
 * the parse, from the chosen mode and, for auto, the environment.
 */
#include "platform/host/options.h"

#include <cctype>
#include <cstdlib>

#include "platform/files/recording.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

// The session is remote (SSH).
bool RemoteSession() {
  for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    // One variable is enough; one that is set but empty counts as not set.
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

bool PlaysSoundHere(SoundMode mode) {
  return mode == SoundMode::On || (mode == SoundMode::Auto && !RemoteSession());
}

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options o;
  bool frontendGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i] == "-h" ? "--help" : args[i];
    std::optional<std::string> value;
    if (name.rfind("--", 0) == 0) {
      const size_t eq = name.find('=');
      if (eq != std::string::npos) {
        // The cut is at the first '=', so "--trace=a=b" gives the value "a=b", and "--keys=" gives
        // an empty value, not a missing one.
        value = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // The option's value, from "--name=value" or the next argument.
    auto needValue = [&]() -> Result<std::string> {
      if (value) return *value;
      // Stepping i keeps the loop from reading the value as an option. The next argument is taken
      // whatever it looks like: "--trace --help" names a trace file "--help".
      if (i + 1 < args.size()) return args[++i];
      return Failure{FillIn(Tr("option %s needs a value"), {SafeForMessage(name)})};
    };
    // The name goes in as it is, because the branches that return this have already matched it to
    // a known option.
    const Failure givenTwice{FillIn(Tr("option %s is given more than once"), {name})};
    if (name == "--help" || name == "--version") {
      if (value) {
        return Failure{FillIn(Tr("option %s takes no value"), {name})};
      }
      (name == "--help" ? o.help : o.version) = true;
    } else if (name == "--frontend") {
      if (frontendGiven) return givenTwice;
      const auto v = needValue();
      if (!v) return v.Why();
      frontendGiven = true;
      if (v->empty()) {
        return Failure{Tr("option --frontend needs a front end's name")};
      }
      o.frontend = *v;
    } else if (name == "--sound") {
      if (o.soundGiven) return givenTwice;
      const auto v = needValue();
      if (!v) return v.Why();
      o.soundGiven = true;
      if (*v == "auto") {
        o.sound = SoundMode::Auto;
      } else if (*v == "on") {
        o.sound = SoundMode::On;
      } else if (*v == "off") {
        o.sound = SoundMode::Off;
      } else {
        return Failure{FillIn(Tr("--sound is auto, on or off, not '%s'"), {SafeForMessage(*v)})};
      }
    } else if (name == "--keys" || name == "--keys-file" || name == "--trace" || name == "--screenshot" ||
               name == "--sound-file" || name == "--record" || name == "--replay") {
      // The last arm stands for --sound-file, so a name added to the condition above needs an arm
      // of its own here.
      std::optional<std::string>& slot = name == "--keys"         ? o.keys
                                         : name == "--keys-file"  ? o.keysFile
                                         : name == "--trace"      ? o.tracePath
                                         : name == "--screenshot" ? o.screenshotPath
                                         : name == "--record"     ? o.recordPath
                                         : name == "--replay"     ? o.replayPath
                                                                  : o.soundFile;
      if (slot.has_value()) return givenTwice;
      const auto v = needValue();
      if (!v) return v.Why();
      // An empty --keys is accepted and still counts as given, since the slot then holds a value.
      if (name != "--keys" && v->empty()) {
        return Failure{FillIn(Tr("option %s needs a file name"), {name})};
      }
      slot = *v;
    } else if (name == "--clock") {
      if (o.clockGiven) return givenTwice;
      const auto v = needValue();
      if (!v) return v.Why();
      const auto ms = ParseClock(*v);
      if (!ms) {
        return Failure{FillIn(Tr("--clock wants a time of day HH:MM:SS.hh, not '%s'"), {SafeForMessage(*v)})};
      }
      o.clockMs = *ms;
      // Midnight is 0, the same as the default, so only this flag tells that a clock was given.
      o.clockGiven = true;
    } else {
      return Failure{FillIn(Tr("unknown option '%s' (try --help)"), {SafeForMessage(args[i])})};
    }
  }
  // Help and version skip the checks on combinations below, but a malformed argument anywhere on
  // the line has already failed in the loop.
  if (o.help || o.version) return o;
  // A recording carries its keys and its clock.
  if (o.replayPath && (o.keys || o.keysFile || o.clockGiven)) {
    return Failure{FillIn(Tr("--replay and %s cannot be given together (the recording holds its keys and clock)"),
                          {o.keys ? "--keys" : o.keysFile ? "--keys-file" : "--clock"})};
  }
  if (o.keys && o.keysFile) {
    return Failure{Tr("--keys and --keys-file cannot be given together")};
  }
  // An empty front end name is not headless either, so --keys without --frontend is refused.
  // --replay is not held to this.
  if (o.frontend != "headless" && (o.keys || o.keysFile || o.clockGiven)) {
    return Failure{
        FillIn(Tr("%s is only for --frontend=headless"), {o.keys ? "--keys" : o.keysFile ? "--keys-file" : "--clock"})};
  }
  return o;
}

}  // namespace mvk
