#pragma once
// The arithmetic of applying a block of measurement settings: microphone
// normalisation, the change test against the live block, and the
// microphone-position presets.

#include "project_state.h"

enum {
  MIC_CALIBRATOR_NONE = -120 /* dBFS: not calibrated */
};

// Normalises the microphone gains and calibrator levels to the number of
// microphones m = mic_each_position: m 0 or a single position clears every
// gain, the selected gain and calibrators 1 to 31; m >= 2 repeats the gains
// of the first m microphones over the positions (i takes the gain of i mod m),
// clears a selected gain of m or more and the calibrators from m; m 1 keeps
// everything.
void normalizeMicrophones(MeasurementSettings& block);

struct MeasurementChanges {
  // Anything the recorded data depend on: the position preset, the counts,
  // the sweep, the waits, the microphone and loudspeaker modes, the sub
  // overhead, or a low cut or loudspeaker gain of the live loudspeakers.
  bool measurement;
  bool outputGains;  // gain_out_dB or gain_sweep_dB
  bool micCal;       // mic_cal_on
};
MeasurementChanges compareMeasurementSettings(const MeasurementSettings& live,
                                              const MeasurementSettings& block);

// Writes the names and the position count of microphone-position preset 1 to
// 6 into the block; false (nothing written) for any other preset.
bool applyMicPositionPreset(int32_t preset, MeasurementSettings& block);
