/*
 * Builds the tab for the binaural playback settings and keeps it in step with the controller's
 * project. A table of numbered controls is turned into widgets by the constructor, which then
 * gives them ranges and units and registers the tab with the controller. From there on widgets are
 * reached through child() by number and type, so the numbers, the tables and the types asked for
 * have to agree. updateGUI copies the working settings into the widgets without notification and
 * ends with updateControlStates, which works out from the same settings what may be operated.
 * Edits travel the other way as a whole settings block through apply.
 */
#include "NoiseComponent.h"

#include <algorithm>

#include "CALProgramState.h"
#include "NoiseFields.h"
#include "ui/text.h"
#include "widgets/double_slider.h"
#include "widgets/label_value.h"
#include "widgets/slider_with_end_points.h"

namespace {

using namespace panels;
using N = NoiseComponent;

constexpr auto kRight = juce::Justification::centredRight;
// The ring character U+02DA serves as the degree sign behind the three orientation sliders. It is
// built from its code point, so it does not depend on the encoding of the source.
const juce::String kRing = juce::String::charToString(static_cast<juce::juce_wchar>(0x02DA));

Control leftLabel(int number, const char* text, const char* name, juce::Rectangle<int> bounds) {
  return label(number, text, bounds, kLeft).named(name);
}
Control rightLabel(int number, const char* text, const char* name, juce::Rectangle<int> bounds) {
  return label(number, text, bounds, kRight).named(name);
}
// The small caption beside a subwoofer setting: right-aligned, so that its text ends next to the
// control it belongs to.
Control small(int number, const char* text, juce::Rectangle<int> bounds) {
  return rightLabel(number, text, "label", bounds).font(13);
}
Control value(int number, const char* text, juce::Rectangle<int> bounds) {
  return valueLabel(number, text, bounds).named("value");
}
// The lower limit is left to the caller because it differs: the main gains start at -21 dB and the
// road noise gains at -13 dB, while both end at 12 dB in steps of 1.
Control subGain(int number, juce::Rectangle<int> bounds, double minimum) {
  return sliderWithEndPoints(number, bounds, minimum, 12, 1, " dB", juce::String("Off")).named("slider");
}
// The delay runs from -400 to 0 ms, so it is zero or negative. It passes no special text where the
// gain sliders pass "Off".
Control subDelay(int number, juce::Rectangle<int> bounds) {
  return sliderWithEndPoints(number, bounds, -400, 0, 1, " ms", std::nullopt).named("slider");
}
// Covers a full turn from -180 to 180 degrees in whole steps, the same for yaw, pitch and roll.
Control orientation(int number, juce::Rectangle<int> bounds) {
  return slider(number, bounds, -180, 180, 1, kRing).named("volume slider").textBox(55);
}
Control meter(int number, const char* text, juce::Rectangle<int> bounds) {
  return label(number, text, bounds, kLeft).named("label").font(13);
}

// Each row ties a number to a kind of widget, its first text and its place within the tab's 1200
// by 500 area. The kind matters later: child() is asked for a slider, button or LabelValue under
// these numbers, so changing a row's kind means changing its uses too. Texts such as "-6.2 dB" are
// starting texts and not settings.
std::vector<Control> auralizationControls() {
  return {
      comboBox(N::micLBox, {155, 61, 80, 24}).named("mic L combo box"),
      toggle(N::referenceToggle, "Stereo Reference", {31, 141, 140, 24}).named("reference toggle button"),
      rightLabel(N::micLLabel, "Ear Pos L", "mic L label", {71, 61, 80, 24}),
      slider(N::referenceGainSlider, {183, 143, 225, 24}, -30, 10, 0.5, " dB").named("reference gain slider"),
      comboBox(N::micRBox, {275, 61, 80, 24}).named("mic R combo box"),
      rightLabel(N::micRLabel, "R", "mic R label", {243, 61, 20, 24}),
      toggle(N::bypassToggle, "Bypass", {477, 65, 68, 20}).named("hrtf bypass toggle button"),
      rightLabel(N::micRDelayLabel, "Mic R delay", "mic R delay label", {223, 93, 80, 24}),
      comboBox(N::presetBox, {77, 21, 308, 24},
               {"Auralization 1", "Auralization 2", "Auralization 3", "Auralization 4"})
          .named("auralization combo box")
          .withTooltip("Select auralization preset"),
      toggle(N::hrtfEqToggle, "Front/Back/Top/Bottom EQ", {477, 85, 196, 20}).named("hrtf eq toggle button"),
      rightLabel(N::micDistanceLabel, "Mic LR dist", "mic LR distance label", {55, 93, 96, 24}),
      toggle(N::trackingToggle, "Head Tracking", {33, 245, 123, 24}).named("tracking toggle button"),
      slider(N::rangeSlider, {203, 245, 200, 24}, 0, 180, 1, " deg").named("range slider"),
      leftLabel(N::presetLabel, "Preset", "preset label", {25, 21, 50, 24}),
      leftLabel(N::hrtfLabel, "HRTF", "hrtf label", {425, 62, 50, 24}),
      rightLabel(N::tuningLabel, "Tuning", "tuning label", {147, 273, 56, 23}).font(13),
      slider(N::tuningSlider, {203, 273, 200, 23}, 0, 1, 0.1).named("tuning slider"),
      leftLabel(N::comPortLabel, "COM port", "com port", {59, 303, 72, 19}),
      valueLabel(N::trackingPortValue, "6", {135, 303, 32, 19}).named("tracking port"),
      leftLabel(N::yawReadOut, "0", "text Tracker 1", {195, 303, 40, 19}),
      leftLabel(N::pitchReadOut, "0", "text Tracker 2", {243, 303, 40, 19}),
      leftLabel(N::rollReadOut, "0", "text Tracker 3", {291, 303, 40, 19}),
      custom(N::windowSlider,
             [] {
               // The double slider has no helper of its own, so the row supplies a function that
               // creates it. Its name is set here, while units, thumb gap and ranges follow in the
               // constructor and updateGUI.
               auto window = std::make_unique<DoubleSlider>();
               window->setName("Min/Max Freq");
               return window;
             },
             {513, 20, 240, 24}),
      leftLabel(N::windowLabel, "RIR Window", "label", {425, 20, 84, 24}),
      rightLabel(N::lowShelfLabel, "LS", "label", {167, 188, 30, 20}),
      value(N::lowShelfGain, "-6.2 dB", {208, 188, 60, 20}),
      value(N::lowShelfFrequency, "105 Hz", {272, 188, 60, 20}),
      rightLabel(N::highShelfLabel, "HS", "label", {167, 212, 30, 20}),
      value(N::highShelfGain, "2.1 dB", {208, 212, 60, 20}),
      value(N::highShelfFrequency, "2500 Hz", {272, 212, 60, 20}),
      value(N::micDistanceValue, "200 mm", {155, 93, 60, 24}),
      value(N::micRDelayValue, "-1.3 ms", {307, 93, 60, 24}),
      toggle(N::headphoneEqToggle, "Headphones EQ", {31, 186, 128, 24}),
      rightLabel(N::rangeLabel, "Range", "range label", {155, 245, 48, 24}).font(13),
      toggle(N::swapToggle, "LR Swap", {477, 105, 80, 20}),
      toggle(N::brirToggle, "BRIR", {477, 125, 60, 20}),
      toggle(N::brirNormToggle, "BRIR adv nrm", {477, 145, 116, 20}),
      toggle(N::sub1Toggle, "Subwoofer", {431, 174, 100, 24}).named("tracking toggle button"),
      subGain(N::sub1Gain, {499, 197, 200, 24}, -21),
      small(N::sub1GainLabel, "Gain", {439, 196, 60, 24}),
      small(N::sub1LowpassLabel, "Lowpass", {471, 245, 80, 24}),
      small(N::sub1RatioLabel, "Compr Ratio", {471, 297, 80, 20}),
      value(N::sub1Ratio, "3.0", {567, 297, 50, 20}).font(13),
      small(N::sub1ThresholdLabel, "Compr Thr", {471, 273, 80, 20}),
      value(N::sub1Threshold, "-20 dB", {559, 273, 50, 20}).font(13),
      small(N::sub1LimiterLabel, "Limiter Thr", {470, 321, 80, 20}),
      value(N::sub1Limiter, "-20 dB", {558, 321, 60, 20}).font(13),
      value(N::sub1Lowpass, "60 Hz", {563, 247, 50, 20}).font(13),
      toggle(N::sub2Toggle, "2nd Subwoofer", {728, 174, 145, 24}).named("tracking toggle button"),
      subGain(N::sub2Gain, {795, 197, 200, 24}, -21),
      small(N::sub2GainLabel, "Gain", {735, 196, 60, 24}),
      small(N::sub2LowpassLabel, "Lowpass", {767, 245, 80, 24}),
      small(N::sub2RatioLabel, "Compr Ratio", {767, 297, 80, 20}),
      value(N::sub2Ratio, "3.0", {863, 297, 50, 20}).font(13),
      small(N::sub2ThresholdLabel, "Compr Thr", {767, 273, 80, 20}),
      value(N::sub2Threshold, "-20 dB", {855, 273, 50, 20}).font(13),
      small(N::sub2LimiterLabel, "Limiter Thr", {766, 321, 80, 20}),
      value(N::sub2Limiter, "-20 dB", {854, 321, 60, 20}).font(13),
      value(N::sub2Lowpass, "60 Hz", {859, 247, 50, 20}).font(13),
      subGain(N::sub1RoadGain, {499, 345, 200, 24}, -13),
      small(N::sub1RoadLabel, "Roadnoise\nGain", {436, 344, 68, 28}),
      subGain(N::sub2RoadGain, {799, 345, 200, 24}, -13),
      small(N::sub2RoadLabel, "Roadnoise\nGain", {736, 342, 68, 28}),
      rightLabel(N::pitchLabel, "pitch", "new label", {751, 108, 40, 20}),
      rightLabel(N::yawLabel, "yaw", "new label", {751, 87, 40, 20}),
      rightLabel(N::rollLabel, "roll", "new label", {751, 128, 40, 20}),
      orientation(N::yawSlider, {788, 90, 200, 20}),
      orientation(N::pitchSlider, {788, 110, 200, 20}),
      orientation(N::rollSlider, {788, 130, 200, 20}),
      toggle(N::rotationToggle, "Rotation", {728, 62, 100, 24}),
      meter(N::sub1PeakMeter, "Peak: 0 dB", {536, 174, 96, 24}),
      meter(N::sub2PeakMeter, "Peak: 0 dB", {861, 175, 96, 24}),
      meter(N::sub1FirstGainMeter, "Gain: 0 dB", {616, 270, 96, 24}),
      meter(N::sub2FirstGainMeter, "Gain: 0 dB", {916, 270, 96, 24}),
      meter(N::sub1SecondGainMeter, "Gain: 0 dB", {616, 294, 96, 24}),
      meter(N::sub2SecondGainMeter, "Gain: 0 dB", {916, 294, 96, 24}),
      subDelay(N::sub1Delay, {499, 221, 200, 24}),
      small(N::sub1DelayLabel, "Delay", {439, 220, 60, 24}),
      subDelay(N::sub2Delay, {795, 221, 200, 24}),
      small(N::sub2DelayLabel, "Delay", {735, 220, 60, 24}),
      leftLabel(N::rateReadOut, "0", "text Tracker 4", {336, 303, 40, 19}),
      label(N::readOutCaption, "yaw        pitch        roll        rate", {172, 320, 208, 23},
            juce::Justification::centred)
          .named("tuning label")
          .font(13),
      leftLabel(N::trackerStatus, "No tracker", "tracker status", {31, 273, 116, 23}).font(13),
  };
}

const Style kTabStyle{"slider", "label", "toggle button", "combo box", 15.0f, 60};

// The number format of one value label: its limits and step, the decimals shown and the unit put
// behind the number.
struct ValueFormat {
  int number;
  double minimum, maximum, step;
  int decimals;
  const char* suffix;
};

// Each number here has to belong to a value label, since the constructor fetches it as a
// LabelValue. Decimals follow the step: 0.1 is shown with one decimal, steps of 1 and 10 with
// none. A smaller step needs more decimals, or neighbouring values would look alike.
const ValueFormat kValueFormats[] = {
    {N::trackingPortValue, 0, 65, 1, 0, ""},
    {N::lowShelfGain, -12, 12, 0.1, 1, " dB"},
    {N::lowShelfFrequency, 40, 500, 1, 0, " Hz"},
    {N::highShelfGain, -12, 12, 0.1, 1, " dB"},
    {N::highShelfFrequency, 1000, 10000, 10, 0, " Hz"},
    {N::micDistanceValue, 0, 400, 1, 0, " mm"},
    {N::micRDelayValue, -10, 10, 0.1, 1, " ms"},
    {N::sub1Ratio, 1, 9, 0.1, 1, ""},
    {N::sub1Threshold, -80, 0, 1, 0, " dB"},
    {N::sub1Limiter, -80, 0, 1, 0, " dB"},
    {N::sub1Lowpass, 20, 200, 1, 0, " Hz"},
    {N::sub2Ratio, 1, 9, 0.1, 1, ""},
    {N::sub2Threshold, -80, 0, 1, 0, " dB"},
    {N::sub2Limiter, -80, 0, 1, 0, " dB"},
    {N::sub2Lowpass, 20, 200, 1, 0, " Hz"},
};

}  // namespace

