#pragma once
// The Measurement page, the first tab of the main window. The user prepares
// and runs a multi-position room measurement here in four steps: microphone
// positions (a preset with its picture, or custom positions), sound-card
// devices, sweep and level settings checked with test sweeps, then measuring.
// Its fields show the controller's working MeasurementSettings; every edit is
// handed to the controller (setMeasurementSettings, selectSoundDevices,
// readMicCalibrationFile), and "Start" and "Measure" fire the Test Sweep and
// Measure commands through the program's command manager. An optional step
// guide ("Help") shows one step at a time and enables only its widgets.
//
// The controller refreshes the page through its registry (updateGUI,
// showPeakLevel); the page is no CALDelegate::Listener. Several widgets share
// a component ID, so nothing looks widgets up by ID. Children are added in
// the order the members are declared below.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"
#include "MeasurementPage.h"
#include "widgets/label_value.h"

class MeasurementComponent final : public juce::Component,
                                   public MeasurementPage,
                                   public juce::TextEditor::Listener,
                                   public juce::ComboBox::Listener,
                                   public juce::Button::Listener,
                                   public juce::Slider::Listener,
                                   public juce::Label::Listener {
 public:
  explicit MeasurementComponent(CALDelegate& controller);
  ~MeasurementComponent() override;

  // Refreshes every widget from the controller's working settings and
  // applies the step guide.
  void updateGUI() override;
  // The level text for a meter kind (MeasurementPage's MeterKind); a peak
  // above 96 dBFS stands for no level.
  void showPeakLevel(int meterKind, float peakDbfs) override;

  // The name editors, split at commas into the working names (the counts
  // stay); the loudspeaker names then notify positionsChanged. A warning
  // names each name cut to fit its slot.
  void parseLoudspeakerNames();
  void parseMicrophoneNames();
  // The working names joined by ", " into the editors.
  void updateLoudspeakerNamesText();
  void updateMicrophoneNamesText();

  // 0 the guide is off, 1 to 4 the step shown.
  int getHelpStep() const { return helpStep; }

  void mouseUp(const juce::MouseEvent& event) override;
  void paint(juce::Graphics& g) override;
  void resized() override;

  void textEditorFocusLost(juce::TextEditor& editor) override;
  void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void sliderValueChanged(juce::Slider*) override {}
  void labelTextChanged(juce::Label* label) override;

 private:
  // A widget whose place is measured from the page's right edge.
  struct RightAnchored {
    juce::Component* widget;
    juce::Rectangle<int> place;  // x counted back from the right edge
  };

  void buildGuideAndPicture();
  void buildMicrophonePositions();
  void buildAudioDevices();
  void buildSettings();
  void buildMeasure();
  void buildMicCalibration();
  void buildHiddenWidgets();

  // Adds the widget as a visible child with its component ID at a fixed
  // place, or at W - x when placed from the right.
  void place(juce::Component& widget, const juce::String& id, juce::Rectangle<int> bounds);
  void placeFromRight(juce::Component& widget, const juce::String& id, juce::Rectangle<int> bounds);
  void addLabel(juce::Label& label, const juce::String& id, const juce::String& text, float fontHeight,
                bool bold, juce::Justification justification, juce::Rectangle<int> bounds, bool fromRight);
  void addSlider(juce::Slider& slider, const juce::String& id, double minimum, double maximum, double step,
                 const juce::String& suffix, juce::Rectangle<int> bounds, bool fromRight);
  void addComboBox(juce::ComboBox& box, const juce::String& id, juce::Rectangle<int> bounds, bool fromRight);
  void addButton(juce::Button& button, const juce::String& id, juce::Rectangle<int> bounds, bool fromRight);
  void addCountValue(LabelValue& value, const juce::String& id, const juce::String& text,
                     juce::Rectangle<int> bounds, bool fromRight);

  void setStepWidgetsEnabled(unsigned mask);
  void showPositionPicture(int preset);
  void fillDeviceBoxes();
  void fillSpeakerBox();
  void fillRoomBox();
  void showSubOverhead();
  // The test loudspeaker's low cut and gain; zero for an index outside the
  // loudspeaker slots.
  float testSpeakerLowCut() const;
  float testSpeakerGain() const;

  void deviceBoxChanged(juce::ComboBox& box);
  void positionPresetChanged(int id);
  void loadMicCalibration();
  void micCalToggled();
  void writeSlidersBack(MeasurementSettings& m) const;
  bool everySpeakerGainZero() const;
  void resetTestSweepLevel();

  const MeasurementSettings& settings() const { return controller.working().measurement; }
  // An edited copy of the working block, applied.
  void applySettings(const MeasurementSettings& edited) { controller.setMeasurementSettings(edited); }
  bool measurementExists() const;
  bool testSignalPlays() const { return controller.testSignalPlays(); }

  CALDelegate& controller;
  int helpStep = 0;
  std::vector<RightAnchored> rightAnchored;

  // ---- Guide and picture
  juce::Label helpText;
  juce::TextButton helpButton, nextButton, cancelButton;
  juce::ImageButton positionsPicture;
  // ---- Microphone positions
  juce::Label positionsLabel;
  juce::ComboBox positionsBox;
  LabelValue micCount;
  juce::TextEditor micNames;
  // ---- Audio devices
  juce::Label audioDevicesLabel, inputLabel;
  juce::ComboBox inputBox;
  juce::Label outputLabel;
  juce::ComboBox outputBox;
  juce::Label headphoneLabel;
  juce::ComboBox headphoneBox;
  juce::Label inputOffsetLabel;
  LabelValue inputOffset;
  // ---- Settings and test sweep
  juce::Label settingsLabel, sweepLengthLabel;
  juce::Slider sweepLength;
  juce::Label sweepPadLabel;
  juce::Slider sweepPad;
  juce::Label waitTestSweepLabel;
  juce::Slider waitTestSweep;
  juce::Label subOverheadLabel;
  juce::Slider subOverhead;
  juce::Label speakerLabel;
  juce::ComboBox speakerBox;
  juce::Label lowCutLabel;
  juce::Slider lowCut;
  juce::Label speakerGainLabel;
  juce::Slider speakerGain;
  juce::Label testSweepLabel;
  juce::TextButton startButton;
  juce::Label testSweepPeak;
  // ---- Measure
  juce::Label measureLabel, roomLabel;
  juce::ComboBox roomBox;
  juce::Label waitLabel;
  juce::Slider wait;
  juce::TextButton measureButton;
  juce::Label measurePeak;
  // ---- Microphone calibration data
  juce::TextButton loadMicCalButton;
  juce::ToggleButton useMicCal;
  // ---- Built hidden; the gain sliders, the loudspeaker count and names take
  // part in the write-backs
  juce::Label outGainLabel;
  juce::Slider outGain;
  juce::Label sweepGainLabel;
  juce::Slider sweepGain;
  juce::Label speakerPositionsLabel;
  juce::TextEditor speakerNames;
  LabelValue speakerCount;
  juce::ComboBox micArrangementBox, speakerArrangementBox;
  juce::Label speakerSetupLabel;
  juce::ComboBox speakerSetupBox;
  juce::ToggleButton asioToggle;
  juce::Label micCalibrationLabel, micLabel;
  juce::ComboBox microphoneBox;
  juce::Label micGainLabel;
  juce::Slider micGain;
  juce::TextButton calculateMicGains;
  juce::Label calibratorLabel, referenceSplLabel;
  juce::Slider referenceSpl;
  juce::TextButton splCalibrateButton;
  juce::Label splOffsetLabel;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MeasurementComponent)
};
