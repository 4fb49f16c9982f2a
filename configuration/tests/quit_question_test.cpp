// Quitting or opening a settings file offline with edits that no settings
// file holds asks whether to save them; connected, the box holds every edit
// and the program goes on unasked. Ctrl+Q, File › Quit and the window's
// close button alike; an Open counts as saved only the parts it applied.

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "VOQControlsComponent.h"
#include "VOQInputsComponent.h"
#include "VOQOpenSettingsDialog.h"
#include "VOQOutputsComponent.h"
#include "VOQSoundSettingsComponent.h"
#include "tab_test_support.h"
#include "testsupport/dialog_on_screen.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/user_input.h"
#include "testsupport/user_steps.h"
#include "testsupport/window_manager.h"
#include "widgets/loudspeaker_setup_dialog_full.h"

namespace {

using Keys = juce::ModifierKeys;

constexpr const char* question = "Do you want to save the changes you made?";
constexpr const char* questionText = "Your changes will be lost if you don't save them.";
constexpr const char* typed = "UNSAVED";
// The Network Name of the file opened first.
constexpr const char* inOpenedFile = "LOUNGE";

enum class Quit { ctrlQ, fileMenu, closeButton };

struct QuitCase {
  const char* label;
  bool connected;
  bool opensFile;  // a settings file is opened first
  bool typesEdit;  // "UNSAVED" typed into Network Name, without Return
  bool savesEdit;  // then Ctrl+S
  // The box is unplugged before quitting: the edit does not reach it, and
  // the user goes offline.
  bool unplugsBox;
  Quit quit;
  const char* answer;  // the button pressed in the save question; "" for no question
  // The settings file: the one opened, or the one chosen when a save asks
  // for a name (under home/settings/); "" when that chooser is cancelled.
  const char* file;
  bool saveFails;  // a folder stands where the file is saved
  bool quits;
  const char* inFile;  // the Network Name the file holds at the end; "" for no file
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.label; }

// Up to the first zero byte.
std::string nameOf(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end()).c_str();
}

std::string networkNameIn(const std::string& path) {
  if (!std::filesystem::exists(path)) return "";
  voq_inputs inputs{};
  if (voq_config_load_inputs(&inputs, path.c_str(), VOQ_MODEL_VOQ08A) != VOQ_OK) return "";
  return inputs.dlna_name;
}

// The steps of a user who edits and quits.
class QuitSteps : public ConfigurationApp {
 protected:
  juce::TextEditor& networkName() {
    return mainComponent().misc().setup().control<juce::TextEditor>(VOQSetupGroup::networkName);
  }
  std::string path(const std::string& name) { return scratch.path("home/settings/" + name); }

  void startAsTheCaseSays(const QuitCase& c) {
    if (c.connected)
      startConnectedOn(VOQMainComponent::miscIndex);
    else
      startOffline("VOQ 8");
    mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  }

  // Opens a file of the program's settings but for its Network Name.
  void openFile(const std::string& file) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const auto& s = state();
    voq_inputs inputs = s.currentInputs;
    std::strcpy(inputs.dlna_name, inOpenedFile);
    ASSERT_EQ(voq_config_save_file(file.c_str(), s.modelCode(), &s.currentControl, &s.currentSetup, &inputs,
                                   &s.currentPresets, &s.currentCalibration),
              VOQ_OK);
    ui->answerChooser(juce::File(file));
    ui->expectAlert("Open Settings", "", "Continue");
    ASSERT_TRUE(input.press(window(), juce::KeyPress('o', Keys::commandModifier, 0)));
    ASSERT_EQ(networkName().getText(), inOpenedFile);
  }

  // Types on the keyboard, through the X server; the field holds the edit
  // in progress, which the records do not hold yet.
  void typeEdit() {
    auto& field = networkName();
    ASSERT_TRUE(input.clickToFocus(field));
    input.press(field, juce::KeyPress('a', Keys::commandModifier, 0));
    testsupport::UserInput::typeQuickly(typed, 30, [&field] { return field.getText(); });
    ASSERT_EQ(field.getText(), typed);
    ASSERT_STRNE(state().currentInputs.dlna_name, typed);
  }

  void saveWithCtrlS(const std::string& file) {
    ui->answerChooser(juce::File(file));
    ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('s', Keys::commandModifier, 0)));
    ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return networkNameIn(file) == typed; },
                                               testsupport::UserInput::patienceMs));
  }

  // Quits as the user does and waits for the question or the request to
  // end the program.
  void quitBy(Quit quit) {
    switch (quit) {
      case Quit::ctrlQ:
        ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('q', Keys::commandModifier, 0)));
        break;
      case Quit::fileMenu: {
        auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(input.chooseMenuItem(*bar, "File", "Quit"));
        break;
      }
      case Quit::closeButton:
        ASSERT_TRUE(input.closeWindow(window()));
        break;
    }
    EXPECT_TRUE(testsupport::pumpMessagesUntil(
        [this] { return app->quitRequests > 0 || count("alert", question) > 0; },
        testsupport::UserInput::patienceMs))
        << "the program neither asked nor quit";
    testsupport::UserInput::settle();
  }

  testsupport::UserInput input;
};

