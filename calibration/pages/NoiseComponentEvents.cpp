// The Auralization tab's handlers, its read-outs and meters, and its side of
// the MIDI head tracker.

#include <algorithm>

#include "APresetChoiceDialog.h"
#include "CALProgramState.h"
#include "NoiseComponent.h"
#include "NoiseFields.h"
#include "head_read_out.h"
#include "preset_copy.h"
#include "ui/services.h"
#include "widgets/double_slider.h"
#include "widgets/label_value.h"

namespace {

// The tracker reports angles in radians; 0.5 becomes about 28.65 degrees.
constexpr float kDegreesPerRadian = 57.29578f;
// With 0 for no tracker, these states index the texts in showTrackerStatus(). Their order matters
// too, since stopHeadTracker() takes everything from kTrackerBootloader upwards as an open link.
constexpr int kTrackerFound = 1;
constexpr int kTrackerBootloader = 2;
constexpr int kTrackerOpen = 3;

}  // namespace

// ---- Combo boxes

void NoiseComponent::restartAfter(const std::function<void()>& change) {
  // Remembered before the change, so that only a signal stopped here is started again afterwards.
  const bool playing = delegate.testSignalPlays();
  if (playing) {
    delegate.fadeOutPlayback();
    delegate.stopNoise(true);
  }
  change();
  if (playing) {
    delegate.fadeInPlayback();
    delegate.startNoise();
  }
}

void NoiseComponent::comboBoxChanged(juce::ComboBox* box) {
  // A copy: edits stay local until apply() hands over the whole block.
  NoiseSettings noise = delegate.working().noise;
  const int sel = noiseFields::presetIndex(noise);
  const int id = box->getSelectedId();
  if (box == &child<juce::ComboBox>(micLBox) || box == &child<juce::ComboBox>(micRBox)) {
    // Refers into the local copy. The lambda below captures it by reference, which holds because
    // restartAfter() runs the lambda before it returns.
    int32_t& mic = box == &child<juce::ComboBox>(micLBox) ? noise.mic_L[sel] : noise.mic_R[sel];
    // Item ids are one above the stored index, as JUCE keeps id 0 for "nothing selected". Leaving
    // here when nothing changed spares a playing signal the interruption.
    if (id - 1 == mic) return;
    restartAfter([&] {
      mic = id - 1;
      apply(noise);
      delegate.prepareBinauralPlayback();
      updateControlStates();
    });
  } else if (box == &child<juce::ComboBox>(presetBox)) {
    // These two items are commands, not presets. Their ids are never stored, and updateGUI() sets
    // the box back from the controller's settings.
    if (id == copyPresetsItem || id == editPresetsItem) {
      if (id == copyPresetsItem)
        copyPresets();
      else
        delegate.editPresets(auralizationPresets);
      updateGUI();
      // Reads the working settings afresh: the dialogs may have changed them, and `noise` still
      // holds the block from before.
      apply(delegate.working().noise);
      updateControlStates();
      return;
    }
    if (id - 1 == noise.auralization_select) return;
    restartAfter([&] {
      // Item 3 selects index 2. The block is applied before updateGUI(), which reads the
      // controller and would otherwise show the old preset's values.
      noise.auralization_select = id - 1;
      apply(noise);
      updateGUI();
      delegate.prepareBinauralPlayback();
    });
    delegate.notifyListeners(CALDelegate::analysisChanged);
  }
}

