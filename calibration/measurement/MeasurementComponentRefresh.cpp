// The Measurement page's refresh from the controller and its step guide.

#include <cmath>
#include <cstring>

#include "MeasurementComponent.h"
#include "position_pictures.h"
#include "ui/text.h"

namespace {

const char* const guideOffText =
    "Help gives you step-by-step guide through the process of making a \nmulti-point measurement.";

// withSubwoofers only affects step 3, where it adds a sentence on the sub overhead, a control
// showSubOverhead hides without subwoofers.
juce::String guideText(int step, bool withSubwoofers) {
  switch (step) {
    case 1:
      return "Step 1:\nChoose the measurement microphone positions. \n"
             "You can either select one of the presets or set up custom positions.";
    case 2:
      return "Step 2:\nChoose the soundcard input with the microphone connected \n"
             "and the soundcard output connecting to VOQ analog input.";
    case 3: {
      juce::String text =
          "Step 3:\nUse test sweep to determine VOQ volume setting and soundcard gains.\n"
          "Low cut is only used in the special case when a loudspeaker driver\n"
          "can not handle low frequencies.";
      if (withSubwoofers)
        text << " If the subwoofer is clearly too loud\nrelative to the other loudspeakers, increase sub "
                "overhead.";
      return text;
    }
    case 4:
      return "Step 4:\nMake sure your measurement microphone is set up vertically (pointing \n"
             "towards the ceiling). Place it at the first measurement position and \n"
             "start measuring by clicking the Measure button.";
    default:
      return guideOffText;
  }
}

// A name slot read up to its terminator, and no further than the slot's
// last character.
template <size_t Size>
juce::String slotText(const char (&slot)[Size]) {
  // The array reference lets Size come from the slot's declaration. With a slot of 32 bytes at
  // most 31 are passed on.
  return ui::textFromBytes(std::string_view(slot, Size - 1));
}

// "FL   low cut 80 Hz", "FL   lc 80 Hz, g -3 dB", "FL   gain 2 dB" or "FL":
// the tests round to the nearest integer, the numbers shown are cut toward
// zero.
juce::String speakerItemText(const juce::String& name, float lowCutHz, float gainDb) {
  // A low cut of 0.4 Hz rounds to 0 and is left out, while 79.6 Hz rounds to 80 and is shown as
  // 79. lround takes halves away from zero, so a gain of 0.5 dB counts as set and is shown as 0.
  const long lowCut = std::lround(lowCutHz), gain = std::lround(gainDb);
  const int lowCutShown = static_cast<int>(lowCutHz), gainShown = static_cast<int>(gainDb);
  if (lowCut != 0) {
    // A negative low cut fails this test and takes the long form even without a gain.
    if (lowCut > 0 && gain == 0) return name + "   low cut " + juce::String(lowCutShown) + " Hz";
    return name + "   lc " + juce::String(lowCutShown) + " Hz, g " + juce::String(gainShown) + " dB";
  }
  if (gain != 0) return name + "   gain " + juce::String(gainShown) + " dB";
  return name;
}

// The stored count is held to 0 to PROJECT_MAX_SPEAKERS, which keeps the loops over the
// per-speaker arrays within that maximum.
int speakerCountOf(const MeasurementSettings& m) {
  return juce::jlimit(0, int(PROJECT_MAX_SPEAKERS), m.nchan_spk);
}

}  // namespace

