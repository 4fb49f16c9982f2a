/*
 * Takes edited settings from the pages into the project and carries each change on to what depends
 * on it. Two copies are kept: the working project the pages edit and the live project the
 * calibration library, the mixer and playback are fed from. A setter usually writes both, marks
 * the affected views dirty and only then notifies listeners. Changes to the main block can also be
 * refused by the library, in which case the working block is put back from the live one. Changed
 * loudspeaker or microphone includes are followed by a repair of the selections that depend on
 * them.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALGuiState.h"
#include "CALProgramState.h"
#include "CalLibrarySetUp.h"
#include "MeasurementSupport.h"
#include "auralization_params.h"
#include "cal_mixer_params.h"
#include "cal_setup.h"
#include "eq_disable.h"
#include "room_levels.h"

namespace {

constexpr int tuningTab = 1;

// The range test comes first because shifting a 64-bit value by a negative count or by 64 or more
// is undefined; such an index counts as not set.
bool hasBit(uint64_t mask, int bit) { return bit >= 0 && bit < 64 && (mask >> bit & 1u); }

// Gives 2 for the mask 0b1100 and -1 for an empty mask, so callers must handle the -1 before using
// it as an index.
int lowestBit(uint64_t mask) {
  for (int bit = 0; bit < 64; ++bit)
    if (mask >> bit & 1u) return bit;
  return -1;
}

// The active auralization preset's tracking range and left/right swap go to
// the head tracker's set-up record.
void refreshTrackerSettings(const NoiseSettings& noise) {
  // The selection indexes per-preset arrays, so it is held to 0 to PROJECT_PRESETS - 1.
  const int s = juce::jlimit(0, PROJECT_PRESETS - 1, static_cast<int>(noise.auralization_select));
  ht_config& config = CALProgramState::trackerConfig();
  config.tracking_range_deg = noise.tracking_range_deg[s];
  config.mirror_azimuth = noise.bin_LR_swap[s];
}

// Why the block's impulse-response length would make the calibration
// library refuse its set-up, or null. Only a change of this block counts:
// a measurement set-up the library refuses anyway is not the block's doing.
const char* impulseLengthRefusal(const CALProgramState& state, const MainSettings& block) {
  if (block.ir_len_max_ms == state.live.main.ir_len_max_ms) return nullptr;
  const float* sweep = state.excitation.empty() ? nullptr : state.excitation.data();
  const int32_t length = static_cast<int32_t>(state.excitation.size());
  const MeasurementSettings& m = state.live.measurement;
  // The set-up is tried with the live block first: if that is already refused, the new length is
  // not blamed and the change goes through.
  if (calSetupRefusal(calInitParamsFor(m, state.live.main, state.live.dsp, sweep, length))) return nullptr;
  return calSetupRefusal(calInitParamsFor(m, block, state.live.dsp, sweep, length));
}

// A view's block into the working and the live project, the view flagged,
// the change announced.
template <typename Settings>
void applyViewSettings(CALDelegate& delegate, Settings ProjectState::*block, const Settings& settings,
                       bool& dirty) {
  // The pointer to member picks the same block in both projects, so one template serves the view
  // setters. The caller may pass the working block itself, which then needs no copy.
  Settings& working = internals(delegate).workingState.*block;
  if (&settings != &working) working = settings;
  programState().live.*block = settings;
  dirty = true;
  delegate.notifyListeners(CALDelegate::analysisChanged);
}

}  // namespace

// The parameters may be the working or the live block itself, as when selectPreset passes
// live.dsp; the address tests skip that self-copy. Without recordGuiAndNotify no view is marked
// and no listener is called, but the mixer and tracker are still updated.
void CALDelegate::setMixerSettings(const DspParams& params, bool recordGuiAndNotify) {
  CALProgramState& state = programState();
  if (&params != &workingState.dsp) workingState.dsp = params;
  if (&params != &state.live.dsp) state.live.dsp = params;
  sendToVOQ(false);
  if (recordGuiAndNotify) {
    recordGuiState(*this, state.live.gui);
    if (testSignalPlaying && state.live.gui.selected_tab_1 != tuningTab) updateCalParams(false);
    computeRoomLevelsDb(state.live.dsp, state.live.measurement.sfreq_Hz, roomLevelsDb);
    overviewDirty = decayDirty = detailDirty = timeDomainDirty = clarityDirty = true;
    notifyListeners(analysisChanged);
    notifyListeners(mixerChanged);
  }
  applyMixerSettings(state.live.dsp, false);
  // The library update renews the binaural responses while a signal plays.
  if (testSignalPlaying && state.live.noise.mode == noiseModeHeadphones) updateCalParams(false);
  refreshTrackerSettings(state.live.noise);
}

void CALDelegate::updateCalParams(bool includedOnly) {
  CALProgramState& state = programState();
  const CalState& library = *cal_main_state();
  const int outputs = juce::jlimit(0, static_cast<int>(DSP_MAX_CHANNELS), static_cast<int>(library.nspk));
  const int cells = juce::jlimit(0, static_cast<int>(CAL_MAX_EQ), static_cast<int>(library.neq));
  const int subChoice = subwooferCrossoverChoice(state.live, includedOnly);

  // The live parameters are swapped for a copy with the disabled EQ cells switched off, because
  // calOutputParams reads the live project. The user's own values return at the end, so the
  // switching off never stays in the project.
  const DspParams kept = state.live.dsp;
  DspParams updated = kept;
  switchOffDisabledEqCells(updated, state.live);
  state.live.dsp = updated;
  for (int i = 0; i < outputs; ++i) {
    // Polarity, gain, delay and crossover belong to the whole output and are passed again with
    // each of its cells. With no cells in the library, no call is made for the output.
    CalOutputParams p = calOutputParams(state.live, i, subChoice, cells);
    clampCalOutputParams(p, i, cells);
    for (int j = 0; j < cells; ++j) {
      const int result = cal_updateparams(i, j, p.cells[j], p.polarity, p.gain_dB, p.delay_ms, p.level_dB,
                                          p.subsonic_Hz, p.eq_gain_dB, p.crossover);
      // The values are held to the library's ranges above: a refusal is a bug.
      if (result != CAL_OK) {
        std::fprintf(stderr, "%s: Error in cal_updateparams (err = %d)!\n",
                     controllersupport::programName().toRawUTF8(), result);
        std::exit(result);
      }
    }
  }
  // Must run before the kept parameters go back, so that live.dsp still has the disabled cells off
  // during the call.
  if (testSignalPlaying) prepareAuralizationResponses();
  state.live.dsp = kept;
}

void CALDelegate::validateSelections() {
  ProjectState& live = programState().live;
  ProjectState& working = workingState;
  const int micCount = live.measurement.nchan_mic;
  const uint64_t mics = live.main.mic_include;
  const int firstMic = juce::jmax(0, lowestBit(mics));

  // An index equal to the microphone count stands for the mean. With 4 microphones and include
  // mask 0b0110, index 4 is kept where the mean is allowed, while index 0 moves to 1. The working
  // index is only touched when the live one is replaced.
  auto keepOnIncludedMic = [&](int32_t& liveMic, int32_t& workingMic, bool meanAllowed) {
    if ((meanAllowed && liveMic == micCount) || hasBit(mics, liveMic)) return;
    liveMic = workingMic = firstMic;
  };
  keepOnIncludedMic(live.overview.mic, working.overview.mic, true);
  keepOnIncludedMic(live.waterfall.mic, working.waterfall.mic, true);
  keepOnIncludedMic(live.clarity.mic, working.clarity.mic, true);
  keepOnIncludedMic(live.time_domain.mic, working.time_domain.mic, false);

  // Excluded microphones drop out of the plot. If none is left and the mean is not plotted either,
  // the first included one is shown: plot 0b1001 with includes 0b0110 gives 0b0010.
  const uint64_t plotted = live.detail.mic_plot & mics;
  live.detail.mic_plot = working.detail.mic_plot =
      plotted != 0 || live.detail.mic_mean_plot != 0 ? plotted : uint64_t{1} << firstMic;

  MainSettings& main = live.main;
  int firstSpeaker = hasBit(main.spk_include, 0) ? 0 : -1;
  for (int i = 1; firstSpeaker < 0 && i < live.measurement.nchan_spk; ++i)
    if (hasBit(main.spk_include, i)) firstSpeaker = i;
  // At least one loudspeaker stays included: with none found below the channel count, the mask is
  // replaced by loudspeaker 0 alone.
  if (firstSpeaker < 0) {
    main.spk_include = working.main.spk_include = 1;
    firstSpeaker = 0;
  }
  if (!hasBit(main.spk_include, main.spk_select)) main.spk_select = working.main.spk_select = firstSpeaker;
}

void CALDelegate::setMainSettings(const MainSettings& settings) {
  CALProgramState& state = programState();
  MainSettings& live = state.live.main;
  // A new impulse-response length sets the library up again for the
  // measurement; held before anything changes, so a failed set-up puts it
  // all back.
  std::optional<CalLibraryChange> change;
  if (!state.measurementData.empty() && settings.ir_len_max_ms != live.ir_len_max_ms) change.emplace(*this);
  // A page hands an edited copy of the working block: it becomes the working block.
  if (&settings != &workingState.main) workingState.main = settings;
  // Checked while the live block is untouched, so undoing a refusal only takes copying it back
  // over the working one.
  if (const char* reason = impulseLengthRefusal(state, settings)) {
    workingState.main = live;
    controllersupport::showError(reason);
    notifyListeners(analysisChanged);
    return;
  }

  const int32_t oldSpkSelect = live.spk_select;
  const int32_t oldLock = live.lock;
  if (settings.eq_edit != live.eq_edit) {
    live.eq_edit = settings.eq_edit;
    sendToVOQ(false);
  }
  const bool includesChanged =
      settings.spk_include != live.spk_include || settings.mic_include != live.mic_include;
  if (&settings != &live) live = settings;
  if (includesChanged) validateSelections();
  // Compared after validateSelections, which may itself have moved the selection. An EQ cell
  // chosen for the previous loudspeaker is deselected and its editing ended.
  if (live.spk_select != oldSpkSelect) {
    live.eq_select = workingState.main.eq_select = -1;
    live.eq_edit = workingState.main.eq_edit = 0;
  }
  if (change && !change->setUp(state.excitation.data(), static_cast<int>(state.excitation.size()), 0)) {
    workingState.main = live;
    notifyListeners(analysisChanged);
    return;
  }

  recordGuiState(*this, state.live.gui);
  if (testSignalPlaying && state.live.gui.selected_tab_1 != tuningTab) updateCalParams(false);
  markAnalysisViewsDirty();
  // Unlocking ends the comparison only on the change from locked to unlocked; a block that was
  // unlocked before leaves comparisonActive as it is.
  if (live.lock)
    comparisonActive = true;
  else if (oldLock)
    comparisonActive = false;
  notifyListeners(analysisChanged);
  notifyListeners(mixerChanged);

  if (state.binauralPlaybackReady) {
    setBinauralSourceMutes(state.binauralPlaybackParams, state.live);
    state.binauralPlaybackUpdates.publish(state.binauralPlaybackParams);
  }
}

void CALDelegate::setWorkingMainSettings(const MainSettings& settings) { workingState.main = settings; }

// Preset -1 is the main configuration, parked in mainConfiguration while a preset is active. Going
// from 2 to 0 stores the live parameters in preset 2, brings the main configuration back, parks it
// again and loads preset 0, so edits to the preset being left are kept.
void CALDelegate::selectPreset(int preset) {
  CALProgramState& state = programState();
  int32_t& active = state.live.main.preset;
  if (preset == active || preset < -1 || preset >= PROJECT_PRESETS) return;
  if (active >= 0 && active < PROJECT_PRESETS) {
    state.live.presets[active] = state.live.dsp;
    state.live.dsp = workingState.dsp = state.mainConfiguration;
  }
  if (preset >= 0) {
    state.mainConfiguration = state.live.dsp;
    state.live.dsp = workingState.dsp = state.live.presets[preset];
  }
  active = workingState.main.preset = preset;
  setMixerSettings(state.live.dsp, true);
}

void CALDelegate::setOverviewSettings(const OverviewSettings& settings) {
  applyViewSettings(*this, &ProjectState::overview, settings, overviewDirty);
}

void CALDelegate::setDetailSettings(const DetailSettings& settings) {
  applyViewSettings(*this, &ProjectState::detail, settings, detailDirty);
}

void CALDelegate::setDistortionSettings(const DistortionSettings& settings) {
  applyViewSettings(*this, &ProjectState::distortion, settings, distortionDirty);
}

void CALDelegate::setWaterfallSettings(const WaterfallSettings& settings) {
  applyViewSettings(*this, &ProjectState::waterfall, settings, decayDirty);
}

void CALDelegate::setTimeDomainSettings(const TimeDomainSettings& settings) {
  ProjectState& live = programState().live;
  const CalState& library = *cal_main_state();
  // Where the stored responses start, in whole ms before time zero.
  const float offsetMs =
      library.fs > 0.0f ? static_cast<float>(library.ir_offset) * -1000.0f / library.fs : 0.0f;
  // The cast cuts toward zero: an ir_offset of 500 samples at 48000 Hz is -10.42 ms and becomes
  // -10. An earlier ir_start_ms is raised to that, and the working block receives the corrected
  // value.
  const int32_t offset = static_cast<int32_t>(offsetMs);
  live.ir_origin_ms = workingState.ir_origin_ms = offset;
  live.time_domain = settings;
  if (live.time_domain.ir_start_ms < static_cast<float>(offset))
    live.time_domain.ir_start_ms = static_cast<float>(offset);
  workingState.time_domain = live.time_domain;
  timeDomainDirty = true;
  notifyListeners(analysisChanged);
}

void CALDelegate::setClaritySettings(const ClaritySettings& settings, bool fitRequest) {
  if (&settings != &workingState.clarity) workingState.clarity = settings;
  programState().live.clarity = settings;
  sendToVOQ(false);
  clarityFitRequest = fitRequest;
  clarityDirty = true;
  notifyListeners(analysisChanged);
}

// The parameter is a reference to the whole array, so sizeof covers the full table; as a plain
// pointer it would give only the pointer's size. The live names are not changed here.
void CALDelegate::setWorkingLoudspeakerNames(const char (&names)[PROJECT_MAX_SPEAKERS][PROJECT_NAME_SIZE]) {
  std::memcpy(workingState.measurement.names_spk, names, sizeof names);
}

void CALDelegate::setWorkingMicrophoneNames(const char (&names)[PROJECT_MAX_MICS][PROJECT_NAME_SIZE]) {
  std::memcpy(workingState.measurement.names_mic, names, sizeof names);
}
