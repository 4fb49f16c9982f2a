// Every box of VOQ Calibration, reached as a user reaches it (the start-up
// under the conditions that bring its questions, the menus, the pages'
// lists, the keys), is asked to close by the window manager's close request
// (WM_DELETE_WINDOW through the X server) while the user has turned to
// another program: it ends as Escape ends it, so nothing is measured,
// changed or written that the user did not ask for. A box without an Escape
// answer stays up and comes to the front until a button is pressed.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "fixture_project.h"
#include "measurement_page_in_window.h"
#include "sim/room_scene.h"
#include "testsupport/chooser_window.h"
#include "testsupport/close_requests.h"
#include "testsupport/names_on_disk.h"
#include "testsupport/scratch.h"

namespace close_request {
namespace {

using Outcome = testsupport::CloseRequests::Outcome;
using Step = testsupport::CloseRequests::Step;
constexpr Outcome ended = Outcome::ended;
constexpr Outcome stays = Outcome::stayedInFront;

constexpr const char* modelQuestion = "VOQ model";
constexpr const char* loudspeakerSetup = "Choose Loudspeaker Setup";
constexpr const char* measuring = "Measuring";
constexpr const char* saveQuestion = "Do you want to save the changes you made?";
constexpr const char* saveChooser = "Save measurement data as...";
constexpr const char* overwriteQuestion = "File already exists";
constexpr const char* newFolder = "New Folder";

class CloseRequestSteps;
using BoxRow = testsupport::CloseRequestRow<CloseRequestSteps>;

class CloseRequestSteps : public MeasurementPageInWindow {
 public:
  using MeasurementPageInWindow::app;
  using MeasurementPageInWindow::box;
  using MeasurementPageInWindow::chooseMenuItem;
  using MeasurementPageInWindow::delegate;
  using MeasurementPageInWindow::input;
  using MeasurementPageInWindow::mainComponent;
  using MeasurementPageInWindow::page;
  using MeasurementPageInWindow::window;

  CloseRequestSteps() : MeasurementPageInWindow(fixtureRoom()) {
    sim::placeScene(room, fixture::responses());
  }

  void pressOnKeyboard(int key, int modifiers = juce::ModifierKeys::commandModifier) {
    EXPECT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress(key, modifiers, 0)));
  }
  void choosePreset(const juce::String& item) {
    EXPECT_TRUE(input.chooseComboItem(mainComponent().getPresetCombo(), item));
  }
  // Types a name into the framework's chooser window and presses Return.
  static Step typeInChooser(const char* chooser, const char* name) {
    return {chooser, {}, [name](juce::Component& window) {
              EXPECT_TRUE(testsupport::ChooserWindow(window).typeNameOnKeyboard(name));
            }};
  }
  // Types a name into the chooser's New Folder box at once and presses Return.
  static Step nameNewFolder(const char* name) {
    return {newFolder, {}, [name](juce::Component& box) {
              EXPECT_TRUE(testsupport::nameTheNewFolder(box, name));
            }};
  }

  // No file was written: the project's folder holds what the opening left.
  void expectNothingWritten() {
    EXPECT_EQ(testsupport::treeBelow(scratch.path("data")), files);
    EXPECT_EQ(testsupport::readFile(project), projectText) << "the project file";
    EXPECT_TRUE(programState().measurementData == measured) << "the recordings";
    EXPECT_EQ(app->quitRequests, 0);
  }
  // Nor did the project change, nor was anything sent to the box.
  void expectNothingSent() {
    EXPECT_EQ(std::memcmp(&programState().live, opened.get(), sizeof(ProjectState)), 0) << "the live project";
    EXPECT_TRUE(box.writeLog().empty()) << box.writeLog().size() << " writes";
    expectNothingWritten();
  }
  void expectOfflineAs(int model) {
    EXPECT_FALSE(programState().connected());
    EXPECT_EQ(programState().currentModelCode, model);
  }

  std::string project;
  std::string projectText;
  std::set<std::string> files;
  std::unique_ptr<ProjectState> opened;
  std::vector<float> measured;

