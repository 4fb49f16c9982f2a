/*
 * Runs a demo player: clicks become calls on the controller, which holds the working settings and
 * does the playing. songIndex is the slot selected and loadedSong the slot last loaded; when they
 * differ, start and switchSongIfNeeded load before playing. A song change during playback goes
 * through fade out, stop, load, fade in and start, in that order. updateGUI rebuilds the page from
 * the controller's working state and starts or stops the timer, whose ticks refresh the time
 * display and move on to the next song near the end.
 */
#include "DemoComponent.h"

#include <algorithm>

#include "CALPreferences.h"
#include "CALProgramState.h"
#include "TransportDisplay.h"
#include "ui/folder_files.h"
#include "ui/services.h"
#include "ui/text.h"

namespace {

using namespace panels;

constexpr int kTransportTimer = 0;
// Five ticks a second, so several of them fall within the last second of a song, where
// updateTimeDisplay looks for the end.
constexpr int kTransportIntervalMs = 200;
constexpr float kSkipS = 10.0f;
constexpr float kMaxVolumeDb = 10.0f;
constexpr float kMinVolumeDb = -80.0f;

Control caption(int number, const char* text, juce::Rectangle<int> bounds,
                juce::Justification justification) {
  return label(number, text, bounds, justification).font(20);
}

// Rows follow the Child enum. With eight songs the song buttons are 3 to 10, the song caption 11,
// the preset buttons 12 to 19 and the preset caption 20, which is why each caption is pushed after
// a loop or at the head of the next block. The eighth button starts at 28 + 56 * 7 = 420 and ends
// at 468, just above the transport row.
std::vector<Control> demoControls() {
  std::vector<Control> rows{
      textButton(DemoComponent::startStopButton, "Start/Stop", {440, 544, 200, 48})
          .named("start stop button"),
      slider(DemoComponent::transportSlider, {92, 488, 488, 24}, 0, 600, 1, " s").named("transport slider"),
  };
  for (int n = 0; n < DemoComponent::maxSongs; ++n)
    rows.push_back(textButton(DemoComponent::firstSongButton + n, "Empty", {24, 28 + 56 * n, 240, 48}));
  rows.push_back(caption(DemoComponent::songCaption, "Song", {24, 0, 240, 25}, juce::Justification::centred));
  for (int n = 0; n < DemoComponent::maxSongs; ++n)
    rows.push_back(textButton(DemoComponent::firstPresetButton + n, "Empty", {280, 28 + 56 * n, 240, 48}));
  const auto left = juce::Justification::centredLeft;
  // The rows with empty bounds, the output caption and list and the About and Open project
  // buttons, get their places in resized.
  rows.insert(
      rows.end(),
      {
          caption(DemoComponent::presetCaption, "Preset", {280, 0, 240, 25}, juce::Justification::centred),
          caption(DemoComponent::volumeCaption, "Volume", {552, 0, 120, 25}, juce::Justification::centred),
          label(DemoComponent::outputCaption, "Audio Output", {}, left).named("output label"),
          comboBox(DemoComponent::outputList, {})
              .named("output combo box")
              .withTooltip("Output device (to loudspeakers)"),
          textButton(DemoComponent::audioFileButton, "Audio File", {24, 544, 95, 25})
              .named("open wav button"),
          textButton(DemoComponent::volumeUpButton, "+", {592, 124, 48, 48}),
          textButton(DemoComponent::volumeDownButton, "-", {592, 320, 48, 48}),
          textButton(DemoComponent::skipForwardButton, ">>", {592, 476, 48, 48}),
          textButton(DemoComponent::skipBackButton, "<<", {28, 476, 48, 48}),
          caption(DemoComponent::timeReadOut, "101 / -120", {212, 512, 248, 25},
                  juce::Justification::centred),
          caption(DemoComponent::rangeStartLabel, "0", {92, 512, 52, 25}, left),
          caption(DemoComponent::rangeEndLabel, "0", {528, 512, 52, 25}, juce::Justification::centredRight),
          textButton(DemoComponent::setSongsButton, "Set Songs", {132, 544, 95, 25}).named("set dir button"),
          toggle(DemoComponent::autoOpenToggle, "Auto Open Current Project", {24, 573, 200, 20}),
          textButton(DemoComponent::aboutButton, "About", {}).named("about button"),
          textButton(DemoComponent::openProjectButton, "Open project", {}).named("open project button"),
          label(DemoComponent::inputCaption, "Input Device", {24, 40, 100, 23}, left).named("input label"),
          comboBox(DemoComponent::inputList, {28, 100, 200, 23})
              .named("input combo box")
              .withTooltip("Input device (from microphone)"),
          toggle(DemoComponent::asioToggle, "ASIO devices", {28, 160, 150, 20}).named("asio toggle button"),
          caption(DemoComponent::volumeReadOut, "-40 dB", {568, 232, 80, 25},
                  juce::Justification::centredRight),
          textButton(DemoComponent::volumeUp3Button, "++", {592, 52, 48, 48}),
          textButton(DemoComponent::volumeDown3Button, "--", {592, 396, 48, 48}),
      });
  return rows;
}

const Style kDemoStyle{"slider", "label", "toggle button", "combo box", 15.0f, 55};

}  // namespace

