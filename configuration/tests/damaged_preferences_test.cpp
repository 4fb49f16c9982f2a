// The preferences file as the program finds it when it starts, damaged (a
// full disk, a crash, another program), too large, holding a document type
// declaration, something else standing there, a file the user may not read
// or a link into a dotfiles folder: the window comes up with the default
// preferences, a warning names the file, why and where it was set aside,
// nothing of it is lost, and the next start is silent; a file left unread is
// never written over, and a save through a link writes the file it names. A
// save that cannot be written, or whose file would be too large to read at
// the next start, is said once, and the next start reads the file.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "VOQPreferences.h"
#include "app_fixture.h"
#include "testsupport/linked_files.h"
#include "testsupport/preferences_files.h"
#include "testsupport/special_files.h"
#include "ui/preferences_file.h"

namespace {

class DamagedPreferences : public ConfigurationApp {
 protected:
  DamagedPreferences() { std::filesystem::create_directories(scratch.path("home/.config/Kestrova")); }
  std::string file() const { return scratch.path("home/.config/Kestrova/VOQ Configuration.settings"); }

  // Starts with a warning, which names the file, why and where it went.
  void startWithWarning(const std::string& asideAt, const char* why = "could not be read as a whole") {
    startWarnedOfPreferences(file(), asideAt, why);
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

using Damage = testsupport::PreferencesFileCase;

class DamagedPreferencesFile : public DamagedPreferences, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedPreferencesFile, IsSetAsideAndTheProgramStartsOnTheDefaults) {
  const Damage& damage = GetParam();
  ASSERT_TRUE(testsupport::writeFile(file(), damage.bytes));
  startWithWarning(file() + ".damaged", damage.said);
  expectDefaults();
  EXPECT_TRUE(testsupport::readFile(file() + ".damaged") == damage.bytes);
  restartSilently();
  EXPECT_TRUE(testsupport::readFile(file() + ".damaged") == damage.bytes);
}

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
constexpr const char* kNotWhole = "could not be read as a whole";

std::string labelOf(const ::testing::TestParamInfo<Damage>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPreferencesFile,
    ::testing::Values(
        Damage{"CutShort",
               kHeader + "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" "
                         "val=\"/home/anna/Einstellungen\"/>\r\n</PRO",
               kNotWhole},
        Damage{"NotUtf8",
               kHeader +
                   "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" val=\"/home/anna/Caf\xE9\"/>\r\n"
                   "</PROPERTIES>\r\n",
               kNotWhole},
        Damage{"BinaryWithMoreValuesCountedThanItHolds", std::string("PROP\x02\x00\x00\x00k\x00v\x00", 12),
               kNotWhole},
        // Where the reader takes one: after a byte order mark, a comment and
        // the XML declaration.
        Damage{"ADocumentTypeDeclarationOfNoEntity",
               "\xEF\xBB\xBF<!-- mine -->\n" + kHeader +
                   "<!DOCTYPE PROPERTIES>\n<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" "
                   "val=\"/home/anna\"/>\r\n</PROPERTIES>\r\n",
               "holds a document type declaration, which the programs never write"}),
    labelOf);

// The files of both programs' start-up tests that are set aside.
std::vector<Damage> setAsideAtStart() {
  std::vector<Damage> damages;
  for (const Damage& file : testsupport::startUpPreferencesFiles())
    if (file.said != nullptr) damages.push_back(file);
  return damages;
}

INSTANTIATE_TEST_SUITE_P(StartUpFiles, DamagedPreferencesFile, ::testing::ValuesIn(setAsideAtStart()),
                         labelOf);

// What stands there is no file: opening a FIFO would wait for a writer, and
// the zero device never ends. It is set aside as it is, with the words every
// reader of a file refuses one with.
TEST_F(DamagedPreferences, SomethingElseStandingThereIsSetAside) {
  for (const testsupport::SpecialFileCase& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    ASSERT_TRUE(testsupport::makeSpecialFile(file(), special.kind));
    startWithWarning(file() + ".damaged", "is not a regular file");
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
  EXPECT_TRUE(said.contains("The preferences file could not be read as a whole; it could not be set aside"))
      << said;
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

// As an ordinary user, a valid file the user may not read (mode 000) stays
// where it is, unread: the warning says why, the program runs on the
// defaults, and what it remembers (Save As's folder) is never written over
// the file. Once readable, the file is read as it was.
TEST_F(DamagedPreferences, AFileTheUserMayNotReadStaysUnreadAndUnwritten) {
  const std::string folder = scratch.path("home/settings");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(
      testsupport::writeFile(file(), kHeader + "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" val=\"" +
                                         scratch.path("home") + "\"/>\r\n</PROPERTIES>\r\n"));
  expectAPreferencesFileTheUserMayNotReadLeftAsItWas(file(), [&] {
    expectDefaults();
    const juce::File saved(folder + "/living room.voq");
    ui->answerChooser(saved);
    // Saved by the shape before.
    if (saved.exists()) ui->expectAlert("File already exists", "*", "Overwrite");
    testsupport::UserInput input;
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, "File", "Save Settings As ..."));
    EXPECT_EQ(app->getPreferences()->getLastRootDirectory().getFullPathName(), juce::String(folder));
  });

  ASSERT_EQ(chmod(file().c_str(), 0600), 0);
  restartSilently();
  EXPECT_EQ(app->getPreferences()->getAllProperties().size(), 1);
}

// The file is read once at the start: opened once, and never again until a
// save writes it.
TEST_F(DamagedPreferences, TheFileIsReadOnce) {
  ASSERT_TRUE(
      testsupport::writeFile(file(), kHeader + "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" val=\"" +
                                         scratch.path("home") + "\"/>\r\n</PROPERTIES>\r\n"));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, file().c_str(), IN_OPEN), 0);
  start();
  testsupport::pumpMessagesUntil([] { return false; }, 300);
  int opened = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    for (char* at = events; at < events + got;
         at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
      opened += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
  close(watch);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(app->getPreferences()->getAllProperties().size(), 1);
}

// Each save of the preferences that fails is said once a run.
TEST_F(DamagedPreferences, ASaveThatFailsIsSaidOnce) {
  ASSERT_TRUE(
      testsupport::writeFile(file(), kHeader + "<PROPERTIES>\r\n  <VALUE name=\"lastRootDirectory\" val=\"" +
                                         scratch.path("home") + "\"/>\r\n</PROPERTIES>\r\n"));
  expectFailedPreferencesSavesSaidOnce(file(), "Save Settings As ...", "room.voq");
}

// A file at the bound that the program reads: the folder Save As remembers
// would take it over, so its largest value goes, and a warning names it; the
// next start reads what was saved, without a word.
TEST_F(DamagedPreferences, WhatWouldNotReadAtTheNextStartIsNotKept) {
  const std::string before = kHeader + "<PROPERTIES>\r\n  <VALUE name=\"notes\" val=\"";
  const std::string after = "\"/>\r\n</PROPERTIES>\r\n";
  const size_t notes = ui::PreferencesFile::maxBytes - before.size() - after.size();
  ASSERT_TRUE(testsupport::writeFile(file(), before + std::string(notes, 'n') + after));
  const std::string folder = scratch.path("home/settings");
  std::filesystem::create_directories(folder);

  testing::internal::CaptureStderr();
  start();
  EXPECT_EQ(app->getPreferences()->getValue("notes").length(), static_cast<int>(notes));
  ui->expectAlert("Warning", "*", "OK");
  ui->answerChooser(juce::File(folder + "/living room.voq"));
  testsupport::UserInput input;
  auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  ASSERT_TRUE(input.chooseMenuItem(bar, "File", "Save Settings As ..."));
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
  stop();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string why =
      "would be too large (over 4 MB) to read at the next start with the value of \"notes\" (" +
      std::to_string(notes) + " bytes)";
  EXPECT_TRUE(ui->shown().back().message.startsWith("The preferences file " + why + ":\n" + file() + "\n"))
      << ui->shown().back().message;
  EXPECT_NE(said.find("the preferences file " + file() + " " + why + ": it was not kept"), std::string::npos)
      << said;

  restartSilently();
  EXPECT_EQ(app->getPreferences()->getAllProperties().size(), 1);
  EXPECT_EQ(app->getPreferences()->getLastRootDirectory().getFullPathName(), juce::String(folder));
}

// The file is a link into a dotfiles folder: Save As, which remembers its
// folder, writes the file the link names, through a temporary file in that
// file's folder, and the link stays.
TEST_F(DamagedPreferences, SaveAsWritesThroughALinkAndKeepsIt) {
  const std::string folder = scratch.path("home/settings");
  std::filesystem::create_directories(folder);
  for (const testsupport::LinkShape& shape : testsupport::linkShapes()) {
    SCOPED_TRACE(shape.label);
    const std::string shapeFolder = scratch.path(std::string("links-") + shape.label);
    setenv("XDG_CONFIG_HOME", (shapeFolder + "/config").c_str(), 1);
    const testsupport::LinkedFile linked =
        shape.make(shapeFolder + "/config/Kestrova/VOQ Configuration.settings", shapeFolder, "");
    ASSERT_FALSE(linked.path.empty());

    start();
    const juce::File saved(folder + "/living room.voq");
    ui->answerChooser(saved);
    // Saved by the shape before.
    if (saved.exists()) ui->expectAlert("File already exists", "*", "Overwrite");
    testsupport::UserInput input;
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, "File", "Save Settings As ..."));
    stop();
    testsupport::expectSavedThroughLink(linked, "<?xml", true);
    EXPECT_NE(testsupport::readFile(linked.target).find(folder), std::string::npos);
  }
}

}  // namespace
