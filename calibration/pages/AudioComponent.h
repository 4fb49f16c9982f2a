#pragma once
// The Testing page: a test signal, a WAV input or the sound card's input
// played to one loudspeaker, binaurally to headphones or as stereo, with the
// signal's settings, the loudspeaker selection and routing, the WAV input's
// transport, Start/Stop and rendering the auralization into a WAV file. Its
// tab holder shows the Auralization tab. The page keeps no settings: every
// control edits the controller's working copy and applies it at once.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "CALDelegate.h"
#include "PanelControls.h"
#include "TestingPage.h"
#include "widgets/multiselect_combo_box.h"

class DisplayComponentAudio;

class AudioComponent final : public juce::Component,
                             public TestingPage,
                             public MultiselectComboBox::Listener,
                             public CALDelegate::Listener,
                             public juce::MultiTimer,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener,
                             public juce::Label::Listener,
                             public juce::Slider::Listener {
 public:
  // The children, numbered in the order they are built (child n - 1).
  enum Child {
    loudspeakersLabel = 1,
    displayComponent,
    loudspeakerSelector,
    logoButton,
    channelLLabel,
    channelRLabel,
    leftRouting,
    rightRouting,
    signalLabel,
    signalBox,
    modeBox,
    modeLabel,
    speakerDataBox,
    speakerDataLabel,
    aziLabel,
    aziValue,
    eleLabel,
    eleValue,
    gainValueLabel,
    gainValue,
    centerGains,
    centerGainLabel,
    kestrovaGainLabel,
    kestrovaGain,
    loopEndTime,
    loopStartTime,
    elapsedTime,
    startStopButton,
    transportSlider,
    saveButton,
    gainLabel,
    gainSlider,
    wavLabel,
    wavButton,
    makeMonoToggle,
    balanceSlider,
    balanceLabel,
    frequencySlider,
    frequencyLabel,
    timeSlider,
    timeLabel,
    bandwidthSlider,
    bandwidthLabel,
    speakerBox,
    binauralizeToggle
  };
  // Timer 0 updates the transport while the controller plays.
  static constexpr int transportTimer = 0;
  static constexpr int transportIntervalMs = 200;

  explicit AudioComponent(CALDelegate& delegate);
  ~AudioComponent() override;

  void paint(juce::Graphics& g) override;
  void resized() override;
  void selectionChanged(MultiselectComboBox* box) override;
  void timerCallback(int timerId) override;
  void delegateChanged(int changeType) override;
  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void labelTextChanged(juce::Label* label) override;
  void sliderValueChanged(juce::Slider* slider) override;

  // Refreshes every control from the controller, without notifications.
  void updateGUI() override;
  // Enables, shows and hides by mode, signal, WAV input, playback and the
  // comparison.
  void updateControlStates();
  // The Start/Stop button and what depends on playing, as the controller plays.
  void showPlaying();
  // The transport slider and the three times from the WAV input.
  void updateTransportDisplay(bool setRange);
  // Makes the first tab (Auralization) the current one, when there are tabs.
  void showFirstTab() override;
  bool isFirstTabShown() const override;

  template <typename T>
  T& child(Child number) const {
    return controls->at<T>(number);
  }
  DisplayComponentAudio& tabHolder() const;

 private:
  // Edited copies of the working blocks, applied.
  void applyNoise(const NoiseSettings& noise);
  void applyMixer(const DspParams& dsp);
  void applyMain(const MainSettings& main);
  void fillLoudspeakerSelector();
  void loudspeakerSelectionChanged();
  void routingChanged(MultiselectComboBox& box, uint64_t DspParams::*mask);
  void transportMoved();
  void startOrStop(bool on);
  void saveAuralization();
  bool playing() const;
  int wavFrames() const;

  CALDelegate& delegate;
  std::unique_ptr<panels::PanelControls> controls;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioComponent)
};
