// The menu commands: their table (names, keys, enable and tick rules) and
// what each one does. Cmd in the key table is the platform's command
// modifier (Ctrl on Linux).

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "AnalysisPage.h"
#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALGuiState.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalLibrarySetUp.h"
#include "DemoPage.h"
#include "MainTabs.h"
#include "MeasurementPage.h"
#include "MeasurementSupport.h"
#include "ProgramWindows.h"
#include "TestingPage.h"
#include "cal.h"
#include "cal_setup.h"
#include "gain_delay_trims.h"
#include "report.h"
#include "ui/save_chooser.h"
#include "ui/services.h"
#include "ui/text.h"
#include "voq_export.h"
#include "voq_file_messages.h"

namespace {

using Command = CALDelegate::CommandIDs;
using controllersupport::refreshMeasurementPage;
using controllersupport::showError;

constexpr int cmd = juce::ModifierKeys::commandModifier;
constexpr int shift = juce::ModifierKeys::shiftModifier;
// Marks an entry without a shortcut; getCommandInfo() then adds no key press.
constexpr int noKey = 0;

struct CommandEntry {
  juce::CommandID id;
  const char* shortName;
  const char* description;
  const char* category;
  int keyCode;
  int modifiers;
};

// Rows are found by id, so their order has no effect. A new command needs a row here, a place in
// kRegistered and a case in perform(); its enable rule goes into isDisabled(), where the default
// is enabled.
const CommandEntry kCommands[] = {
    {Command::openMeasurementCommand, "Open Measurement ...", "Open measurement data", "General", 'O', cmd},
    {Command::saveMeasurementCommand, "Save Measurement ...", "Save measurement data", "General", 'S', cmd},
    {Command::saveMeasurementAsCommand, "Save Measurement As ...",
     "Save measurement data. Always create a new measurement file.", "General", 'S', cmd | shift},
    {Command::saveReportCommand, "Save Report ...", "Save report data", "General", 'R', cmd},
    {Command::revertToSavedCommand, "Revert to Saved", "Revert to saved state.", "Editing", noKey, 0},
    {Command::exportVoqCommand, "Export .voq", "Export calibration parameters as .voq file", "Editing", noKey,
     0},
    {Command::importVoqCommand, "Import .voq", "Import tuning parameters of a .voq file", "Editing", noKey,
     0},
    {Command::aboutCommand, "About ...", "", "General", noKey, 0},
    {Command::resetMixerCommand, "Reset", "Reset mixer.", "Editing", noKey, 0},
    {Command::revertMixerCommand, "Revert to Saved", "Revert mixer to saved state.", "Editing", noKey, 0},
    {Command::revertMixerToVoqCommand, "Revert to VOQ", "Revert mixer to VOQ state.", "Editing", noKey, 0},
    {Command::computeGainsDelaysCommand, "Compute Gains & Delays",
     "Compute gain and delays for a given microphone position.", "Editing", noKey, 0},
    {Command::showMeasurementCommand, "Measurement", "Measurement Tab", "Windows", 'M', cmd},
    {Command::showCalibrationCommand, "Tuning", "Tuning Tab", "Windows", 'K', cmd},
    {Command::showTestingCommand, "Testing", "Testing Tab", "Windows", 'A', cmd},
    {Command::testSweepCommand, "Test Sweep", "Test Sweep", "General", 'T', cmd},
    {Command::measureCommand, "Measure", "Measure", "General", noKey, 0},
    {Command::verificationCommand, "Verification", "Verification Measurement", "General", 'M', cmd | shift},
    {Command::beforeAfterCommand, "Before", "Before / After comparison", "General", '\\', 0},
    {Command::startStopCommand, "Start / Stop", "Start and stop audio playback", "General",
     juce::KeyPress::spaceKey, 0},
};

// The order the command manager registers them in; Save Report last, so the
// others keep their places.
const juce::CommandID kRegistered[] = {
    Command::openMeasurementCommand,    Command::saveMeasurementCommand,
    Command::saveMeasurementAsCommand,  Command::aboutCommand,
    Command::resetMixerCommand,         Command::revertMixerCommand,
    Command::revertToSavedCommand,      Command::exportVoqCommand,
    Command::importVoqCommand,          Command::revertMixerToVoqCommand,
    Command::computeGainsDelaysCommand, Command::showMeasurementCommand,
    Command::showCalibrationCommand,    Command::showTestingCommand,
    Command::testSweepCommand,          Command::measureCommand,
    Command::verificationCommand,       Command::beforeAfterCommand,
    Command::startStopCommand,          Command::saveReportCommand,
};

// A null result means the id is not one of this table's, and getCommandInfo() then asks the
// application.
const CommandEntry* findCommand(juce::CommandID id) {
  for (const CommandEntry& entry : kCommands)
    if (entry.id == id) return &entry;
  return nullptr;
}

constexpr int measurementTab = 0, demoTab = 3, inCarTab = 4;
// The result of the button that goes ahead. escapeButton() gives 0, so a cancelled question fails
// the comparison with this value.
constexpr int okResult = 1;

// The range is tested before the shift, because shifting a 64-bit value by a negative count or by
// 64 and more is undefined. With mask 0b1000, bit 3 gives true, while bits 2, -1 and 64 give
// false.
bool maskHasBit(uint64_t mask, int bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u); }

