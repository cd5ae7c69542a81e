// Which front end a run plays in: the one --frontend names, or the first of
// those that play by default that starts (a window whose display cannot be
// reached leaves the terminal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/files/keyscript.h"
#include "platform/runtime.h"

namespace mvk::test {
namespace {

std::vector<std::string> gTried;

bool Always() { return true; }

std::unique_ptr<Frontend> Unreachable(const FrontendSettings&, std::string& error) {
  gTried.push_back("window");
  error = "cannot open a window";
  return nullptr;
}

std::unique_ptr<Frontend> NoTerminal(const FrontendSettings&, std::string& error) {
  gTried.push_back("terminal");
  error = "standard input is not a terminal";
  return nullptr;
}

// Quits from the menu at once (status 1), before any graphics.
std::unique_ptr<Frontend> Quitting(const FrontendSettings&, std::string&) {
  gTried.push_back("terminal");
  std::string error;
  return MakeHeadlessFrontend(*ParseKeyScript("2\\r", error), 0);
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

}  // namespace
}  // namespace mvk::test
