// The in-car page's data folder: numbered cars ("C1 Sedan.voqc"), songs
// ("S1 Jazz=Live.wav") and road noises ("R1 Asphalt.wav"), listed in
// natural order; each list entry keeps the file it was scanned from, and
// the loaders open that file.

#include <algorithm>
#include <cstdio>

#include "CALPreferences.h"
#include "NORVComponent.h"
#include "in_car.h"
#include "ui/folder_files.h"

namespace {

// Builds the page's lists from a folder and loads the entries picked from them. scanDataDirectory
// takes the folder from the preferences, collects and sorts the cars, songs and roads, fills the
// names, file arrays and combo boxes, and then opens the first entries. A position means the same
// entry in a list, in its slots of itemNames and in its file array, so these are replaced
// together. loadRoad also rebuilds the speed list, since the speeds on offer follow from the
// channels of the road file.
struct Family {
  juce::StringArray names;  // name parts
  juce::Array<juce::File> files;
};

juce::String homeFolder() {
  return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
}

// The files of the folder matching `pattern`, in natural order ignoring
// case; the first `capacity` are kept and a warning names the others.
Family listFamily(const juce::File& folder, const char* pattern, int capacity, const char* what) {
  juce::Array<juce::File> found = ui::filesIn(folder, pattern);
  // compareNatural orders runs of digits by value, so C2 comes before C10, where a plain text
  // comparison would put C10 first.
  std::sort(found.begin(), found.end(), [](const juce::File& a, const juce::File& b) {
    return a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension(), false) < 0;
  });
  Family family;
  for (int i = 0; i < found.size(); ++i) {
    if (i >= capacity) {
      std::fprintf(stderr, "Warning: only the first %d %s of the data folder are listed; left out: %s\n",
                   capacity, what, found[i].getFileName().toRawUTF8());
      continue;
    }
    family.files.add(found[i]);
    family.names.add(juce::String(dataFileNamePart(found[i].getFileNameWithoutExtension().toStdString())));
  }
  return family;
}

juce::String listed(const juce::String& text) { return juce::String(listedName(text.toStdString())); }

void fillList(juce::ComboBox& box, const juce::StringArray& texts) {
  // Nothing is notified while filling, so comboBoxChanged does not load anything for a half-built
  // list. Item ids start at 1 because JUCE keeps 0 for no selection.
  box.clear(juce::dontSendNotification);
  for (int i = 0; i < texts.size(); ++i) box.addItem(texts[i], i + 1);
  box.setSelectedItemIndex(0, juce::dontSendNotification);
}

}  // namespace

void NORVComponent::scanDataDirectory() {
  CALPreferences* preferences = getPreferences();
  dataDirectory = preferences ? preferences->getLastNORVDirectory() : homeFolder();
  // The home folder stands for no data folder, so it is not searched; the lists of an earlier scan
  // stay as they are.
  if (dataDirectory.equalsIgnoreCase(homeFolder())) {
    setControlsEnabled(false);
    return;
  }
  const juce::File folder(dataDirectory);
  const Family cars = listFamily(folder, "C*.voqc", carCapacity, "cars");
  // Without cars the songs are not looked for, so the one test below covers a folder that lacks
  // either. Roads are optional.
  const Family songs = cars.files.isEmpty() ? Family{} : listFamily(folder, "S*.wav", songCapacity, "songs");
  if (songs.files.isEmpty()) {
    dataDirectory = homeFolder();
    if (preferences) preferences->setLastNORVDirectory(dataDirectory);
    setControlsEnabled(false);
    return;
  }
  const Family roads = listFamily(folder, "R*.wav", roadCapacity, "roads");

  // The loaders below replace what the audio callbacks read.
  stopEverythingPlaying();

  carCount = cars.files.size();
  songCount = songs.files.size();
  roadCount = roads.files.size();
  carFiles = cars.files;
  songFiles = songs.files;
  roadFiles = roads.files;
  juce::StringArray carTexts, songTexts, roadTexts;
  // Runs over the full capacity, not the count, so that names left from a longer earlier folder
  // are blanked: after 8 cars, a folder with 3 clears slots 53 to 57.
  for (int i = 0; i < carCapacity; ++i)
    itemNames[carSlots + i] = i < carCount ? listed(cars.names[i]) : juce::String();
  for (int i = 0; i < songCapacity; ++i)
    itemNames[songSlots + i] = i < songCount ? songs.names[i] : juce::String();
  for (int i = 0; i < roadCapacity; ++i)
    itemNames[roadSlots + i] = i < roadCount ? listed(roads.names[i]) : juce::String();
  for (int i = 0; i < carCount; ++i) carTexts.add(itemNames[carSlots + i]);
  for (int i = 0; i < songCount; ++i)
    songTexts.add(juce::String(listedName(songItemText(songs.names[i].toStdString()))));
  for (int i = 0; i < roadCount; ++i) roadTexts.add(itemNames[roadSlots + i]);
  fillList(carComboBox, carTexts);
  fillList(songComboBox, songTexts);
  fillList(roadComboBox, roadTexts);

  songIndex = speedIndex = roadIndex = 0;
  // A first car refused leaves the project open, and the car of that
  // project selected (none when it is not one of the folder's cars).
  carIndex = loadCar(0) ? 0 : openCarPosition();
  carComboBox.setSelectedItemIndex(carIndex, juce::dontSendNotification);
  songComboBox.setSelectedItemIndex(songIndex, juce::dontSendNotification);
  roadComboBox.setSelectedItemIndex(roadIndex, juce::dontSendNotification);
  // Read only after loadCar, so that the controls show the settings of the project now open.
  const NoiseSettings& noise = delegate.working().noise;
  headphonesEqToggle.setToggleState(noise.hp_eq != 0, juce::dontSendNotification);
  lowShelfGainValue.setValue(noise.hp_eq_ls_dB);
  highShelfGainValue.setValue(noise.hp_eq_hs_dB);
  lowShelfFrequencyValue.setValue(noise.hp_eq_ls_Hz);
  highShelfFrequencyValue.setValue(noise.hp_eq_hs_Hz);
  referenceToggle.setToggleState(noise.reference != 0, juce::dontSendNotification);
  referenceGainSlider.setValue(noise.reference_gain_dB, juce::dontSendNotification);
  subwooferToggle.setToggleState(subwooferOn != 0, juce::dontSendNotification);
  // updateHeadphoneSettings writes this copy back over the noise settings, so it has to match the
  // project now open.
  mirrorBinauralSub();
  loadSong(songIndex);
  if (roadCount > 0)
    loadRoad(roadIndex);
  else
    resetSpeedList();
  speedComboBox.setSelectedItemIndex(speedIndex, juce::dontSendNotification);
  setControlsEnabled(true);
  updateGUI();
  carReady = 1;
}

