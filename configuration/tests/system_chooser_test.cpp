// The system's file chooser, Debian's zenity, which the framework runs where
// one is installed, worked as a user works it under a window manager. A
// folder or file name in it that is not UTF-8 cannot be handed over (zenity
// prints "(null)"): the program says so and names the folder the chooser
// started in; nothing is written or opened. A name typed as the '?' form of
// a listed name that is not UTF-8 is refused, with or without its
// extension. While it is up, the main window starts nothing, and what the
// user does there, or a second start of the program, brings it to the
// front; ended in any way (here killed), it leaves the program working. A
// file that exists is asked about once, by the program.

#include "testsupport/system_chooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "app_fixture.h"
#include "testsupport/gui.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/window_manager.h"
#include "ui/instance_lock.h"

namespace {

using testsupport::ZenityWindow;

class SystemChooser : public ConfigurationApp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WindowManagerScope::runs());
    ASSERT_TRUE(zenity.usable());
    std::filesystem::create_directories(home + "/dir\xC0\x80sub");
    ASSERT_TRUE(testsupport::writeFile(home + "/dir\xC0\x80sub/inside.voq", "model = VOQ08A\n"));
    ASSERT_TRUE(testsupport::writeFile(home + "/M\xFCller.voq", "model = VOQ08A\n"));
    start();
  }

  void chooseMenuItem(const juce::String& item) {
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, "File", item)) << item;
  }

  struct Case {
    const char* label;
    std::function<void(ZenityWindow&)> user;
    std::string warning;
  };
  // Chooses the menu item and works zenity's window of this title as the
  // case does: its warning comes, and nothing else changes, the program's
  // working folder neither.
  void expectRefused(const juce::String& item, const juce::String& title, const Case& c) {
    SCOPED_TRACE(c.label);
    const juce::String windowTitle = window().getName();
    const auto before = testsupport::treeBelow(scratch.root());
    const auto working = std::filesystem::current_path();
    ui->expectAlert("Warning", c.warning, "OK");
    ui->useSystemChooser([&] {
      ZenityWindow zenity(title);
      ASSERT_TRUE(zenity.shown()) << "no window of zenity's named " << title;
      c.user(zenity);
    });
    chooseMenuItem(item);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(testsupport::treeBelow(scratch.root()), before);
    EXPECT_EQ(window().getName(), windowTitle);
    EXPECT_TRUE(delegate().getFilePath().isEmpty());
    EXPECT_EQ(std::filesystem::current_path(), working);
  }

  const testsupport::WindowManagerScope windowManager;
  const testsupport::SystemChooserScope zenity;
  const std::string home = scratch.path("home");
  testsupport::UserInput input;
};

TEST_F(SystemChooser, SaveAsRefusesWhatNamesNoFileAndWritesNothing) {
  const auto intoTheFolder = [](ZenityWindow& zenity) {
    EXPECT_TRUE(zenity.search("dir"));
    EXPECT_TRUE(zenity.pressReturn());
    zenity.saveScreenshot("zenity-save-in-a-folder-not-utf8");
    EXPECT_TRUE(zenity.typeName("new"));
  };
  const Case cases[] = {
      {"into a folder not UTF-8", intoTheFolder, testsupport::notHandedOverWarning(home)},
      {"the look-alike typed without its extension",
       [](ZenityWindow& zenity) { EXPECT_TRUE(zenity.typeName("M?ller")); },
       testsupport::nameNotOnDiskWarning(home + "/M?ller.voq")},
      {"the look-alike typed with its extension",
       [](ZenityWindow& zenity) { EXPECT_TRUE(zenity.typeName("M?ller.voq")); },
       testsupport::nameNotOnDiskWarning(home + "/M?ller.voq")},
  };
  for (const Case& c : cases)
    expectRefused("Save Settings As ...", "Save VOQ Configuration settings as...", c);
}

// A file that exists, named with or without its extension: zenity asks
// nothing, and the program asks its own one question, whose Cancel keeps the
// file and whose Overwrite saves over it.
TEST_F(SystemChooser, SaveAsOverAFileAsksTheProgramsOneQuestion) {
  const std::string kept = home + "/quick1.voq";
  ASSERT_TRUE(testsupport::writeFile(kept, "model = VOQ08A\n"));
  const juce::String title = "Save VOQ Configuration settings as...";
  const juce::String question =
      "There's already a file called: " + juce::String(kept) + "\n\nAre you sure you want to overwrite it?";
  for (const char* typed : {"quick1.voq", "quick1"})
    for (const char* answer : {"Cancel", "Overwrite"}) {
      SCOPED_TRACE(juce::String(typed) + ", " + answer);
      ASSERT_TRUE(testsupport::writeFile(kept, "model = VOQ08A\n"));
      ui->expectAlert("File already exists", question, answer);
      ui->useSystemChooser([&] {
        ZenityWindow zenity(title);
        ASSERT_TRUE(zenity.shown()) << "no window of zenity's named " << title;
        EXPECT_TRUE(zenity.typeName(typed));
        testsupport::expectZenityAskedNothing(zenity, title);
      });
      chooseMenuItem("Save Settings As ...");
      EXPECT_EQ(ui->pendingExpectations(), 0u);
      const bool saved = juce::String(answer) == "Overwrite";
      EXPECT_EQ(testsupport::readFile(kept) != "model = VOQ08A\n", saved);
      if (saved) {
        EXPECT_EQ(delegate().getFilePath(), juce::String(kept));
      }
    }
}

TEST_F(SystemChooser, OpenOfANameNotUtf8NamesTheFolderTheChooserStartedIn) {
  const Case cases[] = {
      {"a file in a folder not UTF-8",
       [](ZenityWindow& zenity) {
         EXPECT_TRUE(zenity.search("dir"));
         EXPECT_TRUE(zenity.pressReturn());
         EXPECT_TRUE(zenity.search("inside"));
         EXPECT_TRUE(zenity.pressReturn());
       },
       testsupport::notHandedOverWarning(home)},
      {"a file not UTF-8",
       [](ZenityWindow& zenity) {
         EXPECT_TRUE(zenity.search("M"));
         EXPECT_TRUE(zenity.pressReturn());
       },
       testsupport::notHandedOverWarning(home)},
  };
  for (const Case& c : cases)
    expectRefused("Open Settings ...", "Please select VOQ Configuration settings...", c);
}

TEST_F(SystemChooser, WhileItIsUpTheMainWindowStartsNothing) {
  const juce::String title = "Please select VOQ Configuration settings...";
  testsupport::expectZenityBlocksTheMainWindow(*ui, window(), title, [&](ZenityWindow& zenity) {
    // A second start hands over its command line and waits for the answer,
    // a process of its own while this one goes on with its message loop.
    auto answered = std::async(std::launch::async, [name = app->getApplicationName()] {
      return ui::InstanceLock(name, {}).handOver({});
    });
    testsupport::pumpMessagesUntil(
        [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        2 * ui::InstanceLock::answerWithinMs);
    EXPECT_TRUE(answered.get());
    EXPECT_TRUE(zenity.comesToFrontOf(window())) << "after a second start";
    EXPECT_EQ(ZenityWindow::count(title), 1);
    EXPECT_TRUE(zenity.kill());
  });
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_EQ(count("open", title), 2);
}

}  // namespace
