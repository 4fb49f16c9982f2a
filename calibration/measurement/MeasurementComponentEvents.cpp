// What the Measurement page does with the user's edits: the handlers that
// hand them to the controller, the confirmations in their way, the name
// editors and the level display.

#include <cmath>
#include <cstring>
#include <string>

#include "CALPreferences.h"
#include "MeasurementComponent.h"
#include "MicCalibrationFile.h"
#include "name_slot.h"
#include "ui/services.h"
#include "ui/text.h"

namespace {

const char* const noLevelText = "Peak: --- dBfs";

bool askToDeleteMeasurement() {
  return ui::askOkCancel(ui::Icon::info, "Measuring", "Are you sure you want to delete existing measurement?",
                         "Continue", "Cancel");
}

juce::String levelText(const char* format, float peakDbfs) {
  return juce::String::formatted(format, peakDbfs);
}

// The test-sweep meter (kinds below 10): a subwoofer's sweep (kind 1) is
// never reported missing or low, only too high.
juce::String testSweepLevelText(int kind, float peak) {
  if (peak > 110.0f) return "SOUND CARD ISSUE !";
  if (peak > 96.0f) return noLevelText;
  if (kind == MeasurementComponent::subwooferMeter)
    return levelText(peak > -4.0f ? "HIGH MIC LEVEL ! (%4.1f dBfs)" : "Peak: %4.1f dBfs", peak);
  if (kind == MeasurementComponent::loudspeakerMeter) {
    if (peak < -60.0f) return "NO SIGNAL !";
    if (peak < -20.0f) return levelText("LOW MIC LEVEL ! (%4.1f dBfs)", peak);
    if (peak > -4.0f) return levelText("HIGH MIC LEVEL ! (%4.1f dBfs)", peak);
  }
  return levelText("Peak: %4.1f dBfs", peak);
}

// The measurement meter (kinds 10 and above): a measured position always
// shows its number.
juce::String measurementLevelText(int kind, float peak) {
  if (kind == MeasurementComponent::positionMeter) return levelText("Peak: %4.1f dBfs", peak);
  if (peak > 96.0f) return noLevelText;
  if (peak < -40.0f) return levelText("Peak: low level (%4.1f dBfs)", peak);
  if (peak > -2.0f) return levelText("Peak: high level (%4.1f dBfs)", peak);
  return levelText("Peak: %4.1f dBfs", peak);
}

// Splits the text at commas into trimmed names stored from slot 0, as many
// as there are slots; a name longer than its slot is cut before the first
// character that does not fit. Slots past the last name keep their text.
// The warnings of the names cut, each named as the `entry` ("position",
// "loudspeaker") of its number.
template <size_t slots>
juce::StringArray parseNames(const juce::String& text, char (&names)[slots][PROJECT_NAME_SIZE],
                             const std::string& entry) {
  juce::StringArray cuts;
  juce::String rest = text;
  for (size_t i = 0; rest.isNotEmpty() && i < slots; ++i) {
    const int comma = rest.indexOfChar(',');
    const std::string name = (comma < 0 ? rest : rest.substring(0, comma)).trim().toStdString();
    if (storeNameInSlot(names[i], name.c_str(), name.size())) {
      // Trimmed again, as the editor's text would be when next read.
      for (size_t end = strnlen(names[i], PROJECT_NAME_SIZE); end > 0 && names[i][end - 1] == ' ';)
        names[i][--end] = '\0';
      cuts.add(ui::textFromBytes(nameCutWarning(name, entry + " " + std::to_string(i + 1), names[i])));
    }
    rest = comma < 0 ? juce::String() : rest.substring(comma + 1);
  }
  return cuts;
}

// Said once the names are stored and shown.
void showCutNames(const juce::StringArray& cuts) {
  if (!cuts.isEmpty()) ui::showMessage(ui::Icon::warning, "Warning", cuts.joinIntoString("\n"));
}

// Why a microphone calibration file is not taken.
juce::String micCalRefusal(MicCalReading reading, const juce::String& fileName, const std::string& why) {
  switch (reading) {
    case MicCalReading::notOpened:
      return fileName + " " + (why.empty() ? juce::String("could not be read") : ui::textFromBytes(why)) +
             ".";
    case MicCalReading::tooManyLines:
      return fileName + " has more than " + juce::String(MIC_CAL_MAX_LINES) + " data lines.";
    case MicCalReading::noDataLine:
    case MicCalReading::loaded:
      break;
  }
  return "No line of " + fileName + " holds a frequency and a level.";
}

}  // namespace

// ==== Level display ====

void MeasurementComponent::showPeakLevel(int meterKind, float peakDbfs) {
  if (meterKind < submissionMeter) {
    testSweepPeak.setText(testSweepLevelText(meterKind, peakDbfs), juce::dontSendNotification);
    return;
  }
  measurePeak.setText(measurementLevelText(meterKind, peakDbfs), juce::dontSendNotification);
  resetTestSweepLevel();
}

