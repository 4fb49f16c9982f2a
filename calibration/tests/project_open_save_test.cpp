// Saving and opening measurement projects against the simulated VOQ08A, on
// copies of the fixture project: the three files and what they hold, the
// save rule on every failure, the refusals of the opening with the live
// state as it was, and how an opened project is fitted to the program.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "MeasurementSupport.h"
#include "UnsavedChanges.h"
#include "cal.h"
#include "measurement_wav.h"
#include "project_file.h"
#include "project_rig.h"
#include "project_save.h"
#include "project_text.h"
#include "wav.h"

namespace {

// Both alert titles end in a line feed, and alertsOf compares titles exactly, so the newline
// belongs to the text a test has to give. The system's reason, where there is one, is not part of
// the save message: the tests append it after a further newline.
constexpr const char* kSaveErrorTitle = "An error occurred while saving the measurement.\n";
constexpr const char* kSaveErrorMessage = "Please try to save again in a different directory.";
constexpr const char* kModelAlertTitle = "Opened file originates from a different VOQ model.\n";
constexpr const char* kModelAlertMessage = "Save under a new name and carefully check the data.";
constexpr const char* kSaveQuestion = "Do you want to save the changes you made?";
constexpr const char* kSaveQuestionMessage = "Your changes will be lost if you don't save them.";

// Tells a replaced file from an untouched one without looking at its bytes. A new file that is
// written beside the old one and takes its name has another inode, since both existed at once; a
// file left alone, or written in place, keeps its number. A failed stat gives 0.
ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::unique_ptr<ProjectState> copyOf(const ProjectState& state) {
  return std::make_unique<ProjectState>(state);
}

// Compares the whole record as memory, which is stricter than comparing fields: padding counts,
// 0.0f and -0.0f differ, and a NaN equals a NaN of the same bits. That suits a state that was put
// back by copying, but not one that was computed anew.
bool sameBytes(const ProjectState& a, const ProjectState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class ProjectFiles : public ProjectRig {
 protected:
  // Saves under a new name as "Save Measurement As ..." does.
  bool saveAs(const std::string& path) {
    // saveMeasurement asks for a name only while the program knows no project file, so the flag is
    // cleared first and the chooser's answer is queued before the call. The old value is kept for
    // the failure below.
    const bool had = delegate->projectFileKnown();
    internals(*delegate).hasProjectFile = false;
    ui->answerChooser(juce::File(path));
    const bool result = delegate->saveMeasurement();
    // A failed or cancelled save must leave the flag as it was, or the next plain save would ask
    // for a name although the project still has its file. After a success the flag is whatever
    // saveMeasurement set.
    if (!result) internals(*delegate).hasProjectFile = had;
    return result;
  }

  // A copy of the fixture project in the data folder under this name, with
  // its text changed; the WAVE files beside it as the fixture's.
  std::string editedFixture(const std::string& base, const std::function<std::string(std::string)>& edit) {
    return fixtureCopyWith(scratch.path("original"), dataFolder(), base, edit);
  }

  // Gathers the messages in the order they were shown, over the whole test and not just since the
  // last opening. Callers in a loop therefore take back() for the latest one, which needs at least
  // one alert of that title.
  std::vector<juce::String> alertsOf(const juce::String& title) {
    std::vector<juce::String> messages;
    for (const auto& shown : ui->shown())
      if (shown.kind == "alert" && shown.title == title) messages.push_back(shown.message);
    return messages;
  }

  // What a refused opening leaves as it was: the project's copies, the
  // records held aside, the recordings and the library set up for them,
  // the name and title, the device records and what the box was given.
  struct ProgramSnapshot {
    // The large states are held by pointer, which makes the snapshot movable but not copyable: a
    // test that takes a second one assigns the temporary that snapshot() returns.
    std::unique_ptr<ProjectState> live, working, saved;
    DspParams mainConfiguration, deviceCopy;
    std::vector<float> excitation, measurementData;
    // An opening leaves the two serials equal, as the save and reopen test checks. Both are kept
    // so that a refusal which moved only one of them is noticed.
    uint64_t measurementSerial, savedMeasurementSerial;
    juce::String projectPath, windowTitle;
    bool hasProjectFile, wavFilesCurrent, comparing;
    int verificationCurves;
    std::vector<float> roomLevels;
    // Segment length and rate show which project the calibration library is set up for. A refusal
    // that comes after the library was touched has to set it up again for the current project,
    // which the project records alone would not reveal.
    int64_t librarySegment;
    float libraryRate;
    CALProgramState::DeviceSettingsSource deviceSettingsSource;
    std::unique_ptr<DeviceSettingsRecords> device;
  };
  ProgramSnapshot snapshot() {
    auto device = std::make_unique<DeviceSettingsRecords>();
    device->control = state.currentControl;
    device->setup = state.currentSetup;
    device->inputs = state.currentInputs;
    device->presets = state.currentPresets;
    std::vector<float> roomLevels;
    for (int band = 0; band < DSP_CLARITY_BANDS; ++band) roomLevels.push_back(delegate->roomLevelDb(band));
    // The values fill ProgramSnapshot by position, so their order has to follow the order of its
    // members. Neighbours of one type, such as the two serials or the three flags, would change
    // places without a word from the compiler.
    return {copyOf(state.live),
            copyOf(internals(*delegate).workingState),
            copyOf(state.saved),
            state.mainConfiguration,
            state.deviceCopy,
            state.excitation,
            state.measurementData,
            state.measurementSerial,
            state.savedMeasurementSerial,
            delegate->projectFilePath(),
            state.windowTitle,
            delegate->projectFileKnown(),
            delegate->wavFilesAreCurrent(),
            delegate->comparing(),
            delegate->verificationCurves(),
            roomLevels,
            cal_main_state()->segment_len,
            cal_main_state()->fs,
            state.deviceSettingsSource,
            std::move(device)};
  }
  // Uses EXPECT throughout, so one run reports every part that differs rather than the first
  // alone. It reads the program as it is now, so call it before the test changes anything further.
  void expectUnchanged(const ProgramSnapshot& before) {
    EXPECT_TRUE(sameBytes(state.live, *before.live));
    EXPECT_TRUE(sameBytes(internals(*delegate).workingState, *before.working));
    EXPECT_TRUE(sameBytes(state.saved, *before.saved));
    EXPECT_EQ(std::memcmp(&state.mainConfiguration, &before.mainConfiguration, sizeof(DspParams)), 0);
    EXPECT_EQ(std::memcmp(&state.deviceCopy, &before.deviceCopy, sizeof(DspParams)), 0);
    // The vectors are compared inside EXPECT_TRUE because EXPECT_EQ would print samples from both
    // recordings on a mismatch; this way a failure stays one short line.
    EXPECT_TRUE(state.excitation == before.excitation);
    EXPECT_TRUE(state.measurementData == before.measurementData);
    EXPECT_EQ(state.measurementSerial, before.measurementSerial);
    EXPECT_EQ(state.savedMeasurementSerial, before.savedMeasurementSerial);
    EXPECT_EQ(delegate->projectFilePath(), before.projectPath);
    EXPECT_EQ(state.windowTitle, before.windowTitle);
    EXPECT_EQ(delegate->projectFileKnown(), before.hasProjectFile);
    EXPECT_EQ(delegate->wavFilesAreCurrent(), before.wavFilesCurrent);
    EXPECT_EQ(delegate->comparing(), before.comparing);
    EXPECT_EQ(delegate->verificationCurves(), before.verificationCurves);
    // The levels are read through the delegate again, band by band, and the band is added to the
    // message because the values alone would not tell which one moved.
    for (int band = 0; band < DSP_CLARITY_BANDS; ++band)
      EXPECT_EQ(delegate->roomLevelDb(band), before.roomLevels[static_cast<size_t>(band)]) << band;
    EXPECT_EQ(cal_main_state()->segment_len, before.librarySegment);
    EXPECT_EQ(cal_main_state()->fs, before.libraryRate);
    EXPECT_EQ(state.deviceSettingsSource, before.deviceSettingsSource);
    EXPECT_EQ(std::memcmp(&state.currentControl, &before.device->control, sizeof(voq_control)), 0);
    EXPECT_EQ(std::memcmp(&state.currentSetup, &before.device->setup, sizeof(voq_setup)), 0);
    EXPECT_EQ(std::memcmp(&state.currentInputs, &before.device->inputs, sizeof(voq_inputs)), 0);
    EXPECT_EQ(std::memcmp(&state.currentPresets, &before.device->presets, sizeof(voq_presets)), 0);
  }

  // A reference and not a copy: what a test writes here is what the delegate then saves, and what
  // an opening loads can be read here at once.
  CALProgramState& state = programState();
};

// ==== Saving ====

TEST_F(ProjectFiles, SaveAsWritesTheProjectWithItsWavesAndOpeningGivesItBack) {
  connectProgram();
  openFixture();
  // Taken before the save, so that the comparison after reopening covers the save as well: a save
  // that altered the live state and wrote the altered values would otherwise go unnoticed.
  const auto before = copyOf(state.live);
  const std::vector<float> excitation = state.excitation;
  const std::vector<float> recorded = state.measurementData;

  ASSERT_TRUE(saveAs(dataPath("room.voqc")));
  // Nothing pending means that the queued chooser answer was used, so the save did ask for a name.
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(delegate->projectFileKnown());
  EXPECT_TRUE(delegate->wavFilesAreCurrent());
  EXPECT_EQ(state.windowTitle, juce::String(kTitlePrefix) + "room");
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), juce::String(dataFolder()));
  // Both files have one channel. The recordings of all positions and loudspeakers share that
  // single channel, so the frame count of the measurement file is positions times loudspeakers
  // times segment length, while the excitation is one segment.
  const struct {
    const char* name;
    int64_t frames;
  } waves[] = {
      {"room_excitation.wav", fixture::kSegment},
      {"room_measurement.wav", int64_t{fixture::kPositions} * fixture::kLoudspeakers * fixture::kSegment}};
  for (const auto& wave : waves) {
    WavFormat format{};
    WavFile* file = wav_open(dataPath(wave.name).c_str(), 0, &format);
    // The format is filled in by opening the file, so it can be checked after the file is closed.
    // The null check has to stop the test, as wav_close would otherwise get no file.
    ASSERT_NE(file, nullptr) << wave.name;
    wav_close(file);
    EXPECT_EQ(format.channels, 1) << wave.name;
    EXPECT_EQ(format.fs, 48000.0f) << wave.name;
    EXPECT_EQ(format.code, WAV_PCM_16) << wave.name;
    EXPECT_EQ(format.frames, wave.frames) << wave.name;
  }

