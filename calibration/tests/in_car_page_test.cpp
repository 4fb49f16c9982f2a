// The in-car page: construction, the connection settings, the data folder
// with its cars, songs and road noises, the refresh and the time display.

#include <sys/stat.h>

#include <cmath>
#include <string>

#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "in_car.h"
#include "in_car_rig.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "ui/text.h"

namespace {

// Compared word for word with each alert that an accepted connection edit raises, so a change to
// the page's wording has to be made here too.
constexpr const char* kRestartText =
    "Please restart application once all new connection parameters have been set.";

TEST_F(InCarRig, ConstructionBuildsTheHiddenControlsRegistersAndBindsBothReceivers) {
  buildPage();
  NORVComponent& p = *page;
  EXPECT_EQ(p.getNumChildComponents(), 72);
  EXPECT_EQ(p.getWidth(), 1400);
  EXPECT_EQ(p.getHeight(), 750);
  EXPECT_FALSE(p.aboutButton.isVisible());
  EXPECT_FALSE(p.openWavButton.isVisible());
  EXPECT_EQ(p.lowShelfGainValue.getText(), "-6.2 dB");
  EXPECT_EQ(p.lowShelfFrequencyValue.getText(), "105 Hz");
  EXPECT_EQ(p.highShelfGainValue.getText(), "2.1 dB");
  EXPECT_EQ(p.highShelfFrequencyValue.getText(), "2500 Hz");
  // The two escaped bytes are the UTF-8 form of U+02DA, the ring sign, so the expected text is "0"
  // followed by that sign.
  EXPECT_EQ(p.yawSlider.getTextFromValue(0.0), ui::textFromBytes("0\xcb\x9a"));
  EXPECT_EQ(p.roadTrimSlider.getTextFromValue(0.0), "0.0 dB");
  // The text a freshly built page shows. Once updateTimeDisplay has run, the label holds minutes
  // and seconds instead.
  EXPECT_EQ(p.timeLabel.getText(), "101 / -120");
  EXPECT_EQ(p.carComboBox.getNumItems(), 0);
  EXPECT_EQ(p.sendPortValue1.getText(), juce::String(listener.port()));
  EXPECT_EQ(p.connectionHeading2.getText(), "NORV DSP Application");
  EXPECT_EQ(delegate->norvComponent, page.get());
  EXPECT_EQ(currentNORVComponent, page.get());
  EXPECT_EQ(programState().roadMix.pair, 0);
  // 6 dB as an amplitude factor: 10^(6/20) is about 1.995.
  EXPECT_FLOAT_EQ(programState().roadMix.gain, static_cast<float>(std::pow(10.0, 6.0 / 20.0)));

  // Both receive ports are taken by the page, even from a binder that asks
  // for address and port reuse.
  for (const int port : {receivePort1, receivePort2}) {
    // holdPort gives -1 when the port cannot be bound and otherwise a descriptor that the caller
    // must close.
    EXPECT_EQ(udpports::holdPort(port), -1) << port;
    EXPECT_EQ(udpports::holdPort(port, true), -1) << port;
  }
  // Destroying the page has to clear both pointers to it, or they would dangle. The reference p is
  // dead from here on, so the checks below go through the delegate and the global.
  page.reset();
  EXPECT_EQ(delegate->norvComponent, nullptr);
  EXPECT_EQ(currentNORVComponent, nullptr);
  // Binding works again only if the destroyed page has let go of its socket.
  const int released = udpports::holdPort(receivePort1);
  EXPECT_GE(released, 0);
  close(released);
}

TEST_F(InCarRig, APortThatCannotBeBoundIsReportedAndThePageGoesOn) {
  // The port must be taken before the page is built, because the page binds its ports while it is
  // being constructed.
  const int taken = udpports::holdPort(receivePort2);
  ASSERT_GE(taken, 0);
  // Capturing has to start ahead of buildPage, since the warning is written during construction.
  testing::internal::CaptureStderr();
  buildPage();
  const std::string err = testing::internal::GetCapturedStderr();
  close(taken);
  EXPECT_NE(
      err.find("Warning: could not open UDP port " + std::to_string(receivePort2) + " for receiving.\n"),
      std::string::npos)
      << err;
  // The same count as in an undisturbed build: the failed port costs the page none of its
  // controls.
  EXPECT_EQ(page->getNumChildComponents(), 72);
}

// A port is typed as a whole number; a number beyond the UDP ports is held
// to them, other text is refused and the port stays. Each edit that takes
// stores its value and warns once; the same text again is no edit.
TEST_F(InCarRig, TypedConnectionSettingsAreStoredWholeOrRefused) {
  buildPage();
  struct Case {
    juce::Label* label;
    const char* text;
    const char* key;
    juce::String stored;  // empty: refused, the label and the preference stay
  };
  NORVComponent& p = *page;
  // The cases run in order on one page, so each starts from what the earlier ones stored. Trailing
  // letters, hex and a decimal comma are refused rather than cut short: "8005abc" does not become
  // 8005. A leading blank and plus sign are accepted, and so is an exponent, with "1e3" giving
  // 1000. Out of range numbers go to the nearest limit: "-12" becomes 1 and the overflowing
  // "1e999" becomes 65535.
  const Case cases[] = {{&p.sendPortValue1, "8005abc", CALPreferences::lastSendPortKey, ""},
                        {&p.sendPortValue1, "12k", CALPreferences::lastSendPortKey, ""},
                        {&p.sendPortValue1, "0x10", CALPreferences::lastSendPortKey, ""},
                        {&p.sendPortValue1, "80,5", CALPreferences::lastSendPortKey, ""},
                        {&p.sendPortValue1, "8005", CALPreferences::lastSendPortKey, "8005"},
                        {&p.receivePortValue1, " +9005", CALPreferences::lastReceivePortKey, "9005"},
                        {&p.ipAddressValue1, "10.1.2.3", CALPreferences::lastIPAddressKey, "10.1.2.3"},
                        {&p.sendPortValue2, "port", CALPreferences::lastSendPort2Key, ""},
                        {&p.sendPortValue2, "1e3", CALPreferences::lastSendPort2Key, "1000"},
                        {&p.receivePortValue2, "-12", CALPreferences::lastReceivePort2Key, "1"},
                        {&p.receivePortValue2, "1e999", CALPreferences::lastReceivePort2Key, "65535"},
                        {&p.ipAddressValue2, "dsp.local", CALPreferences::lastIPAddress2Key, "dsp.local"}};
  // Running total of accepted edits, and so of the alerts expected so far. It ends at 7, as 5 of
  // the 12 cases are refused.
  int warnings = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const juce::String before = c.label->getText();
    const juce::String storedBefore = preferences.getValue(c.key);
    // The answer is registered before typing, so that it is in place when the edit raises the
    // alert.
    if (c.stored.isNotEmpty()) ui->expectAlert(NORVComponent::messageTitle, kRestartText, "OK");
    widgettest::typeInto(*c.label, c.text);
    EXPECT_EQ(c.label->getText(), c.stored.isEmpty() ? before : c.stored);
    EXPECT_EQ(preferences.getValue(c.key), c.stored.isEmpty() ? storedBefore : c.stored);
    if (c.stored.isNotEmpty()) {
      // Waits for the total, not for one more alert, so every accepted case is matched with its
      // own warning before the next one types.
      ASSERT_TRUE(waitForAlerts(++warnings));
    }
    // Confirming the shown text again is no edit.
    widgettest::typeInto(*c.label, c.label->getText());
  }
  // Keeps messages running a little longer, so that a surplus alert from a refused or repeated
  // text would show up in the count below.
  pumpFor(100);
  EXPECT_EQ(alertTitles().size(), warnings);
  // The delegate's peers count from 1 and hold the last accepted value of each field. Port 1 from
  // "-12" has therefore been replaced by 65535 in the second peer.
  EXPECT_EQ(delegate->oscPeer(1).sendPort, 8005);
  EXPECT_EQ(delegate->oscPeer(1).receivePort, 9005);
  EXPECT_EQ(delegate->oscPeer(1).address, "10.1.2.3");
  EXPECT_EQ(delegate->oscPeer(2).sendPort, 1000);
  EXPECT_EQ(delegate->oscPeer(2).receivePort, 65535);
  EXPECT_EQ(delegate->oscPeer(2).address, "dsp.local");
}