NoiseComponent::NoiseComponent(CALDelegate& controller) : delegate(controller) {
  // Has to come before everything below, as each child() call looks up a widget created here. The
  // tab itself is passed as listener for all four kinds of event.
  controls = std::make_unique<PanelControls>(*this, auralizationControls(), kTabStyle,
                                             Listeners{this, this, this, this});
  for (const ValueFormat& f : kValueFormats) {
    auto& v = child<LabelValue>(f.number);
    v.setSuffix(f.suffix);  // first: the first texts carry the unit
    v.setRange(f.minimum, f.maximum, f.step, 1, f.decimals);
  }
  child<LabelValue>(micDistanceValue).setMinimumText("?");
  auto& window = child<DoubleSlider>(windowSlider);
  window.minLabel->setSuffix(" ms");
  window.maxLabel->setSuffix(" ms");
  window.setThumbGap(1);
  // The inner slider is a component of its own inside the double slider, so the tab adds itself to
  // it directly in order to hear when the thumbs move.
  window.slider->addListener(this);
  // Walks the child numbers as one unbroken run and picks by range, so it depends on the order in
  // which the header declares them. A number inserted between swapToggle and sub2RoadLabel, for
  // instance, is hidden as well without being named here.
  for (int hidden = comPortLabel; hidden <= readOutCaption; ++hidden) {
    const bool stays = hidden == comPortLabel || hidden == trackingPortValue ||
                       (hidden >= swapToggle && hidden <= sub2RoadLabel) ||
                       (hidden >= sub1Delay && hidden <= sub2DelayLabel);
    // The tracker read-outs start hidden like the first group, but updateGUI shows them whenever
    // it finds the test signal playing and hides them again when it is not.
    const bool readOut = (hidden >= yawReadOut && hidden <= rollReadOut) || hidden >= rateReadOut;
    if (stays || readOut) child<juce::Component>(hidden).setVisible(false);
  }
  trackerDriver.addListener(this);
  setSize(1200, 500);
  // Registration comes last, when widgets, ranges and size are in place, so whatever the
  // controller does with the tab from now on finds it complete.
  delegate.registerComponent(this);
}

