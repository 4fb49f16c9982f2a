// Every box of VOQ Configuration, reached as a user reaches it (the start-up
// under the conditions that bring its questions, the menus, the keys), is
// given Alt+F4 under openbox, which asks the box to close: it ends as Escape
// ends it, so no flash starts, nothing reaches the box or a file that the
// user did not ask for. A box without an Escape answer stays up, in front,
// until a button is pressed.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "VOQPreferences.h"
#include "VOQSetupGroup.h"
#include "app_fixture.h"
#include "testsupport/chooser_window.h"
#include "testsupport/close_requests.h"
#include "testsupport/scratch.h"
#include "testsupport/window_manager.h"

namespace close_request {
namespace {

using Outcome = testsupport::CloseRequests::Outcome;
using Keys = juce::ModifierKeys;
constexpr Outcome ended = Outcome::ended;
constexpr Outcome stays = Outcome::stayedInFront;

// Titles by which the table's steps pick a box and its expected results name it. They have to
// match the program's text exactly, so a reworded dialog needs its change here too.
constexpr const char* about = "VOQ Configuration";
constexpr const char* modelQuestion = "VOQ model";
constexpr const char* noConnection = "Can not connect to VOQ";
constexpr const char* saveQuestion = "Do you want to save the changes you made?";
constexpr const char* openChooser = "Please select VOQ Configuration settings...";
constexpr const char* saveChooser = "Save VOQ Configuration settings as...";
constexpr const char* overwriteQuestion = "File already exists";
constexpr const char* newFolder = "New Folder";

// Declared ahead because the row type takes functions on the steps class, while the class itself
// comes later.
class CloseRequestSteps;
using BoxRow = testsupport::CloseRequestRow<CloseRequestSteps>;

// What a row of the table can do to the program and check afterwards. The rows are lambdas and
// free functions outside the class, so the protected members of the fixture they use are made
// public here.
class CloseRequestSteps : public ConfigurationApp {
 public:
  using ConfigurationApp::app;
  using ConfigurationApp::box;
  using ConfigurationApp::delegate;
  using ConfigurationApp::expectOfflineStart;
  using ConfigurationApp::mainComponent;
  using ConfigurationApp::state;
  using ConfigurationApp::window;

  // An empty name gives the settings folder itself, with a closing slash. The folder exists only
  // once something has created it, as writeSettingsFile does.
  std::string path(const std::string& name) { return scratch.path("home/settings/" + name); }
  // A settings file of the program as it runs, but for its Network Name, in
  // the folder the choosers show.
  void writeSettingsFile(const std::string& file, const char* networkName) {
    // The choosers open in the folder the preferences remember, so a bare name such as "kept.voq"
    // typed there means the file written here.
    app->getPreferences()->setLastRootDirectory(path(""));
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const auto& s = state();
    voq_inputs inputs = s.currentInputs;
    // At most size - 1 characters are copied, so a longer name is cut and the array's last byte
    // stays as the records had it.
    std::strncpy(inputs.dlna_name, networkName, sizeof inputs.dlna_name - 1);
    ASSERT_EQ(voq_config_save_file(file.c_str(), s.modelCode(), &s.currentControl, &s.currentSetup, &inputs,
                                   &s.currentPresets, &s.currentCalibration),
              VOQ_OK);
  }
  void chooseMenuItem(const juce::String& menu, const juce::String& item) {
    auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(input.chooseMenuItem(*bar, menu, item));
  }
  // Sent to the main window, with Ctrl unless the caller gives other modifiers: 'o' alone means
  // Ctrl+O, and Save As passes Ctrl and Shift together.
  void pressOnKeyboard(int key, int modifiers = Keys::commandModifier) {
    EXPECT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress(key, modifiers, 0)));
  }
  juce::TextEditor& networkName() {
    return mainComponent().misc().setup().control<juce::TextEditor>(VOQSetupGroup::networkName);
  }
  // An edit of the Network Name, which offline no file holds.
  void editOffline() {
    // The tab has to be in front before the field can be clicked. typeOnKeyboard ends with Return,
    // so the name is already committed to the records when the next key asks to quit or to open a
    // file.
    mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
    typeOnKeyboard(input, networkName(), "UNSAVED");
  }
  // Types a name into the framework's chooser window and presses Return.
  static testsupport::CloseRequests::Step typeInChooser(const char* chooser, const char* name) {
    // A step's three parts are the box's title, a button to click and a function to run on the
    // box. Here the button is empty and the function does the work.
    return {chooser, {}, [name](juce::Component& box) {
              EXPECT_TRUE(testsupport::ChooserWindow(box).typeNameOnKeyboard(name));
            }};
  }
  // Types a name into the chooser's New Folder box at once and presses Return.
  static testsupport::CloseRequests::Step nameNewFolder(const char* name) {
    return {"New Folder", {}, [name](juce::Component& box) {
              EXPECT_TRUE(testsupport::nameTheNewFolder(box, name));
            }};
  }

