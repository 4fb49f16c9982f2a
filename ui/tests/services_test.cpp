#include "ui/services.h"

#include <gtest/gtest.h>

#include <thread>

#include "testsupport/gui.h"
#include "testsupport/scratch.h"
#include "ui/save_chooser.h"

namespace {

using testsupport::ScriptedUiForTest;

TEST(UiServices, FrameworkBoxesGiveTheFrameworkResults) {
  ScriptedUiForTest script;
  script->expectAlert("Save?", "Keep the changes?", "Yes")
      .expectAlert("Save?", "Keep the changes?", "No")
      .expectAlertKey("Save?", "*", juce::KeyPress(juce::KeyPress::escapeKey))
      .expectAlert("Sure?", "Really?", "OK")
      .expectAlertKey("Sure?", "Really?", juce::KeyPress(juce::KeyPress::escapeKey))
      .expectAlert("Done", "All sent.", "OK");

  EXPECT_EQ(ui::askYesNoCancel(ui::Icon::question, "Save?", "Keep the changes?"), 1);
  EXPECT_EQ(ui::askYesNoCancel(ui::Icon::question, "Save?", "Keep the changes?"), 2);
  EXPECT_EQ(ui::askYesNoCancel(ui::Icon::question, "Save?", "Keep the changes?"), 0);
  EXPECT_TRUE(ui::askOkCancel(ui::Icon::warning, "Sure?", "Really?"));
  EXPECT_FALSE(ui::askOkCancel(ui::Icon::warning, "Sure?", "Really?"));
  ui::showMessage(ui::Icon::info, "Done", "All sent.");

  const auto shown = script->shown();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].buttons, juce::StringArray({"Yes", "No", "Cancel"}));
  EXPECT_EQ(shown[5].title, "Done");
}

TEST(UiServices, EscapePressesTheButtonThatHasIt) {
  ScriptedUiForTest script;
  script->expectAlertKey("About", "*", juce::KeyPress(juce::KeyPress::escapeKey));
  ui::Alert about{
      ui::Icon::info,
      "About",
      "Version 9.0.0",
      {{"Update", 2, {}}, {"Close", 1, {juce::KeyPress(juce::KeyPress::escapeKey)}}, {"HDMI", 3, {}}}};
  EXPECT_EQ(ui::ask(about), 1);
}

// Every button acts: Escape answers none, and the real box would stay up.
TEST(UiServices, EscapeOnABoxWithoutAnEscapeButtonIsReported) {
  juce::StringArray failures;
  {
    sim::ScriptedUiScope script([&](const juce::String& f) { failures.add(f); });
    script->expectAlertKey("VOQ model", "*", juce::KeyPress(juce::KeyPress::escapeKey));
    ui::ask({ui::Icon::info, "VOQ model", "Choose.", {{"VOQ 2", 1, {}}, {"VOQ 8", 0, {}}}});
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("has no button for the key")) << failures[0];
}

TEST(UiServices, UnexpectedOrMismatchedAlertsAreReported) {
  juce::StringArray failures;
  {
    sim::ScriptedUiScope script([&](const juce::String& f) { failures.add(f); });
    script->expectAlert("Title", "Message", "OK");
    ui::showMessage(ui::Icon::info, "Other", "Message");
    ui::showMessage(ui::Icon::info, "Title", "Message");
    EXPECT_EQ(ui::askYesNoCancel(ui::Icon::info, "A", "B"), 0);  // closed as by Escape
  }
  // The mismatch uses up the expectation, so the second box is unexpected too.
  ASSERT_EQ(failures.size(), 3);
  EXPECT_TRUE(failures[0].contains("Expected alert \"Title\""));
  EXPECT_TRUE(failures[1].contains("Unexpected alert \"Title\""));
  EXPECT_TRUE(failures[2].contains("Unexpected alert \"A\""));
}

TEST(UiServices, ChoosersReturnScriptedFilesOrCancel) {
  ScriptedUiForTest script;
  const juce::File chosen("/tmp/settings.voq");
  script->answerChooser(chosen).answerChooser(std::nullopt);
  ui::FileRequest request{ui::FileRequest::Kind::save, "Save Settings", juce::File("/tmp"), "*.voq"};
  EXPECT_EQ(ui::services().chooseFile(request), chosen);
  request.kind = ui::FileRequest::Kind::open;
  EXPECT_EQ(ui::services().chooseFile(request), std::nullopt);
  const auto shown = script->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, "save");
  EXPECT_EQ(shown[1].kind, "open");
}

