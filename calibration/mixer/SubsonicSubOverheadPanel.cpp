/*
 * Maps two stored numbers, the subsonic cut-off and the subwoofer overhead, to a slider and an
 * editable value, and back. refreshFromDelegate() fills both from the working record and lays the
 * panel out again. Slider movement applies the cut-off unannounced and the end of a drag applies
 * it once more with an announcement, whereas an overhead edit is applied once, unannounced.
 */
#include "SubsonicSubOverheadPanel.h"

#include <cmath>

namespace {

using namespace panels;

enum SubsonicRow {
  subsonicGroupRow = 1,
  subsonicLabelRow,
  subsonicSliderRow,
  overheadLabelRow,
  overheadValueRow
};

// One step below the lowest real cut-off of 20 Hz, which gives the 1 Hz grid a place for the
// filter being off.
constexpr double subsonicOffHz = 19.0;  // the slider's left end

std::vector<Control> subsonicControls() {
  return {
      group(subsonicGroupRow, {}, {}).named("subsonic group"),
      label(subsonicLabelRow, "Subsonic Filter", {}).named("subsonic filter label"),
      sliderWithEndPoints(subsonicSliderRow, {}, subsonicOffHz, 100, 1, " Hz", juce::String("OFF"))
          .named("subsonic filter slider")
          .textBox(55),
      label(overheadLabelRow, "Sub Overhead", {}).named("sub overhead label"),
      valueLabel(overheadValueRow, "0.0 dB", {}).named("Sub Overhead"),
  };
}

}  // namespace

SubsonicSubOverheadPanel::SubsonicSubOverheadPanel(CALDelegate& controller_)
    : MixerPanel(controller_),
      controls(*this, subsonicControls(), controlStyle, {this, nullptr, nullptr, this}) {
  LabelValue& overhead = getOverheadValue();
  overhead.setJustificationType(juce::Justification::centredLeft);
  overhead.setRange(-20.0, 20.0, 0.5, 1.0, 1);
  overhead.setSuffix(" dB");
  setSize(600, 400);
}

SubsonicSubOverheadPanel::~SubsonicSubOverheadPanel() = default;

SliderWithEndPoints& SubsonicSubOverheadPanel::getSubsonicSlider() const {
  return controls.at<SliderWithEndPoints>(subsonicSliderRow);
}
juce::Label& SubsonicSubOverheadPanel::getOverheadLabel() const {
  return controls.at<juce::Label>(overheadLabelRow);
}
LabelValue& SubsonicSubOverheadPanel::getOverheadValue() const {
  return controls.at<LabelValue>(overheadValueRow);
}

void SubsonicSubOverheadPanel::refreshFromDelegate() {
  const ProjectState& working = controller.working();
  getOverheadValue().setValue(working.dsp.sub_overhead_dB);
  const float cutOff = working.dsp.bass_hp_Hz;
  // Anything below 20, including the 0 stored for off, puts the slider at 19, its OFF end.
  getSubsonicSlider().setValue(cutOff >= 20.0f ? cutOff : subsonicOffHz, juce::dontSendNotification);
  const bool subwoofers = working.measurement.subs != 0;
  getOverheadLabel().setEnabled(subwoofers);
  getOverheadValue().setEnabled(subwoofers);
  // Visibility and slider width depend on the program type as well as on the size, so the layout
  // has to run even when the size is unchanged.
  resized();
}

void SubsonicSubOverheadPanel::resized() {
  const int w = getWidth();
  const bool hideOverhead = twoOutputs();
  controls.at<juce::GroupComponent>(subsonicGroupRow).setBounds(0, 0, w, 40);
  controls.at<juce::Label>(subsonicLabelRow).setBounds(12, 12, 100, 24);
  // At a width of 600 the slider gets 324 pixels beside the overhead, or 480 when that is hidden.
  getSubsonicSlider().setBounds(112, 12, hideOverhead ? w - 120 : w - 276, 24);
  getOverheadLabel().setBounds(w - 160, 12, 96, 24);
  getOverheadValue().setBounds(w - 64, 12, 56, 24);
  getOverheadLabel().setVisible(!hideOverhead);
  getOverheadValue().setVisible(!hideOverhead);
}

void SubsonicSubOverheadPanel::applySubsonic(bool announce) {
  const double v = getSubsonicSlider().getValue();
  DspParams dsp = record();
  // The 0.001 tolerance lets a slightly inexact 19 still count as off: 19 stores 0, 20 stores 20.
  dsp.bass_hp_Hz = v <= subsonicOffHz + 0.001 ? 0.0f : static_cast<float>(std::round(v));
  applyRecord(dsp, announce);
}

void SubsonicSubOverheadPanel::sliderValueChanged(juce::Slider* slider) {
  if (slider == &getSubsonicSlider()) applySubsonic(false);
}

void SubsonicSubOverheadPanel::sliderDragEnded(juce::Slider* slider) {
  if (slider == &getSubsonicSlider()) applySubsonic(true);
}

void SubsonicSubOverheadPanel::labelTextChanged(juce::Label* label) {
  if (label != &getOverheadValue()) return;
  DspParams dsp = record();
  // Rounds to half decibels: 1.3 is doubled to 2.6, rounded to 3 and stored as 1.5.
  dsp.sub_overhead_dB = static_cast<float>(std::round(2.0 * getOverheadValue().getValue()) / 2.0);
  applyRecord(dsp, false);
}
