// The in-car page's reactions to its buttons, sliders, lists, labels, mouse
// and timers, and the hand-over of the headphone settings.

#include "CALPreferences.h"
#include "CALProgramState.h"
#include "NORVComponent.h"
#include "UnsavedChanges.h"
#include "in_car.h"
#include "ui/services.h"

namespace {

// The start value and step of a fade-in, per sample.

}  // namespace

// Turns user actions into changed page values, calls on the delegate and a refresh by updateGUI.
// The noise settings are changed by copying the working ones, setting the fields concerned and
// handing the copy back with the group it belongs to. A change that needs playback interrupted
// follows one order: fade out, stop, change, fade in, start. The song and the road noise are two
// separate playbacks with their own fade, stop and start calls. The handlers for song, seat, speed
// and road ignore a selection that is negative or already current.
void NORVComponent::showMessage(const juce::String& text) {
  juce::MessageManager::callAsync([text] { ui::showMessage(ui::Icon::warning, messageTitle, text, "OK"); });
}

// ==== Playback helpers

void NORVComponent::writePlaybackSettings() {
  NoiseSettings noise = delegate.working().noise;
  noise.mode = ecoOn ? noiseModeHeadphones : noiseModeStereoPlayback;
  noise.type = signalTypeWavFile;
  noise.tracking = headTrackingOn;
  // The two flags are opposites, which needs headTrackingOn to be 0 or 1: on gives tracking 1 and
  // rotation 0.
  noise.rotation = 1 - headTrackingOn;
  noise.save_binaural = 1 - carOn;
  noise.binaural_sub_on = subwooferOn;
  for (float& range : noise.tracking_range_deg) range = 180.0f;
  delegate.setInCarNoiseSettings(noise, InCarPlaybackWrites::Group::playback);
}

void NORVComponent::fadeInPlayback() { delegate.fadeInPlayback(); }

void NORVComponent::fadeInRoadNoise() { delegate.fadeInRoadNoise(); }

void NORVComponent::stopEverythingPlaying() {
  // The two are tested separately, since road noise can play without a song. stopNoise gets false
  // where playback ends and true where a handler stops it only to start it again.
  if (delegate.testSignalPlays()) {
    delegate.fadeOutPlayback();
    delegate.stopNoise(false);
  }
  if (delegate.bufferPlays()) {
    delegate.fadeOutRoadNoise();
    delegate.stopBufferPlayback();
  }
}

void NORVComponent::setVolume(int step) {
  volume = step;
  delegate.setInCarPlaybackVolume(inCarVolumeDb(volume));
}

void NORVComponent::skip(float seconds) {
  delegate.setPlaybackRange(static_cast<float>(transportSlider.getValue()) + seconds,
                            static_cast<float>(transportSlider.getMinValue()),
                            static_cast<float>(transportSlider.getMaxValue()));
}

int NORVComponent::songSeconds(int samples) const {
  const double rate = delegate.liveState().measurement.sfreq_Hz;
  // The negated comparison also catches a NaN rate. At 48000 Hz, 120000 samples are 2.5 s and
  // return 2.
  if (delegate.wavLoop().frames <= 0 || !(rate > 0.0)) return 0;
  return static_cast<int>(samples / rate);
}