  // What the save wrote comes back whole: the live state, its working and
  // saved copies, and the samples within 16-bit rounding.
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(dataPath("room.voqc"))));
  EXPECT_TRUE(sameBytes(state.live, *before));
  EXPECT_TRUE(sameBytes(internals(*delegate).workingState, state.live));
  EXPECT_TRUE(sameBytes(state.saved, state.live));
  EXPECT_EQ(state.savedMeasurementSerial, state.measurementSerial);
  EXPECT_TRUE(delegate->wavFilesAreCurrent());
  const MeasurementSettings& m = state.live.measurement;
  // The sweep length follows from the segment: its duration less the pad. A segment of 192000
  // samples at 48000 Hz with a pad of 1 s, for example, would give 4 - 1 = 3 s. The comparison is
  // exact, so the expression has to round as the program's own does.
  EXPECT_EQ(m.sweep_len_s, static_cast<float>(fixture::kSegment) / m.sfreq_Hz - m.sweep_pad_s);
  // The sizes are settled first because the loops below index both vectors with one counter. The
  // tolerance, 1/32768 or about 0.00003, is one step of a 16-bit sample, and ASSERT stops at the
  // first bad sample instead of reporting thousands.
  ASSERT_EQ(state.excitation.size(), excitation.size());
  ASSERT_EQ(state.measurementData.size(), recorded.size());
  for (size_t i = 0; i < excitation.size(); ++i)
    ASSERT_NEAR(state.excitation[i], excitation[i], 1.0 / 32768) << i;
  for (size_t i = 0; i < recorded.size(); ++i)
    ASSERT_NEAR(state.measurementData[i], recorded[i], 1.0 / 32768) << i;
}

TEST_F(ProjectFiles, ASecondSaveWithoutNewDataLeavesTheWavesAlone) {
  connectProgram();
  const std::string project = openFixture();
  const ProjectFileNames names = projectFileNames(project);
  // The inode numbers are taken before any save. The WAVE files have to keep theirs while they are
  // current, whereas the project text gets a new one with each save because it is replaced, not
  // written in place.
  const ino_t excitation = inodeOf(names.excitation), recorded = inodeOf(names.measurement);
  const ino_t text = inodeOf(project);

  ASSERT_TRUE(delegate->saveMeasurement());  // no chooser: the project has its file
  EXPECT_EQ(inodeOf(names.excitation), excitation);
  EXPECT_EQ(inodeOf(names.measurement), recorded);
  EXPECT_NE(inodeOf(project), text);

  // A new measurement makes them stale: the next save writes them again.
  internals(*delegate).wavFilesCurrent = false;
  ASSERT_TRUE(delegate->saveMeasurement());
  EXPECT_NE(inodeOf(names.excitation), excitation);
  EXPECT_NE(inodeOf(names.measurement), recorded);
  // The exact list also shows that neither save left a temporary file in the folder.
  EXPECT_EQ(testsupport::folderEntries(dataFolder()),
            (std::vector<std::string>{"fixture.voqc", "fixture_excitation.wav", "fixture_measurement.wav"}));
}

// The saved copy holds no recordings: after a new measurement File > Revert
// to Saved brings the saved ones back from the files, so that a save then
// leaves them as they were.
TEST_F(ProjectFiles, RevertToSavedAfterANewMeasurementBringsBackTheSavedRecordings) {
  connectProgram();
  const std::string project = openFixture();
  const ProjectFileNames names = projectFileNames(project);
  // The bytes of the file are kept as well as the samples: the samples prove the revert, the bytes
  // prove that the save after it did not put the discarded measurement into the file.
  const std::string recordings = testsupport::readFile(names.measurement);
  const std::vector<float> saved = state.measurementData;
  const float savedNormalizeDb = state.live.main.normalize_dB;
  // What a new measurement of the same positions leaves.
  for (float& x : state.measurementData) x *= 0.5f;
  controllersupport::noteNewMeasurementData();
  state.live.main.normalize_dB = internals(*delegate).workingState.main.normalize_dB =
      savedNormalizeDb + 6.0f;
  internals(*delegate).wavFilesCurrent = false;

  ASSERT_TRUE(
      delegate->perform(juce::ApplicationCommandTarget::InvocationInfo(CALDelegate::revertToSavedCommand)));
  // Exact equality is right here, unlike after a first save: the samples came from this same
  // 16-bit file at the opening, and reading it again gives the same floats.
  EXPECT_TRUE(state.measurementData == saved);
  EXPECT_EQ(state.live.main.normalize_dB, savedNormalizeDb);
  EXPECT_EQ(delegate->projectFilePath(), juce::String(project));
  EXPECT_TRUE(projectUnchangedSinceSaved());
  // Compares content and not inodes, so this holds whether the save skips the recordings or writes
  // the same ones again.
  ASSERT_TRUE(delegate->saveMeasurement());
  EXPECT_EQ(testsupport::readFile(names.measurement), recordings);
}

