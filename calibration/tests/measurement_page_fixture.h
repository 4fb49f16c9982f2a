#pragma once
// The Measurement page on the controller of the measurement rig (the
// simulated VOQ08A, sound card and room): a project of three microphone
// positions and three loudspeakers named FL, FR and FC, the page built on
// request. Widgets are found by their place among the page's children.

#include <gtest/gtest.h>

#include <memory>

#include "CALDelegateInternals.h"
#include "MeasurementComponent.h"
#include "measurement_rig.h"
#include "testsupport/user_input.h"

// The page's children in the order it adds them.
enum PageChild {
  helpTextLabel,
  helpButtonChild,
  nextButtonChild,
  cancelButtonChild,
  pictureButton,
  positionsLabelChild,
  positionsBoxChild,
  micCountValue,
  micNamesEditor,
  audioDevicesLabelChild,
  inputLabelChild,
  inputBoxChild,
  outputLabelChild,
  outputBoxChild,
  headphoneLabelChild,
  headphoneBoxChild,
  inputOffsetLabelChild,
  inputOffsetValue,
  settingsLabelChild,
  sweepLengthLabelChild,
  sweepLengthSlider,
  sweepPadLabelChild,
  sweepPadSlider,
  waitTestSweepLabelChild,
  waitTestSweepSlider,
  subOverheadLabelChild,
  subOverheadSlider,
  speakerLabelChild,
  speakerBoxChild,
  lowCutLabelChild,
  lowCutSlider,
  speakerGainLabelChild,
  speakerGainSlider,
  testSweepLabelChild,
  startButtonChild,
  testSweepPeakLabel,
  measureLabelChild,
  roomLabelChild,
  roomBoxChild,
  waitLabelChild,
  waitSlider,
  measureButtonChild,
  measurePeakLabel,
  loadMicCalButton,
  useMicCalToggle,
  outGainLabelChild,
  outGainSlider,
  sweepGainLabelChild,
  sweepGainSlider,
  speakerPositionsLabelChild,
  speakerNamesEditor,
  speakerCountValue,
  micArrangementBoxChild,
  speakerArrangementBoxChild,
  speakerSetupLabelChild,
  speakerSetupBoxChild,
  asioToggleChild,
  micCalibrationLabelChild,
  micLabelChild,
  microphoneBoxChild,
  micGainLabelChild,
  micGainSlider,
  calculateMicGainsButton,
  calibratorLabelChild,
  referenceSplLabelChild,
  referenceSplSlider,
  splCalibrateButton,
  splOffsetLabelChild,
  pageChildCount
};

class MeasurementPageTest : public MeasurementRig {
 protected:
  static constexpr int kWidth = 1200;

  void SetUp() override {
    buildRoom(1);
    openProject(3, 3);
  }

  MeasurementComponent& build() {
    page = std::make_unique<MeasurementComponent>(*delegate);
    page->setSize(kWidth, 750);
    return *page;
  }
  // The page in a window of its own, for the mouse and the keyboard.
  MeasurementComponent& buildOnScreen() {
    build();
    page->addToDesktop(0);
    page->setVisible(true);
    return *page;
  }

  MeasurementSettings& working() { return internals(*delegate).workingState.measurement; }

  template <typename Widget>
  Widget& child(PageChild index) {
    auto* widget = dynamic_cast<Widget*>(page->getChildComponent(index));
    if (widget == nullptr) throw std::logic_error("child " + std::to_string(index) + " is of another kind");
    return *widget;
  }
  juce::Label& label(PageChild index) { return child<juce::Label>(index); }
  juce::Slider& slider(PageChild index) { return child<juce::Slider>(index); }
  juce::ComboBox& comboBox(PageChild index) { return child<juce::ComboBox>(index); }
  juce::Button& button(PageChild index) { return child<juce::Button>(index); }
  juce::TextEditor& editor(PageChild index) { return child<juce::TextEditor>(index); }

  // What a user's choice in a list does, at once.
  void choose(PageChild box, int id) { comboBox(box).setSelectedId(id, juce::sendNotificationSync); }
  // A slider moved and released.
  void drag(PageChild index, double value) {
    slider(index).setValue(value, juce::dontSendNotification);
    page->sliderDragEnded(&slider(index));
  }
  // A click, delivered at once.
  void click(PageChild index) { page->buttonClicked(&button(index)); }

  // A recording to keep or lose, of the size the library is set up for.
  void holdMeasurement() {
    const CalState* cal = cal_main_state();
    programState().measurementData.assign(static_cast<size_t>(cal->nmic) * static_cast<size_t>(cal->nspk) *
                                              static_cast<size_t>(cal->segment_len),
                                          0.01f);
  }

  // The text box a user types a slider's value into.
  juce::Label& valueBox(PageChild index) {
    for (auto* c : slider(index).getChildren())
      if (auto* box = dynamic_cast<juce::Label*>(c)) return *box;
    throw std::logic_error("slider " + std::to_string(index) + " has no value box");
  }

  std::unique_ptr<MeasurementComponent> page;
  testsupport::UserInput input;
};
