#pragma once
// The Testing page's Auralization tab. It owns the MIDI head-tracker link and
// is its listener: orientation reports become the controller's head
// orientation, and Start opens and configures the tracker.
//
// Threads: the tracker callbacks run on the MIDI input thread; what they
// write here is atomic, and the controller's head orientation goes through
// its lock-free setter. Everything else runs on the message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#include "CALDelegate.h"
#include "TrackerDriver.h"

class NoiseComponent final : public juce::Component,
                             public juce::MultiTimer,
                             public Midi::TrackerDriver::Listener {
 public:
  // The tab's timers.
  enum Timer { readOutTimer = 0, repaintTimer = 1 };
  static constexpr int repaintDelayMs = 20;

  explicit NoiseComponent(CALDelegate& delegate);
  ~NoiseComponent() override;

  void paint(juce::Graphics& g) override;
  void resized() override {}
  void timerCallback(int timerId) override;

  // Refreshes every control from the controller.
  void updateGUI();
  // Opens the tracker's link and sends its start settings (message thread).
  void startHeadTracker();

  // Midi::TrackerDriver::Listener, on the MIDI input thread.
  void trackerOrientationChanged(float yaw, float pitch, float roll) override;
  void trackerQuaternionChanged(float a, float b, float c, float d) override;
  void trackerStateChanged(int state) override;

 private:
  void scheduleRepaint();

  CALDelegate& delegate;

 public:
  Midi::TrackerDriver trackerDriver{"Head Tracker", "Supperware Bootloader"};
  std::atomic<int> trackerState{0};  // the link's state as last reported, 0 to 3
  std::atomic<bool> repaintPending{false};
  std::atomic<float> trackerAngles[3] = {};      // yaw, pitch, roll in degrees, as received
  std::atomic<float> trackerQuaternion[4] = {};  // the report's second, third, fourth, then first value

 private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoiseComponent)
};
