// The preferences file as the program finds it when it starts, damaged (a
// full disk, a crash, another program) or something else standing there:
// the window comes up with the default preferences, a warning names the
// file and where it was set aside, nothing of it is lost, and the next start
// is silent.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "VOQPreferences.h"
#include "app_fixture.h"
#include "testsupport/special_files.h"

namespace {

class DamagedPreferences : public ConfigurationApp {
 protected:
  DamagedPreferences() { std::filesystem::create_directories(scratch.path("home/.config/Kestrova")); }
  std::string file() const { return scratch.path("home/.config/Kestrova/VOQ Configuration.settings"); }

  // Starts with a warning, which names the file and where it went.
  void startWithWarning(const std::string& asideAt) {
    ui->expectAlert("Warning", "*", "OK");
    {
      const testsupport::HangGuard guard("starting with damaged preferences");
      start();
    }
    ASSERT_TRUE(window().isShowing());
    ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; }))
        << "no warning";
    const juce::String said = ui->shown().back().message;
    EXPECT_TRUE(said.contains("could not be read as a whole")) << said;
    EXPECT_TRUE(said.contains(file() + "\n")) << said;
    EXPECT_TRUE(said.contains(asideAt + "\n")) << said;
  }

  // The program runs on the defaults: nothing was read.
  void expectDefaults() {
    EXPECT_EQ(app->getPreferences()->getAllProperties().size(), 0);
    EXPECT_EQ(app->getPreferences()->getLastRootDirectory().getFullPathName(),
              juce::String(scratch.path("home")));
  }

  // Starts again: no warning comes.
  void restartSilently() {
    stop();
    const int alertsBefore = alertTitles().size();
    start();
    testsupport::pumpMessagesUntil([] { return false; }, 500);
    EXPECT_EQ(alertTitles().size(), alertsBefore);
  }
};

struct Damage {
  const char* label;
  std::string bytes;
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.label; }

class DamagedPreferencesFile : public DamagedPreferences, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedPreferencesFile, IsSetAsideAndTheProgramStartsOnTheDefaults) {
  const Damage& damage = GetParam();
  ASSERT_TRUE(testsupport::writeFile(file(), damage.bytes));
  startWithWarning(file() + ".damaged");
  expectDefaults();
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), damage.bytes);
  restartSilently();
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), damage.bytes);
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPreferencesFile,
    ::testing::Values(
        // Once this made every start spin before any window showed.
        Damage{"ProcessingInstructionsAmongText",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>x<?"
               "?>y<?"
               "?"},
        Damage{"CutShort", kHeader + "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" "
                                     "val=\"/home/anna/Einstellungen\"/>\r\n</PRO"},
        Damage{"NotUtf8",
               kHeader +
                   "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" val=\"/home/anna/Caf\xE9\"/>\r\n"
                   "</PROPERTIES>\r\n"},
        Damage{"BinaryWithMoreValuesCountedThanItHolds", std::string("PROP\x02\x00\x00\x00k\x00v\x00", 12)}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.label); });

// What stands there is no file: opening a FIFO would wait for a writer, and
// the zero device never ends. It is set aside as it is.
TEST_F(DamagedPreferences, SomethingElseStandingThereIsSetAside) {
  for (const testsupport::SpecialFileCase& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    ASSERT_TRUE(testsupport::makeSpecialFile(file(), special.kind));
    startWithWarning(file() + ".damaged");
    expectDefaults();
    struct stat aside;
    ASSERT_EQ(lstat((file() + ".damaged").c_str(), &aside), 0);
    EXPECT_EQ(aside.st_mode & S_IFMT, special.kind == testsupport::SpecialFile::fifo            ? S_IFIFO
                                      : special.kind == testsupport::SpecialFile::linkToDevZero ? S_IFLNK
                                                                                                : S_IFDIR);
    restartSilently();
    stop();
    std::filesystem::remove(file() + ".damaged");
  }
}

// A file set aside at an earlier start stays as it is.
TEST_F(DamagedPreferences, AFileSetAsideEarlierIsNeverOverwritten) {
  ASSERT_TRUE(testsupport::writeFile(file() + ".damaged", "set aside earlier"));
  ASSERT_TRUE(testsupport::writeFile(file(), "damaged later"));
  startWithWarning(file() + ".damaged-2");
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), "set aside earlier");
  EXPECT_EQ(testsupport::readFile(file() + ".damaged-2"), "damaged later");
}

// Where even the thousandth name for it is taken, the file cannot be set
// aside: it stays as it is, the warning says so, and what the program
// remembers lives in memory only, never written over the file.
TEST_F(DamagedPreferences, AFileThatCannotBeSetAsideStaysAsItIs) {
  ASSERT_TRUE(testsupport::writeFile(file() + ".damaged", "earlier"));
  for (int number = 2; number <= 1000; ++number)
    ASSERT_TRUE(testsupport::writeFile(file() + ".damaged-" + std::to_string(number), "earlier"));
  ASSERT_TRUE(testsupport::writeFile(file(), "damaged"));
  ui->expectAlert("Warning", "*", "OK");
  start();
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
  const juce::String said = ui->shown().back().message;
  EXPECT_TRUE(said.contains("could not be read as a whole; it could not be set aside")) << said;
  EXPECT_TRUE(said.contains(file() + "\n")) << said;
  expectDefaults();

  // Save As remembers the folder it saved in.
  const std::string folder = scratch.path("home/settings");
  std::filesystem::create_directories(folder);
  ui->answerChooser(juce::File(folder + "/living room.voq"));
  testsupport::UserInput input;
  auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  ASSERT_TRUE(input.chooseMenuItem(bar, "File", "Save Settings As ..."));
  ASSERT_TRUE(juce::File(folder + "/living room.voq").existsAsFile());
  EXPECT_EQ(app->getPreferences()->getLastRootDirectory().getFullPathName(), juce::String(folder));
  stop();
  EXPECT_EQ(testsupport::readFile(file()), "damaged");
}

// An empty file holds no preferences: it is no damage, and stays.
TEST_F(DamagedPreferences, AnEmptyFileIsReadAsNone) {
  ASSERT_TRUE(testsupport::writeFile(file(), ""));
  start();
  testsupport::pumpMessagesUntil([] { return false; }, 500);
  EXPECT_TRUE(alertTitles().isEmpty());
  expectDefaults();
  EXPECT_TRUE(juce::File(file()).existsAsFile());
  EXPECT_FALSE(juce::File(file() + ".damaged").exists());
}

}  // namespace