 protected:
  static sim::Room::Settings fixtureRoom() {
    sim::Room::Settings settings;
    settings.positions = fixture::kPositions;
    settings.noise_dbfs = fixture::kNoiseDbfs;
    return settings;
  }
  // Starts, opens a copy of the fixture project with Ctrl+O and forgets
  // what reached the box.
  void startWithTheProject() {
    start();
    project = scratch.path("data/fixture.voqc");
    ASSERT_FALSE(fixture::copyProject(scratch.path("data")).empty());
    ui->answerChooser(juce::File(project));
    press('o');
    ASSERT_EQ(delegate().projectFilePath(), juce::String(project));
    mainComponent().showMainTab(0);
    opened = std::make_unique<ProjectState>(programState().live);
    measured = programState().measurementData;
    projectText = testsupport::readFile(project);
    files = testsupport::treeBelow(scratch.path("data"));
    box.clearLogs();
  }
};

class CloseRequest : public CloseRequestSteps, public ::testing::WithParamInterface<BoxRow> {};

TEST_P(CloseRequest, EndsEachBoxAsEscapeDoes) {
  const BoxRow& row = GetParam();
  if (row.arrange) row.arrange(*this);
  if (row.open) startWithTheProject();
  ASSERT_FALSE(HasFatalFailure());
  const auto closed = testsupport::CloseRequests::answerBoxes(
      [&] {
        if (row.open)
          row.open(*this);
        else
          start();
      },
      row.steps, row.closed.size(),
      // The progress windows of a measurement are left to run.
      {"Measuring...", "Processing Data...", "Sending data to VOQ..."});
  EXPECT_EQ(closed, row.closed);
  row.check(*this);
}

