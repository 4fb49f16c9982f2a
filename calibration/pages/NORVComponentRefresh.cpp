// The in-car page's refresh from the controller, the enabled state of its
// controls and the time display.

#include <cstring>

#include "CALProgramState.h"
#include "NORVComponent.h"
#include "in_car.h"
#include "ui/text.h"

namespace {

// JUCE combo boxes do not accept an item with empty text, so an unnamed slot is listed under a
// substitute and keeps its row.
juce::String listedName(const juce::String& name) {
  return name.isEmpty() ? juce::String(kUnnamedItem) : name;
}

// Compares the full path text without regard to case, so a folder inside the home folder does not
// match.
bool isHomeFolder(const juce::String& path) {
  return path.equalsIgnoreCase(
      juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName());
}

}  // namespace

void NORVComponent::updateGUI() {
  // With the home folder as data directory the page is only greyed out: values, lists, timers and
  // the binaural sub mirror stay as the last full refresh left them.
  if (isHomeFolder(dataDirectory)) {
    setControlsEnabled(false);
    return;
  }
  setControlsEnabled(true);
  // The controls are filled without notification, since a listener would otherwise take the
  // refresh for a user's edit and write the values back.
  volumeSlider.setValue(volume, juce::dontSendNotification);
  // The refresh does more than display: the controller is given the page's volume again, converted
  // to dB, on each full pass.
  delegate.setInCarPlaybackVolume(inCarVolumeDb(volume));
  roadTrimSlider.setValue(roadTrimDb, juce::dontSendNotification);
  roadComboBox.setSelectedItemIndex(roadIndex, juce::dontSendNotification);
  speedComboBox.setSelectedItemIndex(speedIndex, juce::dontSendNotification);
  // All three sliders are filled from a single read, so they show one orientation and not parts of
  // two.
  const HeadAngles head = delegate.headAngles.read();
  yawSlider.setValue(head.yawDeg, juce::dontSendNotification);
  pitchSlider.setValue(head.pitchDeg, juce::dontSendNotification);
  rollSlider.setValue(head.rollDeg, juce::dontSendNotification);
  balanceSlider.setValue(balance, juce::dontSendNotification);
  bassSlider.setValue(bass, juce::dontSendNotification);
  trebleSlider.setValue(treble, juce::dontSendNotification);
  arncToggle.setToggleState(arncOn != 0, juce::dontSendNotification);
  esgToggle.setToggleState(esgOn != 0, juce::dontSendNotification);
  fillOutputList();
  fillPresetList();
  fillSeatList();
  headTrackingToggle.setToggleState(headTrackingOn != 0, juce::dontSendNotification);
  ecoToggle.setToggleState(ecoOn != 0, juce::dontSendNotification);
  carToggle.setToggleState(carOn != 0, juce::dontSendNotification);
  // Passing true also renews the slider's range and loop marks, as the song may have changed since
  // the last refresh.
  updateTimeDisplay(true);
  const bool playing = delegate.testSignalPlays();
  startStopButton.setToggleState(playing, juce::dontSendNotification);
  // Timer 0 stands for both, as the two are started and stopped together here. The test also keeps
  // a running pair from being restarted: startTimer begins the interval anew, so refreshes coming
  // faster than once a second would keep putting off timer 1.
  if (playing && !isTimerRunning(0)) {
    startTimer(0, 200);
    startTimer(1, 1000);
  } else if (!playing && isTimerRunning(0)) {
    stopTimer(0);
    stopTimer(1);
  }
  mirrorBinauralSub();
}

void NORVComponent::fillOutputList() {
  const ProjectState& state = delegate.working();
  outputComboBox.clear(juce::dontSendNotification);
  // The stored count comes from the project and is held between 0 and the number of slots, so the
  // loop cannot read past output_device_names.
  const int count =
      juce::jlimit(0, static_cast<int>(PROJECT_DEVICE_SLOTS), static_cast<int>(state.n_output_devices));
  for (int i = 0; i < count; ++i)
    outputComboBox.addItem(listedName(ui::textFromField(state.output_device_names[i])), i + 1);
  // Item ids are the device index plus 1, because JUCE keeps id 0 for no selection. An index of -1
  // therefore leaves the box without a selected device.
  outputComboBox.setSelectedId(state.measurement.output_device_index + 1, juce::dontSendNotification);
}

void NORVComponent::fillPresetList() {
  const MainSettings& main = delegate.working().main;
  presetComboBox.clear(juce::dontSendNotification);
  // Only presets that are switched on get a row, but the id keeps the slot number. With slots 0
  // and 2 on, rows 0 and 1 have ids 1 and 3, so a choice has to be turned back into a slot by its
  // id and not by its row.
  for (int p = 0; p < PROJECT_PRESETS; ++p)
    if (main.preset_on[p]) presetComboBox.addItem(listedName(ui::textFromField(main.preset_name[p])), p + 1);
  // A negative preset means that none of the slots is in use. The box then gets one more row for
  // that state, with an id of its own that has to stay outside 1 to PROJECT_PRESETS. The row
  // disappears at the next refresh with a preset selected.
  if (main.preset < 0) {
    presetComboBox.addItem("Auralization Tuning Tool", mainSettingsItem);
    presetComboBox.setSelectedId(mainSettingsItem, juce::dontSendNotification);
  } else {
    presetComboBox.setSelectedId(main.preset + 1, juce::dontSendNotification);
  }
}