class QuitQuestion : public QuitSteps, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitQuestion, AskedOfflineOnlyForEditsNoFileHolds) {
  const QuitCase& c = GetParam();
  startAsTheCaseSays(c);
  std::filesystem::create_directories(scratch.path("home/settings"));
  const std::string file = *c.file != 0 ? path(c.file) : "";
  if (c.opensFile) openFile(file);
  if (c.typesEdit) typeEdit();
  if (c.savesEdit) saveWithCtrlS(file);
  if (c.saveFails) {
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
  }
  ASSERT_FALSE(HasFatalFailure());
  if (c.unplugsBox) {
    box.setPresence(sim::Presence::Absent);
    ui->expectAlert(communicationError, "*", "Go to Offline Mode");
  }

  const bool asked = *c.answer != 0;
  if (asked) ui->expectAlert(question, questionText, c.answer);
  const bool choosesFile = asked && std::string(c.answer) == "Save" && !c.opensFile;
  if (choosesFile) ui->answerChooser(file.empty() ? std::nullopt : std::optional(juce::File(file)));
  // The chooser's name is taken: the program asks before it overwrites it.
  if (choosesFile && c.saveFails) ui->expectAlert("File already exists", "*", "Overwrite");
  if (c.saveFails)
    ui->expectAlert("Error", "Could not save VOQ Configuration settings.\nIs a directory", "OK");
  quitBy(c.quit);

  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(count("alert", question), asked ? 1 : 0);
  if (asked) {
    const auto shown = ui->shown();
    const auto at =
        std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s.title == question; });
    EXPECT_EQ(at->buttons, juce::StringArray({"Save", "Don't Save", "Cancel"}));
  }
  EXPECT_EQ(app->quitRequests, c.quits ? 1 : 0);
  if (!c.quits) {
    // The program goes on with the edit.
    EXPECT_EQ(networkName().getText(), typed);
    EXPECT_STREQ(state().currentInputs.dlna_name, typed);
  }
  if (c.connected && !c.unplugsBox) {
    EXPECT_EQ(nameOf(box.value(3, 10)), typed) << "the box holds the edit";
  }
  if (!file.empty()) {
    EXPECT_EQ(networkNameIn(file), c.inFile);
  }
}

using QuitRequests = QuitSteps;

// The close button clicked three times: the question comes once, and
// Cancel keeps the program and the edit. The next request asks again.
TEST_F(QuitRequests, ThreeWhileTheQuestionIsUpAskOnce) {
  startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  typeEdit();
  ASSERT_FALSE(HasFatalFailure());
  ui->expectAlert(question, questionText, "Cancel", [this](juce::Component*) {
    for (int more = 0; more < 2; ++more) EXPECT_TRUE(input.closeWindow(window()));
    testsupport::UserInput::handleServersEvents();
  });
  quitBy(Quit::closeButton);
  EXPECT_EQ(count("alert", question), 1);
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_EQ(networkName().getText(), typed);

  ui->expectAlert(question, questionText, "Cancel");
  quitBy(Quit::closeButton);
  EXPECT_EQ(count("alert", question), 2);
}

// Another X client destroys the window with an edit still being typed: the
// window shows again, the edit in it, and Quit asks about it.
TEST_F(QuitRequests, AWindowDestroyedWithEditsShowsAgainWithThem) {
  startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  typeEdit();
  ASSERT_FALSE(HasFatalFailure());
  void* const destroyed = window().getPeer()->getNativeHandle();
  ASSERT_TRUE(input.destroyWindow(window()));
  EXPECT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return window().getPeer() != nullptr && window().getPeer()->getNativeHandle() != destroyed; },
      testsupport::UserInput::patienceMs))
      << "the window did not come back";
  testsupport::UserInput::handleServersEvents();
  EXPECT_TRUE(window().isShowing());
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_EQ(networkName().getText(), typed);

  ui->expectAlert(question, questionText, "Cancel");
  quitBy(Quit::ctrlQ);
  EXPECT_EQ(count("alert", question), 1);
  EXPECT_EQ(app->quitRequests, 0);
}