void NORVComponent::loadSong(int position) {
  if (position < 0 || position >= songFiles.size()) return;
  // The -1 after a failed load differs from every list position, so the next start in
  // startStopClicked tries the song again.
  loadedSongIndex = delegate.wavLoad(songFiles[position]) ? position : -1;
  updateTimeDisplay(true);
}

bool NORVComponent::loadCar(int position) {
  return position >= 0 && position < carFiles.size() && delegate.openMeasurementProject(carFiles[position]);
}

int NORVComponent::openCarPosition() const {
  const juce::String& open = delegate.projectFilePath();
  for (int i = 0; i < carFiles.size(); ++i)
    if (carFiles[i].getFullPathName() == open) return i;
  return -1;
}

void NORVComponent::resetSpeedList() {
  speedComboBox.clear(juce::dontSendNotification);
  itemNames[speedSlots] = "Off";
  speedComboBox.addItem("Off", 1);
  speedCount = 1;
}

void NORVComponent::loadRoad(int position) {
  if (position < 0 || position >= roadFiles.size()) return;
  // Reset before loading, so a road that fails to load leaves a list with just Off.
  resetSpeedList();
  const int channels = delegate.wavRoadLoad(roadFiles[position]);
  if (channels <= 0) {
    speedIndex = 0;
    speedComboBox.setSelectedItemIndex(0, juce::dontSendNotification);
    return;
  }
  // Each speed takes two channels and an odd last one is dropped: 7 channels give 3 speeds.
  int pairs = channels / 2;
  if (pairs > speedCapacity - 1) {
    std::fprintf(stderr, "Warning: only the first %d of the %d channel pairs of %s are listed as speeds.\n",
                 speedCapacity - 1, pairs, roadFiles[position].getFileName().toRawUTF8());
    pairs = speedCapacity - 1;
  }
  speedCount = pairs + 1;
  for (int i = 1; i < speedCount; ++i) {
    // Entry 1 is 0 km/h, distinct from Off at entry 0, and each further entry adds 20: entry 4 is
    // 60 km/h.
    itemNames[speedSlots + i] = juce::String(20 * i - 20) + " km/h";
    speedComboBox.addItem(itemNames[speedSlots + i], i + 1);
  }
  // The speed carries over from the previous road, held to the last entry here: index 6 on a road
  // with 3 speeds becomes 3.
  speedIndex = std::min(speedIndex, speedCount - 1);
  speedComboBox.setSelectedItemIndex(speedIndex, juce::dontSendNotification);
  delegate.setRoadNoiseChannel(speedIndex, roadTrimDb);
}