// Asked about first, as no project of that name is replaced.
TEST_F(ProjectFiles, ASaveWithoutDataRemovesLeftoverWavesButNoFolder) {
  connectProgram();
  // No project was opened, so there are no samples to save. A plain file stands under the
  // excitation's name and a folder under the measurement's, to show that the clean-up removes the
  // one and spares the other.
  ASSERT_TRUE(testsupport::writeFile(dataPath("empty_excitation.wav"), "left over"));
  ASSERT_EQ(mkdir(dataPath("empty_measurement.wav").c_str(), 0700), 0);
  ui->expectAlert("File already exists",
                  "There's already a file called: " + juce::String(dataPath("empty_excitation.wav")) +
                      "\n\nAre you sure you want to overwrite it?",
                  "Overwrite");
  ASSERT_TRUE(saveAs(dataPath("empty.voqc")));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(testsupport::folderEntries(dataFolder()),
            (std::vector<std::string>{"empty.voqc", "empty_measurement.wav"}));
  EXPECT_FALSE(delegate->wavFilesAreCurrent());
  // The live project and the file both have to say that there are no recordings. With the flag at
  // 1 and no files, the next opening would warn about missing measurement data.
  EXPECT_EQ(state.live.measurement.measurement_wav, 0);
  auto read = std::make_unique<ProjectState>();
  ASSERT_EQ(readProjectSettings(dataPath("empty.voqc").c_str(), *read), 0);
  EXPECT_EQ(read->measurement.measurement_wav, 0);
}

// A name that does not end in ".voqc" gets it, so that the open chooser
// lists it (the scripted chooser refuses a file its patterns do not list).
TEST_F(ProjectFiles, SaveAsGivesANameWithoutExtensionTheOneTheOpenChooserLists) {
  connectProgram();
  openFixture();
  ASSERT_TRUE(saveAs(dataPath("room1")));
  EXPECT_EQ(testsupport::folderEntries(dataFolder()),
            (std::vector<std::string>{"fixture.voqc", "fixture_excitation.wav", "fixture_measurement.wav",
                                      "room1.voqc", "room1_excitation.wav", "room1_measurement.wav"}));
  EXPECT_EQ(delegate->projectFilePath(), juce::String(dataPath("room1.voqc")));
  EXPECT_EQ(state.windowTitle, juce::String(kTitlePrefix) + "room1");
  // The open chooser takes the completed name, and the opening that follows has to end at that
  // same path. Both scripted answers are used up when nothing is pending.
  ui->answerChooser(juce::File(dataPath("room1.voqc")));
  EXPECT_TRUE(delegate->openMeasurementPrompt());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate->projectFilePath(), juce::String(dataPath("room1.voqc")));

  // So does a name that ends in another extension.
  ASSERT_TRUE(saveAs(dataPath("room2.old")));
  // The extension is appended, not exchanged: "room2.old" becomes "room2.old.voqc". The title
  // drops only the last extension and so still shows "room2.old".
  EXPECT_TRUE(juce::File(dataPath("room2.old.voqc")).existsAsFile());
  EXPECT_FALSE(juce::File(dataPath("room2.old")).exists());
  EXPECT_EQ(state.windowTitle, juce::String(kTitlePrefix) + "room2.old");
}

// The chooser warned about the name as typed; the completed name is asked
// about before it is overwritten.
TEST_F(ProjectFiles, SaveAsAsksBeforeOverwritingTheCompletedName) {
  connectProgram();
  openFixture();
  const std::string existing = dataPath("kept.voqc");
  ASSERT_TRUE(testsupport::writeFile(existing, "keep"));
  // The asterisk accepts any message. After Cancel neither the existing file nor a WAVE file may
  // have been written, so the question has to come before the first write.
  ui->expectAlert("File already exists", "*", "Cancel");
  EXPECT_FALSE(saveAs(dataPath("kept")));
  EXPECT_EQ(testsupport::readFile(existing), "keep");
  EXPECT_FALSE(juce::File(dataPath("kept_excitation.wav")).exists());

  ui->expectAlert("File already exists", "*", "Overwrite");
  ASSERT_TRUE(saveAs(dataPath("kept")));
  EXPECT_NE(testsupport::readFile(existing), "keep");
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(ProjectFiles, WithAPresetSelectedTheFileHoldsTheMainConfigurationInMixer) {
  connectProgram();
  openFixture();
  // Sets two different gains on the first channel: -3 dB in the main configuration held aside, and
  // -7 dB in the mixer while preset 3 is shown. Wherever the two meet again below, the number
  // tells which configuration ended up there.
  state.mainConfiguration = state.live.dsp;
  state.mainConfiguration.gain_trim[0] = -3.0f;
  state.live.main.preset = 3;
  state.live.dsp.gain_trim[0] = -7.0f;  // preset 3 as the mixer shows it
  const auto shown = copyOf(state.live);
  ASSERT_TRUE(saveAs(dataPath("presets.voqc")));

  EXPECT_EQ(state.live.main.preset, 3);
  EXPECT_EQ(state.live.dsp.gain_trim[0], -7.0f);
  EXPECT_EQ(state.mainConfiguration.gain_trim[0], -3.0f);
  // The saved copy has the layout of the file, not of the screen: its mixer takes the main
  // configuration (-3) and the shown mixer goes to its preset slot (-7). The live state keeps -7
  // in the mixer throughout.
  EXPECT_EQ(state.saved.dsp.gain_trim[0], -3.0f);
  EXPECT_EQ(state.saved.presets[3].gain_trim[0], -7.0f);
  EXPECT_EQ(std::memcmp(&state.live.dsp, &shown->dsp, sizeof(DspParams)), 0);

  const std::string path = dataPath("presets.voqc");
  auto read = std::make_unique<ProjectState>();
  // Reads the file with the section readers, independent of the delegate's opening. Settings and
  // mixer report 0 for success, but the preset reader returns how many it read, so the full count
  // is asked for. Index 3 in memory is "preset_4" in the file.
  ASSERT_EQ(readProjectSettings(path.c_str(), *read), 0);
  ASSERT_EQ(readProjectMixer(path.c_str(), *read), 0);
  ASSERT_EQ(readProjectPresets(path.c_str(), *read), PROJECT_PRESETS);
  EXPECT_EQ(read->dsp.gain_trim[0], -3.0f);         // "mixer"
  EXPECT_EQ(read->presets[3].gain_trim[0], -7.0f);  // "preset_4"
  EXPECT_EQ(read->main.preset, 3);

  // Opened again: the preset is shown, the saved copy holds the main configuration.
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(path)));
  // The opening reverses the exchange: "mixer" (-3) goes to the main configuration held aside, and
  // because preset 3 is selected its own values (-7) become the live mixer.
  EXPECT_EQ(state.live.main.preset, 3);
  EXPECT_EQ(state.live.dsp.gain_trim[0], -7.0f);
  EXPECT_EQ(state.mainConfiguration.gain_trim[0], -3.0f);
  EXPECT_EQ(state.saved.dsp.gain_trim[0], -3.0f);
}

