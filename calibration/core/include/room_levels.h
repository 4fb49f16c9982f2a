#pragma once
// The stationary room levels of the four clarity bands (Bass, Low, Mid,
// High) that the Clarity view shows beside its band names.

#include "dsp_params.h"

// Level of band b: 10 log10 of the sum (from 0, in block order) of the 14
// block energies kv_room_envelope gives for fs_Hz and the band's er_ms,
// r_gain_dB and r_rt60_ms of the mixer record.
void computeRoomLevelsDb(const DspParams& mixer, float fs_Hz, float levels_dB[DSP_CLARITY_BANDS]);