ui::Button escapeButton(const char* text) { return {text, 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}; }

// Only flags the plots for renewal. The callers follow it with notifyMixerAndAnalysis() to tell
// the listeners.
void markFivePlots(CALDelegate& d) {
  CALDelegateInternals data = internals(d);
  data.overviewDirty = data.decayDirty = data.detailDirty = data.timeDomainDirty = data.clarityDirty = true;
}

void notifyMixerAndAnalysis(CALDelegate& d) {
  d.notifyListeners(CALDelegate::mixerChanged);
  d.notifyListeners(CALDelegate::analysisChanged);
}

void showTab(CALDelegate& d, int tab) {
  if (d.mainComponent) d.mainComponent->showMainTab(tab);
}

// The record a comparison or a revert goes back to: the saved main
// configuration, or the saved record of the active preset.
const DspParams& savedRecordOfActivePreset() {
  const ProjectState& saved = programState().saved;
  // The index comes from the live project but the record from the saved one: with live preset 2
  // the result is saved.presets[2], and an index outside the presets selects saved.dsp. The result
  // is a reference into the saved copy, so later changes to that copy show through it.
  const int preset = programState().live.main.preset;
  return preset >= 0 && preset < PROJECT_PRESETS ? saved.presets[preset] : saved.dsp;
}

