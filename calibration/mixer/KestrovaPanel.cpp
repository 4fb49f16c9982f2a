/*
 * Turns the upmix switches and level sliders into edits of the shared mixer record. One table of
 * rows builds the controls, and the same row ids look them up afterwards. refreshFromDelegate()
 * moves the record into the controls silently, while the slider and button callbacks copy the
 * record, change one field and hand the copy to the controller. Level indices 0 to 3 tie sliders,
 * names and record fields together, so their orders must agree.
 */
#include "KestrovaPanel.h"

namespace {

using namespace panels;

// Each level's label must come directly before its slider, because upmixControls() takes the
// label's row as the slider's row minus one: 3 for the center label, 4 for its slider.
enum UpmixRow {
  upmixGroupRow = 1,
  upmixApplyRow,
  centerLabelRow,
  centerSliderRow,
  depthLabelRow,
  depthSliderRow,
  immersionLabelRow,
  immersionSliderRow,
  clarityLabelRow,
  claritySliderRow,
  tuningRow,
  broadcastRow
};

constexpr int sliderRows[] = {centerSliderRow, depthSliderRow, immersionSliderRow, claritySliderRow};

std::vector<Control> upmixControls() {
  std::vector<Control> rows = {
      group(upmixGroupRow, {}, {}).named("tone control group"),
      toggle(upmixApplyRow, "Kestrova", {0, 0, 108, 24}).named("apply Kestrova toggle button").focus(1),
  };
  const char* names[] = {"center", "depth", "immersion", "clarity"};
  const char* texts[] = {"Center", "Depth", "Immersion", "Clarity"};
  for (int k = 0; k < 4; ++k) {
    const juce::String name(names[k]);
    rows.push_back(label(sliderRows[k] - 1, texts[k], {}).named(name + " label"));
    rows.push_back(slider(sliderRows[k], {}, 0, KestrovaPanel::positions, 1)
                       .named(name + " slider")
                       .textBox(30)
                       .focus(2));
  }
  rows.push_back(toggle(tuningRow, "Tuning", {}).named("clarity tuning toggle button").focus(1));
  rows.push_back(toggle(broadcastRow, "Broadcast Upmix", {}).named("toggle button").focus(1));
  return rows;
}

// The pointer leads into the caller's dsp and is valid only as long as that record; level must be
// 0 to 3.
float* levelField(DspParams& dsp, int level) {
  float* fields[] = {&dsp.center, &dsp.depth, &dsp.immersion, &dsp.clarity};
  return fields[level];
}

}  // namespace

KestrovaPanel::KestrovaPanel(CALDelegate& controller_)
    : MixerPanel(controller_),
      controls(*this, upmixControls(), controlStyle, {this, this, nullptr, nullptr}) {
  // Setting the size runs resized(), which looks the controls up, so they have to exist by now.
  setSize(600, 400);
}

KestrovaPanel::~KestrovaPanel() = default;

juce::ToggleButton& KestrovaPanel::getApplyToggle() const {
  return controls.at<juce::ToggleButton>(upmixApplyRow);
}
juce::ToggleButton& KestrovaPanel::getTuningToggle() const {
  return controls.at<juce::ToggleButton>(tuningRow);
}
juce::ToggleButton& KestrovaPanel::getBroadcastToggle() const {
  return controls.at<juce::ToggleButton>(broadcastRow);
}
juce::Slider& KestrovaPanel::getLevelSlider(int level) const {
  return controls.at<juce::Slider>(sliderRows[level]);
}

void KestrovaPanel::refreshFromDelegate() {
  // A copy, because levelField() needs a record it may write to.
  DspParams dsp = record();
  getApplyToggle().setToggleState(dsp.apply_kestrova != 0, juce::dontSendNotification);
  getTuningToggle().setToggleState(dsp.clarity_tuning != 0, juce::dontSendNotification);
  getBroadcastToggle().setToggleState(dsp.mono_upmix != 0, juce::dontSendNotification);
  // A stored 0.5 puts the slider at 26 * 0.5 = 13.
  for (int level = 0; level < 4; ++level)
    getLevelSlider(level).setValue(positions * static_cast<double>(*levelField(dsp, level)),
                                   juce::dontSendNotification);
}

void KestrovaPanel::resized() {
  const int w = getWidth();
  // The shared slider width: 133 at a panel width of 600, where the clarity slider spans 309 to
  // 442 and the tuning switch starts at its end.
  const int s = juce::roundToInt(static_cast<float>(w) * 0.2209f);
  controls.at<juce::GroupComponent>(upmixGroupRow).setBounds(0, 16, w, 92);
  controls.at<juce::Label>(centerLabelRow).setBounds(8, 30, 80, 24);
  getLevelSlider(0).setBounds(96, 30, s, 24);
  controls.at<juce::Label>(depthLabelRow).setBounds(8, 54, 80, 24);
  getLevelSlider(1).setBounds(96, 54, s, 24);
  controls.at<juce::Label>(immersionLabelRow).setBounds(8, 78, 80, 24);
  getLevelSlider(2).setBounds(96, 78, s, 24);
  controls.at<juce::Label>(clarityLabelRow).setBounds(s + 96, 30, 80, 24);
  getLevelSlider(3).setBounds(s + 176, 30, s, 24);
  getTuningToggle().setBounds(2 * s + 176, 30, 116, 24);
  getBroadcastToggle().setBounds(s + 128, 54, 160, 24);
}

void KestrovaPanel::sliderValueChanged(juce::Slider* slider) {
  for (int level = 0; level < 4; ++level) {
    if (slider != &getLevelSlider(level)) continue;
    // Starting from the present record keeps the other fields; position 13 is then stored as 13 /
    // 26 = 0.5.
    DspParams dsp = record();
    *levelField(dsp, level) = static_cast<float>(slider->getValue()) / positions;
    controller.applyMixerSettings(dsp, false);
  }
}

void KestrovaPanel::buttonClicked(juce::Button* button) {
  const int32_t on = button->getToggleState() ? 1 : 0;
  DspParams dsp = record();
  if (button == &getApplyToggle())
    dsp.apply_kestrova = on;
  else if (button == &getBroadcastToggle())
    dsp.mono_upmix = on;
  else if (button == &getTuningToggle())
    dsp.clarity_tuning = on;
  else
    return;
  // The second argument is true for the tuning switch only.
  controller.applyMixerSettings(dsp, button == &getTuningToggle());
}