// Sets the enabled states first, then the values and lists. Controls set with dontSendNotification
// do not report the refresh back as a user edit.
void MeasurementComponent::updateGUI() {
  auto& m = settings();

  helpText.setEnabled(true);
  if (helpStep != 0) {
    helpButton.setEnabled(false);
    nextButton.setVisible(true);
    cancelButton.setVisible(true);
    // Steps count from 1 and mask bits from 0: step 3 gives 1 << 2 = 4, the bit of the test sweep
    // widgets. helpStep must not be negative, since the shift count would be negative too.
    setStepWidgetsEnabled(1u << (helpStep - 1));
    helpText.setText(guideText(helpStep, m.subs != 0), juce::dontSendNotification);
  } else {
    helpButton.setEnabled(true);
    nextButton.setVisible(false);
    cancelButton.setVisible(false);
    setStepWidgetsEnabled(255);
    helpText.setText(guideOffText, juce::dontSendNotification);
  }
  // Has to come after the lines above, which enable helpText and, with the guide off, helpButton;
  // placed earlier, it would be undone.
  if (measurementExists()) {
    helpButton.setEnabled(false);
    helpText.setEnabled(false);
  }

  // ComboBox reserves id 0 for no selection, so ids are the stored values plus one: custom
  // positions, preset 0, are item 1. The two arrangement boxes below shift their values the same
  // way.
  positionsBox.setSelectedId(m.mic_pos_preset + 1, juce::dontSendNotification);
  showPositionPicture(m.mic_pos_preset);
  micCount.setVisible(m.mic_pos_preset == 0);
  micNames.setVisible(m.mic_pos_preset == 0);

  // Held to what the chosen input device can record.
  const InputLimits limits = CALDelegate::soundCardInputLimits(m);
  // The ranges go in before the values, so the values meet the limits of the input device chosen
  // now, not those of an earlier refresh.
  inputOffset.setRange(0, limits.maxOffset, 1, 1, 0);
  speakerCount.setRange(1, 16, 1, 1, 0);
  micCount.setRange(1, limits.maxMicrophones, 1, 1, 0);
  inputOffset.setValue(m.input_offset);
  speakerCount.setValue(m.nchan_spk);
  micCount.setValue(m.nchan_mic);

  sweepLength.setValue(m.sweep_len_s, juce::dontSendNotification);
  sweepPad.setValue(m.sweep_pad_s, juce::dontSendNotification);
  wait.setValue(m.wait, juce::dontSendNotification);
  waitTestSweep.setValue(m.wait_test_sweep, juce::dontSendNotification);
  lowCut.setValue(testSpeakerLowCut(), juce::dontSendNotification);
  speakerGain.setValue(testSpeakerGain(), juce::dontSendNotification);
  outGain.setValue(m.gain_out_dB, juce::dontSendNotification);
  sweepGain.setValue(m.gain_sweep_dB, juce::dontSendNotification);

  updateLoudspeakerNamesText();
  updateMicrophoneNamesText();
  fillDeviceBoxes();
  fillSpeakerBox();
  micArrangementBox.setSelectedId(m.mic_each_position + 1, juce::dontSendNotification);
  speakerArrangementBox.setSelectedId(m.spk_each_position + 1, juce::dontSendNotification);
  showSubOverhead();
  resetTestSweepLevel();
  fillRoomBox();
  useMicCal.setToggleState(m.mic_cal_on != 0, juce::dontSendNotification);
}

// Enables one widget group per guide step: bit 0 positions and names, bit 1 sound devices, bit 2
// test sweep, bit 3 measuring. A group whose bit is missing is disabled, so nothing stays enabled
// from the step before.
void MeasurementComponent::setStepWidgetsEnabled(unsigned mask) {
  const auto enable = [](bool on, std::initializer_list<juce::Component*> widgets) {
    for (auto* widget : widgets) widget->setEnabled(on);
  };
  enable(mask & 1u, {&positionsPicture, &positionsBox, &positionsLabel, &micNames, &micCount, &speakerNames,
                     &speakerCount, &micArrangementBox, &speakerArrangementBox, &speakerPositionsLabel});
  enable(mask & 2u, {&audioDevicesLabel, &inputLabel, &inputOffsetLabel, &inputOffset, &outputLabel,
                     &inputBox, &outputBox});
  enable(mask & 4u, {&sweepLengthLabel,   &sweepLength,   &settingsLabel,  &subOverheadLabel, &subOverhead,
                     &speakerLabel,       &sweepPadLabel, &sweepPad,       &lowCutLabel,      &lowCut,
                     &speakerGainLabel,   &speakerGain,   &testSweepLabel, &startButton,      &speakerBox,
                     &testSweepPeak,      &outGainLabel,  &outGain,        &sweepGainLabel,   &sweepGain,
                     &waitTestSweepLabel, &waitTestSweep});
  const bool measureStep = (mask & 8u) != 0;
  // The room choice also needs at least two rooms; with one, fillRoomBox offers a single entry and
  // there is nothing to choose.
  enable(measureStep && settings().nrooms >= 2, {&roomLabel, &roomBox});
  enable(measureStep, {&measureLabel, &measureButton, &waitLabel, &wait});
}

// Presets 1 to 6 show their picture scaled into the button; custom
// positions hide it; any other value leaves it as it is.
void MeasurementComponent::showPositionPicture(int preset) {
  if (preset == 0) {
    positionsPicture.setVisible(false);
    return;
  }
  const auto png = positionPicturePng(preset);
  if (png.data == nullptr) return;
  const auto picture = juce::ImageCache::getFromMemory(png.data, static_cast<int>(png.size));
  // The button keeps its size and the picture is scaled to it in proportion. The two empty images
  // are for mouse-over and pressed, where ImageButton falls back to the normal one.
  positionsPicture.setImages(false, true, true, picture, 1.0f, juce::Colours::transparentBlack, {}, 1.0f,
                             juce::Colours::transparentBlack, {}, 1.0f, juce::Colours::transparentBlack);
  positionsPicture.setVisible(true);
}