// With nothing unsaved (connected, the box holds every edit; offline
// without edits), the program ends as Quit ends it, unasked.
TEST_F(QuitRequests, AWindowDestroyedWithoutEditsEndsTheProgram) {
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "connected, with an edit" : "offline, unchanged");
    if (online) {
      startConnectedOn(VOQMainComponent::miscIndex);
      typeEdit();
      ASSERT_FALSE(HasFatalFailure());
    } else {
      startOffline("VOQ 8");
    }
    ASSERT_TRUE(input.destroyWindow(window()));
    EXPECT_TRUE(testsupport::pumpMessagesUntil([this] { return app->quitRequests > 0; },
                                               testsupport::UserInput::patienceMs));
    EXPECT_EQ(count("alert", question), 0);
    if (online) {
      EXPECT_EQ(nameOf(box.value(3, 10)), typed) << "the box holds the edit";
    }
    stop();
  }
}

// ==== Quitting while a box is up ====

constexpr const char* openTitle = "Please select VOQ Configuration settings...";

// The program's own windows, on the screen: each box is answered here, by
// the steps of a test.
class QuitWhileABoxIsUp : public QuitSteps {
 protected:
  void SetUp() override {
    startOffline("VOQ 8");
    mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
  }
  // The box is the only one up, in front of the main window, with the
  // keyboard focus.
  bool waitAloneInFront(juce::Component* box) { return testsupport::waitAloneInFront(box, window()); }
  static bool strike(int key) { return testsupport::UserInput::strikeKey(juce::KeyPress(key)); }
  static juce::KeyPress ctrl(char key) { return juce::KeyPress(key, Keys::commandModifier, 0); }

  // With the quit question up, another X client destroys the main window: it
  // comes back behind the question, which Escape then cancels.
  void destroyTheMainWindowBehindTheQuitQuestion() {
    typeEdit();
    ASSERT_FALSE(HasFatalFailure());
    const testsupport::RealDialogs ownWindows({});
    juce::Component::SafePointer<juce::Component> asked;
    void* destroyed = nullptr;
    testsupport::UserSteps steps;
    steps.then("", {}, [&] { EXPECT_TRUE(input.pressOnKeyboard(window(), ctrl('q'))); })
        .then(
            "the quit question", [&] { return (asked = testsupport::boxUp(question)) != nullptr; },
            [&] {
              EXPECT_TRUE(waitAloneInFront(asked));
              destroyed = window().getPeer()->getNativeHandle();
              EXPECT_TRUE(input.destroyWindow(window()));
            })
        .then(
            "the main window back",
            [&] {
              return window().getPeer() != nullptr && window().getPeer()->getNativeHandle() != destroyed;
            },
            [&] {
              testsupport::letReact();
              EXPECT_TRUE(window().isShowing());
              EXPECT_TRUE(waitAloneInFront(asked)) << "after the main window came back";
              EXPECT_TRUE(strike(juce::KeyPress::escapeKey));
            })
        .then("no box up", [] { return testsupport::boxesEnded(); }, {});
    EXPECT_TRUE(steps.run());
    EXPECT_EQ(app->quitRequests, 0);
    EXPECT_EQ(networkName().getText(), typed);
  }
};

TEST_F(QuitWhileABoxIsUp, TheMainWindowDestroyedComesBackBehindTheQuitQuestion) {
  destroyTheMainWindowBehindTheQuitQuestion();
}

class QuitWhileABoxIsUpUnderAWindowManager : public QuitWhileABoxIsUp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WindowManagerScope::runs())
        << "no window manager: openbox (scripts/setup) did not start";
    QuitWhileABoxIsUp::SetUp();
  }
  testsupport::WindowManagerScope windowManager;
};

