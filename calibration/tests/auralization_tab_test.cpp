// The Auralization tab on the controller alone: its children, enable rules,
// refresh, handlers and read-outs; the head orientation and the start
// sequence with the simulated MIDI tracker.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "APresetChoiceDialog.h"
#include "CALDelegateInternals.h"
#include "MidiPortBackend.h"
#include "NoiseComponent.h"
#include "controller_rig.h"
#include "ht.h"
#include "sim/head_tracker.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "widgets/double_slider.h"
#include "widgets/label_value.h"

namespace {

using N = NoiseComponent;

// Holds a tab built on the controller without the rest of the program, with a simulated tracker
// behind the MIDI driver. Presets 0 and 3 are switched on, so a preset's number and its place in
// the list differ, which the combo box tests rely on. Two microphones 180 mm apart and a response
// window of -5 to 100 ms are the values read back below.
class AuralizationTab : public ControllerRig {
 protected:
  AuralizationTab() {
    // The simulated tracker must be in place before the tab is built, so that the tab's driver
    // never works with real ports.
    Midi::installPortBackend(tracker);
    ProjectState& s = internals(*delegate).workingState;
    s.noise.mode = 1;
    s.noise.auralization_on[0] = s.noise.auralization_on[3] = 1;
    std::snprintf(s.noise.auralization_name[0], PROJECT_NAME_SIZE, "Room");
    std::snprintf(s.noise.auralization_name[3], PROJECT_NAME_SIZE, "Car");
    s.noise.mic_R[0] = 1;
    s.noise.mic_LR_dist[0] = 180;
    s.measurement.nchan_mic = 2;
    std::snprintf(s.measurement.names_mic[0], PROJECT_NAME_SIZE, "Left");
    std::snprintf(s.measurement.names_mic[1], PROJECT_NAME_SIZE, "Right");
    s.main.ir_len_max_ms = 200;
    s.noise.auralization_ir_start_ms = -5;
    s.noise.auralization_ir_stop_ms = 100;
    // The live project takes the whole working state before the tab exists, so both copies start
    // equal.
    programState().live = s;
    tab = std::make_unique<NoiseComponent>(*delegate);
  }
  ~AuralizationTab() override {
    // Members would be destroyed only after this body, when the simulated ports are already gone;
    // the tab is therefore deleted by hand first. Taking the ports out afterwards keeps them from
    // reaching the next test.
    tab.reset();
    Midi::installPortBackend(nullptr);
  }
  template <typename T>
  T& at(int number) {
    return tab->child<T>(number);
  }
  bool enabled(int number) { return at<juce::Component>(number).isEnabled(); }
  // The working copy that the tab's handlers write to; the live project is looked at separately
  // where it matters.
  NoiseSettings& noise() { return internals(*delegate).workingState.noise; }