void MeasurementComponent::resetTestSweepLevel() {
  testSweepPeak.setText(noLevelText, juce::dontSendNotification);
}

// ==== Device lists ====

void MeasurementComponent::mouseUp(const juce::MouseEvent& event) {
  for (auto* box : {&inputBox, &outputBox, &headphoneBox}) {
    if (event.eventComponent == box || event.eventComponent == box->getChildComponent(0)) {
      controller.rescanWorkingSoundDevices(controller.testSignalPlays() || controller.bufferPlays());
      updateGUI();
      return;
    }
  }
}

// A device is not changed while a test signal plays: the list shows the
// stored one again.
void MeasurementComponent::deviceBoxChanged(juce::ComboBox& box) {
  MeasurementSettings m = settings();
  int& listIndex = &box == &inputBox    ? m.input_list_index
                   : &box == &outputBox ? m.output_list_index
                                        : m.headphone_list_index;
  if (testSignalPlays()) {
    box.setSelectedId(listIndex + 1, juce::dontSendNotification);
    return;
  }
  listIndex = box.getSelectedId() - 1;
  controller.selectSoundDevices(m);
  if (&box != &inputBox) resetTestSweepLevel();
}

// ==== Combo boxes ====

void MeasurementComponent::comboBoxChanged(juce::ComboBox* box) {
  MeasurementSettings m = settings();
  const int id = box->getSelectedId();
  if (box == &inputBox || box == &outputBox || box == &headphoneBox) {
    deviceBoxChanged(*box);
    return;
  }
  if (box == &speakerBox) {
    m.spk_test_sweep = id - 1;
    applySettings(m);
    lowCut.setValue(testSpeakerLowCut(), juce::sendNotificationAsync);
    speakerGain.setValue(testSpeakerGain(), juce::sendNotificationAsync);
  } else if (box == &positionsBox) {
    positionPresetChanged(id);
  } else if (box == &roomBox) {
    m.room = id - 1;
    applySettings(m);
  }
  resetTestSweepLevel();
}

void MeasurementComponent::positionPresetChanged(int id) {
  if (measurementExists() && !askToDeleteMeasurement()) {
    positionsBox.setSelectedId(settings().mic_pos_preset + 1, juce::dontSendNotification);
    updateGUI();
    return;
  }
  MeasurementSettings m = settings();
  m.mic_pos_preset = id - 1;
  applySettings(m);
  updateGUI();
}

// ==== Sliders ====

bool MeasurementComponent::everySpeakerGainZero() const {
  const auto& m = controller.working().measurement;
  for (int i = 0; i < juce::jlimit(0, int(PROJECT_MAX_SPEAKERS), m.nchan_spk); ++i)
    if (std::abs(m.gain_spk_dB[i]) > 0.01f) return false;
  return true;
}

void MeasurementComponent::sliderDragEnded(juce::Slider* slider) {
  if (slider == &speakerGain && everySpeakerGainZero() &&
      !ui::askOkCancel(ui::Icon::info, "Individual Loudspeaker Gains",
                       "This expert function should usually not be used.", "Continue", "Cancel"))
    speakerGain.setValue(testSpeakerGain(), juce::sendNotificationAsync);

  MeasurementSettings m = settings();
  if (slider == &waitTestSweep) {
    m.wait_test_sweep = static_cast<float>(waitTestSweep.getValue());
    applySettings(m);
    return;
  }
  if (measurementExists() && !askToDeleteMeasurement()) {
    updateGUI();  // every slider back from the settings
    resetTestSweepLevel();
    return;
  }
  writeSlidersBack(m);
  applySettings(m);
  updateGUI();
  updateLoudspeakerNamesText();
  updateMicrophoneNamesText();
  controller.notifyListeners(CALDelegate::channelLayoutChanged);
  updateGUI();
  resetTestSweepLevel();
}

// Every slider, hidden ones included: the gain sliders give the stored
// values clamped to their ranges, the hidden sub overhead gives 0. The test
// loudspeaker's values are written only for a loudspeaker slot.
void MeasurementComponent::writeSlidersBack(MeasurementSettings& m) const {
  const auto value = [](const juce::Slider& slider) { return static_cast<float>(slider.getValue()); };
  m.sweep_len_s = value(sweepLength);
  m.sweep_pad_s = value(sweepPad);
  m.wait = value(wait);
  m.sub_overhead_dB = value(subOverhead);
  if (juce::isPositiveAndBelow(m.spk_test_sweep, int(PROJECT_MAX_SPEAKERS))) {
    m.low_cut_spk_Hz[m.spk_test_sweep] = value(lowCut);
    m.gain_spk_dB[m.spk_test_sweep] = value(speakerGain);
  }
  m.gain_out_dB = value(outGain);
  m.gain_sweep_dB = value(sweepGain);
}