// The controls must exist before setSize, because the resized call it triggers does nothing while
// they are missing. Registration with the controller comes last, when the page is complete.
DemoComponent::DemoComponent(CALDelegate& controller) : delegate(controller) {
  controls = std::make_unique<PanelControls>(*this, demoControls(), kDemoStyle,
                                             Listeners{this, this, this, nullptr});
  auto& transport = child<juce::Slider>(transportSlider);
  // Three thumbs let one slider hold the play position as its value and the playback range as its
  // minimum and maximum; the skip buttons read all three.
  transport.setSliderStyle(juce::Slider::ThreeValueHorizontal);
  transport.setTextBoxStyle(juce::Slider::NoTextBox, false, 55, 20);
  // The button flips its own state before buttonClicked runs, so the handler reads the state the
  // user asks for, not the one before the click.
  child<juce::Button>(startStopButton).setClickingTogglesState(true);
  for (int list : {outputList, inputList}) {
    child<juce::ComboBox>(list).setTextWhenNothingSelected({});
    // The flag true also reports clicks on the boxes' inner components, such as the text label;
    // mouseUp relies on this.
    child<juce::ComboBox>(list).addMouseListener(this, true);
  }
  for (int hidden : {aboutButton, openProjectButton, asioToggle})
    child<juce::Component>(hidden).setVisible(false);
  setSize(600, 750);
  delegate.registerComponent(this);
}

DemoComponent::~DemoComponent() {
  // The pointer is cleared just when it still names this page, so a page registered later keeps
  // its place.
  if (delegate.demoComponent == this) delegate.demoComponent = nullptr;
  // The timer and the mouse listeners go before the controls, since both the tick and the removal
  // reach their components through child().
  stopTimer(kTransportTimer);
  for (int list : {outputList, inputList}) child<juce::ComboBox>(list).removeMouseListener(this);
  controls.reset();
}

void DemoComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }

void DemoComponent::resized() {
  // A size change can arrive before the constructor has built the controls, and child() would then
  // go through a null pointer.
  if (!controls) return;
  const int w = getWidth();
  child<juce::Component>(outputCaption).setBounds(240, 580, 184, 24);
  child<juce::Component>(outputList).setBounds(240, 608, 184, 24);
  // These two buttons keep their distance from the right edge: at the initial width of 600 they
  // start at x = 440.
  child<juce::Component>(aboutButton).setBounds(w - 160, 568, 100, 24);
  child<juce::Component>(openProjectButton).setBounds(w - 160, 512, 100, 24);
}

bool DemoComponent::playing() const { return delegate.testSignalPlays(); }