// With the save question of Ctrl+O up, clicks on the main window's close
// button ask nothing more, and the question stays in front, the one box up,
// whatever raises the main window: those clicks, a click on the main window,
// a second start. Escape then cancels the Open, and the close button asks
// the quit question.
TEST_F(QuitWhileABoxIsUpUnderAWindowManager, TheSaveQuestionOfOpenStaysAloneInFront) {
  typeEdit();
  ASSERT_FALSE(HasFatalFailure());
  const juce::String title = window().getName();
  const testsupport::RealDialogs ownWindows({});
  juce::Component::SafePointer<juce::Component> asked;
  testsupport::UserSteps steps;
  steps.then("", {}, [&] { EXPECT_TRUE(input.pressOnKeyboard(window(), ctrl('o'))); })
      .then(
          "the save question", [&] { return (asked = testsupport::boxUp(question)) != nullptr; },
          [&] {
            EXPECT_TRUE(waitAloneInFront(asked));
            EXPECT_TRUE(testsupport::UserInput::clickCloseButtonOnScreen(window()));
            testsupport::letReact();
          })
      .then("", {},
            [&] {
              EXPECT_TRUE(waitAloneInFront(asked)) << "after the close button";
              EXPECT_TRUE(testsupport::UserInput::clickCloseButtonOnScreen(window()));
              testsupport::letReact();
            })
      .then("", {},
            [&] {
              EXPECT_TRUE(waitAloneInFront(asked)) << "after the close button again";
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(mainComponent()));
              testsupport::letReact();
            })
      .then("", {},
            [&] {
              EXPECT_TRUE(waitAloneInFront(asked)) << "after a click on the main window";
              juce::ChildProcess second;
              ASSERT_TRUE(second.start(juce::StringArray{VOQ_PROGRAM_PATH}, juce::ChildProcess::wantStdErr));
              EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return !second.isRunning(); },
                                                         testsupport::UserInput::patienceMs));
              EXPECT_TRUE(second.readAllProcessOutput().contains("VOQ Configuration is already running"));
              testsupport::letReact();
            })
      .then("", {},
            [&] {
              EXPECT_TRUE(waitAloneInFront(asked)) << "after a second start";
              EXPECT_TRUE(strike(juce::KeyPress::escapeKey));
            })
      .then(
          "the save question gone", [] { return testsupport::boxesEnded(); },
          [&] { EXPECT_TRUE(testsupport::UserInput::clickCloseButtonOnScreen(window())); })
      .then(
          "the quit question", [&] { return (asked = testsupport::boxUp(question)) != nullptr; },
          [&] {
            EXPECT_TRUE(waitAloneInFront(asked));
            EXPECT_TRUE(strike(juce::KeyPress::escapeKey));
          })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_EQ(networkName().getText(), typed);
  EXPECT_EQ(window().getName(), title) << "no file opened";
}

TEST_F(QuitWhileABoxIsUpUnderAWindowManager, TheMainWindowDestroyedComesBackBehindTheQuitQuestion) {
  destroyTheMainWindowBehindTheQuitQuestion();
}

// A box whose window another X client destroys ends as Cancel does, and the
// program goes on: it takes keys again, and asks again.
struct DestroyedBox {
  const char* label;
  bool edits;    // "UNSAVED" typed into Network Name first
  char command;  // with Ctrl
  const char* title;
  const char* cancel;  // the button that cancels it
};

void PrintTo(const DestroyedBox& c, std::ostream* os) { *os << c.label; }

class DestroyedBoxWindow : public QuitWhileABoxIsUp, public ::testing::WithParamInterface<DestroyedBox> {};

TEST_P(DestroyedBoxWindow, EndsAsCancelDoes) {
  const DestroyedBox& c = GetParam();
  if (c.edits) typeEdit();
  ASSERT_FALSE(HasFatalFailure());
  const juce::String title = window().getName();
  const testsupport::RealDialogs ownWindows({});
  juce::Component::SafePointer<juce::Component> box;
  const auto up = [&] { return (box = testsupport::boxUp(c.title)) != nullptr; };
  const auto command = [&] { EXPECT_TRUE(input.pressOnKeyboard(window(), ctrl(c.command))); };
  testsupport::UserSteps steps;
  steps.then("", {}, command)
      .then(c.title, up, [&] { EXPECT_TRUE(input.destroyWindow(*box)); })
      .then(
          "the box ended", [] { return testsupport::boxesEnded(); }, command)
      .then("the box again", up,
            [&] {
              auto* cancel = testsupport::buttonIn(*box, c.cancel);
              ASSERT_NE(cancel, nullptr);
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*cancel));
            })
      .then("no box up", [] { return testsupport::boxesEnded(); }, {});
  EXPECT_TRUE(steps.run());
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_EQ(networkName().getText(), c.edits ? typed : state().currentInputs.dlna_name);
  EXPECT_EQ(window().getName(), title) << "no file opened";
}