  // Neither firmware was flashed, nor the box restarted.
  void expectNoFlash() {
    // The two write counts are compared with zero, but restarts and the DSP flash with the values
    // the test took before acting.
    EXPECT_EQ(box.picSegmentEndCount(), 0);
    EXPECT_EQ(box.hdmiPartsWrittenCount(), 0);
    EXPECT_EQ(box.restartCount(), restarts);
    // Compared inside EXPECT_TRUE, so a failure doesn't print the flash contents.
    EXPECT_TRUE(box.dspFlash() == dspFlash);
  }
  // Nothing was written to the box since the start.
  void expectNothingSent() {
    // Holds only for rows that have an open action: the test clears the logs after their start,
    // while a row without one still has the start's traffic in them.
    EXPECT_TRUE(box.writeLog().empty()) << box.writeLog().size() << " writes";
    expectNoFlash();
  }
  // Offline as the model the user chose. The start-up rows pick VOQ 16 while the simulated box is
  // a VOQ 8, so a model left over from the box would show.
  void expectOfflineAs(int model) {
    EXPECT_FALSE(state().connected());
    EXPECT_EQ(state().currentVersion.model_code, model);
    expectNoFlash();
  }

  testsupport::UserInput input;
  // The counts and flash contents before the boxes come up. The test body sets both after arrange,
  // and expectNoFlash reads them.
  int restarts = 0;
  std::vector<uint8_t> dspFlash;
};

// Runs one row of the table per test. The window manager is a member, so it is constructed before
// SetUp asks whether it runs and stays until the fixture is destroyed.
class CloseRequest : public CloseRequestSteps, public ::testing::WithParamInterface<BoxRow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WindowManagerScope::runs())
        << "no window manager: openbox (scripts/setup) did not start";
  }
  testsupport::WindowManagerScope windowManager;
};

// A row without an open action is about the start-up's own questions, so start() itself is the
// action watched. With one, the program is started first and the action then brings up the box.
TEST_P(CloseRequest, EndsEachBoxAsEscapeDoes) {
  const BoxRow& row = GetParam();
  if (row.arrange) row.arrange(*this);
  // A failed ASSERT inside arrange returns only from that function, so the test has to stop here
  // itself.
  ASSERT_FALSE(HasFatalFailure());
  // Taken before either kind of start, so a flash or restart during the start-up counts as a
  // change too.
  restarts = box.restartCount();
  dspFlash = box.dspFlash();
  if (row.open) {
    start();
    // Dialogs scripted for the start must all have appeared by now; one left over would answer a
    // box that the row means to close.
    ASSERT_EQ(ui->pendingExpectations(), 0u);
    box.clearLogs();
  }
  // Performs the action and deals with the boxes it brings up. A box named by a step with a button
  // or a function is answered that way; the others get the close request. The size of row.closed
  // tells how many results to expect.
  const auto closed = testsupport::CloseRequests::answerBoxes(
      [&] {
        if (row.open)
          row.open(*this);
        else
          start();
      },
      row.steps, row.closed.size());
  // Title and outcome are compared in order, so an extra box, a missing one or a different
  // sequence fails the row.
  EXPECT_EQ(closed, row.closed);
  row.check(*this);
}