// Decides which of the two stored output indices the output list shows and changes: the headphone
// index or the loudspeaker index.
bool DemoComponent::headphoneRouting() const {
  const NoiseSettings& noise = delegate.working().noise;
  return playsBinaurally(noise);
}

// Stored indices count from 0 but item ids from 1, since a ComboBox keeps id 0 for "nothing
// selected"; index 2 selects id 3. No notification is sent, as it would enter comboBoxChanged as
// if the user had chosen a device.
void DemoComponent::selectCurrentOutput() {
  const MeasurementSettings& m = delegate.working().measurement;
  const int index = headphoneRouting() ? m.headphone_list_index : m.output_list_index;
  child<juce::ComboBox>(outputList).setSelectedId(index + 1, juce::dontSendNotification);
}

void DemoComponent::selectCurrentInput() {
  child<juce::ComboBox>(inputList).setSelectedId(delegate.working().measurement.input_list_index + 1,
                                                 juce::dontSendNotification);
}

void DemoComponent::setDeviceControlsEnabled(bool enabled) {
  for (int c : {outputCaption, outputList, inputCaption, inputList, asioToggle})
    child<juce::Component>(c).setEnabled(enabled);
}

void DemoComponent::fadeIn() { delegate.fadeInPlayback(); }

// ---- Songs

void DemoComponent::scanSongsDirectory() {
  // The home folder doubles as the mark for "no song folder set": when the stored path equals it,
  // the scan ends without looking for files.
  CALPreferences* preferences = getPreferences();
  songsDirectory = preferences
                       ? preferences->getLastDemoDirectory()
                       : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
  const juce::String home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
  // Both indices go to the audio file slot, so they agree and no song load is attempted. These
  // early exits don't refresh the page; after a click on Set Songs, switchSongIfNeeded does that.
  const auto noSongs = [this] {
    songIndex = audioFileSlot;
    loadedSong = audioFileSlot;
    numSongs = 0;
  };
  if (songsDirectory.equalsIgnoreCase(home)) {
    noSongs();
    return;
  }
  juce::Array<juce::File> files = ui::filesIn(juce::File(songsDirectory), "S*.wav");
  // Natural order compares digit runs as numbers, so "S2 Intro" comes before "S10 Finale". Sorting
  // has to precede the loop, which keeps the first eight files.
  std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
    return a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension(), false) < 0;
  });
  numSongs = 0;
  for (const juce::File& file : files) {
    // songNames and songFiles have maxSongs entries; further files are ignored.
    if (numSongs >= maxSongs) break;
    const juce::String name = file.getFileNameWithoutExtension();
    // The button text is what follows the first space: "S3 Blue Sky" gives "Blue Sky". A name
    // without a space gives an empty text, but the file still takes a slot.
    const int space = name.indexOfChar(' ');
    songNames[numSongs] = space >= 0 ? name.substring(space + 1) : juce::String();
    songFiles[numSongs] = file;
    ++numSongs;
  }
  // A folder without matching files is forgotten: home is stored instead, so the next scan takes
  // the early exit above.
  if (numSongs == 0) {
    songsDirectory = home;
    if (preferences) preferences->setLastDemoDirectory(home);
    noSongs();
    return;
  }
  // A selection beyond the new list returns to the first song, for example slot 5 when three songs
  // were found. The audio file slot, 8, also ends up here, because numSongs is at most 8.
  if (songIndex >= numSongs) songIndex = 0;
  updateGUI();
}

// Skips the load when the selected slot is already the loaded one.
void DemoComponent::loadSelectedSong() {
  if (loadedSong == -1 || loadedSong != songIndex) loadSong(songIndex);
}

// A slot outside the scanned list, which includes the audio file slot, leaves the controller's WAV
// untouched and records -1, as a failed load does. The time display is refreshed in either case,
// with a new range.
void DemoComponent::loadSong(int slot) {
  const bool listed = slot >= 0 && slot < numSongs;
  loadedSong = listed && delegate.wavLoad(songFiles[slot]) ? slot : -1;
  updateTimeDisplay(true);
}

