// Opening and saving measurement projects: the project file with its two
// WAVE files, fitted to the program's model when opened, written by the save
// rule (temporary files committed as one group: the targets change only when
// all of them can, and are put back when any step fails).

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALGuiState.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalLibrarySetUp.h"
#include "MeasurementSupport.h"
#include "MinimisedMixer.h"
#include "MixerPane.h"
#include "UnsavedChanges.h"
#include "WaveReading.h"
#include "cal_setup.h"
#include "measurement_wav.h"
#include "project_file.h"
#include "project_fitting.h"
#include "project_save.h"
#include "room_levels.h"
#include "ui/save_chooser.h"
#include "ui/services.h"
#include "ui/text.h"
#include "voq.h"
#include "voq_export.h"

namespace {

constexpr const char* kProjectPattern = "*.voqc";
constexpr const char* kProjectExtension = ".voqc";

void showTitle(const juce::String& title) {
  CALProgramState& state = programState();
  state.windowTitle = title;
  if (state.mainWindow) state.mainWindow->setName(title);
}

// The main window shows the program's name and the project's base name.
void showProjectTitle(const std::string& base) {
  showTitle(controllersupport::programName() + "  -  " + juce::String(base));
}

juce::File lastDataFolder() {
  const CALPreferences* preferences = getPreferences();
  return preferences ? juce::File(preferences->getLastDataFileDirectory())
                     : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// Keeps the folder of a chosen file: its path up to the last "/".
void rememberDataFolder(const juce::String& path) {
  if (CALPreferences* preferences = getPreferences())
    preferences->setLastDataFileDirectory(path.upToLastOccurrenceOf("/", false, false));
}

void showInfo(const juce::String& title, const juce::String& message) {
  ui::showMessage(ui::Icon::info, title, message, "OK");
}

// ==== Saving ====

// The device settings sections the project carries, or none; the set-up
// section is written from `setup`, which takes the live clarity.
std::unique_ptr<DeviceSettingsRecords> deviceSettingsToSave(const CALProgramState& state,
                                                            const ProjectState& image, voq_setup& setup) {
  if (state.deviceSettingsSource == CALProgramState::noDeviceSettings) return nullptr;
  auto records = std::make_unique<DeviceSettingsRecords>();
  records->modelCode =
      state.connected() ? state.currentModelCode : modelCodeForSoftwareType(image.format.software_type);
  records->control = state.currentControl;
  records->setup = projectSetupRecord(setup, state.live);
  records->inputs = state.currentInputs;
  records->presets = state.currentPresets;
  return records;
}

void reportWriteFailure(const ProjectWriteResult& result) {
  const char* what = nullptr;
  switch (result.failed) {
    case ProjectWriteStage::settings:
    case ProjectWriteStage::mixer:
      what = "Could not save measurement parameters";
      break;
    case ProjectWriteStage::presets:
      what = "Could not save presets";
      break;
    case ProjectWriteStage::deviceSettings:
    case ProjectWriteStage::none:
      return;
  }
  std::fprintf(stderr, "%s: %s, %d\n", controllersupport::programName().toRawUTF8(), what, result.code);
}

// The steps of writing a save's files, up to the first that fails, with
// the system's reason for that failure when it gave one.
class SaveSteps {
 public:
  // Runs the step unless one failed before; false when it fails.
  template <typename Step>
  bool run(Step&& step) {
    if (failed_) return false;
    errno = 0;
    if (step()) return true;
    failed_ = true;
    if (errno != 0) reason_ = std::strerror(errno);
    return false;
  }
  bool failed() const { return failed_; }
  const juce::String& reason() const { return reason_; }

  // Notes the files a failed commit could not put back.
  void notePutBackFailures(const std::vector<base_safe_file_unrestored>& files, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const juce::String target = ui::textFromField(files[i].target);
      const juce::String old = ui::textFromField(files[i].old_content);
      putBackFailures_ << (old.isEmpty() ? target + " is left from this save.\n"
                                         : "The old content of " + target + " is in " + old + ".\n");
    }
  }
  // A line for each file the save could not put back, or nothing.
  juce::String putBackFailures() const {
    return putBackFailures_.isEmpty() ? juce::String()
                                      : "The old files could not all be put back.\n" + putBackFailures_;
  }

 private:
  bool failed_ = false;
  juce::String reason_;
  juce::String putBackFailures_;
};

// Writes the project file and, when asked, both WAVE files, each to a
// temporary file beside its target, then commits them, with the removal of
// an old pair when asked, as one change: every file is as before the save
// unless all of them are in place, or the steps name the old files that
// could not be put back and where their content is.
SaveSteps writeProjectFiles(const std::string& projectPath, const ProjectFileNames& names,
                            const ProjectState& image, const DeviceSettingsRecords* device, bool withWaves,
                            bool removesWaves) {
  const CALProgramState& state = programState();
  SaveSteps steps;
  base_safe_file project{};
  PendingWav excitation, recordings;
  const float fs = cal_main_state()->fs;
  steps.run([&] { return base_safe_file_open(&project, projectPath.c_str()) == 0; });
  if (withWaves) {
    steps.run([&] { return excitation.open(names.excitation, fs); });
    steps.run([&] { return recordings.open(names.measurement, fs); });
  }
  steps.run([&] {
    const ProjectWriteResult result = writeProjectFile(project.fp, image, device);
    reportWriteFailure(result);
    return result.code == 0;
  });
  if (withWaves) {
    const int64_t segment = cal_main_state()->segment_len;
    steps.run([&] {
      return static_cast<int64_t>(state.excitation.size()) >= segment &&
             excitation.write(state.excitation.data(), segment) &&
             recordings.write(state.measurementData.data(),
                              static_cast<int64_t>(state.measurementData.size()));
    });
    steps.run([&] { return excitation.close() && recordings.close(); });
  }
  if (steps.failed()) {
    base_safe_file_abort(&project);
    return steps;
  }
  // The project last: its file is replaced only when the recordings are in place.
  std::vector<base_safe_file*> files;
  if (withWaves) files = {excitation.safeFile(), recordings.safeFile()};
  files.push_back(&project);
  std::vector<const char*> removals;
  if (removesWaves) removals = {names.excitation.c_str(), names.measurement.c_str()};
  std::vector<base_safe_file_unrestored> notPutBack(files.size() + removals.size());
  size_t notPutBackCount = 0;
  steps.run([&] {
    return base_safe_file_commit_group(files.data(), files.size(), removals.data(), removals.size(),
                                       notPutBack.data(), &notPutBackCount) == 0;
  });
  steps.notePutBackFailures(notPutBack, notPutBackCount);
  return steps;
}

// The measurement_wav key of both copies the pages and the file see.
void setMeasurementWav(CALDelegate& delegate, CALProgramState& state, int32_t value) {
  state.live.measurement.measurement_wav = value;
  internals(delegate).workingState.measurement.measurement_wav = value;
}

// The WAVE pair of these names, which a save writes or removes; a folder of
// such a name is none of them.
juce::Array<juce::File> wavFilesOfTheSave(const ProjectFileNames& names) {
  juce::Array<juce::File> files;
  for (const std::string& path : {names.excitation, names.measurement}) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) files.add(juce::File(path));
  }
  return files;
}

