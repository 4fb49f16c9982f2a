// The Demo page on the controller alone: the songs folder scan, loading a
// slot, the volume steps, the input toggle, Start refused without audio and
// the time display without audio.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "CALDelegateInternals.h"
#include "DemoComponent.h"
#include "controller_rig.h"
#include "testsupport/widgets.h"

namespace {

// The tests press the page's own widgets, found by child number, and then read its fields, its
// labels and the two copies of the project, working and live. Button clicks are delivered through
// the message queue, so a test runs the message loop for a few milliseconds before it looks at the
// result. List selections are sent synchronously and need no such wait. File choosers and alerts
// are answered by the rig, and those answers have to be prepared before the click that asks for
// them.
class DemoPage : public ControllerRig {
 protected:
  // Type 13 is the starting source for these tests; the input toggle switches between it and 17.
  DemoPage() {
    page = std::make_unique<DemoComponent>(*delegate);
    internals(*delegate).workingState.noise.type = 13;
  }
  ~DemoPage() override { page.reset(); }

  juce::File songs() {
    auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("songs");
    folder.createDirectory();
    return folder;
  }
  // The files hold a single letter and no audio, so a scan that lists them has gone by their
  // names.
  void addFiles(const juce::File& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) folder.getChildFile(name).replaceWithText("x");
  }
  // The answer is queued before the click, since the chooser opens while the message loop runs.
  // Without the loop the click would still be waiting when the caller checks the page.
  void chooseFolder(const juce::File& folder) {
    ui->answerChooser(folder);
    page->child<juce::Button>(DemoComponent::setSongsButton).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
  }
  juce::String text(int child) { return page->child<juce::Label>(child).getText(); }

  std::unique_ptr<DemoComponent> page;
};

TEST_F(DemoPage, ScanSortsNaturallyAndKeepsTheScannedFiles) {
  const auto folder = songs();
  // Plain character order would give a, c, b, because "S10" sorts before "S2"; the scan must
  // compare the numbers. The text file and the name starting with T are left out. A song's name is
  // the part after the space, without the extension.
  addFiles(folder, {"S10 c.wav", "S2 b.wav", "S1 a.wav", "notes.txt", "T1 x.wav"});
  chooseFolder(folder);
  ASSERT_EQ(page->numSongs, 3);
  EXPECT_EQ(page->songNames[0], "a");
  EXPECT_EQ(page->songNames[1], "b");
  EXPECT_EQ(page->songNames[2], "c");
  EXPECT_EQ(page->songFiles[2].getFileName(), "S10 c.wav") << "slot 2 opens the scanned file";
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDemoDirectoryKey), folder.getFullPathName());
  EXPECT_EQ(page->songIndex, 0);
  EXPECT_EQ(text(DemoComponent::songCaption), "Song");
  // Buttons beyond the number of songs found must be hidden, here those from index 3 on.
  for (int n = 0; n < DemoComponent::maxSongs; ++n)
    EXPECT_EQ(page->child<juce::Component>(DemoComponent::firstSongButton + n).isVisible(), n < 3);
  EXPECT_EQ(page->child<juce::Button>(DemoComponent::firstSongButton + 2).getButtonText(), "c");
}

TEST_F(DemoPage, ScanListsAtMostEightAndNamesWithoutSpaceAreEmpty) {
  const auto folder = songs();
  // Nine files match, so the ninth is dropped. "S1.wav" has no space and thus an empty name, yet
  // it still takes slot 0 and keeps its file.
  addFiles(folder, {"S1.wav", "S2 b.wav", "S3 c.wav", "S4 d.wav", "S5 e.wav", "S6 f.wav", "S7 g.wav",
                    "S8 h.wav", "S9 i.wav"});
  chooseFolder(folder);
  ASSERT_EQ(page->numSongs, 8);
  EXPECT_EQ(page->songNames[0], "");
  EXPECT_EQ(page->songFiles[0].getFileName(), "S1.wav");
  EXPECT_EQ(page->songNames[7], "h");
}

TEST_F(DemoPage, HomeOrAnEmptyFolderSelectsTheAudioFileSlot) {
  // Choosing the home directory itself leaves no songs and moves both the selected and the loaded
  // slot to the audio file.
  chooseFolder(juce::File::getSpecialLocation(juce::File::userHomeDirectory));
  EXPECT_EQ(page->songIndex, DemoComponent::audioFileSlot);
  EXPECT_EQ(page->loadedSong, DemoComponent::audioFileSlot);
  EXPECT_EQ(page->numSongs, 0);

  // The selection is moved away first, so that the second scan has to set it again.
  page->songIndex = 0;
  const auto folder = songs();
  // This file is audio by extension but lacks the S and number, so the folder counts as empty. The
  // remembered directory then falls back to home.
  addFiles(folder, {"a.wav"});
  chooseFolder(folder);
  EXPECT_EQ(page->numSongs, 0);
  EXPECT_EQ(page->songIndex, DemoComponent::audioFileSlot);
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDemoDirectoryKey),
            juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName());
}

