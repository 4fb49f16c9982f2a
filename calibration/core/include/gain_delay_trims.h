#pragma once
// Gain and delay trims that cancel a loudspeaker's relative gain and delay
// at one microphone position, as the calibration library measured them.

#include <stdint.h>

#include "dsp_params.h"

// -delay * 1000 / fs in ms, computed in float, held to -50..+50 and rounded
// to 0.1 (halves away from zero).
float delayTrimMs(int32_t delaySamples, float fs);
// -20 log10(ratio + 1e-20) in dB, held to -20..+20 and rounded to 0.1.
float gainTrimDb(float gainRatio);

// Writes the trims of every loudspeaker below the library's loudspeaker
// count that is not a subwoofer (bit of `subs` clear) into `dsp`, from
// position `position` (from 0) of the library's main pair. A loudspeaker
// the library holds no delay or gain for keeps its trims. false, with
// nothing written, while the library holds no calibration or the position
// is not one it measured.
bool applyMeasuredGainDelayTrims(DspParams& dsp, uint64_t subs, int position);