// A pair the last opening could not read, which a save leaves on disk.
bool leftAsideByTheOpening(const ProjectFileNames& names) {
  return names.excitation == programState().leftAsideWavPair;
}

// The file a save under a new name writes, or nothing when the user
// cancelled. One question names the project file and the recordings of its
// name that the save overwrites (with data) or removes (without), those of
// them that are there; a pair the opening left aside stays, and is not
// named.
std::optional<std::string> chooseProjectPath(bool withData) {
  ui::FileRequest request;
  request.title = "Save measurement data as...";
  request.initial = lastDataFolder();
  request.patterns = kProjectPattern;
  const auto recordingsReplaced = [withData](const juce::File& chosen) {
    const ProjectFileNames names = projectFileNames(chosen.getFullPathName().toStdString());
    return withData || !leftAsideByTheOpening(names) ? wavFilesOfTheSave(names) : juce::Array<juce::File>();
  };
  const std::optional<juce::File> chosen =
      ui::chooseFileToSave(request, kProjectExtension, recordingsReplaced);
  if (!chosen) return std::nullopt;
  return chosen->getFullPathName().toStdString();
}

// ==== Opening ====

enum class Refusal { fileUnreadable, moreChannels, loudspeakerFormat };

// The alert of a refusal, with the reason written to standard error, when
// there is one, beneath the sentence.
void showRefusal(Refusal refusal, const juce::String& reason) {
  const auto show = [&reason](const juce::String& sentence) {
    controllersupport::showError(reason.isEmpty() ? sentence : sentence + "\n" + reason);
  };
  switch (refusal) {
    case Refusal::fileUnreadable:
      show("Could not open measurement project.");
      return;
    case Refusal::moreChannels:
      show("Measurement data is from an VOQ with more channels.");
      return;
    case Refusal::loudspeakerFormat:
      show("Could not set VOQ to loudspeaker format of measurement data.");
      return;
  }
}

