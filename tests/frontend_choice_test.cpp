// Which front end a run plays in: the one --frontend names, or the first of
// those that play by default that starts (a window whose display cannot be
// reached leaves the terminal).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/frontends/template/template.h"
#include "platform/files/keyscript.h"
#include "platform/run.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

std::vector<std::string> gTried;

bool Always() { return true; }

Result<std::unique_ptr<Frontend>> Unreachable(const FrontendSettings&) {
  gTried.push_back("window");
  return Failure{"cannot open a window"};
}

Result<std::unique_ptr<Frontend>> NoTerminal(const FrontendSettings&) {
  gTried.push_back("terminal");
  return Failure{"standard input is not a terminal"};
}

// Quits from the menu at once (status 1), before any graphics.
Result<std::unique_ptr<Frontend>> Quitting(const FrontendSettings&) {
  gTried.push_back("terminal");
  return MakeHeadlessFrontend(*ParseKeyScript("2\\r"), 0);
}

struct Outcome {
  int status;
  std::string err;
};

Outcome RunWith(const std::vector<FrontendPart>& parts, std::vector<std::string> args) {
  gTried.clear();
  args.insert(args.begin(), "morvikanta");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  testing::internal::CaptureStderr();
  const int status = RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu);
  return {status, testing::internal::GetCapturedStderr()};
}

TEST(FrontendChoice, AWindowThatCannotOpenLeavesTheNextPartThatPlaysByDefault) {
  const Outcome run = RunWith({{"window", "", Always, Unreachable}, {"terminal", "", Always, Quitting}}, {});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(gTried, (std::vector<std::string>{"window", "terminal"}));
  EXPECT_EQ(run.err, "");
}

// A display that cannot be reached and no terminal either: both are said,
// in the one line.
TEST(FrontendChoice, WhenNonePlaysEachReasonIsInTheOneLine) {
  const Outcome run = RunWith({{"window", "", Always, Unreachable}, {"terminal", "", Always, NoTerminal}}, {});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(gTried, (std::vector<std::string>{"window", "terminal"}));
  EXPECT_EQ(run.err, "morvikanta: cannot open a window; standard input is not a terminal\n");
}

TEST(FrontendChoice, ANamedPartThatCannotStartIsNotReplaced) {
  const Outcome run =
      RunWith({{"window", "", Always, Unreachable}, {"terminal", "", Always, Quitting}}, {"--frontend=window"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(gTried, (std::vector<std::string>{"window"}));
  EXPECT_EQ(run.err, "morvikanta: cannot open a window\n");
}

TEST(FrontendChoice, APartThatDoesNotPlayByDefaultIsNotTried) {
  const Outcome run = RunWith({{"window", "", nullptr, Unreachable}, {"terminal", "", Always, Quitting}}, {});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(gTried, (std::vector<std::string>{"terminal"}));
}

// A front end the program knows but this build was made without, and one it
// does not know: each said in one line, with the parts this build has.
TEST(FrontendChoice, ANameThatIsNoPartOfThisBuildIsSaid) {
  const std::vector<FrontendPart> parts = {{"web", nullptr, nullptr, nullptr}, {"terminal", "", Always, Quitting}};
  for (const auto& [name, err] :
       {std::pair{"web", "morvikanta: the web front end is not part of this build (it has terminal)\n"},
        {"tv", "morvikanta: unknown front end 'tv' (this build has terminal)\n"}}) {
    const Outcome run = RunWith(parts, {std::string("--frontend=") + name});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, err);
    EXPECT_TRUE(gTried.empty());
  }
}

// The template of a front end plays under the host as it stands: its keys
// (standard input's bytes) reach the menu, and the end of its input ends
// the run as Ctrl-Break does.
TEST(FrontendTemplate, PlaysTheMenuFromStandardInput) {
  struct Case {
    std::string input;
    int status;
  };
  for (const Case& c : {Case{"2\r", 1}, Case{"1", 255}}) {
    SCOPED_TRACE(c.input);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(fds[1]);
    const int savedInput = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);
    const std::string trace = TempPath("template.trace");
    const Outcome run = RunWith({TemplatePart(), HeadlessPart()}, {"--frontend=template", "--trace", trace});
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string lines = ReadFile(trace);
    std::remove(trace.c_str());
    EXPECT_NE(lines.find("GetKey -> " + std::to_string(static_cast<uint8_t>(c.input[0]))), std::string::npos);
  }
}

}  // namespace
}  // namespace mvk::test