TEST(UiServices, OpenChoosersOfferOnlyTheFilesTheirPatternsList) {
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.root());
  ASSERT_TRUE(testsupport::writeFile(scratch.path("a.voq"), "x"));
  ASSERT_TRUE(testsupport::writeFile(scratch.path("saved16"), "x"));
  juce::StringArray failures;
  sim::ScriptedUiScope script([&](const juce::String& text) { failures.add(text); });
  ui::FileRequest request{ui::FileRequest::Kind::open, "Open Settings", folder, "*.voq"};
  script->answerChooser(folder.getChildFile("a.voq")).answerChooser(folder.getChildFile("saved16"));
  EXPECT_EQ(ui::services().chooseFile(request), folder.getChildFile("a.voq"));
  EXPECT_EQ(ui::services().chooseFile(request), std::nullopt);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures[0].contains("does not list saved16"));
  // Saving may name any file.
  request.kind = ui::FileRequest::Kind::save;
  script->answerChooser(folder.getChildFile("saved16"));
  EXPECT_EQ(ui::services().chooseFile(request), folder.getChildFile("saved16"));
  EXPECT_EQ(failures.size(), 1);
}

// What a chooser of the system hands over (a name that was not UTF-8
// reaches the program with '?' in it) must be on the disk: an opened file,
// the folder a file is saved in, a chosen folder. Otherwise a warning names
// it and says what to rename, and nothing is chosen.
TEST(UiServices, AChosenNameNotOnTheDiskIsRefusedWithAWarning) {
  using Kind = ui::FileRequest::Kind;
  testsupport::ScratchEnvironment scratch;
  const juce::File there(scratch.root());
  ASSERT_TRUE(testsupport::writeFile(scratch.path("room.voq"), "x"));
  const juce::File missing = there.getChildFile("M?ller");
  const struct {
    const char* label;
    Kind kind;
    juce::File chosen;
    const char* warning;  // empty: chosen
  } cases[] = {
      {"an existing file opened", Kind::open, there.getChildFile("room.voq"), ""},
      {"a missing file opened", Kind::open, missing.getChildFile("room.voq"), "Nothing on the disk"},
      {"a folder opened as a file", Kind::open, there, "Nothing on the disk"},
      {"a new file in an existing folder", Kind::save, there.getChildFile("new.voq"), ""},
      {"a file in a missing folder", Kind::save, missing.getChildFile("new.voq"), "No folder on the disk"},
      {"an existing folder", Kind::folder, there, ""},
      {"a missing folder", Kind::folder, missing, "No folder on the disk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedUiForTest script;
    const juce::String named =
        c.kind == Kind::save ? c.chosen.getParentDirectory().getFullPathName() : c.chosen.getFullPathName();
    if (*c.warning != 0) script->expectAlert("Warning", "*", "OK");
    script->answerChooser(c.chosen);
    const auto chosen = ui::services().chooseFile({c.kind, "Choose", there, "*"});
    EXPECT_EQ(script->pendingExpectations(), 0u);
    if (*c.warning == 0) {
      EXPECT_EQ(chosen, c.chosen);
      continue;
    }
    EXPECT_EQ(chosen, std::nullopt);
    const juce::String message = script->shown().back().message;
    EXPECT_TRUE(message.startsWith(juce::String(c.warning) + " has the name chosen:\n" + named + "\n"))
        << message;
    EXPECT_TRUE(message.contains("Rename the folder")) << message;
  }
}

// A name that does not end in the extension given gets it (a dot in the
// name is part of it); one that does is kept. An existing file is asked
// about once, by the same question whether or not the name was completed.
TEST(UiServices, SaveChooserCompletesANameWithoutItsExtension) {
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.path("saved"));
  ASSERT_TRUE(folder.createDirectory());
  ScriptedUiForTest script;
  ui::FileRequest request;
  request.patterns = "*.voqc";
  const auto choose = [&](const char* name) {
    script->answerChooser(folder.getChildFile(name));
    return ui::chooseFileToSave(request, ".voqc");
  };
  const struct {
    const char* typed;
    const char* saved;
  } names[] = {{"room1", "room1.voqc"},
               {"room1.voqc", "room1.voqc"},
               {"Room v1.2", "Room v1.2.voqc"},
               {"room1.txt", "room1.txt.voqc"},
               {"room1.VOQC", "room1.VOQC.voqc"}};
  for (const auto& name : names) EXPECT_EQ(choose(name.typed), folder.getChildFile(name.saved)) << name.typed;
  const juce::File kept = folder.getChildFile("room1.voqc");
  ASSERT_TRUE(kept.replaceWithText("kept"));
  const juce::String question = "There's already a file called: " + kept.getFullPathName() +
                                "\n\nAre you sure you want to overwrite it?";
  for (const char* typed : {"room1", "room1.voqc"}) {
    script->expectAlert("File already exists", question, "Cancel")
        .expectAlert("File already exists", question, "Overwrite");
    EXPECT_EQ(choose(typed), std::nullopt) << typed;
    EXPECT_EQ(choose(typed), kept) << typed;
  }
  script->answerChooser(std::nullopt);
  EXPECT_EQ(ui::chooseFileToSave(request, ".voqc"), std::nullopt);
  EXPECT_EQ(script->pendingExpectations(), 0u);
}