// Why the settings read so far cannot be taken over, or null: a value that
// sizes the calibration library's buffers outside what the program's
// controls set, what the library would refuse, or an index outside its
// array.
const char* settingsRefusal(const ProjectState& project) {
  if (const char* refusal = projectRangeRefusal(project)) return refusal;
  if (const char* refusal =
          calSetupRefusal(calInitParamsFor(project.measurement, project.main, project.dsp, nullptr, 0)))
    return refusal;
  return projectIndexRefusal(project);
}

void reportReason(const juce::String& reason) {
  std::fprintf(stderr, "%s: %s\n", controllersupport::programName().toRawUTF8(), reason.toRawUTF8());
}

// The alert after an opening that replaced values no control can hold,
// repaired names that were not UTF-8, or cut names to fit their slots: the
// replaced keys, the repaired keys, then a line for each name cut.
void showOpeningWarnings(const std::vector<std::string>& keys, const std::vector<std::string>& repairedNames,
                         const std::vector<std::string>& cutNames) {
  constexpr size_t kListed = 8;
  juce::StringArray lines;
  const auto listKeys = [&lines](const std::vector<std::string>& listedKeys, const char* heading) {
    if (listedKeys.empty()) return;
    juce::StringArray listed;
    for (size_t i = 0; i < listedKeys.size() && i < kListed; ++i)
      listed.add(ui::textFromBytes(listedKeys[i]));
    juce::String text = heading + listed.joinIntoString(", ");
    if (listedKeys.size() > kListed)
      text << " and " << static_cast<int>(listedKeys.size() - kListed) << " more";
    reportReason(text);
    lines.add(text + ".");
  };
  listKeys(keys, "Values outside what the program can set were replaced: ");
  listKeys(repairedNames, "Names that were not valid UTF-8 have each invalid byte replaced with \"?\": ");
  for (size_t i = 0; i < cutNames.size(); ++i) {
    const juce::String cut = ui::textFromBytes(cutNames[i]);
    reportReason(cut);
    if (i < kListed) lines.add(cut);
  }
  if (cutNames.size() > kListed)
    lines.add(juce::String(static_cast<int>(cutNames.size() - kListed)) + " more names are cut.");
  if (!lines.isEmpty()) showInfo("Warning!", lines.joinIntoString("\n"));
}

// What the program held before an opening, beyond the live state and the
// main configuration, that a refusal puts back.
struct HeldProject {
  std::unique_ptr<ProjectState> working;
  std::unique_ptr<CALProgramState::DeviceRecords> device;
  std::vector<float> excitation, measurementData;
  uint64_t measurementSerial = 0, savedMeasurementSerial = 0;
  bool wavFilesCurrent = false, comparisonActive = false;
  int verificationCurveCount = 0;
};

class ProjectOpening {
 public:
  ProjectOpening(CALDelegate& d, const juce::File& file)
      : delegate(d),
        state(programState()),
        path(file.getFullPathName().toStdString()),
        names(projectFileNames(path)) {}

