// The preferences file (compressed binary) as the program finds it when it
// starts, damaged by a full disk, a crash or another program, or too large:
// the window comes up with the default preferences, a warning names the
// file, why and where it was set aside, nothing of it is lost, and the next
// start is silent. A file the user may not read is never written over; a
// file that is a link into a dotfiles folder is saved through the link. A
// save that cannot be written, or whose file would be too large to read at
// the next start, is said once, and the next start reads the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "calibration_fixture.h"
#include "testsupport/file_modes.h"
#include "testsupport/linked_files.h"
#include "testsupport/preferences_files.h"
#include "testsupport/scratch.h"
#include "testsupport/user_input.h"

namespace {

struct Damage {
  const char* label;
  // The damaged bytes, made of the file as the program saved it.
  std::function<std::string(const std::string& saved)> damage;
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.label; }

class PreferencesOnDisk : public CalibrationApp {
 protected:
  std::string file() const { return scratch.path("home/.config/Kestrova/VOQ Calibration.settings"); }

  // Starts with a warning that says why the file was set aside, names it
  // and where it went.
  void startWithWarning(const char* why) { startWarnedOfPreferences(file(), file() + ".damaged", why); }
};

class DamagedPreferences : public PreferencesOnDisk, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedPreferences, AreSetAsideAndTheProgramStartsOnTheDefaults) {
  // The fixture saved the file with ports of this test's own.
  const std::string damaged = GetParam().damage(testsupport::readFile(file()));
  ASSERT_TRUE(testsupport::writeFile(file(), damaged));
  startWithWarning("could not be read as a whole");

  EXPECT_EQ(getPreferences()->getAllProperties().size(), 0);
  EXPECT_EQ(getPreferences()->getIntValue(CALPreferences::lastReceivePortKey), 9001);
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), damaged);

  stop();
  const int alertsBefore = alertTitles().size();
  start();
  testsupport::pumpMessagesUntil([] { return false; }, 500);
  EXPECT_EQ(alertTitles().size(), alertsBefore);
  EXPECT_EQ(testsupport::readFile(file() + ".damaged"), damaged);
}

std::string flipped(std::string bytes, size_t at) {
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedPreferences,
    ::testing::Values(Damage{"CutShort",
                             [](const std::string& saved) { return saved.substr(0, saved.size() / 2); }},
                      Damage{"WithItsChecksumDamaged",
                             [](const std::string& saved) { return flipped(saved, saved.size() - 1); }},
                      Damage{"BinaryWithAValueCutShort",
                             [](const std::string&) {
                               return std::string(
                                   "PROP\x01\x00\x00\x00lastSendPort\x00"
                                   "80",
                                   22);
                             }},
                      // Once this made every start spin before any window showed.
                      Damage{"XmlWithProcessingInstructionsAmongText",
                             [](const std::string&) {
                               return std::string(
                                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>x<?"
                                   "?>y<?"
                                   "?");
                             }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.label); });

// The files of both programs' start-up tests that are set aside.
class SetAsideAtStart : public PreferencesOnDisk,
                        public ::testing::WithParamInterface<testsupport::PreferencesFileCase> {};

TEST_P(SetAsideAtStart, IsSetAsideWithItsReason) {
  const testsupport::PreferencesFileCase& damaged = GetParam();
  ASSERT_TRUE(testsupport::writeFile(file(), damaged.bytes));
  startWithWarning(damaged.said);
  EXPECT_EQ(getPreferences()->getAllProperties().size(), 0);
  EXPECT_TRUE(testsupport::readFile(file() + ".damaged") == damaged.bytes);
}

std::vector<testsupport::PreferencesFileCase> setAsideAtStart() {
  std::vector<testsupport::PreferencesFileCase> damaged;
  for (const testsupport::PreferencesFileCase& file : testsupport::startUpPreferencesFiles())
    if (file.said != nullptr) damaged.push_back(file);
  return damaged;
}

INSTANTIATE_TEST_SUITE_P(StartUpFiles, SetAsideAtStart, ::testing::ValuesIn(setAsideAtStart()),
                         [](const ::testing::TestParamInfo<testsupport::PreferencesFileCase>& info) {
                           return std::string(info.param.label);
                         });

// As an ordinary user, a valid file the user may not read (mode 000) stays
// where it is, unread: the warning says why, the program runs on the
// defaults, and what it stores at its end (its window's place) is never
// written over the file.
TEST_F(PreferencesOnDisk, AFileTheUserMayNotReadStaysUnreadAndUnwritten) {
  expectAPreferencesFileTheUserMayNotReadLeftAsItWas(
      file(), [&] { EXPECT_EQ(getPreferences()->getIntValue(CALPreferences::lastReceivePortKey), 9001); });
}

