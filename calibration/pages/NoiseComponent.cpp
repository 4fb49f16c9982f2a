#include "NoiseComponent.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

}  // namespace

NoiseComponent::NoiseComponent(CALDelegate& controller) : delegate(controller) {
  trackerDriver.addListener(this);
  delegate.registerComponent(this);
}

NoiseComponent::~NoiseComponent() {
  if (delegate.noiseComponent == this) delegate.noiseComponent = nullptr;
  stopTimer(repaintTimer);
}

void NoiseComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff333333)); }

void NoiseComponent::timerCallback(int timerId) {
  if (timerId == repaintTimer) {
    stopTimer(repaintTimer);
    repaintPending = false;
    repaint();
  }
}

void NoiseComponent::updateGUI() {}

void NoiseComponent::startHeadTracker() {
  if (!trackerDriver.openPorts()) return;
  if (trackerDriver.state() != 3) trackerDriver.openPorts();
  if (trackerDriver.state() == 3) trackerDriver.sendSysEx(Tracker::kStartSettings);
  trackerDriver.settings.param4Low = false;
  trackerDriver.sendSysEx(Tracker::kParam4Write);
  trackerDriver.sendSysEx(Tracker::kCommand01);
}

void NoiseComponent::trackerOrientationChanged(float yaw, float pitch, float roll) {
  trackerAngles[0] = yaw * kDegreesPerRadian;
  trackerAngles[1] = pitch * kDegreesPerRadian;
  trackerAngles[2] = roll * kDegreesPerRadian;
  delegate.setHeadOrientation(yaw * -kDegreesPerRadian, pitch * kDegreesPerRadian, roll * kDegreesPerRadian);
  scheduleRepaint();
}

void NoiseComponent::trackerQuaternionChanged(float a, float b, float c, float d) {
  trackerQuaternion[0] = b;
  trackerQuaternion[1] = c;
  trackerQuaternion[2] = d;
  trackerQuaternion[3] = a;
  scheduleRepaint();
}

void NoiseComponent::trackerStateChanged(int state) { trackerState = state; }

void NoiseComponent::scheduleRepaint() {
  if (repaintPending.exchange(true)) return;
  startTimer(repaintTimer, repaintDelayMs);
}
