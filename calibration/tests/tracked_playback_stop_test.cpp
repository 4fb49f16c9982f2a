// A headphone auralization with the MIDI head tracker in the running
// program, against the simulated box, card, room and tracker: every way of
// stopping it closes the tracker's ports, and the next tracked start opens
// them again; the start/stop key starts as the page's button does.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "AudioComponent.h"
#include "DisplayComponentAudio.h"
#include "MidiPortBackend.h"
#include "NoiseComponent.h"
#include "calibration_fixture.h"
#include "fixture_project.h"
#include "registered_page.h"
#include "sim/head_tracker.h"
#include "testsupport/gui.h"
#include "testsupport/user_input.h"

namespace {

class TrackedPlayback : public CalibrationApp {
 protected:
  static constexpr int kTrackerFound = 1;
  static constexpr int kTrackerOpen = 3;
  static constexpr int kPatienceMs = 3000;

  TrackedPlayback() { Midi::installPortBackend(tracker); }
  ~TrackedPlayback() override {
    stop();
    Midi::installPortBackend(nullptr);
  }

  AudioComponent& page() { return registeredPageIn<AudioComponent>(delegate().audioComponent); }
  NoiseComponent& tab() { return page().tabHolder().auralizationTab(); }
  juce::Button& startStop() { return page().child<juce::Button>(AudioComponent::startStopButton); }
  juce::String status() { return tab().child<juce::Label>(NoiseComponent::trackerStatus).getText(); }
  juce::MenuBarComponent& menuBar() {
    return dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  }
  void choose(juce::ComboBox& box, const juce::String& item) {
    ASSERT_TRUE(input.chooseComboItem(box, item)) << item;
  }
  void pressTheStartStopKey() { input.press(window(), juce::KeyPress(juce::KeyPress::spaceKey, {}, ' ')); }

  // The program on a copy of the fixture project.
  void startOnTheFixture() {
    start();
    project = juce::File(fixture::copyProject(scratch.path("data")));
    ASSERT_TRUE(delegate().openMeasurementProject(project));
  }
  // The Testing page on pink noise auralized on the headphones with head
  // tracking, the tracker found.
  void chooseATrackedAuralization() {
    mainComponent().setCurrentTabIndex(2);
    choose(page().child<juce::ComboBox>(AudioComponent::modeBox), "Auralization (Headphones)");
    choose(page().child<juce::ComboBox>(AudioComponent::signalBox), "Pink Noise");
    auto& tracking = tab().child<juce::Button>(NoiseComponent::trackingToggle);
    if (!tracking.getToggleState()) input.click(tracking);
    ASSERT_TRUE(tracking.getToggleState());
    testsupport::pumpMessagesUntil([&] { return tab().trackerState.load() == kTrackerFound; }, kPatienceMs);
    ASSERT_EQ(tab().trackerState.load(), kTrackerFound) << "the poll finds the tracker";
  }
  // Plays, with the tracker's ports open and started.
  void expectTrackedPlayback() {
    EXPECT_TRUE(delegate().testSignalPlays());
    EXPECT_TRUE(startStop().getToggleState());
    EXPECT_EQ(tab().trackerState.load(), kTrackerOpen);
    EXPECT_EQ(tracker->startedInputs().size(), 1u);
    testsupport::pumpMessagesUntil([&] { return status() == "Tracker open"; }, kPatienceMs);
    EXPECT_EQ(status(), "Tracker open");
  }
  // Stopped, the tracker's ports closed, and the tab says the tracker is
  // there to be opened again.
  void expectStoppedAndClosed() {
    EXPECT_FALSE(delegate().testSignalPlays());
    EXPECT_FALSE(startStop().getToggleState());
    EXPECT_TRUE(tracker->openInputs().empty()) << "the tracker's input is closed";
    EXPECT_TRUE(tracker->openOutputs().empty()) << "the tracker's output is closed";
    EXPECT_EQ(tab().trackerState.load(), kTrackerFound);
    testsupport::pumpMessagesUntil([&] { return status() == "Tracker found"; }, kPatienceMs);
    EXPECT_EQ(status(), "Tracker found");
  }

  std::shared_ptr<sim::HeadTracker> tracker = std::make_shared<sim::HeadTracker>();
  testsupport::UserInput input;
  juce::File project;
};

// Each stop, then a start with the button right away: the tracker opens
// again ("ERROR! Head-tracker not found." would fail the test). Opening the
// project reloads its Testing settings, so it comes last.
TEST_F(TrackedPlayback, EveryStopClosesTheTrackerAndTheNextStartOpensIt) {
  startOnTheFixture();
  chooseATrackedAuralization();
  if (HasFatalFailure()) return;
  struct Stop {
    const char* path;
    std::function<void()> stop;
  };
  const Stop stops[] = {
      {"the Start/Stop button", [&] { input.click(startStop()); }},
      {"the start/stop key", [&] { pressTheStartStopKey(); }},
      {"File > Quit, cancelled at the save question",
       [&] {
         ui->expectAlert("Do you want to save the changes you made?", "*", "Cancel");
         ASSERT_TRUE(input.chooseMenuItem(menuBar(), "File", "Quit"));
         ASSERT_NE(app->getMainWindow(), nullptr) << "the program goes on";
       }},
      {"File > Open Measurement ...",
       [&] {
         ui->answerChooser(project);
         ui->expectAlert("Do you want to save the changes you made?", "*", "Don't Save");
         ASSERT_TRUE(input.chooseMenuItem(menuBar(), "File", "Open Measurement ..."));
         chooseATrackedAuralization();
       }},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.path);
    input.click(startStop());
    expectTrackedPlayback();
    s.stop();
    if (HasFatalFailure()) return;
    expectStoppedAndClosed();
    input.click(startStop());
    expectTrackedPlayback();
    input.click(startStop());
    expectStoppedAndClosed();
  }
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// The key takes the button's start: "Wav File" with nothing loaded says
// why, and a tracked auralization opens the tracker.
TEST_F(TrackedPlayback, TheStartStopKeyStartsAsTheButtonDoes) {
  startOnTheFixture();
  chooseATrackedAuralization();
  if (HasFatalFailure()) return;
  choose(page().child<juce::ComboBox>(AudioComponent::signalBox), "Wav File");
  ui->expectAlert("ERROR!", "No .wav file loaded - Please choose one with \"Choose...\".", "OK");
  pressTheStartStopKey();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_FALSE(delegate().testSignalPlays());
  EXPECT_FALSE(startStop().getToggleState());

  choose(page().child<juce::ComboBox>(AudioComponent::signalBox), "Pink Noise");
  pressTheStartStopKey();
  expectTrackedPlayback();
  EXPECT_EQ(delegate().working().noise.rotation, 0) << "left off in the working copy";
  pressTheStartStopKey();
  expectStoppedAndClosed();
}

}  // namespace