juce::File lastDataFileDirectory() {
  // Without preferences the choosers start in the user's home folder.
  CALPreferences* preferences = getPreferences();
  return preferences ? juce::File(preferences->getLastDataFileDirectory())
                     : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

void rememberFolderOf(const juce::File& file) {
  // Report and export call this after a successful write, while the import calls it as soon as a
  // file is chosen, so a file that cannot be read still moves the data folder.
  if (CALPreferences* preferences = getPreferences())
    preferences->setLastDataFileDirectory(file.getParentDirectory().getFullPathName());
}

// A chooser's request for a file, starting in the data folder.
ui::FileRequest dataFileRequest(const char* title, const char* patterns) {
  ui::FileRequest request;
  request.title = title;
  request.initial = lastDataFileDirectory();
  request.patterns = patterns;
  return request;
}

// ==== Commands ====

void openMeasurement(CALDelegate& d) {
  // A false result ends the command before the page and the window state are touched.
  if (!d.openMeasurementPrompt()) return;
  refreshMeasurementPage(d);
  // Taken from the live project after the opening, so it is the opened project's window state that
  // is applied.
  restoreGuiState(d, programState().live.gui);
}

void saveMeasurementAs(CALDelegate& d) {
  const bool hadProjectFile = d.projectFileKnown();
  // With the flag cleared, saveMeasurement() meets a project that has no file yet. If the save
  // does not go through, the old flag returns, so that the project is not left looking as if it
  // had no file.
  internals(d).hasProjectFile = false;
  if (!d.saveMeasurement()) internals(d).hasProjectFile = hadProjectFile;
}

void saveReportAs(CALDelegate& d) {
  ProjectState& live = programState().live;
  // The window state goes into the live project before the chooser opens, so it is recorded even
  // when the user cancels.
  recordGuiState(d, live.gui);
  const auto file = ui::chooseFileToSave(dataFileRequest("Save report as...", "*.txt"), ".txt");
  if (!file) return;
  if (!saveReport(file->getFullPathName().toRawUTF8(), live)) {
    ui::showMessage(ui::Icon::info, "An error occurred while saving the report.\n",
                    "Please try to save again in a different directory.");
    return;
  }
  rememberFolderOf(*file);
}

// The calibration library set up again for the live project, with the
// recordings in memory, or with ideal responses without them; false when
// the set-up was refused and the project put back as it was.
bool setUpForRecordings(CalLibraryChange& change) {
  CALProgramState& state = programState();
  // Without recordings the null sweep and the discard let the library make its own excitation, and
  // ideal responses are submitted with it.
  if (state.measurementData.empty()) return change.setUp(nullptr, 0, 1);
  // The recordings go with the excitation held beside them, so both are kept. The segment length
  // is read while the arguments are evaluated, before the set-up frees the library state it comes
  // from.
  return change.setUp(state.excitation.data(), cal_main_state()->segment_len, 0);
}

// The saved copy over the live project, with a selected preset's record
// current and the main configuration held aside, the device records it
// was saved with, and the calibration library set up for it again where
// its set-up differs (a microphone curve switched, another impulse-response
// length). A refused set-up leaves the project as it was.
void restoreSavedCopy(CALDelegate& d) {
  CALProgramState& state = programState();
  std::optional<CalLibraryChange> change;
  // Created before setLive(), since its constructor copies the project to return to. When both
  // set-ups agree it stays empty and the library is not rebuilt.
  if (!sameCalLibrarySetUp(state.live, state.saved)) change.emplace(d);
  // CalLibraryChange does not keep this value, so it is held here for the refused case.
  const DspParams mainConfiguration = state.mainConfiguration;
  state.setLive(state.saved);
  const int preset = state.live.main.preset;
  if (preset >= 0 && preset < PROJECT_PRESETS) {
    // The order matters: live.dsp still holds the main configuration here and is replaced on the
    // next line. With preset 1 saved as active, the saved main record moves aside and presets[1]
    // becomes current.
    state.mainConfiguration = state.live.dsp;
    state.setLiveDsp(state.live.presets[preset]);
  }
  // By the time this fails, CalLibraryChange has put the live project and the working copy back,
  // so the main configuration is what remains to be restored. The device records have not been
  // touched yet.
  if (change && !setUpForRecordings(*change)) {
    state.mainConfiguration = mainConfiguration;
    return;
  }
  state.takeDeviceRecords(state.savedDeviceRecords);
  CALDelegate::holdToSoundCard(state.live.measurement);
  // Copied after holdToSoundCard(), so the working copy agrees with the live project whatever that
  // call adjusted.
  internals(d).workingState = state.live;
  d.markAnalysisViewsDirty();
  CALDelegate::sendToVOQ(true);
}

// The saved project back from its files, recordings included. The device
// records it was saved with come first, so that the opening keeps or loads
// them as the one before it did (the box's own while they come from the
// box); a refused opening leaves the records as they were.
void reopenSavedProject(CALDelegate& d) {
  CALProgramState& state = programState();
  // Copied before the next line replaces the records, since a refused opening has to return to
  // them.
  const auto found = std::make_unique<CALProgramState::DeviceRecords>(state.deviceRecords());
  state.takeDeviceRecords(state.savedDeviceRecords);
  if (!d.openMeasurementProject(juce::File(d.projectFilePath()))) state.takeDeviceRecords(*found);
}

// The saved copy holds no recordings: when those in memory are no longer
// the saved ones (a new measurement), the saved project comes back from its
// files.
void revertToSaved(CALDelegate& d) {
  // During a comparison nothing is reverted, but the page refresh and the notifications below
  // still take place.
  if (!d.comparing()) {
    if (d.testSignalPlays()) d.stopNoise(false);
    const CALProgramState& state = programState();
    // A differing serial means other recordings than the saved ones: saved at 4 and now at 5, the
    // project is reopened from its files. A set-up that discards the recordings sets the serial to
    // 0, which also differs from a saved 4.
    if (state.measurementSerial != state.savedMeasurementSerial)
      reopenSavedProject(d);
    else
      restoreSavedCopy(d);
    d.followLiveMixer(true);
  }
  refreshMeasurementPage(d);
  notifyMixerAndAnalysis(d);
}

int fileModelCode(const CALDelegate& d) {
  const CALProgramState& state = programState();
  // A connected box decides the model code; otherwise it follows from the program type. Export and
  // import both use this, so they agree on the model as long as the connection does not change.
  return state.connected() ? state.currentModelCode : modelCodeForSoftwareType(d.programType());
}

void exportVoq(CALDelegate& d) {
  const auto file = ui::chooseFileToSave(dataFileRequest("Export config data as...", "*.voq"), ".voq");
  if (!file) return;
  CALProgramState& state = programState();
  const ProjectState& live = state.live;
  // Checked after the file is chosen but before the device records are changed or the file is
  // written.
  if (const std::string refusal = voqExportRefusal(live); !refusal.empty()) {
    showError(refusal);
    return;
  }
  const int modelCode = fileModelCode(d);
  // This changes the held setup record itself, not merely the exported one, and has to come before
  // the records are gathered from it.
  copyClarityToSetup(live.dsp, state.currentSetup);
  VoqRecords records{state.currentControl, state.currentSetup, state.currentInputs, state.currentPresets,
                     exportedCalibration(live, state.currentCalibration.lfe_gain_dB, modelCode)};
  // Set in the gathered copy, so the speaker format in the program's own setup record stays as it
  // was.
  records.setup.speaker_format = live.format.speaker_format;
  // The last argument tells the writer whether device settings are held at all.
  if (!saveVoqExport(file->getFullPathName().toRawUTF8(), modelCode, records,
                     state.deviceSettingsSource != CALProgramState::noDeviceSettings)) {
    showError("Could not write .voq file.");
    return;
  }
  rememberFolderOf(*file);
}

void importVoq(CALDelegate& d) {
  // Playback stops before the chooser opens and is not started again here, even if the user
  // cancels.
  if (d.testSignalPlays()) d.stopNoise(false);
  std::string replaced;
  if (const auto file =
          ui::services().chooseFile(dataFileRequest("Import tuning parameters of a .voq file", "*.voq"))) {
    rememberFolderOf(*file);
    VoqRecords records{};
    std::string problem;
    // The file is read into local records, and the program's records are replaced only after a
    // successful load. A file that fails leaves them as they were.
    if (loadVoqRecords(file->getFullPathName().toRawUTF8(), fileModelCode(d), records, problem, replaced)) {
      CALProgramState& state = programState();
      state.deviceSettingsSource = CALProgramState::settingsHeldWithoutBox;
      state.currentControl = records.control;
      state.currentSetup = records.setup;
      state.currentInputs = records.inputs;
      state.currentPresets = records.presets;
      state.currentCalibration = records.calibration;
      // Comes after all the records are in place, so that the conversion works on the imported set
      // rather than on a mixture of old and new.
      d.convertDeviceEqTypes(true);
    } else {
      showError("Could not read .voq file.\n" + ui::textFromBytes(problem));
    }
  }
  notifyMixerAndAnalysis(d);
  // The window shows the replaced values now, and they are on the box.
  if (!replaced.empty())
    ui::showMessage(ui::Icon::warning, "Warning",
                    juce::String(voq::kReplacedValuesNote) + "\n\n" + ui::textFromBytes(replaced));
}

// ---- Reset

void resetMixer(CALDelegate& d) {
  if (!d.comparing()) {
    ProgramWindows* windows = getProgramWindows();
    // A missing window manager counts like a cancelled dialog: there is no choice, and the mixer
    // stays as it is.
    const auto reset = windows ? windows->chooseMixerReset() : std::nullopt;
    if (reset && (reset->gainDelay || reset->equalizer)) {
      // A reference into the live project, so the resets below act on it directly. The two parts
      // are independent; either can be reset while the other is kept.
      DspParams& dsp = programState().live.dsp;
      if (reset->gainDelay) {
        std::fill(std::begin(dsp.gain_trim), std::end(dsp.gain_trim), 0.0f);
        std::fill(std::begin(dsp.delay_trim), std::end(dsp.delay_trim), 0.0f);
        std::fill(std::begin(dsp.polarity), std::end(dsp.polarity), 0);
      }
      if (reset->equalizer) {
        // Each cell of each channel gets the same start values, whether or not it was in use.
        for (auto& channel : dsp.eq_cells)
          for (EqCell& cell : channel) cell = EqCell{0, 2000.0f, 0.0f, 1.0f};
        std::memset(dsp.eq_grps, 0, sizeof dsp.eq_grps);
      }
      // The working copy has to follow, or the page would go on holding the mixer values from
      // before the reset.
      internals(d).workingState.dsp = dsp;
      markFivePlots(d);
      CALDelegate::sendToVOQ(true);
      // A signal that is already playing is told of the new values; without one there is nothing
      // to update.
      if (d.testSignalPlays()) d.updateCalParams(false);
    }
  }
  notifyMixerAndAnalysis(d);
}

void revertMixer(CALDelegate& d) {
  if (!d.comparing()) {
    CALProgramState& state = programState();
    const int preset = state.live.main.preset;
    // An active preset's own record is reverted too, in the live project and in the working copy.
    // Changing just the current mixer would leave the edited values stored in the preset.
    if (preset >= 0 && preset < PROJECT_PRESETS) {
      state.live.presets[preset] = state.saved.presets[preset];
      internals(d).workingState.presets[preset] = state.saved.presets[preset];
    }
    // A copy, made after the preset was restored above. With preset 3 it holds the saved
    // presets[3]; with an index outside the presets it holds the saved main configuration.
    const DspParams source =
        preset >= 0 && preset < PROJECT_PRESETS ? state.live.presets[preset] : state.saved.dsp;
    state.live.dsp = source;
    internals(d).workingState.dsp = source;
    d.setMixerSettings(internals(d).workingState.dsp, true);
  }
  notifyMixerAndAnalysis(d);
}

// ---- Compute Gains & Delays

// "Estimate gain/delay trim for microphone position:" with the positions'
// names in a combo box, the first selected.
class PositionChoice final : public juce::Component {
 public:
  explicit PositionChoice(const MeasurementSettings& m) {
    text.setText("Estimate gain/delay trim\nfor microphone position:", juce::dontSendNotification);
    text.setBounds(0, 0, 300, 40);
    addAndMakeVisible(text);
    positions.setName("Measurement");
    // The count comes from the project, so it is limited to the number of names there can be; a
    // negative count gives an empty list.
    const int count = juce::jlimit(0, static_cast<int>(PROJECT_MAX_MICS), static_cast<int>(m.nchan_mic));
    // JUCE keeps item id 0 for "nothing selected", so the ids start at 1. chosenPosition() works
    // with the index instead: the third position has id 3 and index 2.
    for (int i = 0; i < count; ++i) positions.addItem(ui::textFromField(m.names_mic[i]), i + 1);
    // With an empty list this selects nothing, and chosenPosition() then returns -1.
    positions.setSelectedItemIndex(0, juce::dontSendNotification);
    positions.setBounds(0, 44, 300, 24);
    addAndMakeVisible(positions);
    setSize(300, 68);
  }

  // The chosen position from 0, or -1.
  int chosenPosition() const { return positions.getSelectedItemIndex(); }

 private:
  juce::Label text;
  juce::ComboBox positions;
};

void computeGainsDelays(CALDelegate& d) {
  ProjectState& live = programState().live;
  // Without a calibration in the library there are no trims to offer.
  const bool calibrated = cal_main_buffers()->calibrated != 0;
  if (!d.comparing() && live.measurement.nchan_spk >= 2 && calibrated) {
    PositionChoice content(live.measurement);
    ui::Alert window;
    window.icon = ui::Icon::info;
    window.title = "Gain/Delay";
    window.buttons = {{"Continue", okResult, {}}, escapeButton("Cancel")};
    // The window gets a pointer to the local component, which is declared first and therefore
    // outlives it.
    window.content = &content;
    // The trims are computed only after Continue, because && skips the call on any other answer.
    // They are written straight into the live mixer; if the call returns false, the working copy
    // and the plots are not renewed.
    if (ui::ask(window) == okResult &&
        applyMeasuredGainDelayTrims(live.dsp, live.measurement.subs, content.chosenPosition())) {
      internals(d).workingState.dsp = live.dsp;
      markFivePlots(d);
      CALDelegate::sendToVOQ(true);
    }
  }
  // Also reached after a cancelled dialog, in which case the playing signal is updated with
  // unchanged values.
  if (!d.comparing() && d.testSignalPlays()) d.updateCalParams(false);
  notifyMixerAndAnalysis(d);
}

// ---- Measuring

void runTestSweep(CALDelegate& d) {
  const float peak = d.testSweep(-1);
  const MeasurementSettings& m = internals(d).workingState.measurement;
  // The subwoofer mask decides which meter shows the peak: with subs 0b1000 a sweep on loudspeaker
  // 3 goes to the subwoofer meter. An index outside the mask counts as a loudspeaker.
  const int meter = maskHasBit(m.subs, m.spk_test_sweep) ? MeasurementPage::subwooferMeter
                                                         : MeasurementPage::loudspeakerMeter;
  if (d.measurementComponent) d.measurementComponent->showPeakLevel(meter, peak);
}

void measure(CALDelegate& d) {
  // The page's edits are in the working copy, so they are handed over before the measurement
  // starts.
  d.setMeasurementSettings(internals(d).workingState.measurement);
  d.newMeasurement();
  refreshMeasurementPage(d);
  // The layout is announced before the mixer and the analysis, so listeners learn of changed
  // channels before they are told of values that belong to them.
  d.notifyListeners(CALDelegate::channelLayoutChanged);
  notifyMixerAndAnalysis(d);
}

void verification(CALDelegate& d) {
  // Without a completed verification the curves' visibility stays as it was.
  if (!d.testMeasurement()) return;
  internals(d).showVerification = true;
  if (d.calibrateComponent) d.calibrateComponent->updateGUI();
}

void beforeAfter(CALDelegate& d) {
  CALProgramState& state = programState();
  // Here comparing() still gives the old state, and in the lines below the new one. With lock 0
  // the first call turns the comparison on, backs up the live mixer and applies the saved record;
  // the second turns it off and brings the backup back. A non-zero lock holds the comparison on.
  internals(d).comparisonActive = state.live.main.lock != 0 || !d.comparing();
  if (d.comparing()) state.comparisonBackup = state.live.dsp;
  const DspParams source = d.comparing() ? savedRecordOfActivePreset() : state.comparisonBackup;
  d.setMixerSettings(source, false);
  // Read back from the live project after setMixerSettings(), so the working copy has the values
  // that are really in force.
  internals(d).workingState.dsp = state.live.dsp;
  markFivePlots(d);
  notifyMixerAndAnalysis(d);
}

// The Demo page is never shown in this program, so it is not refreshed here.
void startStop(CALDelegate& d) {
  // Without a main window the measurement tab is assumed, so the key still starts and stops the
  // test signal.
  const int tab = d.mainComponent ? d.mainComponent->getMainTabIndex() : measurementTab;
  if (tab == inCarTab) return;
  if (d.testSignalPlays()) {
    d.stopNoise(false);
  } else {
    // The selected song has to be loaded before the signal starts.
    if (tab == demoTab && d.demoComponent) d.demoComponent->loadSelectedSong();
    d.startTestSignal();
  }
  if (d.audioComponent) d.audioComponent->updateGUI();
}

bool isDisabled(const CALDelegate& d, juce::CommandID id) {
  const ProjectState& live = programState().live;
  // A locked project is in comparison all the time, as setUpCalLibrary() sets it, so saving stays
  // possible there. It is blocked only while a temporary comparison has put the saved mixer in
  // place of the user's.
  const bool unlockedComparison = d.comparing() && live.main.lock == 0;
  switch (id) {
    case Command::saveMeasurementCommand:
    case Command::saveReportCommand:
      return unlockedComparison;
    case Command::saveMeasurementAsCommand:
    case Command::resetMixerCommand:
    case Command::computeGainsDelaysCommand:
      return d.comparing();
    case Command::revertToSavedCommand:
    case Command::revertMixerCommand:
    case Command::beforeAfterCommand:
      // These go back to saved values, so they need a project that has a file.
      return !d.projectFileKnown();
    case Command::revertMixerToVoqCommand:
      return d.comparing() || !programState().connected();
    case Command::verificationCommand:
      // Verification compares against recordings, so some must be held, and it needs the position
      // flags that setUpCalLibrary() sets: spk_each_position not 0 and mic_each_position 0.
      return programState().measurementData.empty() || live.measurement.spk_each_position == 0 ||
             live.measurement.mic_each_position != 0;
    default:
      return false;
  }
}

}  // namespace