// With files beside the chosen one that the save replaces, the chooser asks
// nothing itself: one question names the chosen file and those beside it
// that exist, whether or not the name was completed.
TEST(UiServices, SaveChooserAsksOnceAboutTheFilesBesideTheChosenOne) {
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.path("saved"));
  ASSERT_TRUE(folder.createDirectory());
  for (const char* name : {"room1.voqc", "room1_measurement.wav"})
    ASSERT_TRUE(folder.getChildFile(name).replaceWithText("kept"));
  const ui::FilesBeside recordings = [](const juce::File& chosen) {
    const juce::String base = chosen.getFileNameWithoutExtension();
    return juce::Array<juce::File>{chosen.getSiblingFile(base + "_excitation.wav"),
                                   chosen.getSiblingFile(base + "_measurement.wav")};
  };
  ScriptedUiForTest script;
  ui::FileRequest request;
  const auto choose = [&](const char* name) {
    script->answerChooser(folder.getChildFile(name));
    return ui::chooseFileToSave(request, ".voqc", recordings);
  };
  const juce::String question = "There are already files called:\n" +
                                folder.getChildFile("room1.voqc").getFullPathName() + "\n" +
                                folder.getChildFile("room1_measurement.wav").getFullPathName() +
                                "\n\nAre you sure you want to overwrite them?";
  script->expectAlert("File already exists", question, "Cancel")
      .expectAlert("File already exists", question, "Overwrite");
  EXPECT_EQ(choose("room1"), std::nullopt);
  EXPECT_EQ(choose("room1.voqc"), folder.getChildFile("room1.voqc"));
  EXPECT_EQ(choose("room2"), folder.getChildFile("room2.voqc"));
  EXPECT_EQ(script->pendingExpectations(), 0u);
}

// A file a save would write that is not there but shows as a name on the
// disk that is not UTF-8 (a '?' for each bad byte) is refused with a warning
// that names it, whether the name was completed or not and whether it is the
// chosen file or one beside it. A name with a '?' that shows no other one is
// saved, and a file of that very name is asked about.
TEST(UiServices, SaveChooserRefusesTheLookAlikeOfANameNotUtf8) {
  testsupport::ScratchEnvironment scratch;
  const juce::File folder(scratch.path("saved"));
  ASSERT_TRUE(folder.createDirectory());
  for (const char* name : {"M\xFCller.voqc", "Kino \xE2\x82_measurement.wav", "Was?.voqc"})
    ASSERT_TRUE(testsupport::writeFile(scratch.path(std::string("saved/") + name), "kept"));
  const ui::FilesBeside recordings = [](const juce::File& chosen) {
    const juce::String base = chosen.getFileNameWithoutExtension();
    return juce::Array<juce::File>{chosen.getSiblingFile(base + "_excitation.wav"),
                                   chosen.getSiblingFile(base + "_measurement.wav")};
  };
  const struct {
    const char* typed;
    const char* refused;  // empty: saved
    const char* saved;
    bool asked;
  } names[] = {
      {"M?ller", "M?ller.voqc", "", false},
      {"M?ller.voqc", "M?ller.voqc", "", false},
      {"Kino ??", "Kino ??_measurement.wav", "", false},
      {"Wer?", "", "Wer?.voqc", false},
      {"Was?", "", "Was?.voqc", true},
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name.typed);
    ScriptedUiForTest script;
    if (*name.refused != 0) script->expectAlert("Warning", "*", "OK");
    if (name.asked) script->expectAlert("File already exists", "*", "Overwrite");
    script->answerChooser(folder.getChildFile(name.typed));
    const auto chosen = ui::chooseFileToSave({}, ".voqc", recordings);
    EXPECT_EQ(script->pendingExpectations(), 0u);
    if (*name.refused == 0) {
      EXPECT_EQ(chosen, folder.getChildFile(name.saved));
      continue;
    }
    EXPECT_EQ(chosen, std::nullopt);
    const juce::String message = script->shown().back().message;
    EXPECT_TRUE(message.startsWith("Nothing on the disk has the name chosen:\n" +
                                   folder.getChildFile(name.refused).getFullPathName() + "\n"))
        << message;
  }
}

