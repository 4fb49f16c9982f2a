// The system's file chooser, Debian's zenity, which the framework runs where
// one is installed, worked as a user works it under a window manager, with a
// measured project open. A folder or file name in it that is not UTF-8
// cannot be handed over (zenity prints "(null)"): the program says so and
// names the folder the chooser started in; nothing is written or opened. A
// save whose recordings would be the '?' form of a listed name that is not
// UTF-8 is refused. A file that exists is asked about once, by the program.
// While it is up, the main window starts nothing, and what the user does
// there brings it to the front.

#include "testsupport/system_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "fixture_project.h"
#include "measurement_page_in_window.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/window_manager.h"

namespace {

using testsupport::ZenityWindow;

class SystemChooser : public MeasurementPageInWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WindowManagerScope::runs());
    ASSERT_TRUE(zenity.usable());
    project = fixture::copyProject(data);
    ASSERT_FALSE(project.empty());
    std::filesystem::create_directories(data + "/dir\xC0\x80sub");
    ASSERT_TRUE(testsupport::writeFile(data + "/dir\xC0\x80sub/inside.voqc", "[main]\n"));
    ASSERT_TRUE(testsupport::writeFile(data + "/M\xFCller_measurement.wav", "RIFF"));
    start();
    ui->answerChooser(juce::File(project));
    press('o');
    ASSERT_EQ(delegate().projectFilePath(), juce::String(project));
  }

  struct Case {
    const char* label;
    std::function<void(ZenityWindow&)> user;
    std::string warning;
  };
  // Chooses the menu item and works zenity's window of this title as the
  // case does: its warning comes, and nothing else changes.
  void expectRefused(const juce::String& item, const juce::String& title, const Case& c) {
    SCOPED_TRACE(c.label);
    const juce::String windowTitle = window().getName();
    const auto before = testsupport::treeBelow(scratch.root());
    ui->expectAlert("Warning", c.warning, "OK");
    ui->useSystemChooser([&] {
      ZenityWindow zenity(title);
      ASSERT_TRUE(zenity.shown()) << "no window of zenity's named " << title;
      c.user(zenity);
    });
    chooseMenuItem("File", item);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(testsupport::treeBelow(scratch.root()), before);
    EXPECT_EQ(window().getName(), windowTitle);
    EXPECT_EQ(delegate().projectFilePath(), juce::String(project));
  }

  const testsupport::WindowManagerScope windowManager;
  const testsupport::SystemChooserScope zenity;
  const std::string data = scratch.path("data");
  std::string project;
};

TEST_F(SystemChooser, SaveAsRefusesWhatNamesNoFileAndWritesNothing) {
  const Case cases[] = {
      {"into a folder not UTF-8",
       [](ZenityWindow& zenity) {
         EXPECT_TRUE(zenity.search("dir"));
         EXPECT_TRUE(zenity.pressReturn());
         EXPECT_TRUE(zenity.typeName("new"));
       },
       testsupport::notHandedOverWarning(data)},
      {"recordings that look like a name not UTF-8",
       [](ZenityWindow& zenity) { EXPECT_TRUE(zenity.typeName("M?ller")); },
       testsupport::nameNotOnDiskWarning(data + "/M?ller_measurement.wav")},
  };
  for (const Case& c : cases) expectRefused("Save Measurement As ...", "Save measurement data as...", c);
}

// A report over a file that exists, named with or without its extension:
// zenity asks nothing, and the program asks its own one question, whose
// Cancel keeps the file.
TEST_F(SystemChooser, ReportOverAFileAsksTheProgramsOneQuestion) {
  const std::string kept = data + "/quick1.txt";
  ASSERT_TRUE(testsupport::writeFile(kept, "kept"));
  const juce::String question =
      "There's already a file called: " + juce::String(kept) + "\n\nAre you sure you want to overwrite it?";
  for (const char* typed : {"quick1.txt", "quick1"}) {
    SCOPED_TRACE(typed);
    ui->expectAlert("File already exists", question, "Cancel");
    ui->useSystemChooser([&] {
      ZenityWindow zenity("Save report as...");
      ASSERT_TRUE(zenity.shown()) << "no window of zenity's for the report";
      EXPECT_TRUE(zenity.typeName(typed));
      testsupport::expectZenityAskedNothing(zenity, "Save report as...");
    });
    press('r');
    EXPECT_EQ(testsupport::readFile(kept), "kept");
  }
}

TEST_F(SystemChooser, OpenOfAFileInAFolderNotUtf8NamesTheFolderTheChooserStartedIn) {
  expectRefused("Open Measurement ...", "Please select measurement data...",
                {"a file in a folder not UTF-8",
                 [](ZenityWindow& zenity) {
                   EXPECT_TRUE(zenity.search("dir"));
                   EXPECT_TRUE(zenity.pressReturn());
                   EXPECT_TRUE(zenity.search("inside"));
                   EXPECT_TRUE(zenity.pressReturn());
                 },
                 testsupport::notHandedOverWarning(data)});
}

TEST_F(SystemChooser, WhileItIsUpTheMainWindowStartsNothing) {
  const juce::String title = "Please select measurement data...";
  testsupport::expectZenityBlocksTheMainWindow(*ui, window(), title);
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_EQ(delegate().projectFilePath(), juce::String(project));
}

}  // namespace