TEST_F(ProjectFiles, AFolderThatCannotBeWrittenKeepsTheFlagsAndTheSavedCopy) {
  connectProgram();
  const std::string project = openFixture();
  // Without this edit the live and the saved state would agree, and a save that wrongly updated
  // its saved copy on failure could not be told from a correct one.
  state.live.dsp.gain_trim[1] = 4.0f;  // an edit since the opening
  const auto saved = copyOf(state.saved);
  // /proc takes no new files.
  ui->expectAlert(kSaveErrorTitle, juce::String(kSaveErrorMessage) + "\nNo such file or directory", "OK");
  EXPECT_FALSE(saveAs("/proc/voq-room.voqc"));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The flag is back because saveAs restores it; the path was never changed by the delegate.
  // Together they send the next plain save to the fixture's file.
  EXPECT_TRUE(delegate->projectFileKnown());  // the next save goes to the project's file
  EXPECT_EQ(delegate->projectFilePath(), juce::String(project));
  EXPECT_TRUE(sameBytes(state.saved, *saved));
  EXPECT_EQ(state.windowTitle, juce::String(kTitlePrefix) + "fixture");
}

// The measurement file outgrows what the process may write: nothing of the
// save reaches the folder.
TEST_F(ProjectFiles, AFailedWaveWriteKeepsTheEarlierFilesByteForByte) {
  connectProgram();
  const std::string project = openFixture();
  const ProjectFileNames names = projectFileNames(project);
  // Keeps all three files by content. The excitation fits under the limit set below and could be
  // written, so the test also shows that a file which succeeded is not put in place when a later
  // one fails.
  std::map<std::string, std::string> earlier;
  for (const std::string& path : {project, names.excitation, names.measurement})
    earlier[path] = testsupport::readFile(path);
  const auto saved = copyOf(state.saved);
  state.live.dsp.gain_trim[1] = 4.0f;
  internals(*delegate).wavFilesCurrent = false;  // as after a new measurement

  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards. 1 << 20 is 1048576 bytes, room for some 524000 samples of 16 bits.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = 1 << 20;  // the text and the excitation fit, the recordings do not
  // Passing the file size limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored the write fails with EFBIG instead, the "File too large" in the alert.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ui->expectAlert(kSaveErrorTitle, juce::String(kSaveErrorMessage) + "\nFile too large", "OK");
  // The result is kept and checked later, so that the limit is lifted straight after the save and
  // applies to nothing else. The signal handler comes back last: while the limit is in force, the
  // default one could end the process.
  const bool result = delegate->saveMeasurement();
  setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  for (const auto& [path, bytes] : earlier) EXPECT_TRUE(testsupport::readFile(path) == bytes) << path;
  EXPECT_EQ(testsupport::folderEntries(dataFolder()).size(), 3u);  // no temporary file
  EXPECT_TRUE(delegate->projectFileKnown());
  // The flag stays false, so the recordings remain marked as not yet in the files and the next
  // save tries them again.
  EXPECT_FALSE(delegate->wavFilesAreCurrent());
  EXPECT_TRUE(sameBytes(state.saved, *saved));
}

// A section writer that fails ends the save as a failure, not as a success
// with a file that cannot be opened again.
TEST_F(ProjectFiles, AFailingSectionWriterFailsTheSave) {
  connectProgram();
  const std::string project = openFixture();
  const std::string earlier = testsupport::readFile(project);
  const auto saved = copyOf(state.saved);
  // The live state is made invalid on purpose, directly in memory. The failure comes from the
  // program and not from a system call, so the alert ends after its second sentence with no reason
  // line.
  state.live.measurement.nrooms = PROJECT_MAX_ROOMS + 1;      // more rooms than the file has keys for
  ui->expectAlert(kSaveErrorTitle, kSaveErrorMessage, "OK");  // no reason of the system's
  EXPECT_FALSE(delegate->saveMeasurement());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The text file is the one whose writing fails here. It still has its earlier bytes, so the new
  // text cannot have been written straight into it.
  EXPECT_TRUE(testsupport::readFile(project) == earlier);
  EXPECT_TRUE(sameBytes(state.saved, *saved));
  EXPECT_TRUE(delegate->projectFileKnown());
  EXPECT_EQ(testsupport::folderEntries(dataFolder()).size(), 3u);
}

TEST_F(ProjectFiles, ACancelledChooserChangesNothing) {
  connectProgram();
  openFixture();
  const auto live = copyOf(state.live);
  ui->answerChooser(std::nullopt);
  // Clearing the flag makes the save ask for a name, and the queued empty answer stands for
  // Cancel. saveAs cannot be used here as it always answers with a path.
  internals(*delegate).hasProjectFile = false;
  EXPECT_FALSE(delegate->saveMeasurement());
  EXPECT_TRUE(sameBytes(state.live, *live));
  EXPECT_EQ(testsupport::folderEntries(dataFolder()).size(), 3u);
  // The list is kept in a variable because the two iterators have to belong to the same vector.
  // The ASSERT below protects the access through the result when no save chooser was shown.
  const auto shown = ui->shown();
  const auto chooser =
      std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s.kind == "save"; });
  ASSERT_NE(chooser, shown.end());
  EXPECT_EQ(chooser->title, "Save measurement data as...");
}

// ==== Opening ====

TEST_F(ProjectFiles, ThePromptRemembersTheFolderAndOpens) {
  connectProgram();
  // The saved copy is made in the same form a save gives it, with the main configuration in the
  // mixer, so that it matches the live project. Otherwise the prompt would first ask whether to
  // save the changes.
  state.saved = projectSaveImage(state.live, state.mainConfiguration);  // nothing to save
  const std::string project = fixture::copyProject(dataFolder());
  ui->answerChooser(std::nullopt);
  EXPECT_FALSE(delegate->openMeasurementPrompt());
  EXPECT_TRUE(state.measurementData.empty());

  ui->answerChooser(juce::File(project));
  EXPECT_TRUE(delegate->openMeasurementPrompt());
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), juce::String(dataFolder()));
  EXPECT_FALSE(state.measurementData.empty());
  const auto shown = ui->shown();
  // Stops the test before indexing if fewer than two dialogs were shown. The cancelled chooser
  // counts too: it is the first entry.
  ASSERT_EQ(shown.size() >= 2, true);
  EXPECT_EQ(shown[0].kind, "open");
  EXPECT_EQ(shown[0].title, "Please select measurement data...");
  EXPECT_EQ(state.windowTitle, juce::String(kTitlePrefix) + "fixture");
}

