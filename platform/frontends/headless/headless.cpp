#include "platform/frontends/headless/headless.h"

#include "platform/files/wholefile.h"
#include "platform/frontends/scriptplayer.h"
#include "platform/os/message.h"
#include "platform/os/words.h"

namespace mvk {

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

class HeadlessFrontend final : public Frontend {
 public:
  HeadlessFrontend(ScriptPlayer player, int64_t startTimeOfDayMs)
      : player_(std::move(player)), startOfDay_(startTimeOfDayMs) {}

  void Show(const Machine&) override {}
  void Take(const Machine& m, KeyRead read, std::vector<Input>& into) override { player_.Take(m.keyboard, read, into); }
  void Wait(std::optional<int64_t> until) override { player_.Wait(until); }
  int64_t Now() override { return player_.Now(); }
  int64_t TimeOfDay() override { return (startOfDay_ + player_.Now()) % kDayMs; }
  void Close(const Machine&) override {}

 private:
  ScriptPlayer player_;
  int64_t startOfDay_;
};

// The script from --keys or --keys-file; a file's one final line end (LF or
// CRLF) belongs to the file, not to the script.
Result<std::string> ReadScript(const ScriptSettings& s) {
  if (!s.keysFile) return s.keys.value_or("");
  auto script = ReadWholeFile(*s.keysFile, Tr("the key script file"), kMaxScriptBytes);
  if (!script) return script;
  if (!script->empty() && script->back() == '\n') {
    script->pop_back();
    if (!script->empty() && script->back() == '\r') script->pop_back();
  }
  return script;
}

Result<std::unique_ptr<Frontend>> Make(const FrontendSettings& settings) {
  // --replay: the recording's keys from its clock, ending where its input
  // ended (the host has read it).
  if (const Recording* r = settings.script.recording) {
    return std::unique_ptr<Frontend>(std::make_unique<HeadlessFrontend>(ScriptPlayer(r->items, r->pauses, r->end), r->clockMs));
  }
  const auto script = ReadScript(settings.script);
  if (!script) return script.Why();
  auto items = ParseKeyScript(*script);
  if (!items) return items.Why();
  return MakeHeadlessFrontend(std::move(*items), settings.script.clockMs);
}

}  // namespace

std::unique_ptr<Frontend> MakeHeadlessFrontend(std::vector<KeyItem> script, int64_t startTimeOfDayMs) {
  return std::make_unique<HeadlessFrontend>(ScriptPlayer(std::move(script)), startTimeOfDayMs);
}

const FrontendPart& HeadlessPart() {
  static const FrontendPart part{
      "headless",
      TrLater("      headless         no screen: keys from --keys or --keys-file on a virtual\n"
              "                       clock (for tests and automation); --replay plays a\n"
              "                       recording again as the very same run\n"),
      nullptr, Make, true};
  return part;
}

}  // namespace mvk