void NORVComponent::updateHeadphoneSettings() {
  NoiseSettings noise = delegate.working().noise;
  noise.hp_eq = headphonesEqToggle.getToggleState() ? 1 : 0;
  noise.hp_eq_ls_dB = static_cast<float>(lowShelfGainValue.getValue());
  noise.hp_eq_hs_dB = static_cast<float>(highShelfGainValue.getValue());
  noise.hp_eq_ls_Hz = static_cast<float>(lowShelfFrequencyValue.getValue());
  noise.hp_eq_hs_Hz = static_cast<float>(highShelfFrequencyValue.getValue());
  noise.reference = referenceToggle.getToggleState() ? 1 : 0;
  noise.reference_gain_dB = static_cast<float>(referenceGainSlider.getValue());
  noise.binaural_sub_on = subwooferOn;
  // The mirrored values overwrite those in the copy, so whatever noiseSettingsMirror holds at this
  // moment ends up in the working settings, even if they were different there.
  const BinauralSubMirror& m = noiseSettingsMirror;
  noise.binaural_sub_dB = m.binaural_sub_dB;
  noise.binaural_sub_ms = m.binaural_sub_ms;
  noise.binaural_sub_ext_dB = m.binaural_sub_ext_dB;
  noise.binaural_sub_Hz = m.binaural_sub_Hz;
  noise.binaural_sub_Cthr_dB = m.binaural_sub_Cthr_dB;
  noise.binaural_sub_Cratio = m.binaural_sub_Cratio;
  noise.binaural_sub_Lthr_dB = m.binaural_sub_Lthr_dB;
  noise.binaural_sub2_on = m.binaural_sub2_on;
  noise.binaural_sub2_dB = m.binaural_sub2_dB;
  noise.binaural_sub2_ms = m.binaural_sub2_ms;
  noise.binaural_sub2_ext_dB = m.binaural_sub2_ext_dB;
  noise.binaural_sub2_Hz = m.binaural_sub2_Hz;
  noise.binaural_sub2_Cthr_dB = m.binaural_sub2_Cthr_dB;
  noise.binaural_sub2_Cratio = m.binaural_sub2_Cratio;
  noise.binaural_sub2_Lthr_dB = m.binaural_sub2_Lthr_dB;
  delegate.setInCarNoiseSettings(noise, InCarPlaybackWrites::Group::headphones);
  delegate.setMixerSettings(delegate.working().dsp, false);
}

// ==== Buttons

bool NORVComponent::startStopClicked() {
  if (!startStopButton.getToggleState()) {
    delegate.fadeOutPlayback();
    delegate.stopNoise(false);
    return true;
  }
  // A file picked with the open button has no entry in songFiles, so loadSong cannot bring it
  // back; without loaded frames there is nothing to start. Returning false makes buttonClicked
  // skip its refresh.
  if (songIndex == chosenFileSong && delegate.wavLoop().frames == 0) {
    loadedSongIndex = -1;
    startStopButton.setToggleState(false, juce::dontSendNotification);
    return false;
  }
  for (juce::Component* control : playbackLockedControls()) control->setEnabled(false);
  writePlaybackSettings();
  // Loads just when the selected song is not the loaded one, which includes -1 after a failed load
  // or a cancelled file choice.
  if (songIndex != loadedSongIndex) loadSong(songIndex);
  fadeInPlayback();
  delegate.startNoise();
  return true;
}

void NORVComponent::chooseDataDirectory() {
  ui::FileRequest request;
  request.kind = ui::FileRequest::Kind::folder;
  request.title = "Please select input directory...";
  CALPreferences* preferences = getPreferences();
  if (preferences) request.initial = juce::File(preferences->getLastNORVDirectory());
  // The scan opens the folder's first car over the open project.
  const auto chosen = ui::services().chooseFile(request);
  if (!chosen || !mayDropChanges(delegate)) return;
  dataDirectory = chosen->getFullPathName();
  // Has to come before the scan, which takes the folder from the preferences and overwrites
  // dataDirectory with it.
  if (preferences) preferences->setLastNORVDirectory(dataDirectory);
  scanDataDirectory();
}

void NORVComponent::buttonClicked(juce::Button* button) {
  const bool on = button->getToggleState();
  if (button == &startStopButton) {
    if (!startStopClicked()) return;
  } else if (button == &openWavButton) {
    if (startStopButton.getToggleState()) {
      delegate.fadeOutPlayback();
      delegate.stopNoise(false);
    }
    // A chosen file sets both indices to 50, past the last possible list position of 49, so the
    // next start does not load over it. Otherwise the -1 makes the next start load the selected
    // list song again.
    if (delegate.chooseAudioFile())
      songIndex = loadedSongIndex = chosenFileSong;
    else
      loadedSongIndex = -1;
  } else if (button == &volumeUpButton) {
    // Limiting before adding keeps the sum at 100 at most: 97 becomes 95 and then 100. Volume down
    // mirrors this, 3 becoming 5 and then 0.
    setVolume(juce::jmin(volume, 95) + 5);
  } else if (button == &volumeDownButton) {
    setVolume(juce::jmax(volume, 5) - 5);
  } else if (button == &skipForwardButton) {
    skip(10.0f);
  } else if (button == &skipBackButton) {
    skip(-10.0f);
  } else if (button == &setDataButton) {
    chooseDataDirectory();
  } else if (button == &aboutButton) {
    delegate.showAboutBox();
  } else if (button == &headphonesEqToggle || button == &referenceToggle) {
    updateHeadphoneSettings();
  } else if (button == &headTrackingToggle) {
    // This flag, ecoOn and carOn are just stored here; writePlaybackSettings puts them into the
    // noise settings when playback starts or resumes after a car change.
    headTrackingOn = on;
  } else if (button == &ecoToggle) {
    ecoOn = on;
  } else if (button == &carToggle) {
    carOn = on;
  } else if (button == &arncToggle) {
    arncOn = on;
  } else if (button == &esgToggle) {
    esgOn = on;
  } else if (button == &subwooferToggle) {
    subwooferOn = on;
    updateHeadphoneSettings();
  }
  updateGUI();
}

