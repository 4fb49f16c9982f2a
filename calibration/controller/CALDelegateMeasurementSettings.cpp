// Applying a block of measurement settings to the live project.

#include <optional>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "CalLibrarySetUp.h"
#include "MeasurementSupport.h"
#include "cal_setup.h"
#include "measurement_settings.h"
#include "project_file.h"

namespace {

constexpr float kLowestCalibratorDbfs = -30.0f;
constexpr float kNoSubOverheadAboveDb = 96.0f;
constexpr float kNoSubOverheadDb = 1000.0f;

uint64_t lowestBits(int32_t count) {
  if (count <= 0) return 0;
  return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

// New counts: every loudspeaker and position included, the first of each selected.
void resetSelections(ProjectState& state, const MeasurementSettings& counts) {
  state.main.spk_include = lowestBits(counts.nchan_spk);
  state.main.mic_include = lowestBits(counts.nchan_mic);
  state.overview.mic = 0;
  state.time_domain.mic = 0;
  state.detail.mic_plot = 1;
  state.main.spk_select = 0;
}

// After a refused set-up the Measurement page shows the settings as they
// were.
void refusedSetUp(CALDelegate& delegate) { controllersupport::refreshMeasurementPage(delegate); }

// The chosen input device's inputs; -1 when nothing is known of it.
int32_t soundCardInputs(const MeasurementSettings& settings) {
  const PaDeviceInfo* card = playrec_device_info(settings.input_device_index);
  return card ? card->maxInputChannels : -1;
}

}  // namespace

InputLimits CALDelegate::soundCardInputLimits(const MeasurementSettings& settings) {
  return inputLimits(settings, soundCardInputs(settings));
}

bool CALDelegate::holdToSoundCard(MeasurementSettings& settings) {
  return holdToInputs(settings, soundCardInputs(settings));
}

void CALDelegate::setMeasurementSettings(const MeasurementSettings& settings) {
  CALProgramState& state = programState();
  ProjectState& live = state.live;
  MeasurementSettings block = settings;
  holdToSoundCard(block);

  // Settings the calibration library would refuse are not taken.
  const int32_t preset = block.mic_pos_preset;
  const bool presetChosen = preset != live.measurement.mic_pos_preset && preset != 0;
  MeasurementSettings candidate = block;
  if (presetChosen) applyMicPositionPreset(preset, candidate);
  if (const char* reason = calSetupRefusal(calInitParamsFor(candidate, live.main, live.dsp, nullptr, 0))) {
    workingState.measurement = live.measurement;
    controllersupport::showError(reason);
    return;
  }

  normalizeMicrophones(block);
  const MeasurementChanges changes = compareMeasurementSettings(live.measurement, block);
  const bool hasData = !state.measurementData.empty();
  const bool freshSetUp = changes.outputGains || changes.measurement || (changes.micCal && !hasData);
  const bool setUpAgain = !freshSetUp && changes.micCal;
  // Held before anything changes: a set-up that fails puts it all back.
  std::optional<CalLibraryChange> change;
  if (freshSetUp || setUpAgain) change.emplace(*this);

  if (block.mic_calibrator[0] < kLowestCalibratorDbfs) live.main.spl = workingState.main.spl = 0;
  // The preset's count is a new count too.
  if (presetChosen) applyMicPositionPreset(preset, block);
  const bool countsChanged =
      block.nchan_mic != live.measurement.nchan_mic || block.nchan_spk != live.measurement.nchan_spk;
  if (countsChanged) {
    resetSelections(live, block);
    resetSelections(workingState, block);
  }

  const bool noSubOverhead = live.measurement.sub_overhead_dB > kNoSubOverheadAboveDb;
  live.measurement = block;
  if (noSubOverhead) live.measurement.sub_overhead_dB = kNoSubOverheadDb;
  workingState.measurement = live.measurement;
  // Nothing stays selected, or marked a subwoofer or a copy, that the new
  // counts do not have: a save writes what an opening takes as it stands.
  if (countsChanged) {
    holdProjectSettings(live);
    holdProjectSettings(workingState);
  }

  if (freshSetUp) {
    updateExcitationFilters();
    if (!change->setUp(nullptr, 0, 1)) return refusedSetUp(*this);
    markAnalysisViewsDirty();
    // The saved project's recordings do not fit the new set-up: a save
    // under its name would remove them.
    forgetProjectFile();
    wavFilesCurrent = false;
  } else if (setUpAgain) {
    if (!change->setUp(state.excitation.data(), cal_main_state()->segment_len, 0)) return refusedSetUp(*this);
    markAnalysisViewsDirty();
  }

  notifyListeners(positionsChanged);
  markAnalysisViewsDirty();
}
