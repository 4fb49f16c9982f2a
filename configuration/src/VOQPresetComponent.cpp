/*
 * Shows one preset as a column of controls and builds a preset from those controls after an edit.
 * show() and read() are opposite mappings and have to be changed together: both know the scaling
 * of the upmix sliders, the low cut position that means off, and the offset between menu ids and
 * modes. An accepted edit ends in parameterChanged(), which tidies the name and hands the result
 * of read() to the delegate. No copy of the preset is kept besides the controls, so show() must
 * have run before an edit is sent. The delegate's records supply the model for the layout and the
 * loudspeaker format for enabling.
 */
#include "VOQPresetComponent.h"

#include "VOQColours.h"
#include "VOQDelegate.h"
#include "VOQInputFilters.h"
#include "VOQMiscControls.h"
#include "VOQModelInfo.h"
#include "VOQSliderStyle.h"
#include "VOQTypedEdits.h"
#include "ui/text.h"

namespace {

constexpr juce::uint32 nameFieldBackground = 0xff333333;
// The five upmix sliders show the record's 0..1 in 26 steps.
constexpr double upmixSteps = 26.0;
// The low cut slider's lowest position, one step below 20 Hz, stands for off.
constexpr double lowCutOff = 19.0;
// Lies between the off position 19 and the first real frequency 20, so 20 still counts as on if
// its value is very slightly rounded down.
constexpr double lowCutLowest = 19.99;

using voq_misc::switchValue;

// The model without centre channel, wide stereo, bass management and mode.
bool isTwoOutputModel(int modelCode) { return modelCode == VOQ_MODEL_VOQ02A; }

// Running positions of the column layout.
struct ColumnRows {
  // b is the y of the Depth row, c that of the last upmix switch, and d that of the last row
  // before the gain: "Mode", or "Equalizer" on the two-output model.
  int b, c, d;
  explicit ColumnRows(int modelCode) {
    const bool small = isTwoOutputModel(modelCode);
    // Each row left out moves the rest up by 28: no centre row gives 126 instead of 154, no wide
    // stereo 168 instead of 196. The full model gets 154, 350 and 644, the small one 126, 294 and
    // 518.
    b = small ? 126 : 154;
    c = small ? b + 168 : b + 196;
    d = small ? c + 224 : c + 294;
  }
  int gainY() const { return d + 42; }
};

}  // namespace

// The gain slider is the last row: its y, its height of 24 and a margin of 4. That makes 686 + 28
// = 714, or 560 + 28 = 588 on the two-output model.
int VOQPresetComponent::contentHeight(int modelCode) { return ColumnRows(modelCode).gainY() + 24 + 4; }