// ==== Sliders

void NORVComponent::sliderValueChanged(juce::Slider* slider) {
  if (slider == &transportSlider) {
    delegate.setPlaybackRange(static_cast<float>(transportSlider.getValue()),
                              static_cast<float>(transportSlider.getMinValue()),
                              static_cast<float>(transportSlider.getMaxValue()));
    updateTimeDisplay(false);
  } else if (slider == &volumeSlider) {
    setVolume(static_cast<int>(slider->getValue()));
  } else if (slider == &yawSlider || slider == &pitchSlider || slider == &rollSlider) {
    // All three angles go out together whichever slider moved, since the call takes the whole
    // orientation.
    delegate.setHeadOrientation(static_cast<float>(yawSlider.getValue()),
                                static_cast<float>(pitchSlider.getValue()),
                                static_cast<float>(rollSlider.getValue()));
  } else if (slider == &referenceGainSlider) {
    updateHeadphoneSettings();
  } else if (slider == &balanceSlider) {
    balance = static_cast<int>(slider->getValue());
  } else if (slider == &bassSlider) {
    bass = static_cast<int>(slider->getValue());
  } else if (slider == &trebleSlider) {
    treble = static_cast<int>(slider->getValue());
  } else if (slider == &roadTrimSlider) {
    roadTrimDb = static_cast<float>(slider->getValue());
    delegate.setRoadNoiseChannel(speedIndex, roadTrimDb);
  }
}

// ==== Lists

void NORVComponent::comboBoxChanged(juce::ComboBox* box) {
  const int position = box->getSelectedItemIndex();
  if (box == &outputComboBox) {
    outputDeviceChanged();
  } else if (box == &presetComboBox) {
    presetChanged();
  } else if (box == &carComboBox) {
    carChanged(position);
  } else if (box == &songComboBox) {
    songChanged(position);
  } else if (box == &seatComboBox) {
    // Seats go by item id, not by position: id 1 is seat 0, and no selection gives id 0 and so -1,
    // which seatChanged ignores.
    seatChanged(box->getSelectedId() - 1);
  } else if (box == &speedComboBox) {
    speedChanged(position);
  } else if (box == &roadComboBox) {
    roadChanged(position);
  }
}

void NORVComponent::outputDeviceChanged() {
  MeasurementSettings measurement = delegate.working().measurement;
  // The device is not changed while the song plays; the list goes back to the device in the
  // settings, whose item id is its index plus 1.
  if (delegate.testSignalPlays()) {
    outputComboBox.setSelectedId(measurement.output_device_index + 1, juce::dontSendNotification);
    return;
  }
  measurement.output_device_index = outputComboBox.getSelectedId() - 1;
  delegate.selectSoundDevices(measurement);
}

void NORVComponent::presetChanged() {
  const int id = presetComboBox.getSelectedId();
  if (delegate.working().main.preset < 0 && id == mainSettingsItem) return;
  // Ids are one above the preset number: item 1 is preset 0, and the main settings item 100 is
  // passed on as 99.
  const int preset = id - 1;
  delegate.selectPreset(preset);
  updateHeadphoneSettings();
  updateGUI();
}

