/*
 * Copies whole configurations or their calibration part between the main configuration and the
 * presets, and auralization presets among themselves. The configuration being edited lives in
 * live.dsp, apart from its slot, so copyPresets first stores it there, then copies, then loads the
 * active slot again.
 */
#include "preset_copy.h"

#include <cstring>

namespace {

bool isPresetIndex(int index) { return index >= 0 && index < PROJECT_PRESETS; }

// The slot holding the active configuration; an active index outside the
// presets counts as the main configuration.
DspParams& activeSlot(ProjectState& live, DspParams& mainConfiguration) {
  return isPresetIndex(live.main.preset) ? live.presets[live.main.preset] : mainConfiguration;
}

bool isSourceChoice(int choice) {
  return choice == PRESET_CHOICE_MAIN || isPresetIndex(choice - PRESET_CHOICE_FIRST_PRESET);
}

bool isDestinationChoice(int choice) {
  return isSourceChoice(choice) || choice == PRESET_CHOICE_ALL_PRESETS ||
         choice == PRESET_CHOICE_MAIN_AND_ALL_PRESETS;
}

}  // namespace

// The three apply settings are copied whatever the mask holds; the rest goes by channel.
void copyCalibrationPart(DspParams& destination, const DspParams& source, uint64_t channelMask) {
  destination.apply_trim = source.apply_trim;
  destination.apply_eq = source.apply_eq;
  destination.apply_eq_gain = source.apply_eq_gain;
  // The setting ties the first two channels together, so either of them in the mask brings it
  // along.
  if (channelMask & 3u) destination.ch2_uses_ch1_del = source.ch2_uses_ch1_del;
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
    if (!(channelMask >> c & 1u)) continue;
    destination.gain_trim[c] = source.gain_trim[c];
    destination.delay_trim[c] = source.delay_trim[c];
    destination.polarity[c] = source.polarity[c];
    std::memcpy(destination.eq_cells[c], source.eq_cells[c], sizeof destination.eq_cells[c]);
    std::memcpy(destination.eq_grps[c], source.eq_grps[c], sizeof destination.eq_grps[c]);
  }
}

bool copyPresets(ProjectState& live, DspParams& mainConfiguration, int sourceChoice, int destinationChoice,
                 int mode) {
  if (!isSourceChoice(sourceChoice) || !isDestinationChoice(destinationChoice)) return false;
  if (mode != presetCopyAll && mode != presetCopyCalibration && mode != presetCopySelectedCalibration)
    return false;

  // Stored before the source is read, so that a copy from the active configuration carries the
  // current edits.
  activeSlot(live, mainConfiguration) = live.dsp;
  // A copy by value, since the source slot may itself be among the destinations.
  const DspParams source = sourceChoice == PRESET_CHOICE_MAIN
                               ? mainConfiguration
                               : live.presets[sourceChoice - PRESET_CHOICE_FIRST_PRESET];
  const uint64_t channelMask = mode == presetCopySelectedCalibration ? live.main.spk_include : ~uint64_t{0};
  auto copyInto = [&](DspParams& destination) {
    if (mode == presetCopyAll)
      destination = source;
    else
      copyCalibrationPart(destination, source, channelMask);
  };

  if (destinationChoice == PRESET_CHOICE_MAIN || destinationChoice == PRESET_CHOICE_MAIN_AND_ALL_PRESETS)
    copyInto(mainConfiguration);
  if (destinationChoice != PRESET_CHOICE_MAIN) {
    const int single = destinationChoice - PRESET_CHOICE_FIRST_PRESET;
    for (int p = 0; p < PROJECT_PRESETS; ++p) {
      // A single valid index limits the loop to that preset; otherwise each preset is visited.
      if (isPresetIndex(single) && p != single) continue;
      // Presets that are not on are skipped, even when chosen singly, and the result is still
      // true.
      if (live.main.preset_on[p]) copyInto(live.presets[p]);
    }
  }

  // The active slot may have been a destination, and without this step live.dsp would keep the old
  // values and overwrite the copy at the next store.
  live.dsp = activeSlot(live, mainConfiguration);
  return true;
}

// Choices count from 1, so choice 1 is index 0. A copy onto itself is refused like an index out of
// range, and nothing is changed.
bool copyAuralizationPreset(NoiseSettings& noise, int sourceChoice, int destinationChoice) {
  const int from = sourceChoice - 1, to = destinationChoice - 1;
  if (!isPresetIndex(from) || !isPresetIndex(to) || from == to) return false;
  for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s) {
    noise.spk_azi[s][to] = noise.spk_azi[s][from];
    noise.spk_ele[s][to] = noise.spk_ele[s][from];
  }
  noise.mic_L[to] = noise.mic_L[from];
  noise.mic_R[to] = noise.mic_R[from];
  noise.mic_R_delay[to] = noise.mic_R_delay[from];
  noise.mic_LR_dist[to] = noise.mic_LR_dist[from];
  noise.bin_LR_swap[to] = noise.bin_LR_swap[from];
  noise.brir[to] = noise.brir[from];
  return true;
}
