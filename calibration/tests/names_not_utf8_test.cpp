// File and folder names that are not UTF-8, as archives made elsewhere leave
// them, in the framework's own chooser window: File › Open lists them with
// each bad byte as '?', and a name chosen there, which is not on the disk
// under that name, is refused with a warning that says to rename it; nothing
// is read or written elsewhere. The program starts with its home, temporary
// and working folders so named.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "CALPreferences.h"
#include "fixture_project.h"
#include "measurement_page_in_window.h"
#include "testsupport/chooser_window.h"
#include "testsupport/names_on_disk.h"

namespace {

using testsupport::BadUtf8;
using testsupport::ChooserWindow;

class NamesNotUtf8 : public MeasurementPageInWindow {
 protected:
  // Starts the program with its home, temporary and working folder named
  // with the row; the folder holds a project file.
  void startIn(const BadUtf8& row) {
    startFolder = scratch.path(testsupport::startFolderName(row));
    std::filesystem::create_directories(startFolder);
    ASSERT_TRUE(testsupport::writeFile(startFolder + "/inner.voqc", "[main]\n"));
    setenv("HOME", startFolder.c_str(), 1);
    setenv("TMPDIR", startFolder.c_str(), 1);
    working.emplace(startFolder);
    // The choosers start in the home folder, not in one an earlier start
    // remembered.
    CALPreferences("VOQ Calibration").setValue(CALPreferences::lastDataFileDirectoryKey, "~");
    start();
  }
  std::string startFolderShown(const BadUtf8& row) const {
    return scratch.path(testsupport::startFolderName(row, true));
  }

  // The project path shown in the title once something opened.
  juce::String projectPath() { return delegate().projectFilePath(); }

  std::string startFolder;
  std::optional<testsupport::WorkingFolder> working;
};

// One folder holds a project file and a folder named with each row: the
// open chooser lists each with its bad bytes as '?'.
TEST_F(NamesNotUtf8, TheOpenChooserListsEachNameRepaired) {
  const std::string folder = scratch.path("names");
  juce::StringArray expected;
  for (const BadUtf8& row : testsupport::badUtf8Table()) {
    std::filesystem::create_directories(folder + "/" +
                                        testsupport::nameOnDisk(row, "Ordner ", " aus dem Archiv"));
    ASSERT_TRUE(testsupport::writeFile(
        folder + "/" + testsupport::nameOnDisk(row, "Preis 100", " Messung Wohnzimmer.voqc"), "[main]\n"));
    expected.add(testsupport::nameShown(row, "Ordner ", " aus dem Archiv"));
    expected.add(testsupport::nameShown(row, "Preis 100", " Messung Wohnzimmer.voqc"));
  }
  // Some rows are repaired alike ("A??Z"); the chooser lists a name once.
  expected.removeDuplicates(false);
  setenv("HOME", folder.c_str(), 1);
  start();

  juce::StringArray listed;
  ui->useChooserWindow([&](juce::Component& window) {
    ChooserWindow chooser(window);
    listed = chooser.listedNames();
    EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
  });
  press('o');
  listed.sort(false);
  expected.sort(false);
  EXPECT_EQ(listed.joinIntoString("\n"), expected.joinIntoString("\n"));
  EXPECT_TRUE(projectPath().isEmpty());
}

// A project file whose name is not UTF-8, chosen in the list: the chooser
// stays up after the warning, and nothing opens.
TEST_F(NamesNotUtf8, AListedFileNotOnTheDiskUnderItsNameIsRefusedWithAWarning) {
  const std::string folder = scratch.path("names");
  std::filesystem::create_directories(folder);
  setenv("HOME", folder.c_str(), 1);
  start();
  for (const BadUtf8& row : testsupport::startRows()) {
    SCOPED_TRACE(row.label);
    const std::string name = testsupport::nameOnDisk(row, "Preis 100", " Messung Wohnzimmer.voqc");
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "[main]\n"));
    const std::string shown = testsupport::nameShown(row, "Preis 100", " Messung Wohnzimmer.voqc");
    ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(folder + "/" + shown), "OK");
    ui->useChooserWindow([&](juce::Component& window) {
      ChooserWindow chooser(window);
      EXPECT_TRUE(chooser.chooseListed(input, shown));
      EXPECT_EQ(ui->pendingExpectations(), 0u);
      EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
    });
    press('o');
    EXPECT_TRUE(projectPath().isEmpty());
    ASSERT_EQ(std::remove((folder + "/" + name).c_str()), 0);
  }
}