const DestroyedBox destroyedBoxes[] = {
    // label, edits, command, title, cancel
    {"QuitQuestion", true, 'q', question, "Cancel"},
    {"SaveQuestionOfOpen", true, 'o', question, "Cancel"},
    {"OpenChooser", false, 'o', openTitle, "Cancel"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, DestroyedBoxWindow, ::testing::ValuesIn(destroyedBoxes),
                         [](const ::testing::TestParamInfo<DestroyedBox>& info) { return info.param.label; });

using QuitQuestionAtStart = ConfigurationApp;

// Nothing the window does at start-up counts as an edit, on any model.
TEST_F(QuitQuestionAtStart, OfflineWithoutEditsQuitsUnasked) {
  for (const char* model : {"VOQ 2", "VOQ 4", "VOQ 8", "VOQ 16"}) {
    SCOPED_TRACE(model);
    startOffline(model);
    testsupport::UserInput input;
    ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('q', Keys::commandModifier, 0)));
    EXPECT_TRUE(testsupport::pumpMessagesUntil([this] { return app->quitRequests > 0; },
                                               testsupport::UserInput::patienceMs));
    EXPECT_EQ(count("alert", question), 0);
    stop();
  }
}

constexpr bool offline = false;
constexpr bool connected = true;

const QuitCase quitCases[] = {
    // label, connected, opens file, types, saves, unplugs, quit, answer, file, save fails, quits, in file
    {"OfflineUnchanged", offline, false, false, false, false, Quit::ctrlQ, "", "", false, true, ""},
    {"OfflineEditCancel", offline, false, true, false, false, Quit::ctrlQ, "Cancel", "", false, false, ""},
    {"OfflineEditDontSave", offline, false, true, false, false, Quit::ctrlQ, "Don't Save", "", false, true,
     ""},
    {"OfflineEditSave", offline, false, true, false, false, Quit::ctrlQ, "Save", "unsaved.voq", false, true,
     typed},
    {"OfflineEditSaveChooserCancelled", offline, false, true, false, false, Quit::ctrlQ, "Save", "", false,
     false, ""},
    {"OfflineEditSaveFails", offline, false, true, false, false, Quit::ctrlQ, "Save", "unsaved.voq", true,
     false, ""},
    {"OfflineEditSaved", offline, false, true, true, false, Quit::ctrlQ, "", "saved.voq", false, true, typed},
    {"OfflineFileOpened", offline, true, false, false, false, Quit::ctrlQ, "", "lounge.voq", false, true,
     inOpenedFile},
    {"OfflineFileOpenedThenEditSave", offline, true, true, false, false, Quit::ctrlQ, "Save", "lounge.voq",
     false, true, typed},
    {"OfflineFileOpenedThenEditSaveFails", offline, true, true, false, false, Quit::ctrlQ, "Save",
     "lounge.voq", true, false, ""},
    {"OfflineEditFileMenuCancel", offline, false, true, false, false, Quit::fileMenu, "Cancel", "", false,
     false, ""},
    {"OfflineEditFileMenuDontSave", offline, false, true, false, false, Quit::fileMenu, "Don't Save", "",
     false, true, ""},
    {"OfflineEditCloseButtonCancel", offline, false, true, false, false, Quit::closeButton, "Cancel", "",
     false, false, ""},
    {"OfflineEditCloseButtonSave", offline, false, true, false, false, Quit::closeButton, "Save",
     "closed.voq", false, true, typed},
    {"OfflineUnchangedCloseButton", offline, false, false, false, false, Quit::closeButton, "", "", false,
     true, ""},
    {"ConnectedEdit", connected, false, true, false, false, Quit::ctrlQ, "", "", false, true, ""},
    {"BoxUnpluggedEdit", connected, false, true, false, true, Quit::ctrlQ, "Save", "unplugged.voq", false,
     true, typed},
    {"ConnectedEditCloseButton", connected, false, true, false, false, Quit::closeButton, "", "", false, true,
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuitQuestion, ::testing::ValuesIn(quitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.label; });

// ==== An Open that leaves a part as it was ====

using Part = VOQOpenSettingsDialog::Part;

// The edit is made in the part, then a file is opened whose other parts are
// applied: the part is left as it was because its switch is unticked, or
// because the file lacks its section (the switch is then greyed out).
struct LeftPart {
  const char* label;
  Part part;
  const char* missingSection;  // null: the file has every section, the switch is unticked
  bool edits;                  // false: the part is left unedited, and Quit asks nothing
};

void PrintTo(const LeftPart& c, std::ostream* os) { *os << c.label; }

class OpenLeavingAPart : public ConfigurationApp, public ::testing::WithParamInterface<LeftPart> {
 protected:
  // Where the part is edited by typing; the loudspeaker setup has its own
  // command instead.
  juce::Component& fieldOf(Part part) {
    auto& main = mainComponent();
    switch (part) {
      case Part::soundSettings:
        return tabtest::child<juce::Label>(main.soundSettings().presetControls().column(0),
                                           "preset name text editor");
      case Part::inputs: {
        auto* cell = main.inputs().getTable().getCellComponent(VOQInputsComponent::nameColumn, 0);
        if (cell == nullptr) throw std::runtime_error("no input name cell");
        return *cell->getChildComponent(0);
      }
      case Part::outputs:
        return *tabtest::childOfType<juce::Label>(main.outputs().channels().strip(0).gainSlider());
      case Part::misc:
        return main.misc().setup().control(VOQSetupGroup::remoteId);
      case Part::loudspeakerSetup:
        break;
    }
    throw std::runtime_error("no field");
  }
  static int tabOf(Part part) {
    switch (part) {
      case Part::soundSettings:
        return VOQMainComponent::soundSettingsIndex;
      case Part::inputs:
        return VOQMainComponent::inputsIndex;
      case Part::misc:
        return VOQMainComponent::miscIndex;
      default:
        return VOQMainComponent::outputsIndex;
    }
  }
  // What the window shows of the part.
  juce::String shownIn(Part part) {
    if (part == Part::loudspeakerSetup) {
      juce::StringArray names;
      auto& channels = mainComponent().outputs().channels();
      for (int i = 0; i < channels.getNumStrips(); ++i) names.add(channels.strip(i).nameLabel().getText());
      return names.joinIntoString(" ");
    }
    auto& field = fieldOf(part);
    if (auto* label = dynamic_cast<juce::Label*>(&field)) return label->getText();
    return dynamic_cast<juce::TextEditor&>(field).getText();
  }

  void edit(Part part) {
    mainComponent().setCurrentTabIndex(tabOf(part));
    if (part != Part::loudspeakerSetup) {
      const juce::String typed = part == Part::outputs ? "-3" : part == Part::misc ? "42" : "MINE";
      typeOnKeyboard(input, fieldOf(part), typed);
      return;
    }
    // "2" in place of "5-I", from the VOQ menu.
    ui->expectAlert("Choose Loudspeaker Setup", "*", "Continue", [this](juce::Component* content) {
      auto& panel = dynamic_cast<VOQLoudspeakerSetupDialogFull&>(*content);
      testsupport::DialogOnScreen shown(panel);
      EXPECT_TRUE(input.chooseComboItem(panel.formatBox(), "2"));
    });
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(input.chooseMenuItem(*bar, "VOQ", "Loudspeaker Setup"));
  }

  testsupport::UserInput input;
};

TEST_P(OpenLeavingAPart, KeepsItsEditsUnsaved) {
  const LeftPart& c = GetParam();
  startOffline("VOQ 8");
  // The file holds the settings the window starts with.
  const std::string file = scratch.path("home/settings/file.voq");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const auto& s = state();
  ASSERT_EQ(voq_config_save_file(file.c_str(), s.modelCode(), &s.currentControl, &s.currentSetup,
                                 &s.currentInputs, &s.currentPresets, &s.currentCalibration),
            VOQ_OK);
  if (c.missingSection) {
    auto text = testsupport::readFile(file);
    const std::string section = std::string("[") + c.missingSection + "]";
    const auto at = text.find(section);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, section.size(), "[gone]");
    ASSERT_TRUE(testsupport::writeFile(file, text));
  }
  const juce::String unedited = shownIn(c.part);
  if (c.edits) edit(c.part);
  ASSERT_FALSE(HasFatalFailure());
  const juce::String edited = shownIn(c.part);
  ASSERT_EQ(edited != unedited, c.edits);

  // Ctrl+O: the edit is no file's yet, and Don't Save goes on to the file.
  if (c.edits) ui->expectAlert(question, questionText, "Don't Save");
  ui->answerChooser(juce::File(file));
  ui->expectAlert("Open Settings", c.missingSection ? "*" : "", "Continue", [&](juce::Component* content) {
    auto& dialog = dynamic_cast<VOQOpenSettingsDialog&>(*content);
    auto& partSwitch = dialog.switchOf(c.part);
    if (c.missingSection) {
      EXPECT_FALSE(partSwitch.isEnabled());
    } else {
      testsupport::DialogOnScreen shown(dialog);
      input.click(partSwitch);
    }
    EXPECT_FALSE(partSwitch.getToggleState());
  });
  ASSERT_TRUE(input.press(window(), juce::KeyPress('o', Keys::commandModifier, 0)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(window().getName(), "VOQ Configuration  -  file");
  EXPECT_EQ(shownIn(c.part), edited);

  // Ctrl+Q asks about the edit, and Cancel keeps it.
  if (c.edits) ui->expectAlert(question, questionText, "Cancel");
  const int asked = count("alert", question);
  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('q', Keys::commandModifier, 0)));
  EXPECT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return app->quitRequests > 0 || count("alert", question) > asked; },
      testsupport::UserInput::patienceMs));
  testsupport::UserInput::settle();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(app->quitRequests, c.edits ? 0 : 1);
  EXPECT_EQ(shownIn(c.part), edited);
}