// Ends JUCE's chain of command targets here. The application's own commands are reached through
// the fallbacks in getCommandInfo() and perform().
juce::ApplicationCommandTarget* CALDelegate::getNextCommandTarget() { return nullptr; }

void CALDelegate::getAllCommands(juce::Array<juce::CommandID>& commands) {
  // The application's commands are listed along with these, which is why the two fallbacks have to
  // handle ids that are not in kCommands.
  if (auto* application = juce::JUCEApplication::getInstance()) application->getAllCommands(commands);
  commands.addArray(kRegistered, static_cast<int>(std::size(kRegistered)));
}

void CALDelegate::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) {
  const CommandEntry* entry = findCommand(commandID);
  if (entry == nullptr) {
    if (auto* application = juce::JUCEApplication::getInstance())
      application->getCommandInfo(commandID, result);
    return;
  }
  result.setInfo(entry->shortName, entry->description, entry->category, 0);
  if (entry->keyCode != noKey)
    result.addDefaultKeypress(entry->keyCode, juce::ModifierKeys(entry->modifiers));
  // The enable state and the tick are worked out at the time of the query, so a menu shows a
  // change once the command manager asks again.
  result.setActive(!isDisabled(*this, commandID));
  result.setTicked(commandID == beforeAfterCommand && comparisonActive);
}