  std::shared_ptr<sim::HeadTracker> tracker = std::make_shared<sim::HeadTracker>();
  std::unique_ptr<NoiseComponent> tab;
};

TEST_F(AuralizationTab, BuildsItsChildrenWithoutRefreshing) {
  EXPECT_EQ(tab->getNumChildComponents(), 83);
  EXPECT_EQ(tab->getWidth(), 1200);
  EXPECT_EQ(tab->getHeight(), 500);
  EXPECT_EQ(at<juce::Component>(N::micLBox).getBounds(), juce::Rectangle<int>(155, 61, 80, 24));
  EXPECT_EQ(at<juce::Component>(N::windowSlider).getBounds(), juce::Rectangle<int>(513, 20, 240, 24));
  EXPECT_EQ(at<juce::Component>(N::readOutCaption).getBounds(), juce::Rectangle<int>(172, 320, 208, 23));
  EXPECT_EQ(at<juce::Component>(N::readOutCaption).getName(), "tuning label");
  EXPECT_EQ(at<juce::Slider>(N::yawSlider).getTextValueSuffix(), juce::String::charToString(0x02DA));
  auto& presets = at<juce::ComboBox>(N::presetBox);
  ASSERT_EQ(presets.getNumItems(), 4);
  // Before the first refresh the box holds four numbered placeholders, not the presets' own names.
  EXPECT_EQ(presets.getItemText(3), "Auralization 4");
  EXPECT_EQ(at<juce::Label>(N::sub1RoadLabel).getText(), "Roadnoise\nGain");
  for (int hidden : {N::comPortLabel, N::trackingPortValue, N::swapToggle, N::sub2RoadLabel, N::sub1Delay,
                     N::yawReadOut, N::rateReadOut, N::readOutCaption})
    EXPECT_FALSE(at<juce::Component>(hidden).isVisible()) << hidden;
  for (int shown : {N::micLBox, N::rotationToggle, N::sub1PeakMeter, N::yawSlider})
    EXPECT_TRUE(at<juce::Component>(shown).isVisible()) << shown;
  EXPECT_EQ(delegate->noiseComponent, tab.get());
  EXPECT_EQ(tab->trackerState.load(), 0);

  connect({3, 1});  // connected: the same children at the same bounds
  // A second tab on the same controller, built while connected, is compared child by child with
  // the first.
  NoiseComponent connected(*delegate);
  ASSERT_EQ(connected.getNumChildComponents(), 83);
  for (int i = 0; i < 83; ++i)
    EXPECT_EQ(connected.getChildComponent(i)->getBounds(), tab->getChildComponent(i)->getBounds()) << i;
}

TEST_F(AuralizationTab, RefreshFillsCombosValuesAndWindow) {
  tab->updateGUI();
  auto& presets = at<juce::ComboBox>(N::presetBox);
  ASSERT_EQ(presets.getNumItems(), 4);
  // Item ids are the preset number plus 1: preset 3 is the second item but has id 4. The two
  // commands follow behind the presets, so the count is four again, as it was with the
  // placeholders.
  EXPECT_EQ(presets.getItemId(0), 1);
  EXPECT_EQ(presets.getItemId(1), 4);
  EXPECT_EQ(presets.getItemText(2), "Edit Presets...");
  EXPECT_EQ(presets.getItemId(3), N::copyPresetsItem);
  EXPECT_EQ(presets.getSelectedId(), 1);
  EXPECT_EQ(at<juce::ComboBox>(N::micRBox).getText(), "Right");
  EXPECT_EQ(at<juce::Label>(N::micDistanceValue).getText(), "180 mm");
  auto& window = at<DoubleSlider>(N::windowSlider);
  // The slider's upper end is the project's longest response, 200 ms, not the end of the window.
  EXPECT_EQ(window.slider->getMaximum(), 200);
  EXPECT_EQ(window.slider->getMinValue(), -5);
  EXPECT_EQ(window.slider->getMaxValue(), 100);
  EXPECT_EQ(window.minLabel->getText(), "-5.0 ms");
  EXPECT_EQ(window.maxLabel->getText(), "100.0 ms");

  // A distance of 0 counts as unknown and shows as a question mark; without microphones the boxes
  // are empty.
  noise().mic_LR_dist[0] = 0;
  internals(*delegate).workingState.measurement.nchan_mic = 0;
  tab->updateGUI();
  EXPECT_EQ(at<juce::Label>(N::micDistanceValue).getText(), "?");
  EXPECT_EQ(at<juce::ComboBox>(N::micLBox).getNumItems(), 0);
  EXPECT_EQ(at<juce::ComboBox>(N::micLBox).getTextWhenNoChoicesAvailable(), "(no choices)");
}

TEST_F(AuralizationTab, ReadOutTimerAndDisplaysFollowPlayback) {
  // The read-outs need stereo playback with binaural saving and a playing test signal together.
  // Ending the signal alone is enough to hide them and stop the timer below.
  noise().mode = 2;
  noise().save_binaural = 1;
  internals(*delegate).testSignalPlaying = true;
  tab->updateGUI();
  EXPECT_TRUE(tab->isTimerRunning(N::readOutTimer));
  EXPECT_TRUE(at<juce::Component>(N::yawReadOut).isVisible());
  EXPECT_TRUE(at<juce::Component>(N::sub2SecondGainMeter).isVisible());
  // Called by hand, so the test does not have to wait for the timer.
  tab->timerCallback(N::readOutTimer);
  EXPECT_EQ(at<juce::Label>(N::yawReadOut).getText(), "0") << "no tracker: zero";
  EXPECT_EQ(at<juce::Label>(N::sub1PeakMeter).getText(), "Peak: 0 dB") << "no renderer: unchanged";
  internals(*delegate).testSignalPlaying = false;
  tab->updateGUI();
  EXPECT_FALSE(tab->isTimerRunning(N::readOutTimer));
  EXPECT_FALSE(at<juce::Component>(N::yawReadOut).isVisible());
  EXPECT_FALSE(at<juce::Component>(N::sub1PeakMeter).isVisible());
}

TEST_F(AuralizationTab, EnableRulesFollowModeAndSwitches) {
  // One row sets the inputs in the first two lines of members and states the enabled state
  // expected for the rest. Where controls share a rule, one column stands for several of them,
  // such as the preset box and its label.
  struct Case {
    int mode, saveBinaural, tracking, rotation, micR, hpEq, sub1, sub2;
    bool playing, comparison;
    // expected
    bool preset, micDist, micDelay, shelves, trackingToggle, readOuts, range, rotationToggle, sub1Toggle,
        sub1Gain, sub2Toggle, sub2Gain;
  };
  // The order matters. Mode 1 does not touch the subwoofer controls, so rows 2 to 4, counted from
  // 0, find them disabled only because the rows before disabled them. In the last two rows the
  // second subwoofer's toggle goes with the first subwoofer's switch, while its gain goes with its
  // own: with the first off and the second on, the toggle is disabled and the gain enabled.
  const Case cases[] = {
      {0,     0,     0,     0,     1,     1,     1,     1,     false, false, false,
       false, false, false, false, false, false, false, false, false, false, false},
      {2,     0,     1,     0,     1,     1,     1,     1,     false, false, false,
       false, false, false, false, false, false, false, false, false, false, false},
      {1,    0,    0,     0,    1,     0,     0,    0,     false, false, true,
       true, true, false, true, false, false, true, false, false, false, false},
      {1,     0,     1,    0,    0,    1,    0,     0,     false, false, true,
       false, false, true, true, true, true, false, false, false, false, false},
      {1,    0,    0,     1,     1,     0,     0,    0,     false, true,  false,
       true, true, false, false, false, false, true, false, false, false, false},
      {2,    1,     1,     0,    1,    0,     1,     0,    true, false, true,
       true, false, false, true, true, false, false, true, true, true,  false},
      {2,    1,    0,     0,    1,     0,     0,    1,    false, false, true,
       true, true, false, true, false, false, true, true, false, false, true},
  };
  tab->updateGUI();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    NoiseSettings& n = noise();
    n.mode = c.mode;
    n.save_binaural = c.saveBinaural;
    n.tracking = c.tracking;
    n.rotation = c.rotation;
    n.mic_R[0] = c.micR;
    n.hp_eq = c.hpEq;
    n.binaural_sub_on = c.sub1;
    n.binaural_sub2_on = c.sub2;
    internals(*delegate).testSignalPlaying = c.playing;
    internals(*delegate).comparisonActive = c.comparison;
    // Only the enable rules run here, without a refresh of the values, so the settings written
    // above are judged as they stand.
    tab->updateControlStates();
    EXPECT_EQ(enabled(N::presetBox), c.preset);
    EXPECT_EQ(enabled(N::presetLabel), c.preset);
    EXPECT_EQ(enabled(N::micDistanceValue), c.micDist);
    EXPECT_EQ(enabled(N::micRDelayValue), c.micDelay);
    EXPECT_EQ(enabled(N::lowShelfGain), c.shelves);
    EXPECT_EQ(enabled(N::trackingToggle), c.trackingToggle);
    EXPECT_EQ(enabled(N::rateReadOut), c.readOuts);
    EXPECT_EQ(enabled(N::rangeSlider), c.range);
    EXPECT_EQ(enabled(N::tuningLabel), c.range);
    EXPECT_EQ(enabled(N::rotationToggle), c.rotationToggle);
    EXPECT_EQ(enabled(N::yawSlider), c.rotationToggle);
    EXPECT_EQ(enabled(N::sub1Toggle), c.sub1Toggle);
    EXPECT_EQ(enabled(N::sub1Gain), c.sub1Gain);
    EXPECT_EQ(enabled(N::sub1PeakMeter), c.sub1Gain);
    EXPECT_EQ(enabled(N::sub2Toggle), c.sub2Toggle);
    EXPECT_EQ(enabled(N::sub2Delay), c.sub2Gain);
    EXPECT_TRUE(enabled(N::comPortLabel));
    EXPECT_TRUE(enabled(N::trackingPortValue));
  }
  // Mode 1 leaves the subwoofer controls as they were.
  noise().mode = 1;
  internals(*delegate).testSignalPlaying = false;
  internals(*delegate).comparisonActive = false;
  tab->updateControlStates();
  // Both controls were last enabled by the table's final row, in mode 2 with binaural saving.
  EXPECT_TRUE(enabled(N::sub2Delay));
  EXPECT_TRUE(enabled(N::sub1Toggle));
}