TEST_F(DemoPage, SlotsBeyondTheListLoadNothing) {
  // No folder has been scanned, so the song slots have no file and the audio file slot has no
  // audio. The mark is set to 2 before each call to show that a load that finds nothing resets it
  // to -1.
  for (int slot : {0, 3, DemoComponent::audioFileSlot}) {
    page->loadedSong = 2;
    page->loadSong(slot);
    EXPECT_EQ(page->loadedSong, -1) << slot;
  }
  // Nothing to load is not an error to the user: no alert appears.
  EXPECT_TRUE(ui->shown().empty());
}

TEST_F(DemoPage, VolumeStepsStopAtTheirLimitsInBothCopies) {
  struct Case {
    float from;
    int button;
    float to;
    const char* readOut;
  };
  // The range is -80 to 10 dB. A step past a limit lands on the limit: 9 + 3 gives 10 and not 12,
  // and -79 - 3 gives -80 and not -82. The last case is an ordinary step of one.
  for (const Case c : {Case{9, DemoComponent::volumeUp3Button, 10, "10 dB"},
                       Case{10, DemoComponent::volumeUpButton, 10, "10 dB"},
                       Case{-79, DemoComponent::volumeDown3Button, -80, "-80 dB"},
                       Case{-80, DemoComponent::volumeDownButton, -80, "-80 dB"},
                       Case{-40, DemoComponent::volumeUpButton, -39, "-39 dB"}}) {
    // The starting volume is put in the working copy alone, so the live value checked below must
    // come from the click.
    internals(*delegate).workingState.noise.volume_dB = c.from;
    page->child<juce::Button>(c.button).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(internals(*delegate).workingState.noise.volume_dB, c.to) << c.from;
    EXPECT_EQ(programState().live.noise.volume_dB, c.to) << c.from;
    EXPECT_EQ(text(DemoComponent::volumeReadOut), c.readOut);
  }
}

TEST_F(DemoPage, InputItemTogglesTheSourceOnlyWhileStopped) {
  page->updateGUI();
  auto& outputs = page->child<juce::ComboBox>(DemoComponent::outputList);
  // A combo box reports only a change of selection, so choosing the same item again further down
  // works only if the page has moved the list off it in between.
  outputs.setSelectedId(DemoComponent::inputToggleItem, juce::sendNotificationSync);
  EXPECT_EQ(internals(*delegate).workingState.noise.type, 17);
  EXPECT_EQ(text(DemoComponent::songCaption), "Realtime Input");
  EXPECT_TRUE(page->child<juce::Component>(DemoComponent::inputList).isVisible());
  outputs.setSelectedId(DemoComponent::inputToggleItem, juce::sendNotificationSync);
  EXPECT_EQ(internals(*delegate).workingState.noise.type, 13);
  EXPECT_EQ(text(DemoComponent::songCaption), "Need to set songs...");

  // While a signal plays, the same item must leave the source at 13. The flag is set by hand with
  // no playback behind it and is taken back at the end.
  internals(*delegate).testSignalPlaying = true;
  outputs.setSelectedId(DemoComponent::inputToggleItem, juce::sendNotificationSync);
  EXPECT_EQ(internals(*delegate).workingState.noise.type, 13);
  internals(*delegate).testSignalPlaying = false;
}

TEST_F(DemoPage, StartWithoutAudioSpringsBack) {
  // The audio file slot is selected but no audio has been read, so the start has nothing to play.
  // The button must not stay pressed, and no slot may count as loaded.
  page->songIndex = DemoComponent::audioFileSlot;
  auto& startStop = page->child<juce::Button>(DemoComponent::startStopButton);
  startStop.triggerClick();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
  EXPECT_FALSE(startStop.getToggleState());
  EXPECT_EQ(page->loadedSong, -1);
  EXPECT_FALSE(delegate->testSignalPlays());
}

TEST_F(DemoPage, TimesWithoutAudioShowTenSeconds) {
  page->updateGUI();
  // With no frames the page falls back to a length of ten seconds, position zero and the full ten
  // remaining.
  EXPECT_EQ(text(DemoComponent::timeReadOut), "0:00   /   -0:10");
  EXPECT_EQ(text(DemoComponent::rangeStartLabel), "0:00");
  EXPECT_EQ(text(DemoComponent::rangeEndLabel), "0:10");
  EXPECT_EQ(page->child<juce::Slider>(DemoComponent::transportSlider).getMaximum(), 10);
}

