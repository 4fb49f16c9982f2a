/*
 * Shows and edits the two crossovers, the bass gain and the bass management switch of the DSP
 * record. The controls come from one table of rows, and a row's number is also the way to the
 * record field its control edits. A refresh copies the record into the controls without
 * notification. The listener callbacks go the other way: they take a copy of the record, change
 * one field and pass the copy to applyRecord, with false while a slider moves and true for a
 * finished drag, a list choice or a click.
 */
#include "BMGTCrossoversPanel.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

using namespace panels;

// Rows run from 1 without gaps: group 1, apply 2, crossover 1 on 3 to 9, crossover 2 on 10 to 16,
// bass gain 17 and 18. The table built below must use the same numbers, as controls are looked up
// by row.
enum CrossoverRow {
  crossoverGroupRow = 1,
  crossoverApplyRow,
  crossover1LabelRow,
  crossover1SliderRow,
  crossover1ComboRow,
  crossover1SwitchesRow,  // four: low pass inverted, overlap, low pass off, high pass off
  crossover2LabelRow = crossover1SwitchesRow + 4,
  crossover2SliderRow,
  crossover2ComboRow,
  crossover2SwitchesRow,
  bassGainLabelRow = crossover2SwitchesRow + 4,
  bassGainSliderRow,
  rowCount = bassGainSliderRow
};

const juce::StringArray orderItems{"Order 2 BW", "Order 3 BW", "Order 4 BW", "Order 2 LR", "Order 4 LR"};

// One crossover's rows from `top` (its label's y).
void addCrossoverRows(std::vector<Control>& rows, int first, int number, int top, int switchesTop,
                      const std::array<const char*, 4>& switchNames) {
  // Adds seven rows from first: label, slider, combo box and four switches. The slider and combo
  // box get empty bounds here because resized() places them.
  const juce::String n(number);
  rows.push_back(label(first, "Crossover " + n, {14, top, 86, 24}).named("Crossover " + n));
  rows.push_back(slider(first + 1, {}, 20, 300, 1, " Hz").named("crossover " + n + " slider").textBox(55));
  rows.push_back(comboBox(first + 2, {}, orderItems).named("crossover " + n + " combo box"));
  // These texts must stay in the field order of switchField, which pairs them by position alone.
  const char* texts[] = {"LP invert", "Increase freq overlap", "LP off", "HP off"};
  const juce::Rectangle<int> bounds[] = {{104, switchesTop, 80, 24},
                                         {184, switchesTop, 160, 24},
                                         {346, switchesTop, 62, 24},
                                         {416, switchesTop, 62, 24}};
  for (int k = 0; k < 4; ++k)
    rows.push_back(toggle(first + 3 + k, texts[k], bounds[k]).named(switchNames[k]));
}

std::vector<Control> bassManagementControls() {
  std::vector<Control> rows = {
      group(crossoverGroupRow, {}, {}).named("bass management group"),
      toggle(crossoverApplyRow, "Bass Management & Crossovers", {0, 0, 220, 24})
          .named("apply bm & co toggle button"),
  };
  addCrossoverRows(rows, crossover1LabelRow, 1, 32, 54,
                   {"lp invert toggle button", "f overlap toggle button", "no lp toggle button 1",
                    "no hp toggle button 1"});
  addCrossoverRows(rows, crossover2LabelRow, 2, 80, 104,
                   {"lp invert toggle button 1", "f overlap toggle button 2", "no lp toggle button 2",
                    "no hp toggle button 2"});
  rows.push_back(label(bassGainLabelRow, "Bass Gain", {14, 130, 86, 24}).named("bass gain"));
  rows.push_back(slider(bassGainSliderRow, {}, -10, 10, 0.1, " dB").named("bass gain slider").textBox(55));
  return rows;
}

DspCrossover& crossoverOfRow(DspParams& dsp, int row) {
  return row < crossover2LabelRow ? dsp.cross_over_1 : dsp.cross_over_2;
}

// The switch's field, or null for a row that is no crossover switch.
int32_t* switchField(DspParams& dsp, int row) {
  for (const int first : {crossover1SwitchesRow, crossover2SwitchesRow}) {
    DspCrossover& x = crossoverOfRow(dsp, first);
    int32_t* fields[] = {&x.lp_inv, &x.f_overlap, &x.lp_off, &x.hp_off};
    // Row 14 is outside 6 to 9 but lies in 13 to 16 at offset 1, giving f_overlap of crossover 2.
    // The pointer leads into dsp and is valid only as long as that record.
    if (row >= first && row < first + 4) return fields[row - first];
  }
  return nullptr;
}

}  // namespace

BMGTCrossoversPanel::BMGTCrossoversPanel(CALDelegate& controller_)
    : MixerPanel(controller_),
      controls(*this, bassManagementControls(), controlStyle, {this, this, this, nullptr}) {
  // setSize leads to resized(), which looks controls up by row, so they have to be built before.
  setSize(600, 400);
}

BMGTCrossoversPanel::~BMGTCrossoversPanel() = default;

juce::Component& BMGTCrossoversPanel::getControl(const juce::String& componentName) const {
  // The first match wins, so a name used twice would hide the later control; an unknown name
  // throws.
  for (int row = 1; row <= controls.size(); ++row)
    if (controls.at<juce::Component>(row).getName() == componentName)
      return controls.at<juce::Component>(row);
  throw std::out_of_range(componentName.toStdString());
}