  bool run() {
    if (delegate.testSignalPlays()) delegate.stopNoise(false);
    hold();
    const int32_t oldType = backup->format.software_type;

    if (const std::string refusal = projectFilesRefusal(path, names); !refusal.empty())
      return refuse(Refusal::fileUnreadable, refusal);
    // Every section comes from this one read.
    project = readProjectFile(path.c_str());
    ProjectState& live = state.live;
    ProjectReadNotes notes;
    if (readProjectSettings(project, live, &notes) != 0)
      return refuse(Refusal::fileUnreadable, notes.problem);
    replaced = notes.replaced;
    cutNames = notes.cutNames;
    repairedNames = notes.repairedNames;
    if (readProjectMixer(project, live, &notes) != 0) return refuse(Refusal::fileUnreadable, notes.problem);
    replaced.insert(replaced.end(), notes.replaced.begin(), notes.replaced.end());
    if (const char* refusal = settingsRefusal(live)) return refuse(Refusal::fileUnreadable, refusal);
    delegate.buildLoudspeakerList(live);
    const bool readAgain = readProjectSettings(project, live) == 0;
    delegate.detectLinkedEqBands(0);
    setDefaultGroupsWhenNone(live.main);
    if (!readAgain || tooManyLoudspeakers(live.measurement.nchan_spk, oldType))
      return refuse(Refusal::moreChannels);

    fitToModel();
    if (!takeSubwooferOutputs()) return refuse(Refusal::loudspeakerFormat);
    if (fileType != delegate.programType()) delegate.buildLoudspeakerList(live);
    CALDelegate::sendToVOQ(true);

    holdMeasurement();
    const int result = readMeasurementData();
    // Cancelled while the pair was read: the project as it was, said nothing.
    if (pairReadCancelled) return putBackAfterSetUp();
    if (result != 0)
      return refuseAfterSetUp("The calibration library could not be set up (" + juce::String(result) + ").");
    takeOver();
    return true;
  }

 private:
  // Keeps aside what the opening may change before it changes anything.
  void hold() {
    backup = std::make_unique<ProjectState>(state.live);
    backupMainConfiguration = state.mainConfiguration;
    held.working = std::make_unique<ProjectState>(internals(delegate).workingState);
    held.device = std::make_unique<CALProgramState::DeviceRecords>(state.deviceRecords());
  }

  // Steps that fit the project to the model, up to the presets.
  void fitToModel() {
    ProjectState& live = state.live;
    fileType = live.format.software_type;
    const int fitModel =
        state.connected() ? state.currentModelCode : modelCodeForSoftwareType(delegate.programType());
    voq_speaker_format_validate(&live.format.speaker_format, &live.format.speaker_format, fitModel);
    if (state.deviceSettingsSource != CALProgramState::settingsReadFromBox) {
      auto loaded = std::make_unique<DeviceSettingsRecords>();
      if (loadDeviceSettings(project, fitModel, *loaded)) {
        state.currentControl = loaded->control;
        state.currentSetup = loaded->setup;
        state.currentInputs = loaded->inputs;
        state.currentPresets = loaded->presets;
        state.deviceSettingsSource = CALProgramState::settingsHeldWithoutBox;
      }
    }
    MeasurementSettings& m = live.measurement;
    m.bm_xo_spk = lastLoudspeakerNamed(m, "FC");
    setLargeLoudspeakers(live, fileType);
    if (live.noise.mode == noiseModeStereoPlayback) live.noise.mode = noiseModeOneLoudspeaker;
    takeSubOverheads(live, state.currentCalibration.sub_overhead_dB, state.connected());
    ProjectReadNotes presetNotes;
    const int32_t complete = readProjectPresets(project, live, &presetNotes);
    replaced.insert(replaced.end(), presetNotes.replaced.begin(), presetNotes.replaced.end());
    switch (resetMissingPresets(live, complete)) {
      case PresetFit::noneRead:
        showInfo("Warning!", "Could not open presets and reset presets.");
        break;
      case PresetFit::someMissing:
        showInfo("Warning!", "Less presets were in the file, reset additional presets.");
        break;
      case PresetFit::complete:
        break;
    }
    for (int record = 1; record <= PROJECT_PRESETS; ++record) delegate.detectLinkedEqBands(record);
    if (live.main.preset >= 0) {
      state.mainConfiguration = live.dsp;
      live.dsp = live.presets[live.main.preset];
    }
  }