void NoiseComponent::copyPresets() {
  // Lives on the stack while the alert holds only its address, so the two choices are read before
  // this method returns.
  APresetChoiceDialog dialog(delegate.working().noise);
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Copy Auralization Presets:";
  alert.message = "\n\n";
  alert.buttons = {{"Continue", 1, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  alert.content = &dialog;
  if (ui::ask(alert) != 1) return;
  // Copies nothing unless both lists hold a preset (the first may be off).
  NoiseSettings copied = delegate.liveState().noise;
  if (!copyAuralizationPreset(copied, dialog.getSourceList().getSelectedId(),
                              dialog.getDestinationList().getSelectedId()))
    return;
  delegate.setNoiseSettings(copied);
}

// ---- Toggles, sliders, values

void NoiseComponent::setHeadOrientationFromSliders() {
  // The setter takes a whole orientation, so all three sliders are read even when one moved.
  delegate.setHeadOrientation(static_cast<float>(child<juce::Slider>(yawSlider).getValue()),
                              static_cast<float>(child<juce::Slider>(pitchSlider).getValue()),
                              static_cast<float>(child<juce::Slider>(rollSlider).getValue()));
}

void NoiseComponent::buttonClicked(juce::Button* button) {
  NoiseSettings noise = delegate.working().noise;
  const int sel = noiseFields::presetIndex(noise);
  // The table row supplies the field to write, so a toggle is added there and not here. A button
  // without a row changes nothing.
  for (const auto& t : noiseFields::toggles()) {
    if (button != &child<juce::Button>(t.child)) continue;
    *t.field(noise, sel) = button->getToggleState() ? 1 : 0;
    apply(noise);
    if (t.child == trackingToggle) trackerDriver.sendSysEx(Tracker::kCommand01);
    // Switching the rotation either way sends the sliders' present angles at once, without waiting
    // for a slider to move.
    if (t.child == rotationToggle) setHeadOrientationFromSliders();
    updateControlStates();
    return;
  }
}

// Keeps the window no longer than ir_len_max_ms by pulling the other end along. With a limit of
// 100 and a window of 50 to 120, moving the start to 10 gives 110, so the stop becomes 110. Moving
// the stop to 170 instead leaves the start unchanged, so the start becomes 70.
void NoiseComponent::windowMoved() {
  NoiseSettings noise = delegate.working().noise;
  auto& window = *child<DoubleSlider>(windowSlider).slider;
  const float longest = delegate.working().main.ir_len_max_ms;
  const float oldStart = noise.auralization_ir_start_ms;
  noise.auralization_ir_start_ms = static_cast<float>(window.getMinValue());
  noise.auralization_ir_stop_ms = static_cast<float>(window.getMaxValue());
  if (noise.auralization_ir_stop_ms - noise.auralization_ir_start_ms > longest) {
    if (noise.auralization_ir_start_ms != oldStart)
      noise.auralization_ir_stop_ms = noise.auralization_ir_start_ms + longest;
    else
      noise.auralization_ir_start_ms = noise.auralization_ir_stop_ms - longest;
  }
  // Sent without notification, as these corrections would otherwise come back through
  // sliderValueChanged().
  window.setMinValue(noise.auralization_ir_start_ms, juce::dontSendNotification, true);
  window.setMaxValue(noise.auralization_ir_stop_ms, juce::dontSendNotification, true);
  apply(noise);
}

void NoiseComponent::sliderValueChanged(juce::Slider* slider) {
  NoiseSettings noise = delegate.working().noise;
  const int sel = noiseFields::presetIndex(noise);
  // Compared with the inner slider, because the child is a DoubleSlider wrapping it. It is handled
  // apart from the table since it carries two values.
  if (slider == child<DoubleSlider>(windowSlider).slider.get()) {
    windowMoved();
    return;
  }
  // The manual angles go straight to the head orientation; no noise setting is written for them.
  if (slider == &child<juce::Slider>(yawSlider) || slider == &child<juce::Slider>(pitchSlider) ||
      slider == &child<juce::Slider>(rollSlider)) {
    setHeadOrientationFromSliders();
    return;
  }
  for (const auto& f : noiseFields::sliders()) {
    if (slider != &child<juce::Slider>(f.child)) continue;
    // For a row with the limit -20, a value of -20.5 is stored as the row's off value, while -20
    // itself is kept.
    const auto value = static_cast<float>(slider->getValue());
    *f.field(noise, sel) = value < f.offBelow ? f.offValue : value;
    apply(noise);
    return;
  }
}

void NoiseComponent::labelTextChanged(juce::Label* label) {
  NoiseSettings noise = delegate.working().noise;
  const int sel = noiseFields::presetIndex(noise);
  for (const auto& f : noiseFields::values())
    if (label == &child<juce::Label>(f.child))
      *f.field(noise, sel) = static_cast<float>(child<LabelValue>(f.child).getValue());
  apply(noise);
  // Rewrites the labels from the stored settings, replacing the text as it was typed.
  updateGUI();
}

// ---- Timers

void NoiseComponent::updateReadOuts() {
  // The zeros are what the labels show while the tracker configuration has no state; the ht_ reads
  // are made only when it has one.
  HeadReadOut angles{0, 0, 0};
  int rate = 0;
  if (CALProgramState::trackerConfig().state != nullptr) {
    angles = headReadOutOf(ht_read_relative());
    rate = ht_read_gyro_frame_rate();
  }
  const auto show = [this](int number, double value) {
    // The cast cuts towards zero, so -3.7 reads -3.
    child<juce::Label>(number).setText(juce::String(static_cast<int>(value)), juce::dontSendNotification);
  };
  show(yawReadOut, angles.yawDeg);
  show(pitchReadOut, angles.pitchDeg);
  show(rollReadOut, angles.rollDeg);
  show(rateReadOut, rate);

  const int peaks[] = {sub1PeakMeter, sub2PeakMeter};
  const int firstGains[] = {sub1FirstGainMeter, sub2FirstGainMeter};
  const int secondGains[] = {sub1SecondGainMeter, sub2SecondGainMeter};
  for (int sub = 0; sub < 2; ++sub) {
    DynMeters meters{};
    // The first subwoofer without meters ends the update, and labels not reached keep their last
    // text.
    if (!delegate.binauralSubMeters(sub, meters)) return;
    child<juce::Label>(peaks[sub])
        .setText(juce::String::formatted("Peak: %2.0f dB", static_cast<double>(meters.peak_db)),
                 juce::dontSendNotification);
    child<juce::Label>(firstGains[sub])
        .setText(juce::String::formatted("Gain: %2.0f dB", static_cast<double>(meters.comp_gain_db)),
                 juce::dontSendNotification);
    child<juce::Label>(secondGains[sub])
        .setText(juce::String::formatted("Gain: %2.0f dB", static_cast<double>(meters.limit_gain_db)),
                 juce::dontSendNotification);
  }
}

void NoiseComponent::timerCallback(int timerId) {
  if (timerId == readOutTimer) {
    updateReadOuts();
  } else if (timerId == repaintTimer) {
    // JUCE timers repeat, so stopping here makes this a single shot that scheduleRepaint() starts
    // anew.
    stopTimer(repaintTimer);
    showTrackerStatus();
    if (repaintPending.exchange(false)) repaint();
  }
}

// ---- The head tracker

void NoiseComponent::startHeadTracker() {
  if (!trackerDriver.openPorts()) return;
  // Tries once more when the first call succeeded without reaching the open state. The start
  // settings go out only in that state.
  if (trackerDriver.state() != kTrackerOpen) trackerDriver.openPorts();
  if (trackerDriver.state() == kTrackerOpen) trackerDriver.sendSysEx(Tracker::kStartSettings);
  trackerDriver.settings.param4Low = false;
  trackerDriver.sendSysEx(Tracker::kParam4Write);
  trackerDriver.sendSysEx(Tracker::kCommand01);
}

void NoiseComponent::stopHeadTracker() {
  // States 2 and 3 both count as open, so a link to the bootloader is closed as well.
  if (trackerDriver.state() < kTrackerBootloader) return;  // not open
  trackerDriver.closePorts();
  // The poll now rather than up to a poll interval later, so that a start
  // right after this stop finds the tracker.
  trackerDriver.timerCallback(0);
}

// An open tracker gives false too: state 1 means present but not opened.
bool NoiseComponent::trackerFound() const { return trackerState.load() == kTrackerFound; }

void NoiseComponent::trackerOrientationChanged(float yaw, float pitch, float roll) {
  trackerAngles.publish({yaw * kDegreesPerRadian, pitch * kDegreesPerRadian, roll * kDegreesPerRadian});
  // Yaw changes sign for the controller but not in the published angles: 0.5 radians is published
  // as 28.65 degrees and passed on as -28.65.
  delegate.setHeadOrientation(yaw * -kDegreesPerRadian, pitch * kDegreesPerRadian, roll * kDegreesPerRadian);
  scheduleRepaint();
}

void NoiseComponent::trackerQuaternionChanged(float a, float b, float c, float d) {
  trackerQuaternion.publish({b, c, d, a});
  scheduleRepaint();
}

// The state is stored before the repaint is scheduled, so the timer finds the new value.
void NoiseComponent::trackerStateChanged(int state) {
  trackerState = state;
  scheduleRepaint();
}

void NoiseComponent::showTrackerStatus() {
  static const char* const texts[] = {"No tracker", "Tracker found", "Tracker (bootloader)", "Tracker open"};
  // The clamp keeps an unexpected state inside the four texts.
  const int state = std::clamp(trackerState.load(), 0, 3);
  child<juce::Label>(trackerStatus).setText(TRANS(texts[state]), juce::dontSendNotification);
}

// Called from the MIDI input thread, so it leaves the components to the timer callback. The flag
// merges bursts: reports at 0, 5 and 10 ms start one timer and give one repaint at about 20 ms.
void NoiseComponent::scheduleRepaint() {
  if (repaintPending.exchange(true)) return;
  startTimer(repaintTimer, repaintDelayMs);
}