TEST_F(InCarRig, TheExampleFolderListsCarsSongsRoadAndSpeedsAndEnablesThePage) {
  makeDataFolder();
  buildPage();
  scan();
  NORVComponent& p = *page;
  // Joins the entries into one string, so a single comparison covers their number, order and text.
  auto items = [](juce::ComboBox& box) {
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i) texts.add(box.getItemText(i));
    return texts.joinIntoString("|");
  };
  EXPECT_EQ(items(p.carComboBox), "Sedan|Van");
  EXPECT_EQ(items(p.songComboBox), "Jazz|Pop|Rock");
  EXPECT_EQ(items(p.roadComboBox), "Asphalt");
  // The speeds come from the road file's channel pairs. Its 7 channels make 3 whole pairs, giving
  // 0, 20 and 40 km/h after "Off", and the odd channel adds no entry.
  EXPECT_EQ(items(p.speedComboBox), "Off|0 km/h|20 km/h|40 km/h");
  EXPECT_EQ(p.carCount, 2);
  EXPECT_EQ(p.songCount, 3);
  EXPECT_EQ(p.speedCount, 4);
  EXPECT_EQ(p.roadCount, 1);
  // itemNames is shared by the lists, with the songs starting at songSlots. It keeps the whole
  // name, while the combo box shows just the part before the equals sign.
  EXPECT_EQ(p.itemNames[NORVComponent::songSlots], "Jazz=Live");
  EXPECT_EQ(p.songFiles[0].getFileName(), "S1 Jazz=Live.wav");
  // Numbers are ordered by value, which puts S10 last. Compared character by character, "S10"
  // would come before "S2".
  EXPECT_EQ(p.songFiles[2].getFileName(), "S10 Rock.wav");
  EXPECT_EQ(p.carComboBox.getSelectedItemIndex(), 0);
  EXPECT_EQ(p.speedComboBox.getSelectedItemIndex(), 0);
  EXPECT_EQ(p.carReady, 1);
  EXPECT_TRUE(p.songComboBox.isEnabled());
  EXPECT_TRUE(p.startStopButton.isEnabled());
  // A successful scan also opens the first car as the current project.
  EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C1 Sedan.voqc");
  EXPECT_EQ(programState().roadNoise.channels, 7);
  EXPECT_EQ(programState().roadNoise.frames, 4800);
  EXPECT_EQ(p.dataDirectory, juce::String(folder()));
  testsupport::saveSnapshot(p, "in_car_page");
}