TEST_F(AuralizationTab, SlidersStoreTheirOffEnds) {
  tab->updateGUI();
  // A pointer to the member names the setting, so one loop can check sliders that write to
  // different fields.
  struct Case {
    int child;
    double value;
    float NoiseSettings::*field;
    float stored;
  };
  // The position below the quietest real gain means off and is stored as -120: -21 for the
  // subwoofer gains and -13 for the road noise gains. One step up, -20 and -12 are stored as they
  // are. The reference gain has no such position in this table and keeps its 4.5.
  for (const Case c : {Case{N::sub1Gain, -21, &NoiseSettings::binaural_sub_dB, -120},
                       Case{N::sub1Gain, -20, &NoiseSettings::binaural_sub_dB, -20},
                       Case{N::sub2Gain, -21, &NoiseSettings::binaural_sub2_dB, -120},
                       Case{N::sub1RoadGain, -13, &NoiseSettings::binaural_sub_ext_dB, -120},
                       Case{N::sub2RoadGain, -12, &NoiseSettings::binaural_sub2_ext_dB, -12},
                       Case{N::referenceGainSlider, 4.5, &NoiseSettings::reference_gain_dB, 4.5f}}) {
    // With the synchronous notification the tab's handler has run before the next line reads the
    // setting.
    at<juce::Slider>(c.child).setValue(c.value, juce::sendNotificationSync);
    EXPECT_EQ(noise().*c.field, c.stored) << c.child << " at " << c.value;
  }
  EXPECT_EQ(at<juce::Slider>(N::sub1Gain).getTextFromValue(-21), "Off");
}