// Save As of a measured project, typed as a name whose recordings would be
// the look-alikes of a listed name that is not UTF-8 (a '?' for each bad
// byte): refused, naming the recording; nothing is written.
TEST_F(NamesNotUtf8, SaveAsRefusesRecordingsThatLookLikeAListedName) {
  const std::string data = scratch.path("data");
  const std::string project = fixture::copyProject(data);
  ASSERT_FALSE(project.empty());
  ASSERT_TRUE(testsupport::writeFile(data + "/M\xFCller_measurement.wav", "RIFF"));
  start();
  ui->answerChooser(juce::File(project));
  press('o');
  ASSERT_EQ(projectPath(), juce::String(project));
  const auto before = testsupport::treeBelow(scratch.root());
  ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(data + "/M?ller_measurement.wav"), "OK");
  ui->useChooserWindow(
      [&](juce::Component& window) { EXPECT_TRUE(ChooserWindow(window).typeName(input, "M?ller")); });
  chooseMenuItem("File", "Save Measurement As ...");
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(testsupport::treeBelow(scratch.root()), before);
  EXPECT_EQ(projectPath(), juce::String(project));
}

// Started in a home, temporary and working folder named with bytes of each
// kind: the window comes up, and the open chooser, which starts in the home
// folder, cannot go into it. Save As there writes nothing anywhere.
TEST_F(NamesNotUtf8, StartedInAFolderSoNamedNothingIsReadOrWrittenElsewhere) {
  const std::string project = fixture::copyProject(scratch.path("data"));
  ASSERT_FALSE(project.empty());
  for (const BadUtf8& row : testsupport::startRows()) {
    SCOPED_TRACE(row.label);
    startIn(row);
    ASSERT_TRUE(window().isShowing());
    const std::string shown = startFolderShown(row);

    // Open: the home folder is listed in its parent; going into it is
    // refused.
    ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(shown), "OK");
    ui->useChooserWindow([&](juce::Component& window) {
      ChooserWindow chooser(window);
      EXPECT_EQ(chooser.folder().getFullPathName(), juce::String(scratch.root()));
      EXPECT_TRUE(chooser.chooseListed(input, testsupport::startFolderName(row, true)));
      EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
    });
    press('o');
    EXPECT_TRUE(projectPath().isEmpty());

    // Save As, with a project open, from the folder it was opened from:
    // the user goes to the home's parent and into the home, which is
    // refused too.
    ui->answerChooser(juce::File(project));
    press('o');
    ASSERT_EQ(projectPath(), juce::String(project));
    const auto before = testsupport::treeBelow(startFolder);
    const auto top = testsupport::folderEntries(scratch.root());
    ui->expectAlert("Warning", testsupport::nameNotOnDiskWarning(shown), "OK");
    ui->useChooserWindow([&](juce::Component& window) {
      ChooserWindow chooser(window);
      EXPECT_TRUE(chooser.typeName(input, scratch.root() + "/"));
      EXPECT_EQ(chooser.folder().getFullPathName(), juce::String(scratch.root()));
      EXPECT_TRUE(chooser.chooseListed(input, testsupport::startFolderName(row, true)));
      EXPECT_TRUE(chooser.clickButton(input, "Cancel"));
    });
    chooseMenuItem("File", "Save Measurement As ...");
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(testsupport::treeBelow(startFolder), before);
    EXPECT_EQ(testsupport::folderEntries(scratch.root()), top);
    EXPECT_EQ(projectPath(), juce::String(project));
    stop();
    working.reset();
  }
}

// A home so named, without XDG_CONFIG_HOME (ProgramFixture).
TEST_F(NamesNotUtf8, APreferencesFolderSoNamedIsNamedInAWarning) { expectAPreferencesFolderNotUtf8Named(); }

}  // namespace