VOQPresetComponent::VOQPresetComponent(int index, VOQDelegate& owner) : presetIndex(index), delegate(owner) {
  // The column has no parent yet, so this is the default look and feel. The colours are copied
  // from it once and do not follow a later change.
  auto& lf = getLookAndFeel();
  const auto labelText = lf.findColour(juce::Label::textColourId);

  heading.setText(TRANS("Preset ") + juce::String(presetIndex + 1), juce::dontSendNotification);
  heading.setJustificationType(juce::Justification::centred);
  heading.setColour(juce::Label::backgroundColourId, labelText);
  heading.setColour(juce::Label::textColourId, juce::Colours::black);
  addAndMakeVisible(heading);

  nameLabel.setComponentID("preset name label");
  nameLabel.setText(TRANS("Name"), juce::dontSendNotification);
  nameLabel.setFont(lf.getLabelFont(nameLabel).boldened());
  addAndMakeVisible(nameLabel);
  nameField.setComponentID("preset name text editor");
  // A single click starts editing, and leaving the field keeps the typed text instead of
  // discarding it.
  nameField.setEditable(true, false, false);
  nameField.setColour(juce::Label::textColourId, lf.findColour(juce::Slider::textBoxTextColourId));
  nameField.setColour(juce::Label::outlineColourId, lf.findColour(juce::Slider::textBoxOutlineColourId));
  nameField.setColour(juce::Label::backgroundColourId, juce::Colour(nameFieldBackground));
  nameField.addListener(this);
  addAndMakeVisible(nameField);

  setUpSwitch(hideSwitch, "Hide");
  setUpSwitch(processingSwitch, "Kestrova Processing");
  setUpSlider(centreSlider, centreLabel, "center label", "Center", 0, upmixSteps, 1, {});
  setUpSlider(depthSlider, depthLabel, "depth label", "Depth", 0, upmixSteps, 1, {});
  setUpSlider(immersionSlider, immersionLabel, "immersion label", "Immersion", 0, upmixSteps, 1, {});
  setUpSlider(claritySlider, clarityLabel, "clarity label", "Clarity", 0, upmixSteps, 1, {});
  setUpSlider(dynamicRangeSlider, dynamicRangeLabel, "dynamic range label", "Dynamic Range", 0, upmixSteps, 1,
              {});
  setUpSlider(lowCutSlider, lowCutLabel, "low cut label", "Lowcut", lowCutOff, 100, 1, " Hz");
  setUpSlider(centreGainSlider, centreGainLabel, "center gain label", "Center Gain", -10, 10, 0.1, " dB");
  // For the centre slider the lower text is only a start value; updateControlStates() replaces it
  // according to the wide stereo switch.
  for (auto* slider : {&centreSlider, &depthSlider, &immersionSlider, &claritySlider}) {
    slider->setMinValueText(juce::String("Off"));
    slider->setMaxValueText(juce::String("Max"));
  }
  // Here "Off" is at the upper end, the record's 1, not at 0 as for the sliders above.
  dynamicRangeSlider.setMaxValueText(juce::String("Off"));
  lowCutSlider.setMinValueText(juce::String("Off"));
  setUpSwitch(broadcastSwitch, "Broadcast Upmix");
  setUpSwitch(wideStereoSwitch, "Wide Stereo");
  setUpSwitch(toneControlSwitch, "Tone Control");
  setUpSlider(gainSlider, gainLabel, "preset gain label", "Gain", -10, 10, 0.1, " dB");
  // Has to follow setUpSlider(), which aligns every label to the right.
  gainLabel.setJustificationType(juce::Justification::centredLeft);
  setUpSlider(bassGainSlider, bassGainLabel, "bass gain label", "Bass Gain", -12, 12, 0.1, " dB");
  setUpSlider(bassFreqSlider, bassFreqLabel, "bass freq label", "Bass Freq", 40, 1000, 1, " Hz");
  setUpSlider(trebleGainSlider, trebleGainLabel, "treble gain label", "Treble Gain", -12, 12, 0.1, " dB");
  setUpSlider(trebleFreqSlider, trebleFreqLabel, "treble freq label", "Treble Freq", 1000, 20000, 1, " Hz");
  for (auto* slider : {&bassFreqSlider, &trebleFreqSlider}) voq_slider_style::useVelocityMode(*slider);
  setUpSwitch(gainDelaySwitch, "Gain/Delay");
  setUpSwitch(equalizerSwitch, "Equalizer");
  setUpSwitch(bassManagementSwitch, "Bass Management");

  modeLabel.setComponentID("orientation label");
  modeLabel.setText(TRANS("Mode"), juce::dontSendNotification);
  modeLabel.setFont(lf.getLabelFont(modeLabel).boldened());
  addAndMakeVisible(modeLabel);
  modeMenu.setComponentID("orientation menu");
  // Ids start at 1 because a ComboBox uses 0 for no selection. The record's mode is the id minus
  // one, so "Party" has id 5 and mode 4; the order of the names is therefore fixed.
  int id = 1;
  for (const char* mode : {"Frontal", "Rear", "Left", "Right", "Party"}) modeMenu.addItem(mode, id++);
  modeMenu.addListener(this);
  addAndMakeVisible(modeMenu);
}

VOQPresetComponent::~VOQPresetComponent() = default;

void VOQPresetComponent::setUpSlider(juce::Slider& slider, juce::Label& label, const char* labelId,
                                     const char* text, double minimum, double maximum, double step,
                                     const juce::String& suffix) {
  // "low cut label" gives "low cut slider". An id without " label" in it would leave both
  // components with the same id.
  slider.setComponentID(juce::String(labelId).replace(" label", " slider"));
  voq_slider_style::setUp(slider, minimum, maximum, step, suffix);
  slider.addListener(this);
  addAndMakeVisible(slider);
  label.setComponentID(labelId);
  label.setText(TRANS(text), juce::dontSendNotification);
  label.setJustificationType(juce::Justification::centredRight);
  addAndMakeVisible(label);
}

