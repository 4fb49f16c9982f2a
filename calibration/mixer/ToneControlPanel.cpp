/*
 * Connects the tone switch and the frequency and gain sliders with the working mixer record.
 * refreshFromDelegate() copies the record into the controls; in the other direction each callback
 * takes a fresh copy of the record, changes one field and applies the copy, so the remaining
 * fields keep their values. Both slider callbacks share store(), which picks the field by
 * comparing slider addresses, and differ only in whether the change is announced.
 */
#include "ToneControlPanel.h"

#include <cmath>

namespace {

using namespace panels;

enum ToneRow {
  toneGroupRow = 1,
  toneApplyRow,
  bassFreqRow,
  bassGainRow,
  bassLabelRow,
  trebleLabelRow,
  trebleFreqRow,
  trebleGainRow
};

std::vector<Control> toneControls() {
  return {
      group(toneGroupRow, {}, {}).named("tone control group"),
      toggle(toneApplyRow, "Tone Control", {0, 0, 108, 24})
          .named("apply tone control toggle button")
          .focus(1),
      slider(bassFreqRow, {}, 40, 1000, 1, " Hz").named("bass freq slider").focus(2),
      slider(bassGainRow, {}, -12, 12, 0.1, " dB").named("bass gain slider").focus(3),
      label(bassLabelRow, "Bass", {}).named("bass label"),
      label(trebleLabelRow, "Treble", {}).named("treble label"),
      slider(trebleFreqRow, {}, 1000, 20000, 1, " Hz").named("treble freq slider").focus(4),
      slider(trebleGainRow, {}, -12, 12, 0.1, " dB").named("treble gain slider").focus(4),
  };
}

// Must run after the slider has its range, since JUCE derives the skew from the range and the
// given middle. With 200 Hz in the middle of 40 to 1000 Hz, the left half of the bass slider
// covers 160 Hz and the right half 800 Hz, which gives low frequencies finer control.
void setUpFrequencySlider(juce::Slider& slider, double midPointHz) {
  slider.setSkewFactorFromMidPoint(midPointHz);
  // The last argument lets modifier keys switch to velocity dragging; the call does not turn that
  // mode on by itself.
  slider.setVelocityModeParameters(0.3, 1, 0.05, true);
}

float wholeHertz(const juce::Slider& slider) { return static_cast<float>(std::round(slider.getValue())); }

}  // namespace

ToneControlPanel::ToneControlPanel(CALDelegate& controller_)
    : MixerPanel(controller_), controls(*this, toneControls(), controlStyle, {this, this, nullptr, nullptr}) {
  setUpFrequencySlider(getBassFreqSlider(), 200.0);
  setUpFrequencySlider(getTrebleFreqSlider(), 4500.0);
  setSize(600, 400);
}

ToneControlPanel::~ToneControlPanel() = default;

juce::ToggleButton& ToneControlPanel::getApplyToggle() const {
  return controls.at<juce::ToggleButton>(toneApplyRow);
}
juce::Slider& ToneControlPanel::getBassFreqSlider() const { return controls.at<juce::Slider>(bassFreqRow); }
juce::Slider& ToneControlPanel::getBassGainSlider() const { return controls.at<juce::Slider>(bassGainRow); }
juce::Slider& ToneControlPanel::getTrebleFreqSlider() const {
  return controls.at<juce::Slider>(trebleFreqRow);
}
juce::Slider& ToneControlPanel::getTrebleGainSlider() const {
  return controls.at<juce::Slider>(trebleGainRow);
}

void ToneControlPanel::refreshFromDelegate() {
  const DspParams& dsp = controller.working().dsp;
  // The updates must stay silent: a notification from a slider would come back through
  // sliderValueChanged() and apply the record again.
  getApplyToggle().setToggleState(dsp.apply_tc != 0, juce::dontSendNotification);
  getBassFreqSlider().setValue(dsp.bass_freq, juce::dontSendNotification);
  getBassGainSlider().setValue(dsp.bass_gain, juce::dontSendNotification);
  getTrebleFreqSlider().setValue(dsp.treble_freq, juce::dontSendNotification);
  getTrebleGainSlider().setValue(dsp.treble_gain, juce::dontSendNotification);
}

void ToneControlPanel::resized() {
  const int w = getWidth();
  // Frequency and gain sliders share this width, 269 at a panel width of 600; the gain sliders are
  // placed from the right edge.
  const int rw = juce::roundToInt(w * 0.449);
  controls.at<juce::GroupComponent>(toneGroupRow).setBounds(0, 16, w, 70);
  controls.at<juce::Label>(bassLabelRow).setBounds(0, 30, 52, 24);
  getBassFreqSlider().setBounds(56, 30, rw, 24);
  getBassGainSlider().setBounds(w - rw - 7, 30, rw, 24);
  controls.at<juce::Label>(trebleLabelRow).setBounds(0, 54, 52, 24);
  getTrebleFreqSlider().setBounds(56, 54, rw, 24);
  getTrebleGainSlider().setBounds(w - rw - 8, 54, rw, 24);
}

// Writes only into the caller's copy, so nothing reaches the controller until the caller applies
// it. Frequencies are rounded to whole hertz, gains keep the slider's fraction.
bool ToneControlPanel::store(juce::Slider* slider, DspParams& dsp) const {
  if (slider == &getBassFreqSlider())
    dsp.bass_freq = wholeHertz(*slider);
  else if (slider == &getTrebleFreqSlider())
    dsp.treble_freq = wholeHertz(*slider);
  else if (slider == &getBassGainSlider())
    dsp.bass_gain = static_cast<float>(slider->getValue());
  else if (slider == &getTrebleGainSlider())
    dsp.treble_gain = static_cast<float>(slider->getValue());
  else
    return false;
  return true;
}

void ToneControlPanel::sliderValueChanged(juce::Slider* slider) {
  DspParams dsp = record();
  if (store(slider, dsp)) applyRecord(dsp, false);
}

// Applies the final value again, because the changes during the drag went out without an
// announcement.
void ToneControlPanel::sliderDragEnded(juce::Slider* slider) {
  DspParams dsp = record();
  if (store(slider, dsp)) applyRecord(dsp, true);
}

void ToneControlPanel::buttonClicked(juce::Button* button) {
  if (button != &getApplyToggle()) return;
  DspParams dsp = record();
  dsp.apply_tc = getApplyToggle().getToggleState() ? 1 : 0;
  applyRecord(dsp, true);
}
