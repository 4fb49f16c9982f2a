#pragma once
// The Testing page's Auralization tab: the settings of the headphone
// auralization (preset with its edit and copy dialogs, ear microphones,
// stereo reference, HRTF options, impulse-response window, headphone
// equaliser, head tracking and manual rotation, two binaural subwoofers),
// and while a test signal plays the head orientation and subwoofer meters.
// Every control edits the controller's working noise settings and applies
// the whole block at once.
//
// It owns the MIDI head-tracker link and is its listener: orientation reports
// become the controller's head orientation, and Start opens and configures
// the tracker. The tracker callbacks run on the MIDI input thread; what they
// write here is atomic, and the controller's head orientation goes through
// its lock-free setter. Everything else runs on the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "AuralizationTab.h"
#include "CALDelegate.h"
#include "PanelControls.h"
#include "TrackerDriver.h"
#include "base/seqlock_snapshot.h"

class NoiseComponent final : public juce::Component,
                             public AuralizationTab,
                             public juce::MultiTimer,
                             public Midi::TrackerDriver::Listener,
                             public juce::ComboBox::Listener,
                             public juce::Button::Listener,
                             public juce::Slider::Listener,
                             public juce::Label::Listener {
 public:
  // The children, numbered in the order they are built (child n - 1).
  enum Child {
    micLBox = 1,
    referenceToggle,
    micLLabel,
    referenceGainSlider,
    micRBox,
    micRLabel,
    bypassToggle,
    micRDelayLabel,
    presetBox,
    hrtfEqToggle,
    micDistanceLabel,
    trackingToggle,
    rangeSlider,
    presetLabel,
    hrtfLabel,
    tuningLabel,
    tuningSlider,
    comPortLabel,
    trackingPortValue,
    yawReadOut,
    pitchReadOut,
    rollReadOut,
    windowSlider,
    windowLabel,
    lowShelfLabel,
    lowShelfGain,
    lowShelfFrequency,
    highShelfLabel,
    highShelfGain,
    highShelfFrequency,
    micDistanceValue,
    micRDelayValue,
    headphoneEqToggle,
    rangeLabel,
    swapToggle,
    brirToggle,
    brirNormToggle,
    sub1Toggle,
    sub1Gain,
    sub1GainLabel,
    sub1LowpassLabel,
    sub1RatioLabel,
    sub1Ratio,
    sub1ThresholdLabel,
    sub1Threshold,
    sub1LimiterLabel,
    sub1Limiter,
    sub1Lowpass,
    sub2Toggle,
    sub2Gain,
    sub2GainLabel,
    sub2LowpassLabel,
    sub2RatioLabel,
    sub2Ratio,
    sub2ThresholdLabel,
    sub2Threshold,
    sub2LimiterLabel,
    sub2Limiter,
    sub2Lowpass,
    sub1RoadGain,
    sub1RoadLabel,
    sub2RoadGain,
    sub2RoadLabel,
    pitchLabel,
    yawLabel,
    rollLabel,
    yawSlider,
    pitchSlider,
    rollSlider,
    rotationToggle,
    sub1PeakMeter,
    sub2PeakMeter,
    sub1FirstGainMeter,
    sub2FirstGainMeter,
    sub1SecondGainMeter,
    sub2SecondGainMeter,
    sub1Delay,
    sub1DelayLabel,
    sub2Delay,
    sub2DelayLabel,
    rateReadOut,
    readOutCaption,
    trackerStatus,  // whether the MIDI head tracker was found, beside "Head Tracking"
    childCount = trackerStatus
  };
  // The tab's timers.
  enum Timer { readOutTimer = 0, repaintTimer = 1 };
  static constexpr int readOutIntervalMs = 200;
  static constexpr int repaintDelayMs = 20;
  static constexpr int editPresetsItem = 11;
  static constexpr int copyPresetsItem = 12;

  explicit NoiseComponent(CALDelegate& delegate);
  ~NoiseComponent() override;

  void paint(juce::Graphics& g) override;
  void resized() override {}
  void timerCallback(int timerId) override;

  // Refreshes every control from the controller, without notifications.
  void updateGUI();
  void updateControlStates();
  bool trackerFound() const override;
  // Opens the tracker's link and sends its start settings (message thread).
  void startHeadTracker() override;
  // Closes an open link; a tracker still there shows as found again at once.
  void stopHeadTracker() override;

  // Midi::TrackerDriver::Listener, on the MIDI input thread.
  void trackerOrientationChanged(float yaw, float pitch, float roll) override;
  void trackerQuaternionChanged(float a, float b, float c, float d) override;
  void trackerStateChanged(int state) override;

  void comboBoxChanged(juce::ComboBox* box) override;
  void buttonClicked(juce::Button* button) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void labelTextChanged(juce::Label* label) override;

  template <typename T>
  T& child(int number) const {
    return controls->at<T>(number);
  }

 private:
  void apply(const NoiseSettings& noise);
  void scheduleRepaint();
  void restartAfter(const std::function<void()>& change);
  void copyPresets();
  void windowMoved();
  void updateReadOuts();
  void showTrackerStatus();
  void setHeadOrientationFromSliders();

  CALDelegate& delegate;

 public:
  std::atomic<int> trackerState{0};  // the link's state as last reported, 0 to 3
  std::atomic<bool> repaintPending{false};
  // The tracker's last reports, each written whole by the tracker's thread.
  SeqlockSnapshot<std::array<float, 3>> trackerAngles;  // yaw, pitch, roll in degrees
  SeqlockSnapshot<std::array<float, 4>>
      trackerQuaternion;  // the report's second, third, fourth, then first value
  // Declared after what its callbacks write, so it goes first; the
  // destructor closes it before anything else.
  Midi::TrackerDriver trackerDriver{"Head Tracker", "Supperware Bootloader"};

 private:
  std::unique_ptr<panels::PanelControls> controls;  // deleted before the tracker link

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseComponent)
};