const auto offlineAs = [](int model) { return [model](CloseRequestSteps& t) { t.expectOfflineAs(model); }; };
// The start's questions answered as a user continues offline with VOQ 8.
const auto startsOffline = [](CloseRequestSteps& t) {
  // Without a box the start asks its questions; the expected answers are scripted here, before
  // start() runs, and lead to offline work as a VOQ 8.
  t.box.setPresence(sim::Presence::Absent);
  t.expectOfflineStart("VOQ 8");
};
const auto unplugged = [](CloseRequestSteps& t) { t.box.setPresence(sim::Presence::Absent); };

// The default VOQ 8 with another firmware version. The rows use three cases: 2.0 is refused as too
// old to connect, 4.1 is newer than the program supports, and 4.0.0 connects but brings the
// warning that the firmware is behind.
sim::Persona withFirmware(uint8_t major, uint8_t minor, uint8_t patch = 0) {
  auto persona = sim::defaultPersona(VOQ_MODEL_VOQ08A);
  persona.setFirmware(major, minor, patch);
  return persona;
}
std::function<void(CloseRequestSteps&)> persona(sim::Persona p) {
  // The persona is captured by value, since the table is built long before a row's arrange runs.
  return [p](CloseRequestSteps& t) { t.box.setPersona(p); };
}
// The default VOQ 8 with another HDMI board and firmware, the values that decide which HDMI
// question the About box's update button brings.
std::function<void(CloseRequestSteps&)> hdmi(uint8_t hardware, uint8_t major, uint8_t minor) {
  auto p = sim::defaultPersona(VOQ_MODEL_VOQ08A);
  p.hdmiHardware = hardware;
  p.hdmiFirmwareMajor = major;
  p.hdmiFirmwareMinor = minor;
  return persona(p);
}
void openAbout(CloseRequestSteps& t) { t.chooseMenuItem("Help", "About ..."); }
// Save Settings As... from the keyboard, with a settings file in the folder
// the chooser shows.
void saveAsOver(CloseRequestSteps& t) {
  // The file is written before the keys are pressed, so that the chooser finds it in its folder.
  t.writeSettingsFile(t.path("kept.voq"), "KEPT");
  t.pressOnKeyboard('s', Keys::commandModifier | Keys::shiftModifier);
}
// Nothing was saved: the file holds what it held, the folder nothing more.
void keptAsItWas(CloseRequestSteps& t) {
  voq_inputs inputs{};
  // Read back from disk, not from the records, so a file overwritten with the program's own
  // Network Name would be noticed.
  ASSERT_EQ(voq_config_load_inputs(&inputs, t.path("kept.voq").c_str(), VOQ_MODEL_VOQ08A), VOQ_OK);
  EXPECT_STREQ(inputs.dlna_name, "KEPT");
  // The exact listing also catches a new folder or a second file, such as one saved under the name
  // without its extension.
  EXPECT_EQ(testsupport::folderEntries(t.path("")), std::vector<std::string>{"kept.voq"});
  // Save As must not have taken the typed name as the current file either.
  EXPECT_TRUE(t.delegate().getFilePath().isEmpty());
}
const testsupport::CloseRequests::Step clickNewFolder{saveChooser, "New Folder", {}};
// The model question stays up at the close request; VOQ 16 is then clicked.
const testsupport::CloseRequests::Step modelClosed{modelQuestion, {}, {}};
// Follows modelClosed in the rows, because the model question survives the close request and would
// otherwise hold up the start.
const testsupport::CloseRequests::Step modelChosen{modelQuestion, "VOQ 16", {}};

