#pragma once
// Runs a program's application object in the test process: in a scratch
// environment (HOME, preferences and temporary files), on the virtual clock,
// against the simulated box behind the HID backend (a VOQ08A unless the test
// gives it another persona before start()), with scripted dialogs that fail
// the test when one comes unexpected.
//
// Each program's fixture derives from ProgramFixture<ItsApplication> and adds
// what is its own: configuration/tests/app_fixture.h,
// calibration/tests/calibration_fixture.h.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/box.h"
#include "sim/clock.h"
#include "testsupport/failing_save_step.h"
#include "testsupport/file_modes.h"
#include "testsupport/gui.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/scratch.h"
#include "testsupport/special_files.h"
#include "testsupport/user_input.h"

namespace testsupport {

template <typename Application>
class ProgramFixture : public ::testing::Test {
 protected:
  // The test's box, not one the environment asks for.
  ProgramFixture() { unsetenv("VOQ_SIMULATE"); }
  ~ProgramFixture() override { stop(); }

  // Starts the program as its main() would, with these command-line options.
  void start(const juce::String& commandLine = {}) {
    app = std::make_unique<Application>();
    app->initialise(commandLine);
  }
  // Each program's fixture forgets here what the program left; the tests
  // shared below stop through it.
  virtual void stop() {
    if (!app) return;
    app->shutdown();
    app.reset();
  }

  // Answers for the start-up of an absent box: offline with this model
  // button.
  void expectOfflineStart(const juce::String& modelButton) {
    ui->expectAlert("Can not connect to VOQ", "*", "Continue Offline");
    ui->expectAlert("VOQ model", "*", modelButton);
  }

  // Starts with the box unplugged, offline on this model button.
  void startOffline(const juce::String& modelButton) {
    box.setPresence(sim::Presence::Absent);
    expectOfflineStart(modelButton);
    start();
  }

  // Titles of the alerts shown so far, in order.
  juce::StringArray alertTitles() {
    juce::StringArray titles;
    for (const auto& shown : ui->shown())
      if (shown.kind == "alert") titles.add(shown.title);
    return titles;
  }
  // How often a dialog of this kind ("alert", "task", "open", ...) and title was shown.
  int count(const juce::String& kind, const juce::String& title) {
    int n = 0;
    for (const auto& shown : ui->shown()) n += shown.kind == kind && shown.title == title;
    return n;
  }

