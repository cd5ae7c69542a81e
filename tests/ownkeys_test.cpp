// The host's own keys, which the game never sees: the screen saved as a
// picture (exactly what --screenshot writes, in the pictures folder, never
// over another file), and the sound off and on, at once and remembered, and
// what the host says of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/files/picturefile.h"
#include "platform/files/png.h"
#include "platform/files/statefile.h"
#include "platform/host/ownkeys.h"
#include "platform/run.h"
#include "platform/system.h"
#include "tests/harness.h"

namespace mvk::test {
namespace {

namespace fs = std::filesystem;

// A home of the test's own, with the variables that name folders in it set
// (and those it does not set taken away), restored afterwards.
class Home : public testing::Test {
 protected:
  void SetUp() override {
    home_ = TempPath("ownkeys-home");
    fs::remove_all(home_);
    fs::create_directories(home_);
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : kept_) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
    fs::remove_all(home_);
  }
  std::string At(const std::string& path) const { return home_ + "/" + path; }

  static constexpr const char* kVariables[] = {"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};
  std::string home_;
  std::vector<std::pair<const char*, std::optional<std::string>>> kept_;
};

using PictureFile = Home;

std::tm Moment() {
  std::tm t{};
  t.tm_year = 2027 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  return t;
}

TEST(PictureName, IsTheDateAndTimeAndACounterFromTheSecond) {
  EXPECT_EQ(PictureName(Moment(), 1), "morvikanta-20270102-090507.png");
  EXPECT_EQ(PictureName(Moment(), 2), "morvikanta-20270102-090507-2.png");
  EXPECT_EQ(PictureName(Moment(), 17), "morvikanta-20270102-090507-17.png");
}

TEST(PicturesFolderIn, ReadsTheLineAsXdgUserDirDoes) {
  struct Case {
    const char* line;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"", "/home/a/Pictures"},
      {"  XDG_PICTURES_DIR = \"$HOME/Bilder\"", "/home/a/Bilder"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/a"},
      {"XDG_PICTURES_DIR=\"/srv/pictures\"", "/srv/pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"best\\\" pictures\"", "/home/a/My \"best\" pictures"},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"", std::nullopt},  // no other variable
      {"XDG_PICTURES_DIR=\"Pictures\"", std::nullopt},     // neither absolute nor under $HOME
      {"XDG_PICTURES_DIR=\"$HOME/Pictures", std::nullopt},  // no closing quote
      {"XDG_PICTURES_DIR=$HOME/Pictures", std::nullopt},
      {"# XDG_PICTURES_DIR=\"$HOME/Pictures\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},
      {"XDG_PICTURES_DIRS=\"$HOME/Pictures\"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PicturesFolderIn(c.line, "/home/a"), c.folder) << c.line;
  EXPECT_EQ(PicturesFolderIn("XDG_PICTURES_DIR=\"$HOME/Pictures\"", ""), std::nullopt) << "no home";
}

// The folder: the environment's (a folder, absolute), user-dirs.dirs's
// last, the home folder; a name already there gets the next counter.
TEST_F(PictureFile, GoesToThePicturesFolderAndNeverOverAnotherFile) {
  const std::time_t when = [] {
    std::tm t = Moment();
    return std::mktime(&t);
  }();
  const std::string png = "\x89PNG, say";
  const auto saved = [&] {
    const auto where = SavePicture(png, when);
    return where ? *where : "failed: " + where.Why().message;
  };
  EXPECT_EQ(saved(), "~/morvikanta-20270102-090507.png") << "no pictures folder named: the home folder";
  EXPECT_EQ(ReadFile(At("morvikanta-20270102-090507.png")), png);

  fs::create_directories(At(".config"));
  fs::create_directories(At("Bilder"));
  std::ofstream(At(".config/user-dirs.dirs")) << "# made by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n"
                                                 "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(saved(), "~/Bilder/morvikanta-20270102-090507.png");
  EXPECT_EQ(saved(), "~/Bilder/morvikanta-20270102-090507-2.png");
  // A file or a link in the way is neither written nor followed.
  ::symlink(At("elsewhere").c_str(), At("Bilder/morvikanta-20270102-090507-3.png").c_str());
  EXPECT_EQ(saved(), "~/Bilder/morvikanta-20270102-090507-4.png");
  EXPECT_FALSE(fs::exists(At("elsewhere")));
  EXPECT_EQ(ReadFile(At("Bilder/morvikanta-20270102-090507.png")), png);

  // The environment's, where it is an absolute folder.
  fs::create_directories(At("shots"));
  ::setenv("XDG_PICTURES_DIR", At("shots").c_str(), 1);
  EXPECT_EQ(saved(), "~/shots/morvikanta-20270102-090507.png");
  for (const char* ignored : {"shots", "/no/such/folder"}) {
    ::setenv("XDG_PICTURES_DIR", ignored, 1);
    EXPECT_EQ(saved(), "~/Bilder/morvikanta-20270102-090507-5.png") << ignored;
    ::unlink(At("Bilder/morvikanta-20270102-090507-5.png").c_str());
  }
  ::unsetenv("XDG_PICTURES_DIR");

  // A folder that takes no file: said so, nothing left behind. (Root may
  // write anywhere: there, a file stands where the folder is.)
  fs::remove_all(At("Bilder"));
  if (::geteuid() == 0) {
    std::ofstream(At("Bilder")) << "";
    EXPECT_EQ(saved(), "~/morvikanta-20270102-090507-2.png") << "user-dirs.dirs's is no folder: the home folder";
  } else {
    fs::create_directories(At("Bilder"));
    ::chmod(At("Bilder").c_str(), 0500);
    EXPECT_EQ(saved(), "failed: cannot write '~/Bilder/morvikanta-20270102-090507.png': Permission denied");
    EXPECT_TRUE(fs::is_empty(At("Bilder")));
  }
}

// An output that hears whether it is muted, as a sound device does.
class HeardOutput final : public Speaker::Output {
 public:
  void Tone(int64_t, int) override {}
  void Mute(bool muted) override { muted_ = muted; }
  bool muted_ = false;
};

using SoundKey = Home;

// Off and on at once, said, and remembered for the next start, which
// --sound=on overrides; where no device sounds there is nothing to switch.
TEST_F(SoundKey, SwitchesTheSoundAtOnceAndTheNextStartRemembersIt) {
  ::setenv("XDG_STATE_HOME", At("state").c_str(), 1);
  const Machine m;
  Speaker speaker;
  HeardOutput device;
  speaker.Attach(&device);
  OwnKeys keys;
  keys.Start(speaker, true, false);
  EXPECT_EQ(keys.SoundOn(), true) << "nothing remembered: on";
  EXPECT_EQ(keys.Act(Input::Kind::SoundSwitch, m, speaker), "Sound off.");
  EXPECT_TRUE(device.muted_);
  EXPECT_EQ(ReadStateFile(StateFile("sound")), "off\n");

  struct Start {
    bool soundAsked;
    bool on;
  };
  for (const Start s : {Start{false, false}, Start{true, true}}) {
    Speaker next;
    HeardOutput later;
    OwnKeys again;
    again.Start(next, true, s.soundAsked);
    next.Attach(&later);  // a device opened after the start is muted too
    EXPECT_EQ(again.SoundOn(), s.on) << "--sound=on: " << s.soundAsked;
    EXPECT_EQ(later.muted_, !s.on);
  }
  EXPECT_EQ(keys.Act(Input::Kind::SoundSwitch, m, speaker), "Sound on.");
  EXPECT_FALSE(device.muted_);
  EXPECT_EQ(ReadStateFile(StateFile("sound")), "on\n");

  OwnKeys silent;
  silent.Start(speaker, false, false);
  EXPECT_EQ(silent.SoundOn(), std::nullopt);
  EXPECT_EQ(silent.Act(Input::Kind::SoundSwitch, m, speaker), "There is no sound here to switch (see --sound).");
  EXPECT_EQ(ReadStateFile(StateFile("sound")), "on\n") << "nothing switched, nothing remembered";
}

// A front end that gives the host its keys at the program's waits: the
// screenshot key on the menu, a key of the game's after it.
class OwnKeysFrontend final : public Frontend {
 public:
  explicit OwnKeysFrontend(std::vector<Input> inputs) : inputs_(std::move(inputs)) {}
  void Show(const Machine&) override {}
  void ShowHint(const Hint& hint) override { said.push_back(hint.said); }
  void Take(const Machine&, KeyRead, std::vector<Input>& into) override {
    if (next_ < inputs_.size() && waited_) into.push_back(inputs_[next_++]);
    waited_ = false;
  }
  void Wait(std::optional<int64_t>) override { waited_ = true; }
  int64_t Now() override { return 0; }
  int64_t TimeOfDay() override { return 0; }
  void Close(const Machine&) override {}
  std::vector<std::string> said;

 private:
  std::vector<Input> inputs_;
  size_t next_ = 0;
  bool waited_ = false;
};

using ScreenshotKey = Home;

// The picture is what --screenshot writes of the screen as it stands; the
// game never sees the key; what the host said stands until the next key.
TEST_F(ScreenshotKey, SavesExactlyWhatScreenshotWritesAndSaysWhereUntilTheNextKey) {
  auto frontend = std::make_unique<OwnKeysFrontend>(
      std::vector<Input>{Input::Own(Input::Kind::Screenshot), Input::Of(KeyEvent::Char('x'))});
  OwnKeysFrontend& f = *frontend;
  StartRunWith(std::move(frontend));
  InitConsoleService();
  ConsoleWrite("MORVIKANTA");
  EXPECT_EQ(GetKey(), 'x') << "the screenshot key is none of the game's";
  std::vector<std::string> pictures;
  for (const auto& entry : fs::directory_iterator(home_)) pictures.push_back(entry.path().filename().string());
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(ReadFile(At(pictures[0])), *EncodePng(RenderScreen(TheMachine())));
  const std::string said = "The screen is saved in ~/" + pictures[0] + ".";
  EXPECT_NE(std::find(f.said.begin(), f.said.end(), said), f.said.end()) << testing::PrintToString(f.said);
  EXPECT_EQ(f.said.back(), "") << "the key after it ends what was said";
}

}  // namespace
}  // namespace mvk::test
