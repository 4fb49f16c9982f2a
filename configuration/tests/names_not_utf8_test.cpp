// File and folder names that are not UTF-8, as archives made elsewhere leave
// them, in the framework's own chooser window: File › Open Settings lists
// them with each bad byte as '?', and a name chosen there, which is not on
// the disk under that name, is refused with a warning that says to rename
// it; nothing is read or written elsewhere. The program starts with its
// home, temporary and working folders so named.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app_fixture.h"
#include "testsupport/chooser_window.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/user_input.h"

namespace {

using testsupport::BadUtf8;
using testsupport::ChooserWindow;

class NamesNotUtf8 : public ConfigurationApp {
 protected:
  void chooseMenuItem(const juce::String& menu, const juce::String& item) {
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, menu, item)) << menu << " > " << item;
  }

  testsupport::UserInput input;
};

// One folder holds a settings file and a folder named with each row: the
// open chooser lists each with its bad bytes as '?', and choosing one of
// them is refused while the chooser stays up.
TEST_F(NamesNotUtf8, TheOpenChooserListsEachNameRepairedAndRefusesThem) {
  const std::string folder = scratch.path("names");
  juce::StringArray expected;
  for (const BadUtf8& row : testsupport::badUtf8Table()) {
    std::filesystem::create_directories(folder + "/" +
                                        testsupport::nameOnDisk(row, "Ordner ", " aus dem Archiv"));
    ASSERT_TRUE(testsupport::writeFile(
        folder + "/" + testsupport::nameOnDisk(row, "Preis 100", " Wohnzimmer.voq"), "model = VOQ08A\n"));
    expected.add(testsupport::nameShown(row, "Ordner ", " aus dem Archiv"));
    expected.add(testsupport::nameShown(row, "Preis 100", " Wohnzimmer.voq"));
  }
  // Some rows are repaired alike ("A??Z"); the chooser lists a name once.
  expected.removeDuplicates(false);
  setenv("HOME", folder.c_str(), 1);
  start();
  const juce::String title = window().getName();

  juce::StringArray listed;
  for (const juce::String& shown : expected)
    ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(folder + "/" + shown.toStdString()), "OK");
  ui->useChooserWindow([&](juce::Component& window) {
    ChooserWindow chooser(window);
    listed = chooser.listedNames();
    for (const juce::String& name : expected) EXPECT_TRUE(chooser.chooseListed(input, name)) << name;
    EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
  });
  chooseMenuItem("File", "Open Settings ...");
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  listed.sort(false);
  expected.sort(false);
  EXPECT_EQ(listed.joinIntoString("\n"), expected.joinIntoString("\n"));
  EXPECT_EQ(window().getName(), title);
  EXPECT_TRUE(delegate().getFilePath().isEmpty());
}

// Save As, typed as a listed name that is not UTF-8 shows (a '?' for each
// bad byte), with or without the extension: the file it would write would
// be a second one that looks the same, so it is refused; nothing is written.
// The window refuses the listed name in place, and the name it completes
// after it closed.
TEST_F(NamesNotUtf8, SaveAsRefusesTheLookAlikeOfAListedName) {
  const std::string folder = scratch.path("names");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(testsupport::writeFile(folder + "/M\xFCller.voq", "model = VOQ08A\n"));
  setenv("HOME", folder.c_str(), 1);
  start();
  const juce::String title = window().getName();
  const struct {
    const char* typed;
    bool refusedInPlace;
  } names[] = {{"M?ller", false}, {"M?ller.voq", true}};
  for (const auto& name : names) {
    SCOPED_TRACE(name.typed);
    const auto before = testsupport::treeBelow(scratch.root());
    ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(folder + "/M?ller.voq"), "OK");
    ui->useChooserWindow([&](juce::Component& window) {
      ChooserWindow chooser(window);
      EXPECT_TRUE(chooser.typeName(input, name.typed));
      if (name.refusedInPlace) {
        EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
      }
    });
    chooseMenuItem("File", "Save Settings As ...");
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(testsupport::treeBelow(scratch.root()), before);
  }
  EXPECT_EQ(window().getName(), title);
  EXPECT_TRUE(delegate().getFilePath().isEmpty());
}

// Started in a home, temporary and working folder named with bytes of each
// kind: the window comes up; the choosers, which start in the home folder, list it in
// its parent and refuse to go into it; nothing is read or written.
TEST_F(NamesNotUtf8, StartedInAFolderSoNamedNothingIsReadOrWrittenElsewhere) {
  for (const BadUtf8& row : testsupport::startRows()) {
    SCOPED_TRACE(row.label);
    const std::string startFolder = scratch.path(testsupport::startFolderName(row));
    const std::string shown = scratch.path(testsupport::startFolderName(row, true));
    std::filesystem::create_directories(startFolder);
    ASSERT_TRUE(testsupport::writeFile(startFolder + "/inner.voq", "model = VOQ08A\n"));
    setenv("HOME", startFolder.c_str(), 1);
    setenv("TMPDIR", startFolder.c_str(), 1);
    const testsupport::WorkingFolder working(startFolder);
    start();
    ASSERT_TRUE(window().isShowing());
    const auto before = testsupport::treeBelow(startFolder);
    const auto top = testsupport::folderEntries(scratch.root());

    for (const char* item : {"Open Settings ...", "Save Settings As ..."}) {
      SCOPED_TRACE(item);
      ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(shown), "OK");
      ui->useChooserWindow([&](juce::Component& window) {
        ChooserWindow chooser(window);
        EXPECT_EQ(chooser.folder().getFullPathName(), juce::String(scratch.root()));
        EXPECT_TRUE(chooser.chooseListed(input, testsupport::startFolderName(row, true)));
        EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
      });
      chooseMenuItem("File", item);
      EXPECT_EQ(ui->pendingExpectations(), 0u);
    }
    EXPECT_TRUE(delegate().getFilePath().isEmpty());
    EXPECT_EQ(testsupport::treeBelow(startFolder), before);
    EXPECT_EQ(testsupport::folderEntries(scratch.root()), top);
    stop();
  }
}

// A home so named, without XDG_CONFIG_HOME (ProgramFixture).
TEST_F(NamesNotUtf8, APreferencesFolderSoNamedIsNamedInAWarning) { expectAPreferencesFolderNotUtf8Named(); }

}  // namespace