// 100.3 s of audio, 20.2 s into a range from 10 s: the thumbs and times in
// whole seconds.
TEST_F(DemoPage, TimesWithAudioAreWholeSecondsOfTheRange) {
  CALProgramState& state = programState();
  // At 1000 Hz one frame is one millisecond, which makes the frame numbers below readable as
  // times.
  state.live.measurement.sfreq_Hz = 1000.0f;
  state.wavInput.frames = 100300;
  state.wavRange = WavRange{10000, 100300};
  // The play position counts from the start of the audio, not of the range. The elapsed time is
  // 30200 - 10000 = 20200 frames, shown as 0:20, and the remaining time is 100300 - 30200 = 70100
  // frames, shown as 1:10.
  state.wavPlayPos = 30200;
  page->updateGUI();
  auto& transport = page->child<juce::Slider>(DemoComponent::transportSlider);
  EXPECT_EQ(transport.getMaximum(), 100);
  EXPECT_EQ(transport.getMinValue(), 10);
  EXPECT_EQ(transport.getMaxValue(), 100);
  EXPECT_EQ(transport.getValue(), 30);
  EXPECT_EQ(text(DemoComponent::timeReadOut), "0:20   /   -1:10");
  EXPECT_EQ(text(DemoComponent::rangeStartLabel), "0:10");
  EXPECT_EQ(text(DemoComponent::rangeEndLabel), "1:40");
  // Only the frame count was set, with no samples to go with it, so it is cleared again before the
  // rig is taken down.
  state.wavInput.frames = 0;
}

TEST_F(DemoPage, FirstEnabledPresetBecomesCurrent) {
  // Both copies get the same presets and no current one, so the page has to choose and must write
  // its choice to both.
  for (ProjectState* s : {&internals(*delegate).workingState, &programState().live}) {
    s->main.preset = -1;
    s->main.preset_on[2] = 1;
    s->main.preset_on[5] = 1;
    std::snprintf(s->main.preset_name[2], PROJECT_NAME_SIZE, "Two");
    std::snprintf(s->main.preset_name[5], PROJECT_NAME_SIZE, "Five");
  }
  page->updateGUI();
  EXPECT_EQ(internals(*delegate).workingState.main.preset, 2);
  EXPECT_EQ(programState().live.main.preset, 2);
  EXPECT_EQ(text(DemoComponent::presetCaption), "Preset");
  // Buttons are filled without gaps: preset 2 takes the first, preset 5 the second, and the third
  // is hidden.
  EXPECT_TRUE(page->child<juce::Button>(DemoComponent::firstPresetButton).getToggleState());
  EXPECT_EQ(page->child<juce::Button>(DemoComponent::firstPresetButton + 1).getButtonText(), "Five");
  EXPECT_FALSE(page->child<juce::Component>(DemoComponent::firstPresetButton + 2).isVisible());
}

}  // namespace

namespace {

// The open button asks to save a changed project first; Cancel keeps it.
TEST_F(DemoPage, OpenAsksToSaveChangesFirst) {
  CALProgramState& state = programState();
  // Saved and live are made equal first, so the changed trim is the one difference that makes the
  // project count as modified.
  state.saved = state.live;
  state.live.dsp.gain_trim[0] = -3.0f;
  const auto before = std::make_unique<ProjectState>(state.live);
  const juce::File project = songs().getChildFile("other.voqc");
  ASSERT_TRUE(project.replaceWithText("[format]\n"));
  // The chooser has an answer ready, so it is Cancel in the alert that keeps the project from
  // being replaced.
  ui->answerChooser(project);
  ui->expectAlert("Do you want to save the changes you made?",
                  "Your changes will be lost if you don't save them.", "Cancel");
  page->child<juce::Button>(DemoComponent::openProjectButton).triggerClick();
  juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
  // Zero pending expectations shows that the question was really asked; unchanged data alone would
  // also result from a click that did nothing.
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(std::memcmp(&state.live, before.get(), sizeof(ProjectState)), 0);
}

TEST_F(DemoPage, Snapshot) {
  const auto folder = songs();
  addFiles(folder, {"S1 Morning.wav", "S2 Evening.wav"});
  chooseFolder(folder);
  EXPECT_FALSE(testsupport::saveSnapshot(*page, "demo_page").empty());
}

}  // namespace