const LeftPart leftParts[] = {
    // label, part, missing section, edits
    {"SoundSettingsUnticked", Part::soundSettings, nullptr, true},
    {"InputsUnticked", Part::inputs, nullptr, true},
    {"OutputsUnticked", Part::outputs, nullptr, true},
    {"MiscUnticked", Part::misc, nullptr, true},
    {"LoudspeakerSetupUnticked", Part::loudspeakerSetup, nullptr, true},
    {"SoundSettingsNotInTheFile", Part::soundSettings, "presets", true},
    {"MiscNotInTheFile", Part::misc, "control", true},
    {"SoundSettingsUntickedUnedited", Part::soundSettings, nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(Parts, OpenLeavingAPart, ::testing::ValuesIn(leftParts),
                         [](const ::testing::TestParamInfo<LeftPart>& info) { return info.param.label; });

// A file of an older format holds no gain for the equalisers being on: an
// Open that applies every part leaves that edit unsaved.
TEST_F(OpenLeavingAPart, AnOlderFileLeavesTheEqOnGainEditUnsaved) {
  startOffline("VOQ 8");
  const std::string file = scratch.path("home/settings/old.voq");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const auto& s = state();
  ASSERT_EQ(voq_config_save_file(file.c_str(), s.modelCode(), &s.currentControl, &s.currentSetup,
                                 &s.currentInputs, &s.currentPresets, &s.currentCalibration),
            VOQ_OK);
  auto text = testsupport::readFile(file);
  const std::string format = "file_format                    = 5";
  const auto at = text.find(format);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, format.size(), "file_format                    = 4");
  ASSERT_TRUE(testsupport::writeFile(file, text));

  mainComponent().setCurrentTabIndex(VOQMainComponent::outputsIndex);
  typeOnKeyboard(input, *tabtest::childOfType<juce::Label>(mainComponent().outputs().eqGainSlider()), "-3");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FLOAT_EQ(state().currentCalibration.eq_on_gain_dB, -3.0f);

  ui->expectAlert(question, questionText, "Don't Save");
  ui->answerChooser(juce::File(file));
  ui->expectAlert("Open Settings", "", "Continue");
  ui->expectAlert("Settings from older VOQ firmware:", "The settings were converted to the latest version.",
                  "OK");
  ASSERT_TRUE(input.press(window(), juce::KeyPress('o', Keys::commandModifier, 0)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_FLOAT_EQ(state().currentCalibration.eq_on_gain_dB, -3.0f);

  ui->expectAlert(question, questionText, "Cancel");
  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('q', Keys::commandModifier, 0)));
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; },
                                             testsupport::UserInput::patienceMs));
  testsupport::UserInput::settle();
  EXPECT_EQ(app->quitRequests, 0);
  EXPECT_FLOAT_EQ(state().currentCalibration.eq_on_gain_dB, -3.0f);
}