// Open asks the quit's question when the project changed since it was
// saved or opened: Cancel keeps everything, Save saves first (a cancelled
// save stops the open), Don't Save opens.
TEST_F(ProjectFiles, OpeningOverChangesAsksToSaveThemFirst) {
  connectProgram();
  const std::string current = openFixture();
  const std::string other = editedFixture(
      "other", [](std::string text) { return withKey(text, "mixer", "gain_trim_ch1", "-7.000000"); });
  // Changes the gain in the live and the working copy, as both have to agree after an edit by
  // hand. The fixture's value, -3 and the -7 of the other project tell the three states apart.
  const auto dragGain = [this] {
    state.live.dsp.gain_trim[0] = -3.0f;
    internals(*delegate).workingState.dsp.gain_trim[0] = -3.0f;
  };
  const juce::String folder = preferences.getValue(CALPreferences::lastDataFileDirectoryKey);

  dragGain();
  ProgramSnapshot before = snapshot();
  box.clearLogs();
  // The answers are queued in the order the dialogs come up: the file is chosen first and the
  // question about unsaved changes follows. Cancelling the question therefore happens with a file
  // already chosen, which must not be opened or have its folder remembered.
  ui->answerChooser(juce::File(other));
  ui->expectAlert(kSaveQuestion, kSaveQuestionMessage, "Cancel");
  EXPECT_FALSE(delegate->openMeasurementPrompt());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  expectUnchanged(before);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_EQ(preferences.getValue(CALPreferences::lastDataFileDirectoryKey), folder);

  internals(*delegate).hasProjectFile = false;  // Save asks for a name, and the chooser is cancelled
  // The snapshot is taken again because the flag was just cleared by hand; against the earlier one
  // expectUnchanged would report that as a difference.
  before = snapshot();
  ui->answerChooser(juce::File(other));
  ui->expectAlert(kSaveQuestion, kSaveQuestionMessage, "Save");
  ui->answerChooser(std::nullopt);
  EXPECT_FALSE(delegate->openMeasurementPrompt());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  expectUnchanged(before);
  internals(*delegate).hasProjectFile = true;

  // The project has its file again, so Save goes there without a second chooser. It stores the -3
  // in the first project, and then the other one opens with its -7.
  ui->answerChooser(juce::File(other));
  ui->expectAlert(kSaveQuestion, kSaveQuestionMessage, "Save");
  EXPECT_TRUE(delegate->openMeasurementPrompt());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate->projectFilePath(), juce::String(other));
  EXPECT_EQ(state.live.dsp.gain_trim[0], -7.0f);

  // The in-car page opens by name without asking; the saved edit is there.
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(current)));
  EXPECT_EQ(state.live.dsp.gain_trim[0], -3.0f);

  // The file already holds -3, so only the -5 written next counts as a change and brings up the
  // question. After Don't Save the first project still reads -3, which shows that -5 was dropped.
  dragGain();
  state.live.dsp.gain_trim[0] = -5.0f;
  ui->answerChooser(juce::File(other));
  ui->expectAlert(kSaveQuestion, kSaveQuestionMessage, "Don't Save");
  EXPECT_TRUE(delegate->openMeasurementPrompt());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(current)));
  EXPECT_EQ(state.live.dsp.gain_trim[0], -3.0f);  // not saved

  // Unchanged: no question.
  ui->answerChooser(juce::File(other));
  EXPECT_TRUE(delegate->openMeasurementPrompt());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// Values the program's controls cannot set, and values the calibration