TEST_F(AuralizationTab, WindowKeepsAtMostTheLongestResponse) {
  tab->updateGUI();
  auto& window = *at<DoubleSlider>(N::windowSlider).slider;
  // The window may span 200 ms. From -5 to 199 would be 204, so the start moves up to 199 - 200 =
  // -1.
  window.setMaxValue(199, juce::sendNotificationSync);  // the stop thumb moved: the start follows
  EXPECT_EQ(noise().auralization_ir_stop_ms, 199);
  EXPECT_EQ(noise().auralization_ir_start_ms, -1);
  EXPECT_EQ(window.getMinValue(), -1);
  // The same rule from the other side: -10 + 200 = 190, so the stop moves down from 199.
  window.setMinValue(-10, juce::sendNotificationSync);  // the start thumb moved: the stop follows
  EXPECT_EQ(noise().auralization_ir_start_ms, -10);
  EXPECT_EQ(noise().auralization_ir_stop_ms, 190);
  EXPECT_EQ(window.getMaxValue(), 190);
  // The stop that was only pushed along must reach the live project too, not just the working
  // copy.
  EXPECT_EQ(programState().live.noise.auralization_ir_stop_ms, 190);

  // Dragged past the stop thumb, the start thumb pushes it 1 ms ahead.
  const float y = 0.5f * static_cast<float>(window.getHeight());
  // The drag goes from the start thumb at -10 to 195, beyond the stop at 190. It runs at half the
  // slider's height, with both positions taken from the slider itself.
  widgettest::drag(window, {static_cast<float>(window.getPositionOfValue(-10)), y},
                   {static_cast<float>(window.getPositionOfValue(195)), y});
  juce::MessageManager::getInstance()->runDispatchLoopUntil(10);  // the drag notifies asynchronously
  EXPECT_GT(noise().auralization_ir_start_ms, 100);
  // The tolerance covers the rounding between pixels and milliseconds.
  EXPECT_NEAR(noise().auralization_ir_stop_ms - noise().auralization_ir_start_ms, 1.0, 0.05);
}

TEST_F(AuralizationTab, SameChoiceDoesNothingOtherChoicesStore) {
  tab->updateGUI();
  int notified = 0;
  // Counts announcements of one type only; the comparison adds 1 for that type and 0 for the
  // others.
  struct Counter : CALDelegate::Listener {
    int& n;
    explicit Counter(int& count) : n(count) {}
    void delegateChanged(int type) override { n += type == CALDelegate::analysisChanged; }
  } counter(notified);
  delegate->addListener(&counter);
  // Preset 0 and microphone 0 are already selected, and both have id 1, so nothing may be
  // announced.
  at<juce::ComboBox>(N::presetBox).setSelectedId(1, juce::sendNotificationSync);
  at<juce::ComboBox>(N::micLBox).setSelectedId(1, juce::sendNotificationSync);
  EXPECT_EQ(notified, 0);
  at<juce::ComboBox>(N::presetBox).setSelectedId(4, juce::sendNotificationSync);
  // Id 4 stands for preset 3.
  EXPECT_EQ(noise().auralization_select, 3);
  EXPECT_EQ(notified, 1);
  at<juce::ComboBox>(N::micLBox).setSelectedId(2, juce::sendNotificationSync);
  // The microphone lands in the entry of preset 3, which was chosen just before; the order of the
  // two choices decides which entry is written.
  EXPECT_EQ(noise().mic_L[3], 1);
  delegate->removeListener(&counter);
}