TEST_F(InCarRig, FilesOutsideTheNumberingConventionLoadTheirOwnFile) {
  // Gaps, leading zeros and a name without a space: each entry keeps the
  // file it was listed from.
  addCar("C1 Sedan.voqc");
  // S3 is left out on purpose. "S2.wav" has no name at all and "S5 =y.wav" has nothing before its
  // equals sign, so both are listed as "(unnamed)".
  for (const char* song : {"S01 First.wav", "S2.wav", "S4 Fourth=x.wav", "S5 =y.wav"})
    writeWave(inFolder(song), 2, 480);
  buildPage();
  scan();
  ASSERT_EQ(page->songCount, 4);
  EXPECT_EQ(page->songComboBox.getItemText(1), "(unnamed)");
  EXPECT_EQ(page->songComboBox.getItemText(3), "(unnamed)");
  // With S3 absent, S4 sits at index 2. A file name rebuilt from the list position would look for
  // S3 instead.
  EXPECT_EQ(page->songFiles[2].getFileName(), "S4 Fourth=x.wav");
  EXPECT_EQ(page->songComboBox.getNumItems(), 4);
}

TEST_F(InCarRig, FailedScansDisableThePageAndStoreTheHomeFolder) {
  const juce::String home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName();
  makeDataFolder("good");
  juce::File(folder("empty")).createDirectory();
  juce::File(folder("nosongs")).createDirectory();
  // This folder has a car but no song, which is enough to make the scan fail.
  addCar("C1 Other.voqc", "nosongs");
  buildPage();
  scan("good");
  // The page must be enabled first, or finding it disabled after the failed scans would prove
  // nothing.
  ASSERT_EQ(page->carReady, 1);
  for (const char* sub : {"empty", "nosongs"}) {
    SCOPED_TRACE(sub);
    scan(sub);
    EXPECT_EQ(page->dataDirectory, home);
    EXPECT_EQ(preferences.getValue(CALPreferences::lastNORVDirectoryKey), home);
    EXPECT_FALSE(page->songComboBox.isEnabled());
    // Set Data stays usable, as it is the way to choose another folder.
    EXPECT_TRUE(page->setDataButton.isEnabled());
    // The lists and counts still describe the last good folder.
    EXPECT_EQ(page->carCount, 2);
    EXPECT_EQ(page->carComboBox.getItemText(1), "Van");
  }
  // The home folder itself is not scanned.
  preferences.setLastNORVDirectory(home);
  page->scanDataDirectory();
  EXPECT_FALSE(page->carComboBox.isEnabled());
  // A refresh must not switch the controls back on while no data folder is loaded.
  page->updateGUI();
  EXPECT_FALSE(page->carComboBox.isEnabled());
}