// True when a channel not marked in the subs bit mask has a nonzero spk_size. With 3 channels,
// subs 4 and sizes 0, 0, 1 it is false, since the third channel is a subwoofer; with subs 0 it is
// true.
bool BMGTCrossoversPanel::needsBassManagement(const ProjectState& project) {
  const int channels = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), project.measurement.nchan_spk);
  for (int i = 0; i < channels; ++i)
    if (((project.measurement.subs >> i) & 1) == 0 && project.dsp.spk_size[i] != 0) return true;
  return false;
}

void BMGTCrossoversPanel::refreshFromDelegate() {
  DspParams dsp = record();
  controls.at<juce::ToggleButton>(crossoverApplyRow)
      .setToggleState(dsp.apply_bm != 0, juce::dontSendNotification);
  for (int row = 1; row <= rowCount; ++row)
    if (int32_t* field = switchField(dsp, row))
      controls.at<juce::ToggleButton>(row).setToggleState(*field != 0, juce::dontSendNotification);
  for (const int row : {crossover1ComboRow, crossover2ComboRow}) {
    controls.at<juce::ComboBox>(row).setSelectedId(crossoverOfRow(dsp, row).order,
                                                   juce::dontSendNotification);
    // Relies on the slider's row coming directly before its combo box in the enum.
    controls.at<juce::Slider>(row - 1).setValue(crossoverOfRow(dsp, row).f_Hz, juce::dontSendNotification);
  }
  controls.at<juce::Slider>(bassGainSliderRow).setValue(dsp.bass_gain_dB, juce::dontSendNotification);

  const bool enabled = needsBassManagement(controller.working());
  // Starts below the apply toggle, which this loop therefore leaves as it is.
  for (int row = crossover1LabelRow; row <= rowCount; ++row)
    controls.at<juce::Component>(row).setEnabled(enabled);
}

void BMGTCrossoversPanel::resized() {
  const int w = getWidth();
  controls.at<juce::GroupComponent>(crossoverGroupRow).setBounds(0, 16, w, 148);
  // At a width of 600 the slider spans 104 to 412 and the combo box 426 to 590.
  controls.at<juce::Slider>(crossover1SliderRow).setBounds(104, 32, w - 292, 24);
  controls.at<juce::ComboBox>(crossover1ComboRow).setBounds(w - 174, 32, 164, 24);
  controls.at<juce::Slider>(crossover2SliderRow).setBounds(104, 80, w - 292, 24);
  controls.at<juce::ComboBox>(crossover2ComboRow).setBounds(w - 174, 80, 164, 24);
  controls.at<juce::Slider>(bassGainSliderRow).setBounds(104, 130, w - 294, 24);
}

// Finds the field by the slider's address and changes only dsp; the callers apply it. False means
// an unknown slider and leaves dsp untouched.
bool BMGTCrossoversPanel::storeSlider(juce::Slider* slider, DspParams& dsp) const {
  const float whole = static_cast<float>(std::round(slider->getValue()));
  if (slider == &controls.at<juce::Slider>(crossover1SliderRow))
    dsp.cross_over_1.f_Hz = whole;
  else if (slider == &controls.at<juce::Slider>(crossover2SliderRow))
    dsp.cross_over_2.f_Hz = whole;
  else if (slider == &controls.at<juce::Slider>(bassGainSliderRow))
    dsp.bass_gain_dB = whole;
  else
    return false;
  return true;
}

void BMGTCrossoversPanel::sliderValueChanged(juce::Slider* slider) {
  DspParams dsp = record();
  if (storeSlider(slider, dsp)) applyRecord(dsp, false);
}

void BMGTCrossoversPanel::sliderDragEnded(juce::Slider* slider) {
  DspParams dsp = record();
  if (storeSlider(slider, dsp)) applyRecord(dsp, true);
}

void BMGTCrossoversPanel::comboBoxChanged(juce::ComboBox* box) {
  for (const int row : {crossover1ComboRow, crossover2ComboRow}) {
    // Id 0 means no selection and must not be stored, as the id itself becomes the order value.
    if (box != &controls.at<juce::ComboBox>(row) || box->getSelectedId() == 0) continue;
    DspParams dsp = record();
    crossoverOfRow(dsp, row).order = box->getSelectedId();
    applyRecord(dsp, true);
  }
}

void BMGTCrossoversPanel::buttonClicked(juce::Button* button) {
  const int32_t on = button->getToggleState() ? 1 : 0;
  DspParams dsp = record();
  if (button == &controls.at<juce::ToggleButton>(crossoverApplyRow)) {
    dsp.apply_bm = on;
    applyRecord(dsp, true);
    return;
  }
  // Rows that are no switches give a null field and are passed over. field points into dsp, so
  // writing through it changes the record applied next.
  for (int row = crossover1SwitchesRow; row <= rowCount; ++row)
    if (int32_t* field = switchField(dsp, row);
        field != nullptr && button == &controls.at<juce::Component>(row)) {
      *field = on;
      applyRecord(dsp, true);
      return;
    }
}