// ---- Time display and transport

void DemoComponent::updateTimeDisplay(bool setRange) {
  // The last second counts as the end: with a length of 180, advancing starts once the position
  // reaches 179. Loads and full refreshes pass setRange as true, timer ticks and slider moves as
  // false.
  const TransportTimes t =
      showTransport(delegate, child<juce::Slider>(transportSlider),
                    {child<juce::Label>(timeReadOut), child<juce::Label>(rangeStartLabel),
                     child<juce::Label>(rangeEndLabel)},
                    setRange);
  // Nothing advances while stopped: no playback would complete the fade.
  if (playing() && t.position + 1.0f >= t.length) advanceSong();
}

void DemoComponent::advanceSong() {
  // Slot 7 and the audio file slot 8 both lead to slot 0; slot 3 leads to 4.
  songIndex = songIndex >= 7 ? 0 : songIndex + 1;
  delegate.fadeOutPlayback();
  // Playback has to stop before loadSong, whose call to updateTimeDisplay tests playing() and
  // could otherwise come back into this method.
  delegate.stopNoise(false);
  loadedSong = songIndex;
  loadSong(songIndex);
  fadeIn();
  delegate.startNoise();
  updateGUI();
}

void DemoComponent::timerCallback(int timerId) {
  if (timerId == kTransportTimer) updateTimeDisplay(false);
}

void DemoComponent::sliderValueChanged(juce::Slider* slider) {
  // The page may hear from other sliders; the transport alone moves the playback.
  if (slider != &child<juce::Slider>(transportSlider)) return;
  applyTransport(delegate, *slider);
  updateTimeDisplay(false);
}

// ---- Refresh

