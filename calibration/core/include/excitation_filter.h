#pragma once
// The excitation filter of one loudspeaker: its low cut and its excitation
// gain in one biquad section, which the test sweep, the measurement and the
// submission run the sweep through.

#include "kv_biquad.h"

// g = 10^((gainSpkDb + gainSweepDb) / 20). Above 20 Hz a second-order
// Butterworth high-pass at lowCutHz for sampleRateHz, its numerator scaled by
// g; at 20 Hz and below the pure gain g.
BiquadCoeffs excitationFilter(float lowCutHz, float gainSpkDb, float gainSweepDb, float sampleRateHz);