  // The subwoofer outputs on this model, written to a connected box; false
  // when the box refuses the format.
  bool takeSubwooferOutputs() {
    voq_speaker_format& format = state.live.format.speaker_format;
    const voq_speaker_format converted = subwooferOutputsFor(format, fileType, delegate.programType());
    voq_speaker_format_validate(&format, &converted, state.currentModelCode);
    return !state.connected() || voq_set_speaker_format(state.deviceHandle, &format) == VOQ_OK;
  }

  // The WAVE pair into the buffers and the calibration library set up for
  // the project; the library's code when it cannot be set up.
  int readMeasurementData() {
    MeasurementSettings& m = state.live.measurement;
    WavPair pair;
    WavPairStatus status = WavPairStatus::stopped;
    const auto project = std::make_unique<ProjectState>(state.live);
    const size_t bound = state.waveBounds.measurementPair;
    wavereading::readBehindProgressWindow(
        [&](const WavReadHooks& hooks) { status = readWavPair(names, *project, pair, &hooks, bound); });
    if (status == WavPairStatus::stopped) {
      pairReadCancelled = true;
      return 0;
    }
    if (status != WavPairStatus::read) {
      const juce::String files = juce::String(names.excitation) + " and " + juce::String(names.measurement);
      if (status == WavPairStatus::damaged) {
        const juce::String problem = ui::textFromBytes(pair.problem);
        reportReason("The measurement data are damaged: " + problem);
        showInfo("Warning", "The measurement data (" + files + " files) are damaged: " + problem + ".");
      } else if (status == WavPairStatus::unusable) {
        std::fprintf(stderr, "%s: The measurement data do not fit the project: %s\n",
                     controllersupport::programName().toRawUTF8(), pair.problem.c_str());
        showInfo("Warning", "The measurement data (" + files +
                                " files) could not be read: " + ui::textFromBytes(pair.problem) + ".");
      } else if (m.measurement_wav != 0) {
        showInfo("Warning", "The measurement data (" + files + " files) are missing!");
      }
      delegate.updateExcitationFilters();
      return setUpCalLibrary(delegate, nullptr, 0, 1);
    }
    delegate.updateExcitationFilters();
    state.excitation = std::move(pair.excitation);
    state.measurementData = std::move(pair.measurement);
    controllersupport::noteNewMeasurementData();
    if (const int result = setUpCalLibrary(delegate, state.excitation.data(), pair.frames, 0); result != 0)
      return result;
    m.sweep_len_s = static_cast<float>(pair.frames) / m.sfreq_Hz - m.sweep_pad_s;
    internals(delegate).wavFilesCurrent = true;
    wavPairRead = true;
    return 0;
  }

  void takeOver() {
    ProjectState& live = state.live;
    if (CALDelegate::holdToSoundCard(live.measurement)) replaced.emplace_back("input_offset");
    delegate.validateSelections();
    computeRoomLevelsDb(live.dsp, live.measurement.sfreq_Hz, internals(delegate).roomLevelsDb);
    internals(delegate).workingState = live;
    internals(delegate).projectPath = path;
    internals(delegate).hasProjectFile = true;
    state.leftAsideWavPair = wavPairRead ? std::string() : names.excitation;
    showProjectTitle(names.base);
    delegate.markAnalysisViewsDirty();
    storeSavedCopy(state);
    showOpeningWarnings(replaced, repairedNames, cutNames);
    if (delegate.programType() != fileType) {
      live.format.software_type = delegate.programType();
      internals(delegate).hasProjectFile = false;
      showInfo("Opened file originates from a different VOQ model.\n",
               "Save under a new name and carefully check the data.");
    }
    if (live.main.lock != 0) internals(delegate).comparisonActive = true;
    state.publishPlaybackSettings();
    delegate.notifyListeners(CALDelegate::channelLayoutChanged);
    delegate.notifyListeners(CALDelegate::mixerChanged);
    delegate.notifyListeners(CALDelegate::analysisChanged);
  }