void DemoComponent::updateGUI() {
  const ProjectState& s = delegate.working();
  constexpr auto quiet = juce::dontSendNotification;
  // This page plays a WAV file or the sound card's input. Another signal type left in the settings
  // is stopped first and then replaced by the WAV type, through an edited copy handed back to the
  // controller.
  if (s.noise.type != signalTypeWavFile && s.noise.type != signalTypeSoundCard) {
    delegate.stopNoise(false);
    NoiseSettings noise = s.noise;
    noise.type = signalTypeWavFile;
    delegate.setNoiseSettings(noise);
  }
  child<juce::Label>(volumeReadOut).setText(juce::String(s.noise.volume_dB) + " dB", quiet);

  auto& outputs = child<juce::ComboBox>(outputList);
  outputs.clear(quiet);
  // The device count comes from the project state, so it is clamped to the size of the name array
  // before it is used as a loop bound.
  const int outputCount = std::clamp<int>(s.n_output_devices, 0, PROJECT_DEVICE_SLOTS);
  for (int i = 0; i < outputCount; ++i) outputs.addItem(ui::textFromField(s.output_device_names[i]), i + 1);
  if (outputCount > 0) outputs.addSeparator();
  // The toggle sits among the devices but is a command. Its id, 100, must stay clear of the device
  // ids, which start at 1, because comboBoxChanged tells them apart by id.
  outputs.addItem(TRANS("Input: Toggle WAV - Realtime"), inputToggleItem);
  child<juce::Label>(outputCaption)
      .setText(headphoneRouting() ? TRANS("Headphones Output / Input") : TRANS("Audio Output / Input"),
               quiet);
  // Clearing the list dropped its selection, so it is restored after the refill.
  selectCurrentOutput();

  auto& inputs = child<juce::ComboBox>(inputList);
  inputs.clear(quiet);
  const int inputCount = std::clamp<int>(s.n_input_devices, 0, PROJECT_DEVICE_SLOTS);
  for (int i = 0; i < inputCount; ++i) inputs.addItem(ui::textFromField(s.input_device_names[i]), i + 1);
  selectCurrentInput();

  // Songs and input controls are hidden first; the branches below then show the set that fits the
  // current source, so nothing remains from the previous one or from a longer song list.
  for (int n = 0; n < maxSongs; ++n) child<juce::Component>(firstSongButton + n).setVisible(false);
  child<juce::Component>(inputCaption).setVisible(false);
  child<juce::Component>(inputList).setVisible(false);
  auto& songs = child<juce::Label>(songCaption);
  const bool realtime = s.noise.type == signalTypeSoundCard;
  child<juce::Component>(audioFileButton).setEnabled(!realtime);
  child<juce::Component>(setSongsButton).setEnabled(!realtime);
  if (realtime) {
    songs.setText(TRANS("Realtime Input"), quiet);
    child<juce::Component>(inputCaption).setVisible(true);
    child<juce::Component>(inputList).setVisible(true);
  } else {
    songs.setText(TRANS("Need to set songs..."), quiet);
    if (numSongs > 0) {
      songs.setText(TRANS("Song"), quiet);
      for (int n = 0; n < numSongs; ++n) {
        auto& button = child<juce::Button>(firstSongButton + n);
        button.setVisible(true);
        button.setButtonText(songNames[n]);
      }
    }
  }
  // The states are cleared and then one is set, so at most one slot is lit; a songIndex outside 0
  // to 8 lights none.
  for (int n = 0; n < maxSongs; ++n) child<juce::Button>(firstSongButton + n).setToggleState(false, quiet);
  child<juce::Button>(audioFileButton).setToggleState(false, quiet);
  if (songIndex >= 0 && songIndex < maxSongs)
    child<juce::Button>(firstSongButton + songIndex).setToggleState(true, quiet);
  else if (songIndex == audioFileSlot)
    child<juce::Button>(audioFileButton).setToggleState(true, quiet);

  auto& presets = child<juce::Label>(presetCaption);
  presets.setText(TRANS("No presets found..."), quiet);
  for (int n = 0; n < maxSongs; ++n) {
    auto& button = child<juce::Button>(firstPresetButton + n);
    button.setVisible(false);
    button.setToggleState(false, quiet);
  }
  int shown = 0;
  // Enabled presets are packed into the buttons without gaps: with presets 1 and 3 on, button 0
  // shows preset 1 and button 1 shows preset 3. buttonClicked counts the same way to find the
  // preset again, so the two loops must change together. Enabled presets past the eighth are
  // counted but get no button.
  for (int l = 0; l < PROJECT_PRESETS; ++l) {
    if (s.main.preset_on[l] == 0) continue;
    const int k = shown++;
    if (k < maxSongs) {
      auto& button = child<juce::Button>(firstPresetButton + k);
      button.setVisible(true);
      button.setButtonText(ui::textFromField(s.main.preset_name[l]));
    }
    // A preset of -1 means none is chosen; the first enabled one is then selected.
    if (k == 0 && s.main.preset == -1) delegate.selectPreset(l);
    if (k < maxSongs && l == s.main.preset)
      child<juce::Button>(firstPresetButton + k).setToggleState(true, quiet);
  }
  if (shown > 0) presets.setText(TRANS("Preset"), quiet);

  updateTimeDisplay(true);
  // Read after updateTimeDisplay, which may have moved on to the next song and so stopped and
  // restarted playback.
  const bool on = playing();
  child<juce::Button>(startStopButton).setToggleState(on, quiet);
  setDeviceControlsEnabled(!on);
  // A running timer is left alone, because startTimer would begin its interval again and frequent
  // refreshes could hold back the ticks.
  if (on && !isTimerRunning(kTransportTimer)) startTimer(kTransportTimer, kTransportIntervalMs);
  if (!on && isTimerRunning(kTransportTimer)) stopTimer(kTransportTimer);
}

// ---- Buttons