// An Open with every switch clicked off changes nothing: the title and the
// file Save writes stay as they were.
TEST_F(OpenLeavingAPart, EveryPartUntickedChangesNothing) {
  startOffline("VOQ 8");
  const std::string file = scratch.path("home/settings/file.voq");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const auto& s = state();
  ASSERT_EQ(voq_config_save_file(file.c_str(), s.modelCode(), &s.currentControl, &s.currentSetup,
                                 &s.currentInputs, &s.currentPresets, &s.currentCalibration),
            VOQ_OK);
  const juce::String title = window().getName();

  ui->answerChooser(juce::File(file));
  ui->expectAlert("Open Settings", "", "Continue", [&](juce::Component* content) {
    auto& dialog = dynamic_cast<VOQOpenSettingsDialog&>(*content);
    testsupport::DialogOnScreen shown(dialog);
    for (Part part : {Part::soundSettings, Part::inputs, Part::outputs, Part::misc, Part::loudspeakerSetup}) {
      auto& partSwitch = dialog.switchOf(part);
      if (partSwitch.getToggleState()) input.click(partSwitch);
      EXPECT_FALSE(partSwitch.getToggleState());
    }
  });
  ASSERT_TRUE(input.press(window(), juce::KeyPress('o', Keys::commandModifier, 0)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(window().getName(), title);
  EXPECT_TRUE(delegate().getFilePath().isEmpty());
}

// ==== Open after an edit ====

constexpr const char* saveTitle = "Save VOQ Configuration settings as...";

// Open with an edit no file holds asks the quit question first, offline.
struct OpenCase {
  const char* label;
  bool connected;
  const char* answer;  // the button pressed in the save question; "" for no question
  // The file the Save's chooser gives (under home/settings/); "" when it is
  // cancelled; null when no chooser comes.
  const char* savedAs;
  bool opens;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

std::string presetNameIn(const std::string& path) {
  voq_presets presets{};
  if (voq_config_load_presets(&presets, path.c_str()) != VOQ_OK) return "";
  return presets.presets[0].name;
}

class OpenAfterAnEdit : public ConfigurationApp, public ::testing::WithParamInterface<OpenCase> {
 protected:
  juce::Label& presetName() {
    return tabtest::child<juce::Label>(mainComponent().soundSettings().presetControls().column(0),
                                       "preset name text editor");
  }
  testsupport::UserInput input;
};

TEST_P(OpenAfterAnEdit, AsksTheSaveQuestionFirst) {
  const OpenCase& c = GetParam();
  if (c.connected)
    startConnectedOn(VOQMainComponent::soundSettingsIndex);
  else
    startOffline("VOQ 8");
  mainComponent().setCurrentTabIndex(VOQMainComponent::soundSettingsIndex);
  const std::string theirs = scratch.path("home/settings/theirs.voq");
  std::filesystem::create_directories(std::filesystem::path(theirs).parent_path());
  const auto& s = state();
  voq_presets presets = s.currentPresets;
  std::strcpy(presets.presets[0].name, "THEIRS");
  ASSERT_EQ(voq_config_save_file(theirs.c_str(), s.modelCode(), &s.currentControl, &s.currentSetup,
                                 &s.currentInputs, &presets, &s.currentCalibration),
            VOQ_OK);
  typeOnKeyboard(input, presetName(), "LOST");
  ASSERT_FALSE(HasFatalFailure());

  const juce::String titleBefore = window().getName();
  const bool asked = *c.answer != 0;
  if (asked) ui->expectAlert(question, questionText, c.answer);
  const std::string mine = c.savedAs && *c.savedAs ? scratch.path("home/settings/") + c.savedAs : "";
  if (c.savedAs) ui->answerChooser(mine.empty() ? std::nullopt : std::optional(juce::File(mine)));
  if (c.opens) {
    ui->answerChooser(juce::File(theirs));
    ui->expectAlert("Open Settings", "", "Continue");
  }
  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('o', Keys::commandModifier, 0)));
  EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; },
                                             testsupport::UserInput::patienceMs));
  testsupport::UserInput::settle();

  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(count("alert", question), asked ? 1 : 0);
  EXPECT_EQ(count("save", saveTitle), c.savedAs ? 1 : 0);
  EXPECT_EQ(count("open", openTitle), c.opens ? 1 : 0);
  if (!mine.empty()) {
    EXPECT_EQ(presetNameIn(mine), "LOST") << "saved before the Open";
  }
  EXPECT_EQ(presetName().getText(), c.opens ? "THEIRS" : "LOST");
  EXPECT_STREQ(state().currentPresets.presets[0].name, c.opens ? "THEIRS" : "LOST");
  EXPECT_EQ(presetNameIn(theirs), "THEIRS");
  EXPECT_EQ(window().getName(), c.opens ? juce::String("VOQ Configuration  -  theirs") : titleBefore);
}

const OpenCase openCases[] = {
    // label, connected, answer, saved as, opens
    {"OfflineCancel", offline, "Cancel", nullptr, false},
    {"OfflineDontSave", offline, "Don't Save", nullptr, true},
    {"OfflineSave", offline, "Save", "mine.voq", true},
    {"OfflineSaveChooserCancelled", offline, "Save", "", false},
    {"Connected", connected, "", nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, OpenAfterAnEdit, ::testing::ValuesIn(openCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.label; });

}  // namespace