TEST_F(AuralizationTab, CopyPresetsKeepsTheDestinationsOwnFields) {
  NoiseSettings& live = programState().live.noise;
  live = noise();
  // The source values go into the live project only, while the checks below read the working
  // state, so the copy has to carry them across. In spk_azi the second index is the preset.
  live.spk_azi[5][0] = 33;
  live.mic_R_delay[0] = 1.5f;
  live.brir[0] = 1;
  // Range and tuning belong to the destination: preset 3 must keep its 60, although the source has
  // 90.
  live.tracking_range_deg[3] = 60;
  live.tracking_tuning[3] = 0.3f;
  live.tracking_range_deg[0] = 90;
  tab->updateGUI();
  // The callback runs on the dialog's content before the alert is answered, which is the moment to
  // choose the destination; id 4 is preset 3.
  ui->expectAlert("Copy Auralization Presets:", "\n\n", "Continue", [](juce::Component* content) {
    auto* dialog = dynamic_cast<APresetChoiceDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    dialog->getDestinationList().setSelectedId(4);
  });
  at<juce::ComboBox>(N::presetBox).setSelectedId(N::copyPresetsItem, juce::sendNotificationSync);
  EXPECT_EQ(noise().spk_azi[5][3], 33);
  EXPECT_EQ(noise().mic_R_delay[3], 1.5f);
  EXPECT_EQ(noise().brir[3], 1);
  // This 1 was set for preset 0 in the fixture.
  EXPECT_EQ(noise().mic_R[3], 1);
  EXPECT_EQ(noise().tracking_range_deg[3], 60);
  EXPECT_EQ(noise().tracking_tuning[3], 0.3f);
  EXPECT_EQ(juce::String(noise().auralization_name[3]), "Car");

  // Neither of the two dialogs that follow may change a byte: the first is confirmed with the same
  // preset on both sides, the second is cancelled.
  const NoiseSettings before = noise();
  ui->expectAlert("Copy Auralization Presets:", "\n\n", "Continue");  // source and destination equal
  at<juce::ComboBox>(N::presetBox).setSelectedId(N::copyPresetsItem, juce::sendNotificationSync);
  ui->expectAlert("Copy Auralization Presets:", "\n\n", "Cancel", [](juce::Component* content) {
    auto* dialog = dynamic_cast<APresetChoiceDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    // Source and destination differ here, so it is the Cancel button alone that prevents the copy.
    dialog->getSourceList().setSelectedId(4);
  });
  at<juce::ComboBox>(N::presetBox).setSelectedId(N::copyPresetsItem, juce::sendNotificationSync);
  EXPECT_EQ(std::memcmp(&before, &noise(), sizeof before), 0);
}

TEST_F(AuralizationTab, HeadTrackingSendsItsCommandOnlyWhileTheLinkIsOpen) {
  tab->updateGUI();
  auto& toggle = at<juce::Button>(N::trackingToggle);
  // triggerClick() only posts the click; the message loop has to run before its effect can be
  // seen.
  toggle.triggerClick();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  EXPECT_EQ(noise().tracking, 1);
  // The setting is stored although no link is open, but nothing is sent.
  EXPECT_TRUE(tracker->receivedMessages().empty());

  tab->trackerDriver.openPorts();
  // Opening the ports may send messages of its own; the log is cleared so that only those of the
  // clicks remain.
  tracker->clearLog();
  // Two clicks switch tracking off and on again, and the same command is expected for each
  // direction.
  for (int click = 0; click < 2; ++click) toggle.triggerClick();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  const std::vector<sim::MidiBytes> command(
      2, sim::MidiBytes(std::begin(Tracker::kCommand01), std::end(Tracker::kCommand01)));
  EXPECT_EQ(tracker->receivedMessages(), command);
  tab->trackerDriver.closePorts();
}