const auto offlineAs = [](int model) { return [model](CloseRequestSteps& t) { t.expectOfflineAs(model); }; };
const auto nothingSent = [](CloseRequestSteps& t) { t.expectNothingSent(); };
const auto nothingWritten = [](CloseRequestSteps& t) { t.expectNothingWritten(); };
void setFirmware(sim::Box& box, uint8_t major, uint8_t minor) {
  auto persona = box.persona();
  persona.setFirmware(major, minor, 1);
  box.setPersona(persona);
}
// A box without an Escape answer stays up at the close request; a button is
// then clicked.
std::vector<Step> staysThenClicked(const char* box, const char* button) {
  return {{box, {}, {}}, {box, button, {}}};
}
void saveAs(CloseRequestSteps& t) {
  t.pressOnKeyboard('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
}
const Step clickNewFolder{saveChooser, "New Folder", {}};
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const BoxRow rows[] = {
    // ==== The start-up's questions: offline, the model and the loudspeakers
    // are chosen by a click only.
    {"NoConnection",
     [](CloseRequestSteps& t) { t.box.setPresence(sim::Presence::Absent); },
     {},
     staysThenClicked(modelQuestion, "VOQ 8") + staysThenClicked(loudspeakerSetup, "Continue"),
     {{"Can not connect to VOQ", ended}, {modelQuestion, stays}, {loudspeakerSetup, stays}},
     offlineAs(VOQ_MODEL_VOQ08A)},
    {"UnreadableVersion",
     [](CloseRequestSteps& t) {
       sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::NoReply, 0, 6);
       fault.from = 2;  // the open reads it first
       t.box.injectFault(fault);
     },
     {},
     staysThenClicked(modelQuestion, "VOQ 2"),
     {{"Can not read VOQ version", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ02A)},
    {"Standby",
     [](CloseRequestSteps& t) {
       auto persona = t.box.persona();
       persona.poweredOn = false;
       t.box.setPersona(persona);
     },
     {},
     staysThenClicked(modelQuestion, "VOQ 2"),
     {{"VOQ is currently in standby.", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ02A)},
    {"FirmwareTooOld",
     [](CloseRequestSteps& t) { setFirmware(t.box, 3, 9); },
     {},
     staysThenClicked(modelQuestion, "VOQ 2"),
     {{"WARNING: VOQ firmware is too old for this VOQ Calibration version!", ended}, {modelQuestion, stays}},
     offlineAs(VOQ_MODEL_VOQ02A)},

    // ==== Menus, with the fixture project open
    {"AboutBox",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Help", "About ..."); },
     {},
     {{"VOQ Calibration", ended}},
     nothingSent},
    {"ResetMixer",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Mixer", "Reset"); },
     {},
     {{"Reset Mixer", ended}},
     nothingSent},
    {"ComputeGainsDelays",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Mixer", "Compute Gains & Delays"); },
     {},
     {{"Gain/Delay", ended}},
     nothingSent},
    {"Verification",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Measure", "Verification"); },
     {},
     {{"Verification Measurement", ended}},
     nothingWritten},
    {"OverwriteMeasurement",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Measure", "Measure"); },
     {},
     {{measuring, ended}},
     nothingWritten},
    {"FirstPositionPrompt",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Measure", "Measure"); },
     {{measuring, "Continue", {}}},
     {{measuring, ended}},
     nothingWritten},
    // Every position measured: repeating the last one is a click only.
    {"AllMeasurementsDone",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("Measure", "Measure"); },
     std::vector<Step>(1 + fixture::kPositions, Step{measuring, "Continue", {}}) +
         staysThenClicked(measuring, "Continue"),
     {{measuring, stays}},
     [](CloseRequestSteps& t) {
       EXPECT_EQ(programState().measurementData.size(), t.measured.size());
       EXPECT_FALSE(programState().measurementData == t.measured) << "measured anew";
     }},
    {"EditPresets",
     {},
     [](CloseRequestSteps& t) { t.choosePreset("Edit Presets..."); },
     {},
     {{"Edit Presets", ended}},
     nothingSent},
    {"CopyPresets",
     {},
     [](CloseRequestSteps& t) { t.choosePreset("Copy Presets..."); },
     {},
     {{"Copy Presets:", ended}},
     nothingSent},

    // ==== Files
    {"QuitQuestion",
     {},
     [](CloseRequestSteps& t) {
       t.chooseMenuItem("Mixer", "Reset");
       t.pressOnKeyboard('q');
     },
     {{"Reset Mixer", "Continue", {}}},
     {{saveQuestion, ended}},
     [](CloseRequestSteps& t) {
       EXPECT_EQ(t.app->quitRequests, 0);
       EXPECT_EQ(testsupport::readFile(t.project), t.projectText);
     }},
    {"OpenChooser",
     {},
     [](CloseRequestSteps& t) { t.pressOnKeyboard('o'); },
     {},
     {{"Please select measurement data...", ended}},
     nothingWritten},
    {"SaveAsChooser",
     {},
     [](CloseRequestSteps& t) {
       t.pressOnKeyboard('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
     },
     {},
     {{saveChooser, ended}},
     nothingWritten},
    // One question over the project's file, whether or not the name typed
    // ends in the extension.
    {"OverwriteQuestion",
     {},
     saveAs,
     {CloseRequestSteps::typeInChooser(saveChooser, "fixture.voqc")},
     {{overwriteQuestion, ended}},
     nothingWritten},
    {"OverwriteQuestionOfANameWithoutItsExtension",
     {},
     saveAs,
     {CloseRequestSteps::typeInChooser(saveChooser, "fixture")},
     {{overwriteQuestion, ended}},
     nothingWritten},
    // The chooser's New Folder box, and its message when a file of the name
    // typed stands there.
    {"NewFolderBox",
     {},
     saveAs,
     {clickNewFolder},
     {{newFolder, ended}, {saveChooser, ended}},
     nothingWritten},
    {"FolderNotMade",
     {},
     saveAs,
     {clickNewFolder, CloseRequestSteps::nameNewFolder("fixture.voqc")},
     {{newFolder, ended}, {saveChooser, ended}},
     nothingWritten},
    {"ImportChooser",
     {},
     [](CloseRequestSteps& t) { t.chooseMenuItem("File", "Import .voq"); },
     {},
     {{"Import tuning parameters of a .voq file", ended}},
     nothingSent},
    {"ReportChooser",
     {},
     [](CloseRequestSteps& t) { t.pressOnKeyboard('r'); },
     {},
     {{"Save report as...", ended}},
     nothingWritten},
};

INSTANTIATE_TEST_SUITE_P(Boxes, CloseRequest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<BoxRow>& info) { return info.param.label; });

}  // namespace
}  // namespace close_request