// library would refuse, are failure A; the alert says why under its sentence.
// Nothing of the program's project changes, its name and title included.
TEST_F(ProjectFiles, ValuesOutsideWhatTheProgramSetsAreFailureAAndChangeNothing) {
  connectProgram();
  const std::string current = openFixture();
  // A null value removes the key from the section instead of setting it, as the row with the
  // missing key does.
  struct Edit {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each row holds a list of edits because some values are refused only in company. 11000 s at 96
  // kHz would be 1056000000 samples, yet the reason has to name the sweep length. In the subwoofer
  // row, 17 is 16 + 1: bit 0 is set beside bit 4. The limits of the controls come with a reason,
  // and a null reason leaves the rest of the message unchecked.
  const struct {
    const char* label;
    std::vector<Edit> edits;
    const char* reason;  // null: the reader refuses without one
  } rows[] = {
      {"a sweep of 11000 s at 96 kHz",
       {{"measurement", "sweep_len_s", "11000.000000"}, {"measurement", "sfreq_Hz", "96000.000000"}},
       "The sweep length must be 1 to 6 s."},
      {"a sweep of 7 s", {{"measurement", "sweep_len_s", "7.000000"}}, "The sweep length must be 1 to 6 s."},
      {"a sweep of 0.5 s",
       {{"measurement", "sweep_len_s", "0.500000"}},
       "The sweep length must be 1 to 6 s."},
      {"a sweep that is no number",
       {{"measurement", "sweep_len_s", "nan"}},
       "The key \"measurement:sweep_len_s\" is not a number."},
      {"a pad of 0.5 s", {{"measurement", "sweep_pad_s", "0.500000"}}, "The sweep pad must be 1 to 4 s."},
      {"a pad of 40 s", {{"measurement", "sweep_pad_s", "40.000000"}}, "The sweep pad must be 1 to 4 s."},
      {"a response of 50 ms",
       {{"main", "ir_len_max_ms", "50.000000"}},
       "The longest impulse response must be 100 to 4000 ms."},
      {"sample rate", {{"measurement", "sfreq_Hz", "22050.000000"}}, nullptr},
      {"no loudspeakers", {{"measurement", "nchan_spk", "0"}}, nullptr},
      {"no positions", {{"measurement", "nchan_mic", "0"}}, nullptr},
      {"subwoofer bit 0", {{"measurement", "subs", "17"}}, nullptr},
      {"more than 20 cells", {{"mixer", "neq", "21"}}, nullptr},
      {"response longer than the segment", {{"main", "ir_len_max_ms", "2100.000000"}}, nullptr},
      {"a preset that does not exist",
       {{"main", "preset", "10"}},
       "The selected mixer preset does not exist."},
      {"more loudspeakers than the record holds", {{"measurement", "nchan_spk", "17"}}, nullptr},
      {"more rooms than the record holds", {{"measurement", "nrooms", "5"}}, nullptr},
      {"a required key missing", {{"measurement", "sfreq_Hz", nullptr}}, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The edits are applied one after another to the same text, each to the result of the one
    // before. Every row writes the same name again, so no row depends on what an earlier one left
    // there.
    const std::string path = editedFixture("refused", [&](std::string text) {
      for (const Edit& edit : row.edits) text = withKey(text, edit.section, edit.key, edit.value);
      return text;
    });
    const ProgramSnapshot before = snapshot();
    box.clearLogs();
    ui->expectAlert("ERROR!", "*", "OK");
    EXPECT_FALSE(delegate->openMeasurementProject(juce::File(path)));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    expectUnchanged(before);
    // An empty log means that the values were judged before the box was asked for anything, so a
    // bad file cannot change the box's settings.
    EXPECT_TRUE(box.requestLog().empty());
    // Alerts of the earlier rows are still in the list, so the last one belongs to this row.
    const juce::String message = alertsOf("ERROR!").back();
    EXPECT_TRUE(message.startsWith("Could not open measurement project.")) << message;
    if (row.reason) {
      EXPECT_EQ(message, "Could not open measurement project.\n" + juce::String(row.reason));
    }
    EXPECT_EQ(delegate->projectFilePath(), juce::String(current));
    EXPECT_EQ(state.windowTitle, juce::String(kTitlePrefix) + "fixture");
    EXPECT_TRUE(delegate->projectFileKnown());
  }
}

// Each cause of a refusal, after the program took device records of its own
// from an earlier project (volume -33 dB) and with a refused file that
// carries others (-40 dB): the alert names the cause, and everything the
// opening changed is put back, the device records included, which a later
// save or export would write. Nothing is sent to the box but the
// loudspeaker format it refuses.
TEST_F(ProjectFiles, EveryRefusalPutsBackWhatTheOpeningChanged) {
  connectProgram();
  // Returns an edit that sets the volume, for use alone or ahead of another edit. It keeps only
  // the pointer to the text, which is enough for the string literals passed here.
  const auto volume = [](const char* dB) {
    return [dB](std::string text) { return withKey(text, "control", "volume_dB", dB); };
  };
  // These two checks are the ground of the whole test: only with -33 dB held from an earlier
  // project can records that were put back be told from records that were never replaced, or from
  // the -40 dB of the refused file.
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(editedFixture("held", volume("-33.0")))));
  ASSERT_EQ(state.currentControl.volume_dB, -33.0f);
  ASSERT_EQ(state.deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);

  const auto excitationOf = [](const std::string& project) { return projectFileNames(project).excitation; };
  // An empty edit or prepare tests as false and is skipped. The message is built by a function
  // because the last row's text contains the path of its own copy.
  const struct {
    const char* label;
    std::function<std::string(std::string)> edit;
    std::function<void(const std::string& project)> prepare;
    std::function<juce::String(const std::string& project)> message;
  } rows[] = {
      {"a file the reader cannot load",
       [](std::string text) { return "[format\n" + text; },
       {},
       [](const std::string&) {
         return juce::String("Could not open measurement project.\nThe file cannot be read as a project.");
       }},
      {"a required key missing",
       [](std::string text) { return withKey(text, "measurement", "sfreq_Hz", nullptr); },
       {},
       [](const std::string&) {
         return juce::String(
             "Could not open measurement project.\nThe key \"measurement:sfreq_Hz\" is missing.");
       }},
      {"a sweep no control can set",
       [](std::string text) { return withKey(text, "measurement", "sweep_len_s", "7.000000"); },
       {},
       [](const std::string&) {
         return juce::String("Could not open measurement project.\nThe sweep length must be 1 to 6 s.");
       }},
      {"a loudspeaker on an output the box does not have",
       [](std::string text) { return withKey(text, "measurement", "chmap_spk_2", "-50"); },
       {},
       [](const std::string&) {
         return juce::String(
             "Could not open measurement project.\nThe key \"measurement:chmap_spk_2\" must be 0 to 7.");
       }},
      {"more loudspeakers than the model had",
       {},
       [this](const std::string&) { state.live.format.software_type = 4000; },
       [](const std::string&) {
         return juce::String("Measurement data is from an VOQ with more channels.");
       }},
      {"a loudspeaker format the box refuses",
       {},
       [this](const std::string&) { box.injectFault(sim::Fault::onAddress(sim::FaultKind::Refusal, 7, 0)); },
       [](const std::string&) {
         return juce::String("Could not set VOQ to loudspeaker format of measurement data.");
       }},
      {"a WAVE file that is a link to /dev/zero",
       {},
       [&](const std::string& project) {
         // symlink fails if the name exists, so the copied file goes first. /dev/zero opens and
         // never reaches an end, so the refusal has to come from the kind of file and not from its
         // content. The ASSERT leaves only this lambda, not the test.
         std::remove(excitationOf(project).c_str());
         ASSERT_EQ(symlink("/dev/zero", excitationOf(project).c_str()), 0);
       },
       [&](const std::string& project) {
         return "Could not open measurement project.\n" + juce::String(excitationOf(project)) +
                " is not a regular file.";
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The volume is set first, while the text is still well formed; the first row then puts a
    // broken section header in front of it.
    const std::string path = editedFixture("refused", [&row, &volume](std::string text) {
      text = volume("-40.0")(text);
      return row.edit ? row.edit(text) : text;
    });
    // Runs after the copy exists, since one row replaces a file of it, and before the snapshot, so
    // that a software type changed on purpose counts as the state to be kept.
    if (row.prepare) row.prepare(path);
    const ProgramSnapshot before = snapshot();
    box.clearLogs();
    ui->expectAlert("ERROR!", row.message(path), "OK");
    EXPECT_FALSE(delegate->openMeasurementProject(juce::File(path)));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    expectUnchanged(before);
    EXPECT_EQ(state.currentControl.volume_dB, -33.0f);
    // The low six bits of the second report byte carry the address, 7 for the loudspeaker format.
    // Rows refused before the box is asked leave the log empty, and the loop then has nothing to
    // check.
    for (const sim::RequestRecord& request : box.requestLog())
      EXPECT_EQ(request.report[1] & 0x3F, 7) << "only the loudspeaker format";
    // Both are undone for the next row: a fault left in place, or a type of 4000 with its fewer
    // channels, would refuse it for the wrong reason.
    box.clearFaults();
    state.live.format.software_type = delegate->programType();
  }
}

// Values within the controls' ranges whose buffers cannot be had: the
// calibration library's set-up fails, the project is refused, and the
// program goes on with its project, its recordings and its library.
TEST_F(ProjectFiles, ALibrarySetUpThatFailsRefusesTheProjectAndKeepsTheCurrentOne) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator ends the process instead of failing an allocation past the "
                  "address-space limit";
#endif
  connectProgram();
  const std::string current = openFixture();
  // 10 s at 96 kHz for 16 positions: some 340 MB more for the library,
  // where setting up the current project again takes some 50 MB for a moment.
  const std::string path = editedFixture("large", [](std::string text) {
    // 6 s of sweep and 4 s of pad are the upper ends of their ranges, so the values pass the
    // checks. At 96000 Hz they make 960000 samples per segment.
    text = withKey(text, "measurement", "sfreq_Hz", "96000.000000");
    text = withKey(text, "measurement", "sweep_len_s", "6.000000");
    text = withKey(text, "measurement", "sweep_pad_s", "4.000000");
    text = withKey(text, "measurement", "nchan_mic", "16");
    // The added positions need all their keys; otherwise the project could be refused for a
    // missing key before the library is set up, and the test would show the wrong failure.
    for (int mic = 4; mic <= 16; ++mic) {
      const std::string suffix = "_" + std::to_string(mic);
      for (const char* key : {"gain_mic_dB", "time_drift_err", "time_drift_ppm", "time_drift_ms"})
        text = withKey(text, "measurement", key + suffix, "0.000000");
      text = withKey(text, "measurement", "mic_calibrator" + suffix, "-120.000000");
      text = withKey(text, "measurement", "names_mic" + suffix, ("P" + std::to_string(mic)).c_str());
    }
    // The project says that it has no recordings, and the WAVE files are removed below. Nothing
    // but the library's set-up then has a reason to stop the opening or to bring up another alert.
    return withKey(text, "measurement", "measurement_wav", "0");
  });
  const ProjectFileNames names = projectFileNames(path);
  std::remove(names.excitation.c_str());
  std::remove(names.measurement.c_str());
  const ProgramSnapshot before = snapshot();

  // Room for setting up the current project's library again, not for the
  // large one.
  long pages = 0;
  // The first number in statm is the size of the address space in pages. Times the page size it
  // gives bytes, and 160u << 20 adds 167772160 more: above the 50 MB for the current project and
  // below the 340 MB for the large one.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
  std::fclose(statm);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (160u << 20);
  // The expectation is queued before the limit applies, so its own memory is not part of the room
  // measured out for the library.
  ui->expectAlert("ERROR!", "*", "OK");
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
  testing::internal::CaptureStderr();
  // Result and output are kept in variables so that the limit is lifted before the first check,
  // whose failure messages need memory too.
  const bool opened = delegate->openMeasurementProject(juce::File(path));
  const std::string printed = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_AS, &unlimited);

  EXPECT_FALSE(opened);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The alert's text is not fixed above, so the library's message on stderr is what proves that
  // its set-up failed and not something before it.
  EXPECT_NE(printed.find("Could not initialize CAL library"), std::string::npos) << printed;
  expectUnchanged(before);
  EXPECT_TRUE(alertsOf("ERROR!").back().startsWith("Could not open measurement project.\n"));
  EXPECT_EQ(delegate->projectFilePath(), juce::String(current));
  // Besides the matching segment and rate, the response buffer has to exist: the library was
  // really set up again and does not merely report the old numbers.
  EXPECT_EQ(cal_main_state()->segment_len, fixture::kSegment);
  EXPECT_EQ(cal_main_state()->fs, 48000.0f);
  EXPECT_NE(cal_main_buffers()->ir[0][0], nullptr);
}