  // Starts the program in a home named with each start row, without
  // XDG_CONFIG_HOME: the preferences folder is in it, and the framework
  // cannot name a file there. A warning says so once, naming the folder;
  // the window comes up, and nothing is written there.
  void expectAPreferencesFolderNotUtf8Named() {
    unsetenv("XDG_CONFIG_HOME");
    for (const BadUtf8& row : startRows()) {
      SCOPED_TRACE(row.label);
      const std::string home = scratch.path(startFolderName(row));
      std::filesystem::create_directories(home);
      setenv("HOME", home.c_str(), 1);
      const int warningsBefore = count("alert", "Warning");
      ui->expectAlert("Warning", "*", "OK");
      start();
      ASSERT_TRUE(app->getMainWindow()->isShowing());
      ASSERT_TRUE(pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
      const juce::String said = ui->shown().back().message;
      EXPECT_TRUE(said.contains("not valid UTF-8")) << said;
      EXPECT_TRUE(said.contains(scratch.path(startFolderName(row, true)) + "/.config/Kestrova\n")) << said;
      pumpMessagesUntil([] { return false; }, 500);
      EXPECT_EQ(count("alert", "Warning"), warningsBefore + 1);
      stop();
      EXPECT_TRUE(treeBelow(home + "/.config/Kestrova").empty());
    }
  }

  // Starts with a warning about the preferences file at `file`, which says
  // why it was set aside (`why`, as "could not be read as a whole") and
  // where (`asideAt`); the window comes up all the same.
  void startWarnedOfPreferences(const std::string& file, const std::string& asideAt, const char* why) {
    ui->expectAlert("Warning", "*", "OK");
    {
      const HangGuard guard("starting with damaged preferences");
      start();
    }
    ASSERT_TRUE(app->getMainWindow()->isShowing());
    ASSERT_TRUE(pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
    const juce::String said = ui->shown().back().message;
    EXPECT_TRUE(said.contains(juce::String("The preferences file ") + why + ":\n" + file + "\n")) << said;
    EXPECT_TRUE(said.contains("It was set aside as:\n" + asideAt + "\n")) << said;
  }

  // As an ordinary user, with the valid preferences file at `file` of mode
  // 000: the program starts with a warning that says why it could not read
  // the file, runs `whileRunning` (what makes it store preferences) and
  // stops; the file is then as it was (mode 000, its bytes, nothing beside
  // it).
  void expectAPreferencesFileTheUserMayNotReadLeftAsItWas(const std::string& file,
                                                          const std::function<void()>& whileRunning) {
    const std::string bytes = readFile(file);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    {
      const HeldToFileModes ordinaryUser;
      ASSERT_TRUE(ordinaryUser.held());
      ui->expectAlert("Warning", "*", "OK");
      start();
      ASSERT_TRUE(pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
      const juce::String said = ui->shown().back().message;
      EXPECT_TRUE(
          said.contains("The preferences file could not be read (Permission denied):\n" + file + "\n"))
          << said;
      EXPECT_TRUE(said.contains("It stays as it is.")) << said;
      whileRunning();
      stop();
    }
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0u);
    EXPECT_EQ(readFile(file), bytes);
    const std::filesystem::path path(file);
    EXPECT_EQ(folderEntries(path.parent_path()), std::vector<std::string>{path.filename()});
  }

  // For each way a save of the preferences at `file` fails (their folder
  // the user may not write, mode 0555, as an ordinary user; the folder a
  // link to one that is not there; a full disk), with whatever stands at
  // `file` before: the program starts, the File menu's `command`, which
  // remembers the folder it saves in, saves `savedName` twice, each time
  // into a new folder (each preferences saved at once, nothing there to
  // write over), and the program quits. Standard error and a warning on the
  // screen say once that the file could not be saved and why; what stood at
  // `file` stays whole.
  void expectFailedPreferencesSavesSaidOnce(const std::string& file, const juce::String& command,
                                            const std::string& savedName) {
    int saves = 0;
    const auto change = [&] {
      const std::string folder = scratch.path("saved-" + std::to_string(++saves));
      std::filesystem::create_directories(folder);
      ui->answerChooser(juce::File(folder + "/" + savedName));
      UserInput input;
      auto& bar = dynamic_cast<juce::MenuBarComponent&>(*app->getMainWindow()->getMenuBarComponent());
      ASSERT_TRUE(input.chooseMenuItem(bar, "File", command));
    };
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    const std::string name = std::filesystem::path(file).filename();
    const std::string before = std::filesystem::exists(file) ? readFile(file) : std::string();
    const std::vector<std::string> entriesBefore = folderEntries(folder);
    const struct {
      const char* label;
      const char* reason;
    } failures[] = {{"a folder the user may not write", "Permission denied"},
                    {"a link to a folder that is not there", "No such file or directory"},
                    {"a full disk", "No space left on device"}};
    for (const auto& failure : failures) {
      SCOPED_TRACE(failure.label);
      const bool link = std::string(failure.reason) == "No such file or directory";
      const std::string moved = folder.string() + ".moved";
      std::optional<HeldToFileModes> ordinaryUser;
      std::optional<FailingSaveStep> fullDisk;
      if (std::string(failure.reason) == "Permission denied") {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        ordinaryUser.emplace();
        ASSERT_TRUE(ordinaryUser->held());
      } else if (link) {
        std::filesystem::rename(folder, moved);
        std::filesystem::create_directory_symlink(scratch.path("not there"), folder);
      } else {
        fullDisk.emplace("close", name.c_str());
      }
      const auto saidBefore = count("alert", "Warning");
      testing::internal::CaptureStderr();
      ui->expectAlert("Warning", "*", "OK");
      start();
      change();
      change();
      EXPECT_TRUE(pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; })) << "no warning";
      pumpMessagesUntil([] { return false; }, 300);
      stop();
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_EQ(count("alert", "Warning"), saidBefore + 1);
      juce::String shown;
      for (const auto& box : ui->shown())
        if (box.kind == "alert" && box.title == "Warning") shown = box.message;
      EXPECT_TRUE(shown.startsWith("The preferences file could not be saved (" +
                                   juce::String(failure.reason) + "):\n" + file + "\n"))
          << shown;
      const std::string line =
          "the preferences file " + file + " could not be saved (" + failure.reason + "): ";
      EXPECT_NE(said.find(line), std::string::npos) << said;
      EXPECT_EQ(said.find("could not be saved"), said.rfind("could not be saved")) << said;
      if (fullDisk) {
        EXPECT_TRUE(FailingSaveStep::hit());
      }
      ordinaryUser.reset();
      fullDisk.reset();
      if (link) {
        std::filesystem::remove(folder);
        std::filesystem::rename(moved, folder);
      }
      chmod(folder.c_str(), 0700);
      EXPECT_EQ((std::filesystem::exists(file) ? readFile(file) : std::string()), before);
      EXPECT_EQ(folderEntries(folder), entriesBefore);
    }
  }

  ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  sim::Box box{sim::defaultPersona(VOQ_MODEL_VOQ08A)};
  sim::BoxBackendScope backend{box};
  ScriptedUiForTest ui;
  std::unique_ptr<Application> app;
};

}  // namespace testsupport