  // A refusal before the calibration library was set up again: the
  // program's project, its main configuration, working copy and device
  // records as they were, before the alert lets the pages draw again.
  bool refuse(Refusal refusal, const juce::String& reason = {}) {
    putBack();
    if (reason.isNotEmpty()) reportReason(reason);
    showRefusal(refusal, reason);
    return false;
  }

  void putBack() {
    state.setLive(*backup);
    state.mainConfiguration = backupMainConfiguration;
    internals(delegate).workingState = *held.working;
    state.takeDeviceRecords(*held.device);
  }

  // Keeps aside what setting up the calibration library replaces.
  void holdMeasurement() {
    held.excitation = std::move(state.excitation);
    held.measurementData = std::move(state.measurementData);
    state.excitation.clear();
    state.measurementData.clear();
    held.measurementSerial = state.measurementSerial;
    held.savedMeasurementSerial = state.savedMeasurementSerial;
    held.wavFilesCurrent = delegate.wavFilesAreCurrent();
    held.comparisonActive = delegate.comparing();
    held.verificationCurveCount = delegate.verificationCurves();
  }

  // A refusal after the box was sent the project and the calibration
  // library's set-up failed: the project put back, before the alert lets the
  // pages draw again.
  bool refuseAfterSetUp(const juce::String& reason) {
    putBackAfterSetUp();
    reportReason(reason);
    showRefusal(Refusal::fileUnreadable, reason);
    return false;
  }

  // After the box was sent the project: the program's project, its buffers
  // and the calibration library as they were, and the box sent the project
  // back. False: nothing was opened.
  bool putBackAfterSetUp() {
    putBack();
    state.excitation = std::move(held.excitation);
    state.measurementData = std::move(held.measurementData);
    state.measurementSerial = held.measurementSerial;
    state.savedMeasurementSerial = held.savedMeasurementSerial;
    internals(delegate).wavFilesCurrent = held.wavFilesCurrent;
    delegate.updateExcitationFilters();
    float* sweep = state.excitation.empty() ? nullptr : state.excitation.data();
    if (setUpCalLibrary(delegate, sweep, static_cast<int>(state.excitation.size()), 0) != 0)
      controllersupport::fatal("The calibration library cannot be set up for the current project again!", -1);
    state.setLive(*backup);
    internals(delegate).workingState = *held.working;
    internals(delegate).comparisonActive = held.comparisonActive;
    internals(delegate).verificationCurveCount = held.verificationCurveCount;
    if (state.connected()) voq_set_speaker_format(state.deviceHandle, &state.live.format.speaker_format);
    CALDelegate::sendToVOQ(true);
    return false;
  }

  CALDelegate& delegate;
  CALProgramState& state;
  const std::string path;
  const ProjectFileNames names;
  ProjectFile project;  // the file as read once
  std::unique_ptr<ProjectState> backup;
  DspParams backupMainConfiguration{};
  HeldProject held;
  std::vector<std::string> replaced;       // the keys of values read outside their limits
  std::vector<std::string> cutNames;       // a warning for each name cut to its slot
  std::vector<std::string> repairedNames;  // the keys of names that were not UTF-8
  int32_t fileType = 0;
  bool wavPairRead = false;
  bool pairReadCancelled = false;
};

}  // namespace

// The saved copy holds the main configuration in its current record; a
// selected preset's record takes the live current record.
void storeSavedCopy(CALProgramState& state) {
  const int32_t preset = state.live.main.preset;
  if (preset >= 0 && preset < PROJECT_PRESETS) state.live.presets[preset] = state.live.dsp;
  state.saved = projectSaveImage(state.live, state.mainConfiguration);
  state.inCarPlaybackWrites.clear();
  state.savedMeasurementSerial = state.measurementSerial;
  voq_setup setup = state.currentSetup;
  state.savedDeviceSettings = deviceSettingsToSave(state, state.saved, setup);
  state.savedDeviceRecords = state.deviceRecords();
}