void DemoComponent::start() {
  const ProjectState& s = delegate.working();
  auto& startStop = child<juce::Button>(startStopButton);
  // The audio file slot with no frames loaded has nothing to play. The click has already switched
  // the button on, so it is switched back without a notification.
  if (s.noise.type == signalTypeWavFile && songIndex == audioFileSlot && delegate.wavLoop().frames == 0) {
    loadedSong = -1;
    startStop.setToggleState(false, juce::dontSendNotification);
    return;
  }
  setDeviceControlsEnabled(false);
  // Realtime input needs no file. For a WAV source the song is loaded when the selection has
  // changed since the last load, or when loadedSong was set to -1.
  if (s.noise.type == signalTypeWavFile && songIndex != loadedSong) {
    loadedSong = songIndex;
    loadSong(songIndex);
  }
  fadeIn();
  // If the controller can't start, the button and the device controls return to their stopped
  // state; on success updateGUI sets both and starts the timer.
  if (delegate.startNoise()) {
    updateGUI();
  } else {
    startStop.setToggleState(false, juce::dontSendNotification);
    setDeviceControlsEnabled(true);
  }
}

// Runs after the clicks that don't return early. If slot 2 is playing and song 5 is clicked, the
// slots differ, so slot 2 fades out and song 5 is loaded and started. A change to the audio file
// slot just stops playback. With equal slots or the button off, the page is merely refreshed,
// which also shows a new volume.
void DemoComponent::switchSongIfNeeded() {
  if (child<juce::Button>(startStopButton).getToggleState() && loadedSong != songIndex) {
    delegate.fadeOutPlayback();
    delegate.stopNoise(false);
    if (songIndex != audioFileSlot) {
      loadedSong = songIndex;
      loadSong(songIndex);
      fadeIn();
      delegate.startNoise();
    }
  }
  updateGUI();
}

void DemoComponent::changeVolume(float stepDb) {
  const float volume = delegate.working().noise.volume_dB;
  // The sum is held between -80 and 10 dB: 9 dB plus a step of 3 gives 10, and -79 minus 3 gives
  // -80.
  delegate.setPlaybackVolume(std::clamp(volume + stepDb, kMinVolumeDb, kMaxVolumeDb));
}