// Set Data opens the chosen folder's first car over the open project: with
// unsaved edits the save question comes after the choice, and Cancel keeps
// the project, the folder and its lists.
TEST_F(InCarRig, SetDataOverUnsavedEditsAsksTheSaveQuestionFirst) {
  makeDataFolder();
  makeDataFolder("other");
  buildPage();
  scan();
  // A copy, so changing it leaves the delegate alone until setMixerSettings hands it over and the
  // project has an unsaved edit.
  DspParams edited = delegate->working().dsp;
  edited.gain_trim[0] -= 1.5f;
  delegate->setMixerSettings(edited, false);
  // Both answers are queued before the click. triggerClick only posts a message, so the dialogs
  // appear while messages are pumped, and the wait ends when both answers have been used. A failed
  // assertion here leaves the lambda, not the test.
  const auto setData = [&](const char* answer) {
    ui->answerChooser(juce::File(folder("other")));
    ui->expectAlert("Do you want to save the changes you made?",
                    "Your changes will be lost if you don't save them.", answer);
    page->setDataButton.triggerClick();
    ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return ui->pendingExpectations() == 0; }));
  };

  // Cancel has to come first: it keeps the edit, so the second round still has something unsaved
  // to ask about.
  setData("Cancel");
  EXPECT_EQ(delegate->projectFilePath(), juce::String(inFolder("C1 Sedan.voqc")));
  EXPECT_EQ(delegate->working().dsp.gain_trim[0], edited.gain_trim[0]);
  EXPECT_EQ(page->dataDirectory, juce::String(folder()));
  EXPECT_EQ(preferences.getValue(CALPreferences::lastNORVDirectoryKey), juce::String(folder()));
  EXPECT_EQ(page->carFiles[0].getFullPathName(), juce::String(inFolder("C1 Sedan.voqc")));

  setData("Don't Save");
  EXPECT_EQ(delegate->projectFilePath(), juce::String(inFolder("C1 Sedan.voqc", "other")));
  EXPECT_EQ(page->dataDirectory, juce::String(folder("other")));
}

// Of 52 songs, the 50 slots take S1 to S50, and S51 and S52 are dropped. In character order S8 and
// S9 would be the ones lost, and Song7 would be at index 49.
TEST_F(InCarRig, FamiliesBeyondTheirCapacityKeepTheFirstInNaturalOrder) {
  addCar("C1 Sedan.voqc");
  for (int i = 1; i <= 52; ++i)
    writeWave(inFolder("S" + std::to_string(i) + " Song" + std::to_string(i) + ".wav"), 2, 48);
  buildPage();
  testing::internal::CaptureStderr();
  scan();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(page->songCount, 50);
  EXPECT_EQ(page->songComboBox.getItemText(49), "Song50");
  EXPECT_NE(err.find("Warning:"), std::string::npos);
  // The warning has to name the files left out, not just say that there were too many.
  EXPECT_NE(err.find("S52 Song52.wav"), std::string::npos) << err;
}