void NORVComponent::carChanged(int position) {
  // Another car replaces the open project: unsaved edits are asked about
  // first, and Cancel keeps the car (and whatever plays) as it was.
  const bool otherCar = position != carIndex && position >= 0;
  if (otherCar && !mayDropChanges(delegate)) {
    carComboBox.setSelectedItemIndex(carIndex, juce::dontSendNotification);
    return;
  }
  // 0 marks a car change in progress; every way out from here on sets it back to 1.
  carReady = 0;
  if (!otherCar) {
    carReady = 1;
    return;
  }
  const bool playing = delegate.testSignalPlays();
  if (playing) {
    delegate.fadeOutPlayback();
    delegate.stopNoise(true);
  }
  // A refused opening keeps the project open, and with it its car.
  if (loadCar(position))
    carIndex = position;
  else
    carComboBox.setSelectedItemIndex(carIndex, juce::dontSendNotification);
  // Writes what the page's controls and mirror hold into the settings of the project now open,
  // before updateGUI refreshes the page.
  updateHeadphoneSettings();
  updateGUI();
  carReady = 1;
  if (!playing) return;
  // Needed again because an opened project can bring its own noise settings in place of the page's
  // mode, tracking and binaural choices.
  writePlaybackSettings();
  fadeInPlayback();
  delegate.startNoise();
  // The refresh above saw playback stopped; show the restart.
  updateGUI();
}

void NORVComponent::songChanged(int position) {
  // After a file was chosen songIndex is 50, so picking any list entry counts as a change, even
  // the one selected before.
  if (position == songIndex || position < 0) return;
  songIndex = position;
  if (loadedSongIndex != songIndex) {
    if (delegate.testSignalPlays()) {
      delegate.fadeOutPlayback();
      delegate.stopNoise(true);
      loadSong(songIndex);
      fadeInPlayback();
      delegate.startNoise();
    } else {
      loadSong(songIndex);
    }
  }
  updateGUI();
}

void NORVComponent::seatChanged(int seat) {
  NoiseSettings noise = delegate.working().noise;
  if (seat == noise.auralization_select || seat < 0) return;
  const bool playing = delegate.testSignalPlays();
  if (playing) {
    delegate.fadeOutPlayback();
    delegate.stopNoise(true);
  }
  noise.auralization_select = seat;
  delegate.setInCarNoiseSettings(noise, InCarPlaybackWrites::Group::seat);
  // Has to follow the settings, as it prepares playback for the seat just written.
  delegate.prepareBinauralPlayback();
  if (playing) {
    fadeInPlayback();
    delegate.startNoise();
  }
  updateGUI();
}

void NORVComponent::speedChanged(int position) {
  if (position == speedIndex || position < 0) return;
  // The two positions differ here, so index 0 means Off is being left for a speed. A change
  // between two speeds, such as 3 to 5, takes neither branch: the noise runs on and just the
  // channel choice changes below.
  if (speedIndex == 0) {
    fadeInRoadNoise();
    delegate.startBufferPlayback();
  } else if (position == 0) {
    delegate.fadeOutRoadNoise();
    delegate.stopBufferPlayback();
  }
  speedIndex = position;
  delegate.setRoadNoiseChannel(speedIndex, roadTrimDb);
  updateGUI();
}

void NORVComponent::roadChanged(int position) {
  if (position == roadIndex || position < 0) return;
  roadIndex = position;
  if (delegate.bufferPlays()) {
    delegate.fadeOutRoadNoise();
    delegate.stopBufferPlayback();
    // The noise file is swapped while playback is stopped; loadRoad also rebuilds the speed list
    // and may lower speedIndex.
    loadRoad(roadIndex);
    fadeInRoadNoise();
    delegate.startBufferPlayback();
  } else {
    loadRoad(roadIndex);
  }
  updateGUI();
}

// ==== Labels, mouse, timers

void NORVComponent::labelTextChanged(juce::Label* label) {
  if (label == &lowShelfGainValue || label == &lowShelfFrequencyValue || label == &highShelfGainValue ||
      label == &highShelfFrequencyValue)
    updateHeadphoneSettings();
}

void NORVComponent::mouseUp(const juce::MouseEvent& event) {
  // A click on the list may come from the box or from its first child, so both are accepted;
  // clicks elsewhere do not rescan the devices.
  if (event.originalComponent != &outputComboBox &&
      event.eventComponent != outputComboBox.getChildComponent(0))
    return;
  delegate.rescanWorkingSoundDevices(delegate.testSignalPlays());
  updateGUI();
}

void NORVComponent::timerCallback(int timerID) {
  if (timerID == 0) {
    if (currentNORVComponent) currentNORVComponent->updateTimeDisplay(false);
  } else if (timerID == 1 && sender1ConnectAttempted) {
    // Sends whole seconds, 0 without a song, and only once connecting sender 1 has been tried.
    sendInt(sender1, "/kestrova/song-position", songSeconds(delegate.wavPosition()));
  }
}
