#pragma once
// Copying the mixer record, or only its calibration part, between the
// stored configurations: the main configuration and the ten mixer presets.

#include <stdint.h>

#include "project_state.h"

// Choices of the copy dialog: the main configuration, preset p as p + 2,
// and the two destinations that take several configurations.
enum {
  PRESET_CHOICE_MAIN = 1,
  PRESET_CHOICE_FIRST_PRESET = 2,
  PRESET_CHOICE_ALL_PRESETS = 1002,
  PRESET_CHOICE_MAIN_AND_ALL_PRESETS = 2002
};

enum PresetCopyMode {
  presetCopyAll = 0,                 // "Copy all parameters"
  presetCopyCalibration = 1,         // "Copy only calibration (gain, delay, polarity, eqs)"
  presetCopySelectedCalibration = 2  // "Copy only calibration of currently selected channels"
};

// Copies the calibration part for the channels of the mask: apply_trim,
// apply_eq, apply_eq_gain; ch2_uses_ch1_del when the mask holds channel 0
// or 1; per channel its gain and delay trims, polarity, all cells and their
// link groups. Everything else of the destination stays.
void copyCalibrationPart(DspParams& destination, const DspParams& source, uint64_t channelMask);

// Performs a confirmed copy on the stored configurations: stores the live
// mixer record into the active configuration's slot (`mainConfiguration`
// while no preset is active), copies the source configuration into the
// destination (mode presetCopyAll the whole record, the others the
// calibration part; mode presetCopySelectedCalibration only the channels
// of spk_include), writing only presets whose preset_on flag is set, and
// reloads the live record from the active slot. False, and nothing
// changed, for a source or destination that is no choice of the dialog or
// an unknown mode.
bool copyPresets(ProjectState& live, DspParams& mainConfiguration, int sourceChoice, int destinationChoice,
                 int mode);

// Copies auralization preset sourceChoice - 1 onto destinationChoice - 1 (the
// copy dialog's ids): the loudspeaker directions of all loudspeakers, the
// microphones, their delay and distance, the swap and the room response
// choice; the destination keeps its flag, name and tracking. False, and
// nothing copied, when either side is no preset (nothing selected) or both
// are the same.
bool copyAuralizationPreset(NoiseSettings& noise, int sourceChoice, int destinationChoice);