// Each save of the preferences that fails is said once a run (also the one
// at the program's end, which stores its window's place).
TEST_F(PreferencesOnDisk, ASaveThatFailsIsSaidOnce) {
  expectFailedPreferencesSavesSaidOnce(file(), "Save Report ...", "room.txt");
}

// Open Measurement remembers the chosen file's folder before it opens it:
// the save that fails there is said once the opening's own box is gone,
// never over it.
TEST_F(PreferencesOnDisk, ASaveThatFailsInsideAnOperationIsSaidAfterItsBox) {
  const testsupport::FailingSaveStep fullDisk("close", "VOQ Calibration.settings");
  ASSERT_TRUE(testsupport::writeFile(scratch.path("home/damaged.voqc"), "no project"));
  start();
  ui->answerChooser(juce::File(scratch.path("home/damaged.voqc")));
  ui->expectAlert("ERROR!", "*", "OK");
  ui->expectAlert("Warning", "*", "OK");
  testsupport::UserInput input;
  ASSERT_TRUE(input.press(window(), juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0)));
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; }));
}

// At the program's end no window is left to show a warning: a save that
// fails there is said on standard error alone.
TEST_F(PreferencesOnDisk, ASaveThatFailsAtTheEndIsSaidOnStandardError) {
  const std::string saved = testsupport::readFile(file());
  const std::string folder = scratch.path("home/.config/Kestrova");
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  testing::internal::CaptureStderr();
  {
    const testsupport::HeldToFileModes ordinaryUser;
    ASSERT_TRUE(ordinaryUser.held());
    start();
    testsupport::pumpMessagesUntil([] { return false; }, 300);
    stop();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  chmod(folder.c_str(), 0700);
  EXPECT_NE(said.find("the preferences file " + file() + " could not be saved (Permission denied): "),
            std::string::npos)
      << said;
  EXPECT_EQ(count("alert", "Warning"), 0);
  EXPECT_TRUE(testsupport::readFile(file()) == saved);
}

// A file of exactly the bound, which the program reads: what it stores at
// its end would take it over, so the largest value goes and standard error
// names it (no window is left to); the next start reads what was saved,
// without a word.
TEST_F(PreferencesOnDisk, WhatWouldNotReadAtTheNextStartIsNotKept) {
  // The count, the key and its end, the value and its end.
  const size_t notes = CALPreferences::maxBytes - 4 - 6 - 1;
  const std::string atTheBound = testsupport::binaryPreferences("notes", notes);
  ASSERT_EQ(atTheBound.size(), static_cast<size_t>(CALPreferences::maxBytes));
  ASSERT_TRUE(testsupport::writeFile(file(), testsupport::compressedPreferences(atTheBound)));
  testing::internal::CaptureStderr();
  start();
  EXPECT_EQ(getPreferences()->getValue("notes").length(), static_cast<int>(notes));
  stop();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(
      said.find("the preferences file " + file() +
                " would be too large (over 4 MB) to read at the next start with the value of \"notes\" (" +
                std::to_string(notes) + " bytes): it was not kept"),
      std::string::npos)
      << said;

  start();
  testsupport::pumpMessagesUntil([] { return false; }, 500);
  EXPECT_EQ(count("alert", "Warning"), 0);
  EXPECT_FALSE(getPreferences()->getAllProperties().containsKey("notes"));
  EXPECT_EQ(getPreferences()->getIntValue(CALPreferences::lastWindowWidthKey), window().getWidth());
}

// The file is a link into a dotfiles folder: what the program stores at its
// end goes to the file the link names, through a temporary file in that
// file's folder, and the link stays.
TEST_F(PreferencesOnDisk, WhatItStoresAtItsEndGoesThroughALinkAndKeepsIt) {
  const std::string saved = testsupport::readFile(file());
  for (const testsupport::LinkShape& shape : testsupport::linkShapes()) {
    SCOPED_TRACE(shape.label);
    const std::string shapeFolder = scratch.path(std::string("links-") + shape.label);
    setenv("XDG_CONFIG_HOME", (shapeFolder + "/config").c_str(), 1);
    const testsupport::LinkedFile linked =
        shape.make(shapeFolder + "/config/Kestrova/VOQ Calibration.settings", shapeFolder, saved);
    ASSERT_FALSE(linked.path.empty());
    start();
    stop();
    testsupport::expectSavedThroughLink(linked, "CPRP", true);
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile written(juce::File(linked.target), options);
    EXPECT_TRUE(written.getAllProperties().containsKey(CALPreferences::lastWindowXKey));
  }
}

}  // namespace