// Each row gives a label, what to arrange before the start, the action that opens the box, the
// steps, the expected results and the final check. An empty arrange or open is skipped. Boxes
// passed by clicking a button don't appear in the results: ProgramTooNew clicks "Update and reset
// VOQ" in the first box and lists just the warning and the model question.
const BoxRow rows[] = {
    // ==== The start-up's questions
    {"NoConnection",
     unplugged,
     {},
     {modelClosed, modelChosen},
     {{noConnection, ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"BoxWithoutFirmware",
     [](CloseRequestSteps& t) { t.box.setPresence(sim::Presence::Bootloader); },
     {},
     {modelClosed, modelChosen},
     {{noConnection, ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"FirmwareTooOldToConnect",
     persona(withFirmware(2, 0)),
     {},
     {modelClosed, modelChosen},
     {{noConnection, ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"ProgramTooNew",
     persona(withFirmware(2, 0)),
     {},
     {{noConnection, "Update and reset VOQ", {}}, modelClosed, modelChosen},
     {{"WARNING: VOQ Configuration is too new for VOQ's firmware version!", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"ProgramTooOld",
     persona(withFirmware(4, 1)),
     {},
     {modelClosed, modelChosen},
     {{"WARNING: VOQ Configuration is too old for VOQ's firmware version!", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"UnreadableVersion",
     [](CloseRequestSteps& t) {
       // The address answers once and fails from the second request on, so the box opens and the
       // later version check is what fails.
       sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::NoReply, 0, 6);
       fault.from = 2;  // the open reads it first
       t.box.injectFault(fault);
     },
     {},
     {modelClosed, modelChosen},
     {{"Can not read VOQ version", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"Standby",
     [](CloseRequestSteps& t) {
       auto p = t.box.persona();
       p.poweredOn = false;
       t.box.setPersona(p);
     },
     {},
     {modelClosed, modelChosen},
     {{"VOQ is in standby", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ16A)},
    {"FirmwareBehind",
     persona(withFirmware(4, 0, 0)),
     {},
     {},
     {{"WARNING: VOQ Configuration is newer than VOQ's firmware version!", ended}},
     [](CloseRequestSteps& t) {
       // This box only warns, so closing it leaves the program connected.
       EXPECT_TRUE(t.state().connected());
       t.expectNoFlash();
     }},
    {"ReadingFails",
     [](CloseRequestSteps& t) { t.box.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 3, 7)); },
     {},
     {},
     {{communicationError, ended}},
     [](CloseRequestSteps& t) {
       // Closing the error leaves the program offline, here without a model question.
       EXPECT_FALSE(t.state().connected());
       t.expectNoFlash();
     }},

    // ==== The About box and the updates it starts (the cases)
    {"AboutBox", {}, openAbout, {}, {{about, ended}}, [](CloseRequestSteps& t) { t.expectNothingSent(); }},
    {"HdmiReflashQuestion",
     {},
     openAbout,
     {{about, "HDMI Firmware Update", {}}},
     {{"HDMI firmware is already up to date\n", ended}},
     [](CloseRequestSteps& t) { t.expectNothingSent(); }},
    {"HdmiDowngradeQuestion",
     hdmi(0x38, 46, 53),
     openAbout,
     {{about, "HDMI Firmware Update", {}}},
     {{"HDMI firmware is newer than this VOQ Configuration software\n", ended}},
     [](CloseRequestSteps& t) { t.expectNothingSent(); }},
    {"HdmiBoardUnrecognised",
     hdmi(0, 46, 51),
     openAbout,
     {{about, "HDMI Firmware Update", {}}},
     {{"HDMI hardware version unrecognisable.\n", ended}},
     [](CloseRequestSteps& t) { t.expectNothingSent(); }},
    {"LatestFirmwareNotice",
     {},
     openAbout,
     {{about, "VOQ Firmware Update", {}}},
     {{"Notice", ended}},
     [](CloseRequestSteps& t) { t.expectNothingSent(); }},
    {"UpdateOffline",
     startsOffline,
     openAbout,
     {{about, "VOQ Firmware Update", {}}},
     {{"VOQ Firmware Update", ended}},
     [](CloseRequestSteps& t) { t.expectOfflineAs(VOQ_MODEL_VOQ08A); }},

    // ==== The menus' option windows
    {"LoudspeakerSetup",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("VOQ", "Loudspeaker Setup"); },
     {},
     {{"Choose Loudspeaker Setup", ended}},
     [](CloseRequestSteps& t) { t.expectNothingSent(); }},
    {"RevertSettings",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("VOQ", "Revert"); },
     {},
     {{"Revert Settings", ended}},
     [](CloseRequestSteps& t) { t.expectNothingSent(); }},

    // ==== Files
    {"QuitQuestion",
     startsOffline,
     [](CloseRequestSteps& t) {
       t.editOffline();
       t.pressOnKeyboard('q');
     },
     {},
     {{saveQuestion, ended}},
     [](CloseRequestSteps& t) {
       // Closing the question cancels the quit and keeps the edit, unlike an answer that discards
       // the changes.
       EXPECT_EQ(t.app->quitRequests, 0);
       EXPECT_STREQ(t.state().currentInputs.dlna_name, "UNSAVED");
     }},
    {"SaveQuestionOfOpen",
     startsOffline,
     [](CloseRequestSteps& t) {
       t.editOffline();
       t.pressOnKeyboard('o');
     },
     {},
     {{saveQuestion, ended}},
     [](CloseRequestSteps& t) {
       EXPECT_EQ(t.app->quitRequests, 0);
       EXPECT_STREQ(t.state().currentInputs.dlna_name, "UNSAVED");
     }},
    {"OpenChooser",
     {},
     [](CloseRequestSteps& t) { t.pressOnKeyboard('o'); },
     {},
     {{openChooser, ended}},
     [](CloseRequestSteps& t) {
       // The title still carries no file name, so no file was opened.
       EXPECT_EQ(t.window().getName(), "VOQ Configuration");
       t.expectNothingSent();
     }},
    {"OpenSettingsOptions",
     {},
     [](CloseRequestSteps& t) {
       t.writeSettingsFile(t.path("theirs.voq"), "THEIRS");
       t.pressOnKeyboard('o');
     },
     {CloseRequestSteps::typeInChooser(openChooser, "theirs.voq")},
     {{"Open Settings", ended}},
     [](CloseRequestSteps& t) {
       EXPECT_EQ(t.window().getName(), "VOQ Configuration");
       // The file was chosen but its options were not confirmed, so none of its settings may have
       // reached the records.
       EXPECT_STRNE(t.state().currentInputs.dlna_name, "THEIRS");
       t.expectNothingSent();
     }},
    {"SaveAsChooser",
     {},
     [](CloseRequestSteps& t) { t.pressOnKeyboard('s', Keys::commandModifier | Keys::shiftModifier); },
     {},
     {{saveChooser, ended}},
     [](CloseRequestSteps& t) {
       EXPECT_TRUE(t.delegate().getFilePath().isEmpty());
       // The folder may not exist, and is_empty throws on a missing path, so existence is tested
       // first.
       EXPECT_FALSE(std::filesystem::exists(t.path("")) && !std::filesystem::is_empty(t.path("")));
     }},
    // One question over a file that exists, whether or not the name typed
    // ends in the extension.
    {"OverwriteQuestion",
     {},
     saveAsOver,
     {CloseRequestSteps::typeInChooser(saveChooser, "kept.voq")},
     {{overwriteQuestion, ended}},
     keptAsItWas},
    {"OverwriteQuestionOfANameWithoutItsExtension",
     {},
     saveAsOver,
     {CloseRequestSteps::typeInChooser(saveChooser, "kept")},
     {{overwriteQuestion, ended}},
     keptAsItWas},
    // The chooser's New Folder box, and its message when a file of the name
    // typed stands there.
    {"NewFolderBox",
     {},
     saveAsOver,
     {clickNewFolder},
     {{newFolder, ended}, {saveChooser, ended}},
     keptAsItWas},
    {"FolderNotMade",
     {},
     saveAsOver,
     {clickNewFolder, CloseRequestSteps::nameNewFolder("kept.voq")},
     {{newFolder, ended}, {saveChooser, ended}},
     keptAsItWas},

    // ==== A failed transfer
    {"CommunicationError",
     {},
     [](CloseRequestSteps& t) {
       // The fault is set after the start, so the program connects normally and the failure comes
       // when Return sends the new name.
       t.box.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 3, 10));
       t.mainComponent().setCurrentTabIndex(VOQMainComponent::miscIndex);
       typeOnKeyboard(t.input, t.networkName(), "NEW");
     },
     {},
     {{communicationError, ended}},
     [](CloseRequestSteps& t) {
       EXPECT_FALSE(t.state().connected());
       EXPECT_EQ(t.window().getName(), "VOQ Configuration - offline");
     }},
};

// The row's label becomes the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Boxes, CloseRequest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<BoxRow>& info) { return info.param.label; });

}  // namespace
}  // namespace close_request