TEST_F(AuralizationTab, StartHeadTrackerSendsTheStartSequence) {
  // Keeps the reported link states in order; the orientation reports are of no interest here.
  struct States : Midi::TrackerDriver::Listener {
    void trackerOrientationChanged(float, float, float) override {}
    void trackerQuaternionChanged(float, float, float, float) override {}
    void trackerStateChanged(int state) override { seen.push_back(state); }
    std::vector<int> seen;
  } states;
  tab->trackerDriver.addListener(&states);
  tab->trackerDriver.timerCallback(0);  // the poll finds the tracker
  EXPECT_EQ(tab->trackerState.load(), 1);
  states.seen.clear();
  tracker->clearLog();
  tab->startHeadTracker();
  // State 0 comes first because the start closes the link before it opens it again.
  EXPECT_EQ(states.seen, (std::vector<int>{0, 3}));
  const auto bytes = [](const auto& m) { return sim::MidiBytes(std::begin(m), std::end(m)); };
  // The order is part of the check: the settings query, the start settings, the parameter and then
  // the command.
  EXPECT_EQ(tracker->receivedMessages(),
            (std::vector<sim::MidiBytes>{bytes(Tracker::kSettingsQuery), bytes(Tracker::kStartSettings),
                                         bytes(Tracker::kParam4Write), bytes(Tracker::kCommand01)}));
  tab->trackerDriver.closePorts();

  // In the bootloader the tracker reports state 2 in place of 3, and the two settings messages are
  // left out of the sequence.
  tracker->setPresence(sim::TrackerPresence::Bootloader);
  tab->trackerDriver.timerCallback(0);
  tracker->clearLog();
  tab->startHeadTracker();
  EXPECT_EQ(tab->trackerState.load(), 2);
  EXPECT_EQ(tracker->receivedMessages(),
            (std::vector<sim::MidiBytes>{bytes(Tracker::kParam4Write), bytes(Tracker::kCommand01)}));
  tab->trackerDriver.closePorts();
}