void VOQPresetComponent::setUpSwitch(juce::ToggleButton& button, const char* text) {
  // The name stays untranslated, so the switch can be identified the same way in every language;
  // only the visible text is translated.
  button.setName(text);
  button.setButtonText(TRANS(text));
  button.addListener(this);
  addAndMakeVisible(button);
}

// ==== Layout and looks ====

void VOQPresetComponent::paint(juce::Graphics& g) {
  g.fillAll(juce::Colour(voqBackgroundColour));
  g.setColour(getLookAndFeel().findColour(juce::Label::textColourId));
  // Half a pixel in from the right edge is the middle of the last pixel column: 319.5 at a width
  // of 320. The heading is one pixel narrower than the column to leave it free.
  const float x = static_cast<float>(getWidth()) - 0.5f;
  g.drawLine(x, 20.0f, x, static_cast<float>(getHeight()));
}

void VOQPresetComponent::resized() {
  const int modelCode = delegate.records().modelCode();
  const bool small = isTwoOutputModel(modelCode);
  const ColumnRows rows(modelCode);
  auto placeSlider = [](juce::Component& slider, juce::Component& label, int y, int labelX = 6) {
    slider.setBounds(116, y, 188, 24);
    label.setBounds(labelX, y, 110, 20);
  };

  heading.setBounds(0, 0, getWidth() - 1, 20);
  hideSwitch.setBounds(116, 28, 188, 20);
  nameLabel.setBounds(10, 56, 110, 20);
  nameField.setBounds(116, 56, 188, 20);
  processingSwitch.setBounds(10, 98, 188, 20);
  // Controls skipped for the two-output model keep their empty bounds and so do not appear. They
  // still take part in show() and read(), so an edit does not reset their values to zero.
  if (!small) placeSlider(centreSlider, centreLabel, 126);
  const std::pair<juce::Component*, juce::Component*> upmix[] = {
      {&depthSlider, &depthLabel},     {&immersionSlider, &immersionLabel},
      {&claritySlider, &clarityLabel}, {&dynamicRangeSlider, &dynamicRangeLabel},
      {&lowCutSlider, &lowCutLabel},   {&centreGainSlider, &centreGainLabel}};
  // The array's order is the order on screen. On the full model the rows run from 154 to 154 + 140
  // = 294, and the broadcast switch follows at 322.
  for (int k = 0; k < 6; ++k) placeSlider(*upmix[k].first, *upmix[k].second, rows.b + 28 * k);
  broadcastSwitch.setBounds(116, rows.b + 168, 188, 20);
  if (!small) wideStereoSwitch.setBounds(116, rows.b + 196, 188, 20);
  toneControlSwitch.setBounds(10, rows.c + 42, 188, 20);
  const std::pair<juce::Component*, juce::Component*> tone[] = {{&bassGainSlider, &bassGainLabel},
                                                                {&bassFreqSlider, &bassFreqLabel},
                                                                {&trebleGainSlider, &trebleGainLabel},
                                                                {&trebleFreqSlider, &trebleFreqLabel}};
  // The four tone rows start 28 below their switch, which is at c + 42. The last one is at c +
  // 154, clear of the next switch at c + 196.
  for (int k = 0; k < 4; ++k) placeSlider(*tone[k].first, *tone[k].second, rows.c + 70 + 28 * k);
  gainDelaySwitch.setBounds(10, rows.c + 196, 188, 20);
  equalizerSwitch.setBounds(10, rows.c + 224, 188, 20);
  if (!small) {
    bassManagementSwitch.setBounds(10, rows.c + 252, 188, 20);
    modeLabel.setBounds(10, rows.d, 110, 20);
    modeMenu.setBounds(116, rows.d, 188, 20);
  }
  placeSlider(gainSlider, gainLabel, rows.gainY(), 10);
}

// ==== Showing and reading ====