bool projectUnchangedSinceSaved() {
  const CALProgramState& program = programState();
  if (program.measurementSerial != program.savedMeasurementSerial) return false;
  const auto stored =
      std::make_unique<ProjectState>(projectSaveImage(program.live, program.mainConfiguration));
  stored->noise = program.inCarPlaybackWrites.leftOut(stored->noise, program.saved.noise);
  voq_setup setup = program.currentSetup;
  const std::unique_ptr<DeviceSettingsRecords> device = deviceSettingsToSave(program, *stored, setup);
  return savesTheSameProject(*stored, device.get(), program.saved, program.savedDeviceSettings.get());
}

bool mayDropWithoutAsking() { return programState().live.main.lock != 0 || projectUnchangedSinceSaved(); }

bool mayDropChanges(CALDelegate& delegate) {
  if (mayDropWithoutAsking()) return true;
  switch (ui::askToSaveChanges()) {
    case ui::SaveAnswer::save:
      if (delegate.comparing()) delegate.setMixerSettings(programState().comparisonBackup, false);
      return delegate.saveMeasurement();
    case ui::SaveAnswer::dontSave:
      return true;
    case ui::SaveAnswer::cancel:
      break;
  }
  return false;
}

// The save question comes after the choice, before anything (the folder
// preference included) changes.
bool CALDelegate::openMeasurementPrompt() {
  ui::FileRequest request;
  request.kind = ui::FileRequest::Kind::open;
  request.title = "Please select measurement data...";
  request.initial = lastDataFolder();
  request.patterns = kProjectPattern;
  const std::optional<juce::File> chosen = ui::services().chooseFile(request);
  if (!chosen || !mayDropChanges(*this)) return false;
  rememberDataFolder(chosen->getFullPathName());
  return openMeasurementProject(*chosen);
}

void CALDelegate::forgetProjectFile() {
  hasProjectFile = false;
  showTitle(controllersupport::titleWithoutProjectFile(programState().connected()));
}

bool CALDelegate::openMeasurementProject(const juce::File& projectFile) {
  return ProjectOpening(*this, projectFile).run();
}

bool CALDelegate::saveMeasurement() {
  CALProgramState& state = programState();
  recordGuiState(*this, state.live.gui);
  const bool hadProjectFile = hasProjectFile;
  const bool hasData = !state.measurementData.empty();
  const std::optional<std::string> chosen =
      hadProjectFile ? std::optional<std::string>(projectPath.toStdString()) : chooseProjectPath(hasData);
  if (!chosen) return false;
  const std::string& path = *chosen;
  const ProjectFileNames names = projectFileNames(path);
  const bool withWaves = hasData && (!hadProjectFile || !wavFilesCurrent);
  const bool removesWaves = !hasData && !leftAsideByTheOpening(names);

  const bool setsMeasurementWav = withWaves || (!wavFilesCurrent && removesWaves);
  ProjectState image = projectSaveImage(state.live, state.mainConfiguration);
  if (setsMeasurementWav) image.measurement.measurement_wav = withWaves ? 1 : 0;
  const std::unique_ptr<DeviceSettingsRecords> device =
      deviceSettingsToSave(state, image, state.currentSetup);
  const SaveSteps written = writeProjectFiles(path, names, image, device.get(), withWaves, removesWaves);
  if (written.failed()) {
    const juce::String reason = written.reason().isEmpty() ? juce::String() : "\n" + written.reason();
    ui::showMessage(ui::Icon::info, "An error occurred while saving the measurement.\n",
                    written.putBackFailures() + "Please try to save again in a different directory." + reason,
                    "OK");
    return false;
  }
  if (setsMeasurementWav) setMeasurementWav(*this, state, image.measurement.measurement_wav);
  if (withWaves) {
    wavFilesCurrent = true;
    if (leftAsideByTheOpening(names)) state.leftAsideWavPair.clear();
  }
  if (!hasData) wavFilesCurrent = false;
  if (!hadProjectFile) rememberDataFolder(juce::String(path));

  projectPath = juce::String(path);
  hasProjectFile = true;
  storeSavedCopy(state);
  if (state.live.main.lock == 0 && comparisonActive) {
    comparisonActive = false;
    if (eqPaneComponent) eqPaneComponent->refreshFromDelegate();
    if (eqPaneComponentSmall) eqPaneComponentSmall->refreshToggles();
  }
  showProjectTitle(names.base);
  return true;
}