void DemoComponent::buttonClicked(juce::Button* button) {
  const ProjectState& s = delegate.working();
  const auto is = [this, button](int number) { return button == &child<juce::Button>(number); };
  if (is(startStopButton)) {
    if (button->getToggleState()) {
      start();
    } else {
      delegate.fadeOutPlayback();
      delegate.stopNoise(false);
      setDeviceControlsEnabled(true);
      updateGUI();
    }
    return;
  }
  if (is(aboutButton)) {
    delegate.showAboutBox();
    return;
  }
  if (is(openProjectButton)) {
    delegate.openMeasurementPrompt();
    return;
  }
  if (is(asioToggle)) {
    delegate.rescanWorkingSoundDevices(playing());
    // Device indices are positions in the scanned lists, so after this rescan the input, output
    // and headphone choices all go back to the first entry.
    MeasurementSettings m = s.measurement;
    m.input_list_index = 0;
    m.output_list_index = 0;
    m.headphone_list_index = 0;
    delegate.setMeasurementSettings(m);
    updateGUI();
    return;
  }
  for (int n = 0; n < maxSongs; ++n) {
    if (is(firstSongButton + n)) songIndex = n;
    if (is(firstPresetButton + n)) {
      // Finds the n-th enabled preset by counting as updateGUI does: with presets 1 and 3 on,
      // button 1 passes over 0 and 2 and selects 3.
      int k = 0;
      for (int l = 0; l < PROJECT_PRESETS; ++l) {
        if (s.main.preset_on[l] == 0) continue;
        if (k++ == n) {
          delegate.selectPreset(l);
          break;
        }
      }
    }
  }
  if (is(audioFileButton)) {
    // Playback ends before the file dialog opens, and updateGUI brings the Start/Stop button in
    // line.
    if (child<juce::Button>(startStopButton).getToggleState()) {
      delegate.fadeOutPlayback();
      delegate.stopNoise(false);
      updateGUI();
    }
    if (delegate.chooseAudioFile()) {
      // Setting both indices to the same slot keeps switchSongIfNeeded from treating the chosen
      // file as a pending song change. Without a chosen file, -1 makes the next start load the
      // selected song again.
      songIndex = audioFileSlot;
      loadedSong = audioFileSlot;
    } else {
      loadedSong = -1;
    }
  } else if (is(volumeUpButton)) {
    changeVolume(1.0f);
  } else if (is(volumeDownButton)) {
    changeVolume(-1.0f);
  } else if (is(volumeUp3Button)) {
    changeVolume(3.0f);
  } else if (is(volumeDown3Button)) {
    changeVolume(-3.0f);
  } else if (is(skipForwardButton) || is(skipBackButton)) {
    const auto& transport = child<juce::Slider>(transportSlider);
    const float skip = is(skipForwardButton) ? kSkipS : -kSkipS;
    // Just the position moves, by 10 seconds; the range thumbs are passed on unchanged. From 55,
    // ">>" asks for 65 and "<<" for 45.
    delegate.setPlaybackRange(static_cast<float>(transport.getValue()) + skip,
                              static_cast<float>(transport.getMinValue()),
                              static_cast<float>(transport.getMaxValue()));
  } else if (is(setSongsButton)) {
    ui::FileRequest request;
    request.kind = ui::FileRequest::Kind::folder;
    request.title = TRANS("Please select songs directory...");
    CALPreferences* preferences = getPreferences();
    if (preferences) request.initial = juce::File(preferences->getLastDemoDirectory());
    if (const auto folder = ui::services().chooseFile(request)) {
      songsDirectory = folder->getFullPathName();
      // The folder must be stored before the scan, because scanSongsDirectory takes its path from
      // the preferences and overwrites songsDirectory.
      if (preferences) preferences->setLastDemoDirectory(songsDirectory);
      scanSongsDirectory();
    }
  }
  switchSongIfNeeded();
}

// ---- Device lists

void DemoComponent::comboBoxChanged(juce::ComboBox* box) {
  MeasurementSettings m = delegate.working().measurement;
  const int id = box->getSelectedId();
  if (box == &child<juce::ComboBox>(outputList)) {
    // Devices can't change during playback, so the list returns to the device in use.
    if (playing()) {
      selectCurrentOutput();
      return;
    }
    if (id == inputToggleItem) {
      // The command item must not remain as the displayed choice, so the device is selected again
      // before the source is switched between WAV file and sound card.
      selectCurrentOutput();
      NoiseSettings noise = delegate.working().noise;
      noise.type = noise.type == signalTypeWavFile ? signalTypeSoundCard : signalTypeWavFile;
      delegate.setNoiseSettings(noise);
      updateGUI();
      return;
    }
    (headphoneRouting() ? m.headphone_list_index : m.output_list_index) = id - 1;
    delegate.selectSoundDevices(m);
  } else if (box == &child<juce::ComboBox>(inputList)) {
    if (playing()) {
      selectCurrentInput();
      return;
    }
    // Turns the item id back into an index, the reverse of selectCurrentInput: id 3 stores 2.
    m.input_list_index = id - 1;
    delegate.selectSoundDevices(m);
  }
}

// Clicking either device list rescans the devices and refills both lists. The parent test catches
// clicks on a box's inner label, which arrive with the label as the event component.
void DemoComponent::mouseUp(const juce::MouseEvent& event) {
  for (int list : {outputList, inputList}) {
    auto& box = child<juce::ComboBox>(list);
    if (event.eventComponent == &box || event.eventComponent->getParentComponent() == &box) {
      delegate.rescanWorkingSoundDevices(playing());
      updateGUI();
      return;
    }
  }
}