void VOQPresetComponent::show(const voq_preset& preset) {
  voq_typed::show(nameField, ui::textFromField(preset.name));
  using voq_slider_style::load;
  // The factor is the slider's own maximum, as in read(), so both directions stay in step if the
  // range changes. A stored 0.5 becomes 0.5 * 26 = 13.
  load(centreSlider, preset.center * centreSlider.getMaximum());
  load(depthSlider, preset.depth_3d * depthSlider.getMaximum());
  load(immersionSlider, preset.immersion_gain * immersionSlider.getMaximum());
  load(claritySlider, preset.clarity * claritySlider.getMaximum());
  load(dynamicRangeSlider, preset.dynamic_range * dynamicRangeSlider.getMaximum());
  // A stored 0 means no low cut and lies outside the slider's range, so it is shown as position
  // 19.
  load(lowCutSlider, preset.lowcut_Hz == 0.0f ? lowCutOff : preset.lowcut_Hz);
  load(centreGainSlider, preset.center_dB);
  load(gainSlider, preset.gain_dB);
  load(bassGainSlider, preset.bass_gain_dB);
  load(bassFreqSlider, preset.bass_freq_Hz);
  load(trebleGainSlider, preset.treble_gain_dB);
  load(trebleFreqSlider, preset.treble_freq_Hz);

  broadcastSwitch.setToggleState(preset.broadcast != 0, juce::dontSendNotification);
  wideStereoSwitch.setToggleState(preset.wide_stereo != 0, juce::dontSendNotification);
  hideSwitch.setToggleState(preset.hide != 0, juce::dontSendNotification);
  processingSwitch.setToggleState(preset.immersive_audio != 0, juce::dontSendNotification);
  toneControlSwitch.setToggleState(preset.tone_control != 0, juce::dontSendNotification);
  gainDelaySwitch.setToggleState(preset.trim != 0, juce::dontSendNotification);
  equalizerSwitch.setToggleState(preset.eq != 0, juce::dontSendNotification);
  bassManagementSwitch.setToggleState(preset.bmgt != 0, juce::dontSendNotification);
  modeMenu.setSelectedId(preset.orientation + 1, juce::dontSendNotification);
  // The switches were set silently, so buttonClicked() has not run. This comes last because it
  // depends on their new states.
  updateControlStates();
}

voq_preset VOQPresetComponent::read() const {
  // Starts from all zeros, so a field that no control sets has a defined value.
  voq_preset preset{};
  // Position 13 of 26 gives 0.5; the ends give exactly 0 and 1.
  auto upmix = [](const juce::Slider& slider) {
    return static_cast<float>(slider.getValue() / slider.getMaximum());
  };
  // Controls are read whether enabled or not. Switching a section off therefore keeps its settings
  // for when it is switched on again.
  preset.bmgt = switchValue(bassManagementSwitch);
  preset.eq = switchValue(equalizerSwitch);
  preset.trim = switchValue(gainDelaySwitch);
  preset.immersive_audio = switchValue(processingSwitch);
  preset.tone_control = switchValue(toneControlSwitch);
  preset.hide = switchValue(hideSwitch);
  preset.center = upmix(centreSlider);
  preset.depth_3d = upmix(depthSlider);
  preset.immersion_gain = upmix(immersionSlider);
  preset.clarity = upmix(claritySlider);
  preset.dynamic_range = upmix(dynamicRangeSlider);
  const double lowCut = lowCutSlider.getValue();
  // Reverses the mapping in show(): 19 is not above 19.99 and becomes 0, while 20 stays 20.
  preset.lowcut_Hz = lowCut > lowCutLowest ? static_cast<float>(lowCut) : 0.0f;
  preset.center_dB = static_cast<float>(centreGainSlider.getValue());
  preset.broadcast = switchValue(broadcastSwitch);
  preset.wide_stereo = switchValue(wideStereoSwitch);
  preset.gain_dB = static_cast<float>(gainSlider.getValue());
  preset.bass_gain_dB = static_cast<float>(bassGainSlider.getValue());
  preset.bass_freq_Hz = static_cast<float>(bassFreqSlider.getValue());
  preset.treble_gain_dB = static_cast<float>(trebleGainSlider.getValue());
  preset.treble_freq_Hz = static_cast<float>(trebleFreqSlider.getValue());
  preset.orientation = modeMenu.getSelectedId() - 1;
  copySanitizedName(nameField.getText(), preset.name);
  return preset;
}