TEST_F(ProjectFiles, MoreLoudspeakersThanTheModelHadAreFailureB) {
  connectProgram();
  openFixture();
  // Projects of other loudspeaker counts on the outputs of the project's
  // VOQ08A, saved without recordings.
  state.measurementData.clear();
  internals(*delegate).wavFilesCurrent = false;
  // Writes one project for each loudspeaker count. The outputs wrap at eight, so the ninth
  // loudspeaker (s = 8) shares output 0 and every number stays within 0 to 7.
  for (int32_t count : {2, 3, 5, 9}) {
    state.live.measurement.nchan_spk = count;
    for (int32_t s = 0; s < count; ++s) state.live.measurement.chmap_spk[s] = s % 8;
    holdProjectSettings(state.live);
    ASSERT_TRUE(saveAs(dataPath("count" + std::to_string(count) + ".voqc")));
  }
  // The type divided by 1000 is the number of outputs, and a project is refused when it has more
  // loudspeakers than that: 9 against 8, 5 against 4 and 3 against 2 are refused, 9 against 16 and
  // 2 against 2 are not.
  const struct {
    int32_t loudspeakers;
    int32_t oldType;
    bool refused;
  } rows[] = {{9, 8000, true}, {5, 4000, true}, {3, 2000, true}, {9, 16000, false}, {2, 2000, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.loudspeakers << " loudspeakers after type " << row.oldType);
    // The type is set in the open project, not in the file, and again for each row because an
    // accepted opening replaces the live state.
    state.live.format.software_type = row.oldType;
    const auto live = copyOf(state.live);
    box.clearLogs();
    if (row.refused) ui->expectAlert("ERROR!", "Measurement data is from an VOQ with more channels.", "OK");
    const std::string path = dataPath("count" + std::to_string(row.loudspeakers) + ".voqc");
    EXPECT_EQ(delegate->openMeasurementProject(juce::File(path)), !row.refused);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    if (row.refused) {
      EXPECT_TRUE(sameBytes(state.live, *live));
      // A project with too many loudspeakers is turned away before the box is asked for the
      // format.
      EXPECT_TRUE(box.requestLog().empty());
    } else {
      EXPECT_EQ(state.live.measurement.nchan_spk, row.loudspeakers);
    }
  }
}

TEST_F(ProjectFiles, ALoudspeakerFormatTheBoxRefusesIsFailureCAndKeepsTheMainConfiguration) {
  connectProgram();
  openFixture();
  state.mainConfiguration = state.live.dsp;
  // Differs from the live mixer, so that a main configuration filled again from the mixer, instead
  // of being put back, would be noticed.
  state.mainConfiguration.gain_trim[2] = -11.0f;  // the earlier project's main configuration
  state.live.main.preset = 0;
  const auto live = copyOf(state.live);
  const DspParams mainConfiguration = state.mainConfiguration;
  // The file selects preset 1 while the live project shows preset 0. Opening it has to deal with
  // the main configuration held aside, which is what the refusal then has to restore.
  const std::string path =
      editedFixture("format", [](std::string text) { return withKey(text, "main", "preset", "1"); });
  box.clearLogs();
  // Refuses the request with address 7 and second value 0, the same two numbers that the first
  // logged request is checked for below.
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::Refusal, 7, 0));
  ui->expectAlert("ERROR!", "Could not set VOQ to loudspeaker format of measurement data.", "OK");
  EXPECT_FALSE(delegate->openMeasurementProject(juce::File(path)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(sameBytes(state.live, *live));
  EXPECT_EQ(std::memcmp(&state.mainConfiguration, &mainConfiguration, sizeof(DspParams)), 0);
  // The format was the first thing the box was asked for.
  const std::vector<sim::RequestRecord> requests = box.requestLog();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().report[1] & 0x3F, 7);
  EXPECT_EQ(requests.front().report[2], 0);
}

TEST_F(ProjectFiles, AnOpenedProjectTellsTheListenersLayoutMixerAndAnalysis) {
  struct Recorder : CALDelegate::Listener {
    void delegateChanged(int changeType) override { changes.push_back(changeType); }
    std::vector<int> changes;
  } recorder;
  connectProgram();
  // The recorder joins after the connection, so that only the changes of the opening are
  // collected. The comparison below is exact: three messages in this order and no others.
  delegate->addListener(&recorder);
  box.clearLogs();
  openFixture();
  EXPECT_EQ(recorder.changes, (std::vector<int>{6, 3, 2}));
  const std::vector<sim::RequestRecord> requests = box.requestLog();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().report[1] & 0x3F, 7);  // nothing before the loudspeaker format
  // The recorder is a local variable, so it has to leave the delegate's list before the test
  // returns.
  delegate->removeListener(&recorder);
}

// ==== Fitting ====

TEST_F(ProjectFiles, DeviceSettingsSectionsLoadAllOrNone) {
  connectProgram();
  goOffline();
  const auto control = state.currentControl;
  // Cuts the text at "[presets]", which drops that section and all that follows but leaves earlier
  // ones readable. The project still opens, and none of the device records is taken, not even a
  // complete one.
  const std::string broken =
      editedFixture("broken", [](std::string text) { return text.substr(0, text.find("[presets]")); });
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(broken)));
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::noDeviceSettings);
  EXPECT_EQ(std::memcmp(&state.currentControl, &control, sizeof control), 0);

  const std::string project = fixture::copyProject(dataFolder());
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(project)));
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);
  auto expected = std::make_unique<DeviceSettingsRecords>();
  // Loads the same sections straight from the file for comparison. All four records have to match,
  // which together with the first half shows that they are taken as a set.
  ASSERT_TRUE(loadDeviceSettings(project.c_str(), fixture::kModelCode, *expected));
  EXPECT_EQ(std::memcmp(&state.currentControl, &expected->control, sizeof(voq_control)), 0);
  EXPECT_EQ(std::memcmp(&state.currentSetup, &expected->setup, sizeof(voq_setup)), 0);
  EXPECT_EQ(std::memcmp(&state.currentInputs, &expected->inputs, sizeof(voq_inputs)), 0);
  EXPECT_EQ(std::memcmp(&state.currentPresets, &expected->presets, sizeof(voq_presets)), 0);
}