NoiseComponent::~NoiseComponent() {
  // No report may reach the tab once it starts coming apart.
  trackerDriver.closePorts();
  // The pointer is cleared only if it still refers to this tab. If another one has registered in
  // the meantime, its entry must survive this destructor.
  if (delegate.noiseComponent == this) delegate.noiseComponent = nullptr;
  // Destroys the widgets here, while the tab's other members and its listener bases still exist,
  // and not later during the destruction of members.
  controls.reset();
  stopTimer(readOutTimer);
  stopTimer(repaintTimer);
}

void NoiseComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff333333)); }

// Hands over the complete block and not a single field, so the caller has to start from a copy of
// the current settings and change what it needs; a freshly made block would overwrite all the
// others.
void NoiseComponent::apply(const NoiseSettings& noise) { delegate.setNoiseSettings(noise); }

void NoiseComponent::updateGUI() {
  const ProjectState& s = delegate.working();
  const NoiseSettings& noise = s.noise;
  // This index addresses the per-preset arrays below. The preset box further down uses the stored
  // auralization_select instead, because there -1 has a meaning: it becomes id 0, no selection.
  const int sel = noiseFields::presetIndex(noise);
  // The tab listens to its own widgets, so a notification from a refresh would come back as an
  // edit and be applied to the project.
  constexpr auto quiet = juce::dontSendNotification;

  // The channel count is held within the size of names_mic before it bounds the loop. A count of 0
  // or less leaves both microphone boxes empty.
  const int mics = std::clamp<int>(s.measurement.nchan_mic, 0, PROJECT_MAX_MICS);
  for (int box : {micLBox, micRBox}) {
    auto& combo = child<juce::ComboBox>(box);
    combo.clear(quiet);
    for (int m = 0; m < mics; ++m) combo.addItem(ui::textFromField(s.measurement.names_mic[m]), m + 1);
    // Ids are the microphone index plus 1, as JUCE reserves 0 for no selection. Microphone 0 is
    // thus id 1, and a stored -1 shows an empty box.
    combo.setSelectedId((box == micLBox ? noise.mic_L[sel] : noise.mic_R[sel]) + 1, quiet);
  }
  auto& presets = child<juce::ComboBox>(presetBox);
  presets.clear(quiet);
  // Switched-off presets are skipped, but the id keeps the slot: with slots 0 and 3 on, the rows
  // have ids 1 and 4.
  for (int k = 0; k < PROJECT_PRESETS; ++k)
    if (noise.auralization_on[k] != 0) presets.addItem(ui::textFromField(noise.auralization_name[k]), k + 1);
  // The last two rows are commands and not presets. Their ids have to differ from each other and
  // from 1 to PROJECT_PRESETS, so that a choice can be told from a slot.
  presets.addItem(TRANS("Edit Presets..."), editPresetsItem);
  presets.addItem(TRANS("Copy Presets..."), copyPresetsItem);
  presets.setSelectedId(noise.auralization_select + 1, quiet);

  auto& window = child<DoubleSlider>(windowSlider);
  const float longest = s.main.ir_len_max_ms;
  // Ranges are set before values, so that the values are not measured against the limits of the
  // previous project. With a longest response of 500 ms the slider runs from -20 to 500, the start
  // label from -20 to 300 and the stop label from -19 to 500; the lower ends differ by the thumb
  // gap of 1.
  window.setRange(-20, longest);
  window.setMinLabelRange(-20, 300, 0.1);
  window.setMaxLabelRange(-19, longest, 0.1, 1);
  window.minLabel->setValue(noise.auralization_ir_start_ms);
  window.maxLabel->setValue(noise.auralization_ir_stop_ms);
  // The last argument lets one thumb push the other. Going from a window of 0 to 50 to one of 80
  // to 200, the start moves to 80 and takes the stop along, which the next line sets to 200.
  // Without it the start would be held at 50.
  window.slider->setMinValue(noise.auralization_ir_start_ms, quiet, true);
  window.slider->setMaxValue(noise.auralization_ir_stop_ms, quiet, true);

  NoiseSettings fields = noise;  // the field accessors take a block they may write
  // The tables in noiseFields link a child to its field, so a new setting of these kinds needs a
  // table row and no further line here. The accessor also gets the preset index, for fields that
  // exist once per preset.
  for (const auto& t : noiseFields::toggles())
    child<juce::Button>(t.child).setToggleState(*t.field(fields, sel) != 0, quiet);
  for (const auto& f : noiseFields::sliders())
    child<juce::Slider>(f.child).setValue(*f.field(fields, sel), quiet);
  for (const auto& f : noiseFields::values()) child<LabelValue>(f.child).setValue(*f.field(fields, sel));
  // The orientation sliders show the controller's current head angles and not a value from the
  // noise settings, so they are filled outside the tables.
  const HeadAngles head = delegate.headAngles.read();
  child<juce::Slider>(yawSlider).setValue(head.yawDeg, quiet);
  child<juce::Slider>(pitchSlider).setValue(head.pitchDeg, quiet);
  child<juce::Slider>(rollSlider).setValue(head.rollDeg, quiet);

  const auto show = [this](std::initializer_list<int> children, bool visible) {
    for (int c : children) child<juce::Component>(c).setVisible(visible);
  };
  const std::initializer_list<int> readOuts{readOutCaption, yawReadOut, pitchReadOut, rollReadOut,
                                            rateReadOut};
  const std::initializer_list<int> meters{sub1PeakMeter,      sub2PeakMeter,       sub1FirstGainMeter,
                                          sub2FirstGainMeter, sub1SecondGainMeter, sub2SecondGainMeter};
  if (delegate.testSignalPlays()) {
    // The read-out timer is started only when it is not yet running, because startTimer on a
    // running one begins its interval anew and frequent refreshes could keep it from firing.
    if (!isTimerRunning(readOutTimer)) startTimer(readOutTimer, readOutIntervalMs);
    show(readOuts, true);
    // The subwoofer meters need more than a playing signal: they appear in stereo playback mode
    // with save_binaural set. Once the signal has stopped, the branch below hides them together
    // with the read-outs.
    if (noise.mode == noiseModeStereoPlayback && noise.save_binaural != 0) show(meters, true);
  } else {
    if (isTimerRunning(readOutTimer)) stopTimer(readOutTimer);
    show(readOuts, false);
    show(meters, false);
  }
  // Enabling follows once the widgets hold the new values. The method reads the working settings
  // itself, so it needs nothing from this one and can be called on its own.
  updateControlStates();
}