void VOQPresetComponent::updateControlStates() {
  // The format belongs to the current setup, not to the preset, so this must be called again when
  // the setup's loudspeaker format changes.
  const auto format = voq_model_info::traitsOf(delegate.records().currentSetup.speaker_format.speaker_fmt);

  // The hide switch itself is not disabled anywhere here, otherwise a hidden preset could not be
  // shown again.
  const bool shown = !hideSwitch.getToggleState();
  for (juce::Component* c : std::initializer_list<juce::Component*>{&nameLabel, &nameField, &gainSlider,
                                                                    &gainLabel, &processingSwitch})
    c->setEnabled(shown);

  // The upmix controls need both: the preset is not hidden and processing is on.
  const bool processing = shown && processingSwitch.getToggleState();
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &depthSlider, &depthLabel, &immersionSlider, &immersionLabel, &claritySlider, &clarityLabel,
           &dynamicRangeSlider, &dynamicRangeLabel, &lowCutSlider, &lowCutLabel, &centreGainSlider,
           &centreGainLabel, &broadcastSwitch})
    c->setEnabled(processing);
  wideStereoSwitch.setEnabled(processing && format.surround);

  // One slider serves two purposes. With a surround format and wide stereo on it sets the width,
  // otherwise the centre. With surround but no centre loudspeaker it is thus enabled only while
  // wide stereo is on. The label follows the switch even while processing is off.
  const bool width = format.surround && wideStereoSwitch.getToggleState();
  centreSlider.setEnabled(processing && (format.centre || width));
  centreLabel.setEnabled(centreSlider.isEnabled());
  centreLabel.setText(TRANS(width ? "Width" : "Center"), juce::dontSendNotification);
  centreSlider.setMinValueText(juce::String(width ? "Default" : "Off"));

  toneControlSwitch.setEnabled(shown);
  // Tone control does not depend on the processing switch, only on its own switch and on the
  // preset not being hidden.
  const bool tone = shown && toneControlSwitch.getToggleState();
  for (juce::Component* c : std::initializer_list<juce::Component*>{
           &bassGainSlider, &bassGainLabel, &bassFreqSlider, &bassFreqLabel, &trebleGainSlider,
           &trebleGainLabel, &trebleFreqSlider, &trebleFreqLabel})
    c->setEnabled(tone);

  for (juce::Component* c :
       std::initializer_list<juce::Component*>{&gainDelaySwitch, &equalizerSwitch, &bassManagementSwitch})
    c->setEnabled(shown);
  // Mode depends on the format alone and stays available for a hidden preset.
  modeLabel.setEnabled(format.rearPair);
  modeMenu.setEnabled(format.rearPair);
}

// ==== Sending ====

void VOQPresetComponent::parameterChanged() {
  // The temporary record serves only as a buffer for the name. It passes through the same function
  // that read() uses, so the field shows the text that is handed on, and this happens before
  // read() takes it from the field.
  voq_preset cleaned{};
  copySanitizedName(nameField.getText(), cleaned.name);
  voq_typed::show(nameField, ui::textFromField(cleaned.name));
  // The index counts from 0, while the heading shows it plus one.
  delegate.setPreset(read(), static_cast<unsigned>(presetIndex));
}

// ==== Listeners ====

void VOQPresetComponent::buttonClicked(juce::Button*) {
  // Among the edits only a switch changes which controls are enabled, so the slider, menu and name
  // callbacks do without this step.
  updateControlStates();
  parameterChanged();
}

void VOQPresetComponent::comboBoxChanged(juce::ComboBox*) { parameterChanged(); }

void VOQPresetComponent::sliderValueChanged(juce::Slider*) { parameterChanged(); }

void VOQPresetComponent::labelTextChanged(juce::Label* label) {
  if (label != &nameField) return;
  // The limit counts characters. Setting the text without notification keeps this callback from
  // being called again by its own change.
  nameField.setText(nameField.getText().substring(0, VOQ_NAME_MAX_LENGTH), juce::dontSendNotification);
  parameterChanged();
}