// The tab destroyed while the tracker delivers without pause: its link is
// closed while the tab is still whole, and no report comes after that.
TEST_F(AuralizationTab, DestructionClosesTheLinkBeforeTheTabComesApart) {
  // Notes the first closing of the link, whether the tab was still complete then and how many
  // reports had come in. The report counter is atomic because reports can arrive on another thread
  // than the state change; the other fields are used on the message thread only.
  struct Watch : Midi::TrackerDriver::Listener {
    void trackerOrientationChanged(float, float, float) override { ++reports; }
    void trackerQuaternionChanged(float, float, float, float) override { ++reports; }
    void trackerStateChanged(int state) override {  // on the message thread
      if (state != 0 || closed) return;
      closed = true;
      closedWhileWhole = isWhole();
      reportsAtClose = reports.load();
    }
    std::function<bool()> isWhole;
    std::atomic<int> reports{0};
    bool closed = false, closedWhileWhole = false;
    int reportsAtClose = 0;
  } watch;
  // A plain pointer is needed: while reset() destroys the tab, the owning pointer is already null.
  NoiseComponent* const page = tab.get();
  watch.isWhole = [this, page] {
    return delegate->noiseComponent == page && page->getNumChildComponents() == N::childCount;
  };
  tab->trackerDriver.addListener(&watch);
  tab->trackerDriver.timerCallback(0);
  tab->startHeadTracker();
  ASSERT_EQ(tab->trackerState.load(), 3);
  watch.closed = false;  // the start closed the link once before opening it
  tracker->startStress();
  // Waits at most 200 x 10 ms, that is 2 s, for a steady flow of 100 reports, so the tab is
  // destroyed in the middle of it.
  for (int waited = 0; waited < 200 && watch.reports.load() < 100; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(watch.reports.load(), 100);
  tab.reset();
  // Read while the tracker is still sending, so a report delivered after the link was closed would
  // make this number larger than the one noted at the close.
  const int afterwards = watch.reports.load();
  tracker->stopStress();
  EXPECT_TRUE(watch.closed);
  EXPECT_TRUE(watch.closedWhileWhole);
  EXPECT_EQ(afterwards, watch.reportsAtClose);
}

// An active record driven from outside (no serial port), as a playback with
// the MIDI tracker sets it up.
class TrackedRecord {
 public:
  // The configuration is written before the record is opened. With skip_hardware set, the opening
  // must succeed without any device.
  TrackedRecord() {
    ht_config config{};
    config.sample_rate = 48000.0f;
    config.block_frames = 2048;
    config.skip_hardware = 1;
    config.enable = 1;
    config.invert_rotation = 1;
    config.gyro_scale = 1.0f;
    config.rate_limit_dps = 1000.0f;
    config.tracking_range_deg = 180.0f;
    config.centering_max_deg = 30.0f;
    *ht_global_config() = config;
    EXPECT_EQ(ht_serial_open(), 0);
  }
  // Closing at the end of the scope leaves no active record behind for the next test.
  ~TrackedRecord() { ht_serial_close(); }
  // Refers to the global state, so it shows the present value after each processed block; copy it
  // to compare with an earlier one.
  const ht_quat& target() const { return ht_global_state()->target; }
};

void expectTarget(const ht_quat& q, double w, double x, double y, double z) {
  EXPECT_NEAR(q.w, w, 1e-6);
  EXPECT_NEAR(q.x, x, 1e-6);
  EXPECT_NEAR(q.y, y, 1e-6);
  EXPECT_NEAR(q.z, z, 1e-6);
}

TEST_F(AuralizationTab, QuaternionReportsStayOnTheTabAndBurstsRepaintOnce) {
  TrackedRecord record;
  tab->trackerQuaternionChanged(0.5f, 0.1f, 0.2f, 0.3f);
  ht_process_block();
  // The quaternion is kept for the tab's display alone: the target stays at the identity and the
  // head angles stay at 0.
  expectTarget(record.target(), 1, 0, 0, 0);
  EXPECT_EQ(delegate->headAngles.read().yawDeg, 0.0f);
  EXPECT_EQ(delegate->headAngles.read().pitchDeg, 0.0f);
  // Reports arrive as w, x, y, z but are stored with w last: 0.1 is x at index 0 and 0.5 is w at
  // index 3.
  EXPECT_EQ(tab->trackerQuaternion.read()[0], 0.1f);
  EXPECT_EQ(tab->trackerQuaternion.read()[3], 0.5f);
  EXPECT_TRUE(tab->repaintPending.load());
  EXPECT_TRUE(tab->isTimerRunning(N::repaintTimer));
  EXPECT_EQ(tab->getTimerInterval(N::repaintTimer), N::repaintDelayMs);
  // The timer is stopped while the flag stays set. Five further reports must not start it again;
  // only the timer's own callback clears the flag and allows the next start.
  tab->stopTimer(N::repaintTimer);
  for (int i = 0; i < 5; ++i) tab->trackerQuaternionChanged(1, 0, 0, 0);
  EXPECT_FALSE(tab->isTimerRunning(N::repaintTimer)) << "armed once, while the flag was clear";
  tab->timerCallback(N::repaintTimer);
  EXPECT_FALSE(tab->repaintPending.load());
}

// The status beside "Head Tracking" says what the link last reported: the
// poll finds the tracker, Start opens it, and an unplugged one is gone.
TEST_F(AuralizationTab, TheTrackerStatusFollowsTheLink) {
  auto& status = at<juce::Label>(N::trackerStatus);
  EXPECT_EQ(status.getText(), "No tracker");
  EXPECT_TRUE(status.isVisible());
  EXPECT_TRUE(status.isEnabled());
  // The label is updated through the message loop, so the text is awaited for up to 2 s and then
  // compared once more for the result.
  const auto shows = [&](const juce::String& text) {
    testsupport::pumpMessagesUntil([&] { return status.getText() == text; }, 2000);
    return status.getText() == text;
  };
  tab->trackerDriver.timerCallback(0);  // the poll finds the tracker
  EXPECT_TRUE(shows("Tracker found")) << status.getText();
  tab->startHeadTracker();
  EXPECT_TRUE(shows("Tracker open")) << status.getText();
  tab->trackerDriver.closePorts();
  // The link is closed before the tracker vanishes; the next poll then finds no tracker.
  tracker->unplug();
  tab->trackerDriver.timerCallback(0);
  EXPECT_TRUE(shows("No tracker")) << status.getText();
  tracker->setPresence(sim::TrackerPresence::Bootloader);
  tab->trackerDriver.timerCallback(0);
  tab->startHeadTracker();
  EXPECT_TRUE(shows("Tracker (bootloader)")) << status.getText();
  tab->trackerDriver.closePorts();
}

TEST_F(AuralizationTab, OrientationReportsTurnTheTarget) {
  struct Case {
    float yaw, pitch, roll;
    float yawDeg, pitchDeg, rollDeg;
    double w, x, y, z;
  };
  // Half a radian is 28.64789 degrees. The quaternion holds the half angle: cos 0.25 = 0.968912
  // and sin 0.25 = 0.247404. Yaw changes its sign in the head angles, pitch and roll do not; in
  // the target, yaw appears on z, pitch negated on y and roll on x.
  const Case cases[] = {
      {0, 0, 0, -0.0f, 0, 0, 1, 0, 0, 0},
      {0.5f, 0, 0, -28.64789f, 0, 0, 0.968912, 0, 0, 0.247404},
      {0, 0.5f, 0, 0, 28.64789f, 0, 0.968912, 0, -0.247404, 0},
      {0, 0, 0.5f, 0, 0, 28.64789f, 0.968912, 0.247404, 0, 0},
  };
  TrackedRecord record;
  for (const Case& c : cases) {
    // The weights give each row its own trace value: 0, 0.5, 1 and 2.
    SCOPED_TRACE(c.yaw + 2 * c.pitch + 4 * c.roll);
    tab->trackerOrientationChanged(c.yaw, c.pitch, c.roll);
    const HeadAngles head = delegate->headAngles.read();
    EXPECT_NEAR(head.yawDeg, c.yawDeg, 1e-4);
    EXPECT_NEAR(head.pitchDeg, c.pitchDeg, 1e-4);
    EXPECT_NEAR(head.rollDeg, c.rollDeg, 1e-4);
    // The tab's own angles keep the sign of the report; only the controller's head angles have yaw
    // turned round.
    EXPECT_NEAR(tab->trackerAngles.read()[0], c.yaw * 57.29578f, 1e-4);
    // The report reaches the target only when a block is processed.
    ht_process_block();
    expectTarget(record.target(), c.w, c.x, c.y, c.z);
  }
  tab->trackerOrientationChanged(0, 0, 0);
  // Negating a yaw of 0 gives -0.0, which compares equal to 0, so only the sign bit shows it.
  EXPECT_TRUE(std::signbit(delegate->headAngles.read().yawDeg)) << "yaw -0.0";
}

TEST_F(AuralizationTab, WithoutAnActiveRecordOnlyTheAnglesChange) {
  {
    TrackedRecord record;
    // Turns the target away from the identity, so that a reset after the closing would be noticed.
    tab->trackerOrientationChanged(0.5f, 0, 0);
    ht_process_block();
  }
  // A copy, since the global target could change under a reference.
  const ht_quat before = ht_global_state()->target;
  tab->trackerOrientationChanged(0, 0.5f, 0);  // the record is closed
  ht_process_block();
  expectTarget(ht_global_state()->target, before.w, before.x, before.y, before.z);
  EXPECT_NEAR(delegate->headAngles.read().pitchDeg, 28.64789f, 1e-4);
  EXPECT_NEAR(delegate->headAngles.read().yawDeg, 0.0f, 1e-6);
}

TEST_F(AuralizationTab, StreamedReportsArriveAsWholeSnapshots) {
  TrackedRecord record;
  constexpr int kReports = 60;
  // Runs from -0.6 to 0.58 rad over the 60 reports, so each report has a yaw of its own.
  const auto yawOf = [](int k) { return 0.02f * static_cast<float>(k) - 0.6f; };
  std::vector<ht_quat> written;
  // The expected targets are computed with the same factors as the reports, because they are
  // compared exactly below.
  for (int k = 0; k < kReports; ++k)
    written.push_back(ht_quat_from_head_angles(yawOf(k) * -57.29578f, 0.25f * 57.29578f, -0.1f * 57.29578f));
  std::atomic<bool> done{false};
  std::thread midi([&] {  // the MIDI input thread, at 50 Hz
    for (int k = 0; k < kReports; ++k) {
      tab->trackerOrientationChanged(yawOf(k), 0.25f, -0.1f);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
  });
  int reads = 0, mixed = 0;
  while (!done.load()) {
    ht_process_block();
    const ht_quat q = record.target();
    // Pitch and roll are never 0 in the reports, so the identity can only be the state before the
    // first one.
    if (q.w == 1.0 && q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) continue;  // before the first report
    ++reads;
    // A target put together from two reports would equal none of the written ones. A tolerance
    // could hide that, so the comparison is exact.
    const bool whole = std::any_of(written.begin(), written.end(), [&q](const ht_quat& w) {
      return w.w == q.w && w.x == q.x && w.y == q.y && w.z == q.z;
    });
    mixed += whole ? 0 : 1;
  }
  // The thread uses locals of this test by reference, so it must have ended before they go.
  midi.join();
  // Without enough reads, a count of zero mixed targets would prove little.
  EXPECT_GT(reads, 10);
  EXPECT_EQ(mixed, 0);
  tab->stopTimer(N::repaintTimer);
}

TEST_F(AuralizationTab, Snapshots) {
  tab->updateGUI();
  // Only checks that a picture was saved; its content is not compared with anything.
  EXPECT_FALSE(testsupport::saveSnapshot(*tab, "auralization_tab_mode1").empty());
  noise().mode = 2;
  noise().save_binaural = 1;
  noise().binaural_sub_on = 1;
  noise().binaural_sub2_on = 1;
  internals(*delegate).testSignalPlaying = true;
  tab->updateGUI();
  // Fills the read-outs once by hand, so the picture does not depend on when the timer fires.
  tab->timerCallback(N::readOutTimer);
  EXPECT_FALSE(testsupport::saveSnapshot(*tab, "auralization_tab_playing").empty());
  // The last refresh after the signal has ended stops the read-out timer again.
  internals(*delegate).testSignalPlaying = false;
  tab->updateGUI();
}

}  // namespace