void NoiseComponent::updateControlStates() {
  const NoiseSettings& noise = delegate.working().noise;
  const int sel = noiseFields::presetIndex(noise);
  const bool stereoBinaural = noise.mode == noiseModeStereoPlayback && noise.save_binaural != 0;
  const bool active = playsBinaurally(noise);
  const bool tracking = noise.tracking != 0;
  const auto enable = [this](std::initializer_list<int> children, bool on) {
    for (int c : children) child<juce::Component>(c).setEnabled(on);
  };
  // The group that depends on nothing but binaural playback. The calls further down narrow this by
  // one more condition each, and the last two take back what was enabled here or just below.
  enable({presetLabel, presetBox, micLLabel, micRLabel, micLBox, micRBox, referenceToggle,
          referenceGainSlider, hrtfLabel, bypassToggle, hrtfEqToggle, swapToggle, brirToggle, brirNormToggle,
          headphoneEqToggle, windowLabel, windowSlider},
         active);
  // Distance and delay describe a pair, so they need two different microphones. With the same
  // index chosen for left and right, both values are greyed out.
  enable({micDistanceLabel, micDistanceValue, micRDelayLabel, micRDelayValue},
         active && noise.mic_L[sel] != noise.mic_R[sel]);
  enable({lowShelfLabel, highShelfLabel, lowShelfGain, lowShelfFrequency, highShelfGain, highShelfFrequency},
         active && noise.hp_eq != 0);
  // Tracking and manual rotation exclude each other: rotation locks this toggle, and tracking
  // locks the rotation toggle and the angle sliders below. The user has to switch one off before
  // the other can be switched on.
  enable({trackingToggle}, active && noise.rotation == 0);
  enable({readOutCaption, yawReadOut, pitchReadOut, rollReadOut, rateReadOut}, active && tracking);
  // Range and tuning ask for headphones mode itself and not just for binaural playback, so they
  // stay grey in stereo playback even with tracking on.
  enable({rangeLabel, rangeSlider, tuningLabel, tuningSlider}, noise.mode == noiseModeHeadphones && tracking);
  enable({rotationToggle, yawLabel, pitchLabel, rollLabel, yawSlider, pitchSlider, rollSlider},
         active && !tracking);
  // In headphones mode the subwoofer controls are not touched and keep the state of the last call
  // made in another mode.
  if (noise.mode != noiseModeHeadphones) {
    const bool sub1 = stereoBinaural && noise.binaural_sub_on != 0;
    const bool sub2 = stereoBinaural && noise.binaural_sub2_on != 0;
    // The toggle follows the mode alone, while the settings behind it also need the subwoofer to
    // be on. If both hung on binaural_sub_on, a subwoofer once switched off could not be switched
    // on again.
    enable({sub1Toggle}, stereoBinaural);
    enable({sub1Gain, sub1GainLabel, sub1LowpassLabel, sub1RatioLabel, sub1Ratio, sub1ThresholdLabel,
            sub1Threshold, sub1LimiterLabel, sub1Limiter, sub1Lowpass, sub1RoadGain, sub1RoadLabel, sub1Delay,
            sub1DelayLabel, sub1PeakMeter, sub1FirstGainMeter, sub1SecondGainMeter},
           sub1);
    // The second subwoofer can be switched only while the first is on.
    enable({sub2Toggle}, sub1);
    enable({sub2Gain, sub2GainLabel, sub2LowpassLabel, sub2RatioLabel, sub2Ratio, sub2ThresholdLabel,
            sub2Threshold, sub2LimiterLabel, sub2Limiter, sub2Lowpass, sub2RoadGain, sub2RoadLabel, sub2Delay,
            sub2DelayLabel, sub2PeakMeter, sub2FirstGainMeter, sub2SecondGainMeter},
           sub2);
  }
  // Has to come after the microphone group above, which may just have enabled the delay: during
  // stereo playback it stays locked until the test signal stops.
  if (delegate.testSignalPlays() && noise.mode == noiseModeStereoPlayback)
    enable({micRDelayLabel, micRDelayValue}, false);
  // Stands after the first group for the same reason: while the controller is comparing, the
  // preset must not be changed, even though binaural playback would allow it.
  if (delegate.comparing()) enable({presetLabel, presetBox}, false);
}