// ==== Buttons ====

void MeasurementComponent::buttonClicked(juce::Button* button) {
  if (button == &helpButton || button == &nextButton || button == &cancelButton) {
    if (button == &helpButton) helpStep = 1;
    if (button == &nextButton) helpStep = helpStep >= 4 ? 0 : helpStep + 1;
    if (button == &cancelButton) helpStep = 0;
    updateGUI();
    resetTestSweepLevel();
  } else if (button == &measureButton) {
    // The bound Measure command refreshes the page when it returns.
    helpStep = 0;
  } else if (button == &loadMicCalButton) {
    loadMicCalibration();
  } else if (button == &useMicCal) {
    micCalToggled();
  }
}

// A newly loaded curve is not used until the user switches it on; a file
// that is not taken leaves the curve and the switch as they were.
void MeasurementComponent::loadMicCalibration() {
  auto* preferences = getPreferences();
  ui::FileRequest request;
  request.kind = ui::FileRequest::Kind::open;
  request.title = "Please select microphone data file...";
  request.initial = preferences != nullptr ? juce::File(preferences->getLastDataFileDirectory())
                                           : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
  request.patterns = "*.txt";
  const auto chosen = ui::services().chooseFile(request);
  if (!chosen) return;
  if (preferences != nullptr)
    preferences->setLastDataFileDirectory(chosen->getParentDirectory().getFullPathName());
  std::string why;
  const MicCalReading reading =
      loadMicCalibrationFile(controller, chosen->getFullPathName().toRawUTF8(), &why);
  if (reading != MicCalReading::loaded) {
    ui::showMessage(ui::Icon::info, "ERROR!",
                    micCalRefusal(reading, chosen->getFileName(), why) +
                        " The microphone calibration data stay as they were.");
    return;
  }
  MeasurementSettings m = settings();
  m.mic_cal_on = 0;
  useMicCal.setToggleState(false, juce::dontSendNotification);
  applySettings(m);
}

void MeasurementComponent::micCalToggled() {
  MeasurementSettings m = settings();
  m.mic_cal_on = 0;
  if (useMicCal.getToggleState()) {
    if (m.mic_cal_loaded != 0) {
      m.mic_cal_on = 1;
    } else {
      ui::showMessage(ui::Icon::info, "INFO", "No microphone calibration data loaded.");
      useMicCal.setToggleState(false, juce::dontSendNotification);
    }
  }
  applySettings(m);
}

// ==== Numbers ====

void MeasurementComponent::labelTextChanged(juce::Label* label) {
  MeasurementSettings m = settings();
  if (label == &inputOffset) {
    m.input_offset = static_cast<int>(inputOffset.getValue());
    applySettings(m);
    return;
  }
  if (label != &micCount && label != &speakerCount) return;
  m.nchan_spk = static_cast<int>(speakerCount.getValue());
  m.nchan_mic = static_cast<int>(micCount.getValue());
  // Another count makes the measurement useless: asked first, and on
  // "Cancel" the refresh shows the stored counts again.
  const bool countsChanged = m.nchan_spk != settings().nchan_spk || m.nchan_mic != settings().nchan_mic;
  if (countsChanged && measurementExists() && !askToDeleteMeasurement()) {
    updateGUI();
    resetTestSweepLevel();
    return;
  }
  applySettings(m);
  updateLoudspeakerNamesText();
  updateMicrophoneNamesText();
  controller.notifyListeners(CALDelegate::channelLayoutChanged);
  updateGUI();
  resetTestSweepLevel();
}

// ==== Name editors ====

void MeasurementComponent::textEditorReturnKeyPressed(juce::TextEditor& editor) {
  editor.moveKeyboardFocusToSibling(true);
}

void MeasurementComponent::textEditorFocusLost(juce::TextEditor& editor) {
  if (&editor == &speakerNames) parseLoudspeakerNames();
  if (&editor == &micNames) parseMicrophoneNames();
  applySettings(settings());
}

void MeasurementComponent::parseMicrophoneNames() {
  MeasurementSettings m = settings();
  const juce::StringArray cuts = parseNames(micNames.getText(), m.names_mic, "position");
  controller.setWorkingMicrophoneNames(m.names_mic);
  updateMicrophoneNamesText();
  showCutNames(cuts);
}

void MeasurementComponent::parseLoudspeakerNames() {
  MeasurementSettings m = settings();
  const juce::StringArray cuts = parseNames(speakerNames.getText(), m.names_spk, "loudspeaker");
  controller.setWorkingLoudspeakerNames(m.names_spk);
  updateLoudspeakerNamesText();
  updateGUI();
  controller.notifyListeners(CALDelegate::positionsChanged);
  showCutNames(cuts);
}
