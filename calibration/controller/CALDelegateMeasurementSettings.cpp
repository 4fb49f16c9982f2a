// Applying a block of measurement settings to the live project.

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "cal_setup.h"
#include "measurement_settings.h"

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

}  // namespace

void CALDelegate::setMeasurementSettings(const MeasurementSettings& settings) {
  CALProgramState& state = programState();
  ProjectState& live = state.live;
  MeasurementSettings block = settings;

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
  if (block.mic_calibrator[0] < kLowestCalibratorDbfs) live.main.spl = workingState.main.spl = 0;
  const MeasurementChanges changes = compareMeasurementSettings(live.measurement, block);

  // The preset's count is a new count too.
  if (presetChosen) applyMicPositionPreset(preset, block);
  if (block.nchan_mic != live.measurement.nchan_mic || block.nchan_spk != live.measurement.nchan_spk) {
    resetSelections(live, block);
    resetSelections(workingState, block);
  }

  const bool noSubOverhead = live.measurement.sub_overhead_dB > kNoSubOverheadAboveDb;
  live.measurement = block;
  if (noSubOverhead) live.measurement.sub_overhead_dB = kNoSubOverheadDb;
  workingState.measurement = live.measurement;

  const bool hasData = !state.measurementData.empty();
  if (changes.outputGains || changes.measurement || (changes.micCal && !hasData)) {
    updateExcitationFilters();
    initCalLibrary(nullptr, 0, 1);
    markAnalysisViewsDirty();
    hasProjectFile = false;
    wavFilesCurrent = false;
  } else if (changes.micCal) {
    initCalLibrary(state.excitation.data(), cal_main_state()->segment_len, 0);
    markAnalysisViewsDirty();
  }

  notifyListeners(positionsChanged);
  markAnalysisViewsDirty();
}