// True means the command was recognised, not that it did anything: a cancelled dialog also returns
// true. An unknown id is passed to the application, and without one the result is false.
bool CALDelegate::perform(const InvocationInfo& info) {
  switch (info.commandID) {
    case openMeasurementCommand:
      openMeasurement(*this);
      break;
    case saveMeasurementCommand:
      saveMeasurement();
      break;
    case saveMeasurementAsCommand:
      saveMeasurementAs(*this);
      break;
    case saveReportCommand:
      saveReportAs(*this);
      break;
    case revertToSavedCommand:
      revertToSaved(*this);
      break;
    case exportVoqCommand:
      exportVoq(*this);
      break;
    case importVoqCommand:
      importVoq(*this);
      break;
    case aboutCommand:
      showAboutBox();
      break;
    case resetMixerCommand:
      resetMixer(*this);
      break;
    case revertMixerCommand:
      revertMixer(*this);
      break;
    case revertMixerToVoqCommand:
      // The same conversion that ends an import, here run on the device records already held.
      convertDeviceEqTypes(true);
      notifyMixerAndAnalysis(*this);
      break;
    case computeGainsDelaysCommand:
      computeGainsDelays(*this);
      break;
    case showMeasurementCommand:
      showTab(*this, 0);
      break;
    case showCalibrationCommand:
      showTab(*this, 1);
      break;
    case showTestingCommand:
      showTab(*this, 2);
      break;
    case testSweepCommand:
      runTestSweep(*this);
      break;
    case measureCommand:
      measure(*this);
      break;
    case verificationCommand:
      verification(*this);
      break;
    case beforeAfterCommand:
      beforeAfter(*this);
      break;
    case startStopCommand:
      startStop(*this);
      break;
    default: {
      auto* application = juce::JUCEApplication::getInstance();
      return application != nullptr && application->perform(info);
    }
  }
  return true;
}

void CALDelegate::showAboutBox() {
  auto* application = juce::JUCEApplication::getInstance();
  // The name and version come from the application object, so without one no box is shown.
  if (application == nullptr) return;
  ui::showMessage(ui::Icon::info, application->getApplicationName(),
                  "Version " + application->getApplicationVersion(), "Close");
}