TEST_F(InCarRig, RoadNoiseLoadRefusesUnreadableFilesAndOtherRates) {
  openFixture();
  const std::string bad = inFolder("R1 Bad.wav");
  juce::File(folder()).createDirectory();
  ASSERT_TRUE(testsupport::writeFile(bad, "not a wave file"));
  writeWave(inFolder("R2 Slow.wav"), 2, 441, 44100.0f);
  writeWave(inFolder("R3 Good.wav"), 4, 480);
  // The return value is the channel count, or 0 on failure. A good file goes first so that the
  // failures below have loaded samples to clear.
  ASSERT_EQ(delegate->wavRoadLoad(juce::File(inFolder("R3 Good.wav"))), 4);
  EXPECT_EQ(programState().roadNoise.frames, 480);

  ui->expectAlert("Error while loading the file.", bad + " is an unsupported or damaged WAVE file.", "OK");
  EXPECT_EQ(delegate->wavRoadLoad(juce::File(bad)), 0);
  EXPECT_EQ(programState().roadNoise.frames, 0);
  EXPECT_TRUE(programState().roadNoise.samples.empty());
  // The line break at the end is part of the expected message.
  ui->expectAlert("Error while loading the file:", "file needs to have 48000 Hz sampling frequency\n", "OK");
  EXPECT_EQ(delegate->wavRoadLoad(juce::File(inFolder("R2 Slow.wav"))), 0);
  EXPECT_EQ(programState().roadNoise.channels, 0);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(InCarRig, SpeedsFollowTheRoadsChannelPairsUpToTheirCapacity) {
  makeDataFolder();
  writeWave(inFolder("R2 Mono.wav"), 1, 480);
  // 62 channels make 31 pairs, more than the speed list can hold, yet stay within the limit of 64
  // that the next file exceeds by one.
  writeWave(inFolder("R3 Many.wav"), 62, 48);
  writeWave(inFolder("R4 Too many.wav"), 65, 48);
  buildPage();
  scan();
  // Points at the last speed of the 7-channel road. The mono file has no pair, so only "Off"
  // remains and the index must fall back to 0.
  page->speedIndex = 3;
  page->loadRoad(1);
  EXPECT_EQ(page->speedComboBox.getNumItems(), 1);
  EXPECT_EQ(page->speedCount, 1);
  EXPECT_EQ(page->speedIndex, 0);

  // 31 pairs: "Off" and the first 29 speeds.
  page->speedIndex = 5;
  testing::internal::CaptureStderr();
  page->loadRoad(2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Warning:"), std::string::npos);
  EXPECT_EQ(page->speedCount, 30);
  // Entry 0 is "Off", so entry n stands for (n - 1) * 20 km/h, and entry 29 is 560.
  EXPECT_EQ(page->speedComboBox.getItemText(29), "560 km/h");
  // An index that still exists in the new list is kept.
  EXPECT_EQ(page->speedIndex, 5);

  ui->expectAlert("Error while loading the file:",
                  inFolder("R4 Too many.wav") + " has 65 channels; at most 64 can be played.", "OK");
  // Captured only to keep the output of the refused load out of the test log; the text is not
  // checked.
  testing::internal::CaptureStderr();
  page->loadRoad(3);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(page->speedCount, 1);
  EXPECT_EQ(programState().roadNoise.channels, 0);
}

TEST_F(InCarRig, RefreshWritesTheVolumeScaleIntoWorkingAndLiveState) {
  makeDataFolder();
  buildPage();
  scan();
  struct Case {
    int volume;
    float db;
  };
  // Volume 0 is -120 dB and 1 is already -80 dB. From 20 upwards each step adds 0.5 dB: 60 gives
  // -40 + 40 * 0.5 = -20, and 100 gives 0. Larger values are held at 0 dB.
  for (const Case& c : {Case{0, -120.0f}, Case{1, -80.0f}, Case{20, -40.0f}, Case{21, -39.5f},
                        Case{60, -20.0f}, Case{100, 0.0f}, Case{140, 0.0f}}) {
    SCOPED_TRACE(c.volume);
    page->volume = c.volume;
    page->updateGUI();
    EXPECT_NEAR(internals(*delegate).workingState.noise.volume_dB, c.db, 1e-5);
    EXPECT_NEAR(programState().live.noise.volume_dB, c.db, 1e-5);
  }
}

TEST_F(InCarRig, RefreshOffersTheMainSettingsWhenNoPresetIsActive) {
  makeDataFolder();
  buildPage();
  scan();
  // A reference into the delegate's working state, so the writes below are what updateGUI reads.
  MainSettings& main = internals(*delegate).workingState.main;
  main.preset = -1;
  main.preset_on[0] = 1;
  std::memset(main.preset_name[0], 'x', PROJECT_NAME_SIZE);  // no terminator: read with a bound
  main.preset_on[2] = 1;
  std::strcpy(main.preset_name[2], "");
  page->updateGUI();
  // Slots 0 and 2 are switched on, and the entry for the main settings follows them.
  ASSERT_EQ(page->presetComboBox.getNumItems(), 3);
  EXPECT_EQ(page->presetComboBox.getItemText(0), juce::String(std::string(PROJECT_NAME_SIZE, 'x')));
  EXPECT_EQ(page->presetComboBox.getItemText(1), "(unnamed)");
  EXPECT_EQ(page->presetComboBox.getItemText(2), "Auralization Tuning Tool");
  // Checked by id, because the entry's position shifts with the number of presets switched on.
  EXPECT_EQ(page->presetComboBox.getSelectedId(), NORVComponent::mainSettingsItem);
}

TEST_F(InCarRig, WhilePlayingFiveControlsStayDisabled) {
  makeDataFolder();
  buildPage();
  scan();
  // Sets the flag directly, so the page acts as if playing without any audio running.
  internals(*delegate).testSignalPlaying = true;
  page->setControlsEnabled(true);
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (juce::Component* c :
       {static_cast<juce::Component*>(&page->outputLabel),
        static_cast<juce::Component*>(&page->outputComboBox),
        static_cast<juce::Component*>(&page->headTrackingToggle),
        static_cast<juce::Component*>(&page->ecoToggle), static_cast<juce::Component*>(&page->carToggle)})
    EXPECT_FALSE(c->isEnabled());
  EXPECT_TRUE(page->songComboBox.isEnabled());
  page->updateGUI();
  EXPECT_TRUE(page->isTimerRunning(0));
  EXPECT_TRUE(page->isTimerRunning(1));
  internals(*delegate).testSignalPlaying = false;
  page->updateGUI();
  EXPECT_TRUE(page->carToggle.isEnabled());
  // Timer 0 runs only during playback, and the refresh that finds playback ended stops it.
  EXPECT_FALSE(page->isTimerRunning(0));
}

TEST_F(InCarRig, TimeDisplayWithoutAndWithASong) {
  buildPage();
  CALProgramState& state = programState();
  // With no song loaded, the display falls back to a length of ten seconds.
  page->updateTimeDisplay(true);
  EXPECT_EQ(page->timeLabel.getText(), "0:00   /   -0:10");
  EXPECT_EQ(page->startTimeLabel.getText(), "0:00");
  EXPECT_EQ(page->endTimeLabel.getText(), "0:10");
  EXPECT_EQ(page->transportSlider.getMaximum(), 10.0);

  state.live.measurement.sfreq_Hz = 48000.0f;
  // 205.6 s at 48000 Hz is 9868800 frames, and the position of 62.4 s set below is frame 2995200.
  const int frames = static_cast<int>(std::lround(205.6 * 48000.0));
  state.wavInput.frames = frames;
  state.wavRange = WavRange{0, frames};
  state.wavPlayPos = static_cast<int>(std::lround(62.4 * 48000.0));
  page->updateTimeDisplay(true);
  // Position and length are rounded to whole seconds before subtracting: 62.4 becomes 62 (1:02),
  // 205.6 becomes 206 (3:26), and 206 - 62 = 144 is 2:24. Rounding the exact remainder of 143.2 s
  // would show 2:23.
  EXPECT_EQ(page->timeLabel.getText(), "1:02   /   -2:24");
  EXPECT_EQ(page->endTimeLabel.getText(), "3:26");
  EXPECT_EQ(page->transportSlider.getMaximum(), 206.0);
  EXPECT_EQ(page->transportSlider.getValue(), 62.0);

  // Frames cannot be turned into seconds at a rate of zero, so the display returns to its no-song
  // text although the song's frames are still set.
  state.live.measurement.sfreq_Hz = 0.0f;
  page->updateTimeDisplay(false);
  EXPECT_EQ(page->timeLabel.getText(), "0:00   /   -0:10");
}

}  // namespace