void NORVComponent::fillSeatList() {
  const NoiseSettings& noise = delegate.working().noise;
  seatComboBox.clear(juce::dontSendNotification);
  // Numbered like the preset list, with the slot plus 1 as id and gaps for seats that are off. A
  // selection of -1 becomes id 0, which selects nothing.
  for (int p = 0; p < PROJECT_PRESETS; ++p)
    if (noise.auralization_on[p])
      seatComboBox.addItem(listedName(ui::textFromField(noise.auralization_name[p])), p + 1);
  seatComboBox.setSelectedId(noise.auralization_select + 1, juce::dontSendNotification);
}

void NORVComponent::mirrorBinauralSub() {
  const NoiseSettings& n = delegate.working().noise;
  // The values are assigned by position, so their order has to follow the mirror's own
  // declaration. Two swapped values of the same type would still compile and end up under the
  // wrong setting.
  noiseSettingsMirror = {n.binaural_sub_dB,       n.binaural_sub_ms,      n.binaural_sub_ext_dB,
                         n.binaural_sub_Hz,       n.binaural_sub_Cthr_dB, n.binaural_sub_Cratio,
                         n.binaural_sub_Lthr_dB,  n.binaural_sub2_on,     n.binaural_sub2_dB,
                         n.binaural_sub2_ms,      n.binaural_sub2_ext_dB, n.binaural_sub2_Hz,
                         n.binaural_sub2_Cthr_dB, n.binaural_sub2_Cratio, n.binaural_sub2_Lthr_dB};
}

// These controls are greyed out while the test signal plays. Each is also in the full list of
// setControlsEnabled, which is what enables them again once playback has ended; one added only
// here would stay locked.
std::array<juce::Component*, 5> NORVComponent::playbackLockedControls() {
  return {&outputLabel, &outputComboBox, &headTrackingToggle, &ecoToggle, &carToggle};
}

void NORVComponent::setControlsEnabled(bool enabled) {
  juce::Component* const controls[] = {&startStopButton,
                                       &transportSlider,
                                       &volumeSlider,
                                       &songLabel,
                                       &presetLabel,
                                       &volumeLabel,
                                       &outputLabel,
                                       &outputComboBox,
                                       &openWavButton,
                                       &volumeUpButton,
                                       &volumeDownButton,
                                       &skipForwardButton,
                                       &skipBackButton,
                                       &timeLabel,
                                       &startTimeLabel,
                                       &endTimeLabel,
                                       &seatLabel,
                                       &carLabel,
                                       &songComboBox,
                                       &presetComboBox,
                                       &carComboBox,
                                       &seatComboBox,
                                       &pitchLabel,
                                       &yawLabel,
                                       &rollLabel,
                                       &yawSlider,
                                       &pitchSlider,
                                       &rollSlider,
                                       &speedLabel,
                                       &speedComboBox,
                                       &roadLabel,
                                       &roadComboBox,
                                       &balanceLabel,
                                       &balanceSlider,
                                       &bassLabel,
                                       &bassSlider,
                                       &trebleLabel,
                                       &trebleSlider,
                                       &arncToggle,
                                       &esgToggle,
                                       &ipAddressCaption1,
                                       &sendPortCaption1,
                                       &receivePortCaption1,
                                       &ipAddressValue1,
                                       &sendPortValue1,
                                       &receivePortValue1,
                                       &lowShelfLabel,
                                       &lowShelfGainValue,
                                       &lowShelfFrequencyValue,
                                       &highShelfLabel,
                                       &highShelfGainValue,
                                       &highShelfFrequencyValue,
                                       &headphonesEqToggle,
                                       &headTrackingToggle,
                                       &referenceToggle,
                                       &referenceGainSlider,
                                       &ecoToggle,
                                       &carToggle,
                                       &subwooferToggle,
                                       &roadTrimLabel,
                                       &roadTrimSlider};
  // The full list is set first and the playback lock laid over it afterwards. In the reverse
  // order, the general enabling would undo the lock while the test signal plays.
  for (juce::Component* control : controls) control->setEnabled(enabled);
  if (delegate.testSignalPlays())
    for (juce::Component* control : playbackLockedControls()) control->setEnabled(false);
}

void NORVComponent::updateTimeDisplay(bool setRange) {
  // The frame counts come from the controller's loop and position, and the sample rate from the
  // live state, not the working one, so the times match the signal that is being played.
  const WavLoop loop = delegate.wavLoop();
  const InCarTimes times = inCarTimes(loop.frames, delegate.wavPosition(), loop.loopStart, loop.loopEnd,
                                      delegate.liveState().measurement.sfreq_Hz);
  if (setRange) {
    // The range has to be set before the loop marks and the position, because the slider limits
    // values to its current range. Its end is at least 1: with a length of 0 it runs from 0 to 1,
    // as JUCE expects the end to lie above the start.
    transportSlider.setRange(0.0, juce::jmax(1, times.length), 1.0);
    transportSlider.setMinAndMaxValues(times.loopStart, times.loopEnd, juce::dontSendNotification);
  }
  // Runs on every call, so a plain tick with setRange false moves the position and leaves the
  // range and loop marks alone. The three time texts below are renewed either way.
  transportSlider.setValue(times.position, juce::dontSendNotification);
  timeLabel.setText(inCarPositionText(times), juce::dontSendNotification);
  startTimeLabel.setText(inCarClockText(times.loopStart), juce::dontSendNotification);
  endTimeLabel.setText(inCarClockText(times.loopEnd), juce::dontSendNotification);
}