TEST_F(ProjectFiles, GroupsCentreAndSizesAreFittedToTheLoudspeakers) {
  connectProgram();
  const std::string path = editedFixture("fitted", [](std::string text) {
    // Asks for size 1 on every loudspeaker and noise mode 2, so each 0 found after the opening was
    // put there by the fitting and not by the file.
    for (int c = 1; c <= fixture::kLoudspeakers; ++c)
      text = withKey(text, "bmgt", "spk_size_ch" + std::to_string(c), "1");
    return withKey(text, "noise", "mode", "2");
  });
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(path)));
  const ProjectState& live = state.live;
  EXPECT_EQ(live.main.spk_group_on[0], 1);
  EXPECT_STREQ(live.main.spk_group_name[0], "FL, FR");
  // 7 is binary 111: the group contains the first three positions.
  EXPECT_EQ(live.main.mic_group[1], 7u);
  EXPECT_EQ(live.measurement.bm_xo_spk, 2);  // "FC"; "FC 2" is another name
  const int32_t sizes[] = {1, 1, 1, 0, 0};   // the copy and the subwoofer are LARGE
  for (int s = 0; s < fixture::kLoudspeakers; ++s) EXPECT_EQ(live.dsp.spk_size[s], sizes[s]) << s;
  EXPECT_EQ(live.noise.mode, 0);

  // With the fourth loudspeaker named "FC" as well, two names match exactly, and the index moves
  // from 2 to 3: the later one is taken.
  const std::string renamed = editedFixture(
      "renamed", [](std::string text) { return withKey(text, "measurement", "names_spk_4", "FC"); });
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(renamed)));
  EXPECT_EQ(state.live.measurement.bm_xo_spk, 3);
}

TEST_F(ProjectFiles, FourCompletePresetsKeepTheirsAndResetTheRest) {
  connectProgram();
  const std::string path = editedFixture("four", [](std::string text) {
    // Removes six of the ten presets, so indexes 0 to 3 come from the file and 4 to 9 are reset.
    // The file selects preset 2, which is among those present, yet no preset is selected
    // afterwards (-1).
    text = withoutSections(text, {"preset_5", "preset_6", "preset_7", "preset_8", "preset_9", "preset_10"});
    return withKey(withKey(text, "main", "preset", "2"), "preset_1", "gain_trim_ch1", "-4.000000");
  });
  ui->expectAlert("Warning!", "Less presets were in the file, reset additional presets.", "OK");
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(path)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  const ProjectState& live = state.live;
  EXPECT_EQ(live.main.preset, -1);
  EXPECT_EQ(live.presets[0].gain_trim[0], -4.0f);
  for (int k = 4; k < PROJECT_PRESETS; ++k) {
    // A reset preset is a copy of the opened project's mixer and is switched off; it does not keep
    // what the previous project had in that slot.
    EXPECT_EQ(std::memcmp(&live.presets[k], &live.dsp, sizeof(DspParams)), 0) << k;
    EXPECT_EQ(live.main.preset_on[k], 0) << k;
  }
  EXPECT_EQ(alertsOf("Warning!").size(), 1u);

  // Only "preset_1" is taken out, yet the alert says that none could be opened: presets count from
  // the first without a gap, so the later ones do not help.
  const std::string none =
      editedFixture("none", [](std::string text) { return withoutSections(text, {"preset_1"}); });
  ui->expectAlert("Warning!", "Could not open presets and reset presets.", "OK");
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(none)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(ProjectFiles, AProjectOfAFourOutputModelMovesItsSubwooferAndAsksForANewName) {
  connectProgram();
  const std::string path = editedFixture("small", [](std::string text) {
    // The three edits have to agree: a type with four outputs, the subwoofer on output 3 counted
    // from 0, and a subwoofer map of 8, which is the bit of that same output (1 << 3).
    text = withKey(text, "format", "software_type", "4000");
    text = withKey(text, "measurement", "chmap_spk_5", "3");  // its subwoofer on its last output
    return withKey(text, "format", "voq_sub_map", "8");
  });
  ui->expectAlert(kModelAlertTitle, kModelAlertMessage, "OK");
  ASSERT_TRUE(delegate->openMeasurementProject(juce::File(path)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  const voq_speaker_format& format = state.live.format.speaker_format;
  EXPECT_EQ(format.sub, 1);
  // The subwoofer has moved from bit 3 (0x8) to bit 7 (0x80), from the last of four outputs to the
  // last of eight. The old bit has to be clear, or two outputs would be marked.
  EXPECT_EQ(format.sub_map & 0x80u, 0x80u);
  EXPECT_EQ(format.sub_map & 0x8u, 0u);
  EXPECT_EQ(state.live.format.software_type, 8000);
  // The project counts as having no file, so the next plain save asks for a name instead of
  // writing over the file of the other model.
  EXPECT_FALSE(delegate->projectFileKnown());
}

TEST_F(ProjectFiles, MissingWavesWarnWithTheirPathsOnlyWhenTheProjectHadThem) {
  connectProgram();
  // The same missing file is tried with the project saying that it had recordings and saying that
  // it had none. Only the measurement file is removed, but the warning names both, and the
  // excitation that is still there is not enough to load data.
  for (const char* flag : {"1", "0"}) {
    SCOPED_TRACE(flag);
    const std::string path = editedFixture(
        "alone", [flag](std::string text) { return withKey(text, "measurement", "measurement_wav", flag); });
    const ProjectFileNames names = projectFileNames(path);
    std::remove(names.measurement.c_str());
    if (std::string(flag) == "1")
      ui->expectAlert("Warning",
                      "The measurement data (" + juce::String(names.excitation) + " and " +
                          juce::String(names.measurement) + " files) are missing!",
                      "OK");
    ASSERT_TRUE(delegate->openMeasurementProject(juce::File(path)));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(state.measurementData.empty());
    EXPECT_TRUE(delegate->projectFileKnown());
  }
}

// Recordings that do not fit the project are not read: the opening warns
// (whatever the project said about them) and goes on without data.
TEST_F(ProjectFiles, WavesThatDoNotFitTheProjectAreLeftAside) {
  connectProgram();
  // Each row breaks one thing: the first has the right number of frames but two channels, the
  // second is mono and one frame short.
  const struct {
    const char* label;
    int32_t channels;
    int64_t frames;
  } rows[] = {{"stereo excitation", 2, fixture::kSegment}, {"short excitation", 1, fixture::kSegment - 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = editedFixture(
        "unfit", [](std::string text) { return withKey(text, "measurement", "measurement_wav", "0"); });
    const ProjectFileNames names = projectFileNames(path);
    WavFormat format{0, row.channels, 48000.0f, WAV_PCM_16, 16};
    WavFile* file = wav_open(names.excitation.c_str(), 1, &format);
    ASSERT_NE(file, nullptr);
    // The buffer holds frames times channels samples, while the write call counts frames; for the
    // stereo row the buffer is therefore twice the number passed on.
    const std::vector<float> silence(static_cast<size_t>(row.frames * row.channels), 0.0f);
    wav_write_float(file, silence.data(), row.frames);
    // The file has to be closed without error before the opening, so that what is rejected is a
    // complete WAVE file of the wrong shape and not a half-written one.
    ASSERT_EQ(wav_close(file), 0);
    ui->expectAlert("Warning", "*", "OK");
    ASSERT_TRUE(delegate->openMeasurementProject(juce::File(path)));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(state.measurementData.empty());
    // The files on disk do not belong to what the program now holds, so they must not count as
    // current.
    EXPECT_FALSE(delegate->wavFilesAreCurrent());
  }
}

}  // namespace
