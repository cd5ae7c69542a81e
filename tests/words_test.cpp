// Our words in the player's language: the texts filled in, and the real
// program choosing its language from the environment as gettext does, with
// a fresh Debian's locales (C.UTF-8 alone) as with others made; a headless
// run the same, byte for byte, in every language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/words.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

TEST(FillIn, PutsTheValuesWhereThePatternSays) {
  struct Case {
    const char* pattern;
    std::string filled;
  };
  const Case cases[] = {
      {"cannot read %s '%s': %s", "cannot read the file 'a b': gone"},
      {"%2$s, %1$s", "a b, the file"},  // another language's order
      {"%3$s %s", "gone the file"},
      {"100%% of %s", "100% of the file"},
      {"%s %s %s %s", "the file a b gone "},  // a value too many is nothing
      {"%d %", "%d %"},
      {"%0$s %9$s", "%0$s "},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillIn(c.pattern, {"the file", "a b", "gone"}), c.filled) << c.pattern;
}

// The program's words under each environment: --help's first line and a
// message. A locale named but not made on this computer still names the
// person's language; LANGUAGE counts where the locale is not C, as gettext
// has it; a name that is no language is none.
TEST(Words, AreInTheLanguageTheEnvironmentChooses) {
  const std::string svHelp = "Användning: morvikanta [FLAGGA]...\n", enHelp = "Usage: morvikanta [OPTION]...\n";
  const std::string svError = "morvikanta: okänd flagga '--x' (prova --help)\n";
  const std::string enError = "morvikanta: unknown option '--x' (try --help)\n";
  struct Case {
    std::vector<std::pair<const char*, const char*>> environment;
    bool swedish;
  };
  const Case cases[] = {
      {{{"LANG", "sv_SE.UTF-8"}}, true},
      {{{"LC_ALL", "sv_SE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, true},
      {{{"LC_MESSAGES", "sv_FI.UTF-8"}}, true},
      {{{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "sv"}}, true},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "sv:en"}}, true},
      {{{"LANG", "sv_SE.UTF-8"}, {"LANGUAGE", "en:sv"}}, false},
      {{{"LANG", "en_US.UTF-8"}}, false},
      {{{"LANG", "de_DE.UTF-8"}}, false},
      {{{"LANG", "C"}, {"LANGUAGE", "sv"}}, false},  // the C locale: no translation at all
      {{{"LANGUAGE", "sv"}}, false},
      {{}, false},
      {{{"LANG", "../../../tmp/sv"}}, false},
  };
  for (const Case& c : cases) {
    std::string named;
    for (const auto& [variable, value] : c.environment) named += std::string(variable) + "=" + value + " ";
    const auto inChild = [&] {
      for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(variable);
      for (const auto& [variable, value] : c.environment) ::setenv(variable, value, 1);
    };
    const ProcessRun help = RunProgramBinary({"--help"}, "", inChild);
    EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1), c.swedish ? svHelp : enHelp) << named;
    EXPECT_EQ(RunProgramBinary({"--x"}, "", inChild).err, c.swedish ? svError : enError) << named;
  }
}

// The game's screen, its trace, its sound and what it writes on standard
// output are the old program's, whatever the language: a whole game the same
// byte for byte.
TEST(Words, AHeadlessRunIsTheSameInEveryLanguage) {
  std::vector<std::string> outputs;
  for (const char* language : {"C", "sv_SE.UTF-8", "en_US.UTF-8"}) {
    const std::string prefix = TempPath(std::string("words-") + language);
    const ProcessRun run = RunProgramBinary(
        {"--frontend=headless", "--clock", "00:34:05.00", "--keys", "\\rdfbdeg{wait 2000}\\r1", "--trace", prefix + ".trace",
         "--screenshot", prefix + ".png", "--sound-file", prefix + ".wav"},
        "", [&] { ::setenv("LANG", language, 1); });
    outputs.push_back(std::to_string(run.status) + "\n" + run.out + ReadFile(prefix + ".trace") + ReadFile(prefix + ".png") +
                      ReadFile(prefix + ".wav"));
    for (const char* part : {".trace", ".png", ".wav"}) std::remove((prefix + part).c_str());
  }
  EXPECT_GT(outputs[0].size(), 100000u);
  EXPECT_EQ(outputs[1], outputs[0]) << "sv_SE.UTF-8";
  EXPECT_EQ(outputs[2], outputs[0]) << "en_US.UTF-8";
}

}  // namespace
}  // namespace mvk::test
