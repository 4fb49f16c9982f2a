/*
 * Edits one equaliser band with a type menu, a link menu and three sliders. loadCell() puts a band
 * into the controls silently and getCell() reads it back, while a user's change reaches the
 * listeners as a bare pair of indices, so a listener that wants the values has to ask for them.
 * The selected type decides which sliders are enabled, which is worked out again after each load
 * and each choice in the type menu.
 */
#include "VOQEQComponent.h"

#include "VOQSliderStyle.h"

namespace {

// The box's equaliser types in code order; the menu's item id is code + 1.
// Which sliders besides the frequency a type uses.
struct EqType {
  const char* text;
  bool gain;
  bool q;
};

const EqType eqTypes[] = {
    {"Off", false, false},
    {"Bell", true, true},
    {"LS (12dB/o)", true, false},
    {"HS (12dB/o)", true, false},
    {"LP (12dB/o)", false, false},
    {"HP (12dB/o)", false, false},
    {"AP 2", false, true},
    {"AP 1", false, false},
    {"LS (6dB/o)", true, false},
    {"LS (18dB/o) A", true, false},
    {"LS (18dB/o) B", true, false},
    {"LS (24dB/o) A", true, false},
    {"LS (24dB/o) B", true, false},
    {"HS (6dB/o)", true, false},
    {"HS (18dB/o) A", true, false},
    {"HS(18dB/o) B", true, false},
    {"HS (24dB/o) A", true, false},
    {"HS (24dB/o) B", true, false},
    {"LP (6dB/o)", false, false},
    {"LP LR (12dB/o)", false, false},
    {"LP (18dB/o) A", false, false},
    {"LP (18dB/o) B", false, false},
    {"LP (24dB/o) A", false, false},
    {"LP (24dB/o) B", false, false},
    {"HP (6dB/o)", false, false},
    {"HP LR (12dB/o)", false, false},
    {"HP (18dB/o) A", false, false},
    {"HP (18dB/o) B", false, false},
    {"HP (24dB/o) A", false, false},
    {"HP (24dB/o) B", false, false},
    {"HP with Q (12dB/o)", false, true},
    {"LS with Q (12dB/o)", true, true},
    {"HS with Q (12dB/o)", true, true},
};
// 33 entries: codes 0 to 32, menu ids 1 to 33.
constexpr int typeCount = static_cast<int>(sizeof eqTypes / sizeof eqTypes[0]);
constexpr int offId = 1;

}  // namespace

VOQEQComponent::VOQEQComponent() {
  for (int code = 0; code < typeCount; ++code) type.addItem(eqTypes[code].text, code + 1);

  voq_slider_style::setUp(frequency, 20, 20000, 1, " Hz");
  // The skew is computed from the slider's range, so the range has to be set first. Half travel
  // then stands at 2000 Hz.
  frequency.setSkewFactorFromMidPoint(2000);
  voq_slider_style::setUp(gain, -20, 20, 0.1, " dB");
  voq_slider_style::setUp(q, 0.2, 20, 0.1, {});
  // A skew of 0.5 makes the value grow with the square of the travel: halfway gives 0.2 + 19.8 *
  // 0.25 = 5.15.
  q.setSkewFactor(0.5);
  for (juce::Slider* slider : {static_cast<juce::Slider*>(&frequency), &gain, static_cast<juce::Slider*>(&q)})
    voq_slider_style::useVelocityMode(*slider);

  addAndMakeVisible(type);
  addAndMakeVisible(link);
  for (juce::Component* child :
       std::initializer_list<juce::Component*>{&frequency, &frequencyLabel, &gain, &gainLabel, &q, &qLabel})
    addAndMakeVisible(child);
  type.addListener(this);
  link.addListener(this);
  frequency.addListener(this);
  gain.addListener(this);
  q.addListener(this);
  // No type is selected yet, so this starts with all three sliders disabled.
  updateEnabledControls();
}

VOQEQComponent::~VOQEQComponent() = default;

// Both indices stay 0 until this is called, and they are the only thing that tells a listener
// which band is meant.
void VOQEQComponent::setIndices(int channelIndex, int bandIndex) {
  channel = channelIndex;
  band = bandIndex;
}

void VOQEQComponent::updateEnabledControls() {
  const int id = type.getSelectedId();
  // Id 0 (nothing selected) and Off both count as unknown and disable everything. Id 7 is code 6,
  // "AP 2": frequency and Q are enabled, gain is not.
  const bool known = id > offId && id <= typeCount;
  const EqType* shown = known ? &eqTypes[id - 1] : nullptr;
  frequency.setEnabled(known);
  frequencyLabel.setEnabled(known);
  gain.setEnabled(shown && shown->gain);
  gainLabel.setEnabled(shown && shown->gain);
  q.setEnabled(shown && shown->q);
  qLabel.setEnabled(shown && shown->q);
  for (juce::Slider* slider : {static_cast<juce::Slider*>(&frequency), &gain, static_cast<juce::Slider*>(&q)})
    if (slider->isEnabled()) slider->setTextBoxIsEditable(true);
}

void VOQEQComponent::loadCell(const voq_eq_cell& cell) {
  type.setSelectedId(cell.type + 1, juce::dontSendNotification);
  voq_slider_style::load(frequency, cell.freq_Hz);
  voq_slider_style::load(gain, cell.gain_dB);
  voq_slider_style::load(q, cell.Q);
  updateEnabledControls();
}

voq_eq_cell VOQEQComponent::getCell() const {
  // The values must stay in the field order of voq_eq_cell. With nothing selected the type comes
  // out as -1.
  return {type.getSelectedId() - 1, static_cast<float>(frequency.getValue()),
          static_cast<float>(gain.getValue()), static_cast<float>(q.getValue())};
}

void VOQEQComponent::tellEqBandChanged() {
  // A listener may delete this component; the checker then ends the loop before channel and band
  // are read again.
  juce::Component::BailOutChecker checker(this);
  listeners.callChecked(checker, [this](Listener& l) { l.eqBandChanged(channel, band); });
}

void VOQEQComponent::comboBoxChanged(juce::ComboBox*) {
  // This comes before the notification, after which the component may no longer exist.
  updateEnabledControls();
  tellEqBandChanged();
}

void VOQEQComponent::sliderValueChanged(juce::Slider*) { tellEqBandChanged(); }

void VOQEQComponent::selectionChanged(MultiselectComboBox*) {
  juce::Component::BailOutChecker checker(this);
  listeners.callChecked(checker, [this](Listener& l) { l.channelLinkChanged(channel, band); });
}

void VOQEQComponent::resized() {
  // Fixed layout, 200 wide and 96 high, whatever size the component has.
  type.setBounds(0, 0, 115, 20);
  link.setBounds(125, 0, 75, 20);
  frequencyLabel.setBounds(0, 24, 20, 24);
  frequency.setBounds(20, 24, 180, 24);
  gainLabel.setBounds(0, 48, 20, 24);
  gain.setBounds(20, 48, 180, 24);
  qLabel.setBounds(0, 72, 20, 24);
  q.setBounds(20, 72, 180, 24);
}
