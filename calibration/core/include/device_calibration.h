#pragma once
// The box's calibration and setup records as the mixer record: trims,
// polarities and equaliser cells per loudspeaker, bass management and
// crossovers, clarity tuning; and the repair of two-section cells whose
// partner the box lost.
//
// Loudspeaker i takes the box output chmap_spk[i] of the measurement block;
// a loudspeaker without a box output (chmap_spk outside 0..15) is left as it
// is. Loudspeakers count up to nchan_spk, cells up to the record's neq, both
// bounded by the arrays.

#include "project_state.h"
#include "voq_records.h"

// The gain trim of a box output gain; the box's off value -20.1 dB becomes
// -120 dB.
float gainTrimFromDevice(float gain_dB);

// Gain, delay and polarity of each loudspeaker's output, its cells (type
// converted by libraryEqType of eq_types.h, frequency, gain, Q), the EQ-on gain; ch2_uses_ch1_del becomes
// 0. The box holds ten cells per output: further cells below neq turn Off.
// Returns -1, or the first box type outside 0..32 met (the record is then
// partly written).
int32_t copyDeviceOutputs(DspParams& dsp, const MeasurementSettings& measurement,
                          const voq_calibration& calibration);

// Loudspeaker sizes (LARGE for a loudspeaker on no output up to 14), both
// crossovers, bass trim, subsonic filter, sub overhead and limiter.
void copyDeviceBassManagement(DspParams& dsp, const MeasurementSettings& measurement,
                              const voq_calibration& calibration);

// Clarity tuning switch and the early-reflection time, reflection gain and
// decay time of the four bands.
void copyDeviceClarity(DspParams& dsp, const voq_setup& setup);

// Two-section types keep their second section (type + 1) in another cell of
// the same loudspeaker with equal frequency and gain. Turns Off every first
// section without such a partner, then every second section without its
// first (seeing the first pass's changes), among the first `loudspeakers`
// loudspeakers. Returns the number of cells turned Off.
int removeLoneEqSections(DspParams& dsp, int loudspeakers);