void MeasurementComponent::fillDeviceBoxes() {
  const auto& state = controller.working();
  const auto& m = state.measurement;
  // names points to fixed-size character arrays, so names[i] keeps its size and slotText can
  // deduce it.
  const auto fill = [](juce::ComboBox& box, const char(*names)[PROJECT_DEVICE_NAME_SIZE], int count,
                       int listIndex) {
    box.clear(juce::dontSendNotification);
    for (int i = 0; i < juce::jlimit(0, int(PROJECT_DEVICE_SLOTS), count); ++i)
      box.addItem(slotText(names[i]), i + 1);
    // List index 0 is id 1; an index of -1 becomes id 0, which leaves the box without a selection.
    box.setSelectedId(listIndex + 1, juce::dontSendNotification);
  };
  fill(inputBox, state.input_device_names, state.n_input_devices, m.input_list_index);
  fill(outputBox, state.output_device_names, state.n_output_devices, m.output_list_index);
  fill(headphoneBox, state.output_device_names, state.n_output_devices, m.headphone_list_index);
}

void MeasurementComponent::fillSpeakerBox() {
  const auto& m = settings();
  speakerBox.clear(juce::dontSendNotification);
  for (int i = 0; i < speakerCountOf(m); ++i)
    speakerBox.addItem(speakerItemText(slotText(m.names_spk[i]), m.low_cut_spk_Hz[i], m.gain_spk_dB[i]),
                       i + 1);
  speakerBox.setSelectedId(m.spk_test_sweep + 1, juce::dontSendNotification);
}

// One "Room 1" for a single room, else each room's loudspeaker names. The
// framework's lists hold no empty item: a room without loudspeakers is not
// offered.
void MeasurementComponent::fillRoomBox() {
  const auto& m = settings();
  roomBox.clear(juce::dontSendNotification);
  if (m.nrooms <= 1) {
    roomBox.addItem("Room 1", 1);
    roomBox.setSelectedId(1, juce::dontSendNotification);
    return;
  }
  for (int r = 0; r < juce::jmin(m.nrooms, int(PROJECT_MAX_ROOMS)); ++r) {
    // rooms[r] is a bit mask over the loudspeakers: 5, binary 101, lists the first and the third.
    juce::StringArray names;
    for (int j = 0; j < speakerCountOf(m); ++j)
      if ((m.rooms[r] >> j) & 1u) names.add(slotText(m.names_spk[j]));
    const auto text = names.joinIntoString(", ");
    // The id follows the room's index, not its place in the list. If the second of three rooms is
    // skipped, the entries have ids 1 and 3, and m.room + 1 still finds the right one.
    if (text.isNotEmpty()) roomBox.addItem(text, r + 1);
  }
  roomBox.setSelectedId(m.room + 1, juce::dontSendNotification);
}

// Shown only with subwoofers and a sub overhead that applies; hidden it
// holds 0, which the write-back then stores.
void MeasurementComponent::showSubOverhead() {
  const auto& m = settings();
  const bool shown = m.subs != 0 && !(m.sub_overhead_dB > 96.0f);
  subOverhead.setVisible(shown);
  subOverheadLabel.setVisible(shown);
  // Unlike the silent updates in updateGUI, this one notifies, and asynchronously: the listener
  // runs after the refresh has returned, not in the middle of it.
  subOverhead.setValue(shown ? m.sub_overhead_dB : 0.0, juce::sendNotificationAsync);
}

float MeasurementComponent::testSpeakerLowCut() const {
  const auto& m = controller.working().measurement;
  // Rejects negative indexes too. The limit is the maximum and not nchan_spk, so an index beyond
  // the current count still gives the value stored there.
  return juce::isPositiveAndBelow(m.spk_test_sweep, int(PROJECT_MAX_SPEAKERS))
             ? m.low_cut_spk_Hz[m.spk_test_sweep]
             : 0.0f;
}

float MeasurementComponent::testSpeakerGain() const {
  const auto& m = controller.working().measurement;
  // Same index rule as testSpeakerLowCut, so the two values come from the same loudspeaker or are
  // both 0.
  return juce::isPositiveAndBelow(m.spk_test_sweep, int(PROJECT_MAX_SPEAKERS))
             ? m.gain_spk_dB[m.spk_test_sweep]
             : 0.0f;
}

void MeasurementComponent::updateLoudspeakerNamesText() {
  const auto& m = settings();
  juce::StringArray names;
  for (int i = 0; i < speakerCountOf(m); ++i) names.add(slotText(m.names_spk[i]));
  speakerNames.setText(names.joinIntoString(", "), false);
}

void MeasurementComponent::updateMicrophoneNamesText() {
  const auto& m = settings();
  juce::StringArray names;
  // Limits the count as speakerCountOf does for loudspeakers, against the microphones' own
  // maximum.
  for (int i = 0; i < juce::jlimit(0, int(PROJECT_MAX_MICS), m.nchan_mic); ++i)
    names.add(slotText(m.names_mic[i]));
  micNames.setText(names.joinIntoString(", "), false);
}