// Every box the services show counts as up while it is shown, and only
// then; so does a modal component of the framework's own, such as a menu.
TEST(UiServices, ABoxIsKnownToBeUpWhileItIsShown) {
  ScriptedUiForTest script;
  std::vector<bool> seen;
  const auto note = [&] { seen.push_back(ui::modalBoxUp()); };
  script->expectAlert("Sure?", "Really?", "OK", [&](juce::Component*) { note(); });
  script->answerChooser(std::nullopt, note);
  EXPECT_FALSE(ui::modalBoxUp());
  EXPECT_TRUE(ui::askOkCancel(ui::Icon::warning, "Sure?", "Really?"));
  EXPECT_FALSE(ui::modalBoxUp());
  EXPECT_EQ(ui::services().chooseFile({}), std::nullopt);
  EXPECT_FALSE(ui::modalBoxUp());
  EXPECT_EQ(seen, std::vector<bool>({true, true}));

  juce::Component menu;
  menu.enterModalState(false);
  EXPECT_TRUE(ui::modalBoxUp());
  menu.exitModalState(0);
  EXPECT_FALSE(ui::modalBoxUp());
}

class CountingTask final : public ui::ProgressTask {
 public:
  CountingTask() : ProgressTask("Reading VOQ", true, false) {}
  void run() override {
    knownToRun = ui::modalBoxUp();
    setStatusMessage("Working");
    for (int i = 0; i < 10 && !threadShouldExit(); ++i) {
      setProgress(i / 10.0);
      ++steps;
    }
  }
  int steps = 0;
  bool knownToRun = false;
};

// The program knows while a task runs (its box is up), and only then.
TEST(UiServices, TasksRunAndCanBeCancelled) {
  ScriptedUiForTest script;
  EXPECT_FALSE(ui::modalBoxUp());
  CountingTask whole;
  EXPECT_TRUE(whole.runThread());
  EXPECT_EQ(whole.steps, 10);
  EXPECT_TRUE(whole.knownToRun);
  EXPECT_FALSE(ui::modalBoxUp());

  script->cancelNextTaskAfter(3);
  CountingTask cancelled;
  EXPECT_FALSE(cancelled.runThread());
  EXPECT_EQ(cancelled.steps, 3);
  EXPECT_FALSE(ui::modalBoxUp());

  const auto shown = script->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Reading VOQ");
  EXPECT_EQ(shown[0].progress.size(), 10u);
  EXPECT_EQ(shown[0].status, juce::StringArray("Working"));
}

// A box asked for from a task's worker thread is shown on the message thread
// and its answer travels back to the worker.
class AskingTask final : public ui::ProgressTask {
 public:
  AskingTask() : ProgressTask("HDMI", true, false) {}
  void run() override {
    onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    answer = ui::askOkCancel(ui::Icon::question, "HDMI Firmware Update", "Start?");
  }
  bool onMessageThread = true;
  bool answer = false;
};

TEST(UiServices, WorkerThreadBoxesAreMarshalledToTheMessageThread) {
  ScriptedUiForTest script;
  script->expectAlert("HDMI Firmware Update", "Start?", "OK");
  AskingTask task;
  EXPECT_TRUE(task.runThread());
  EXPECT_FALSE(task.onMessageThread);
  EXPECT_TRUE(task.answer);
}

// The real services: JUCE's own windows under the virtual display.
TEST(RealUiServices, AlertWindowAnswersItsEscapeButton) {
  auto scripted = ui::install(nullptr);
  juce::Timer::callAfterDelay(200, [] {
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
      modal->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
  });
  ui::Alert about{ui::Icon::info,
                  "About",
                  "Version",
                  {{"Update", 2, {}}, {"Close", 1, {juce::KeyPress(juce::KeyPress::escapeKey)}}}};
  EXPECT_EQ(ui::ask(about), 1);
  ui::install(std::move(scripted));
}

TEST(RealUiServices, ProgressWindowRunsTheTask) {
  auto scripted = ui::install(nullptr);
  CountingTask task;
  EXPECT_TRUE(task.runThread());
  EXPECT_EQ(task.steps, 10);
  EXPECT_TRUE(task.knownToRun);
  EXPECT_FALSE(ui::modalBoxUp());
  ui::install(std::move(scripted));
}

}  // namespace
