#pragma once
// The Distortion view's curves: the spectra of one loudspeaker's harmonics
// 2 to 7 at one position (cut out of the response where the sweep puts
// them, before the fundamental), their total, the noise floor, the
// fundamental with its impulse response drawn across the plot, and in the
// perceptual types the harmonics weighted by their audibility threshold.

#include <stdint.h>

#include <vector>

#include "frequency_curves.h"
#include "project_state.h"

enum {
  DISTORTION_HARMONICS_MAX = 6,  // harmonics 2 to 7
  DISTORTION_TYPES = 5,
  DISTORTION_CURVES_MAX = 10,
  HARMONIC_THRESHOLD_POINTS = 101
};

// "Fundamental", "Harmonic Distortion 2" .. "Harmonic Distortion 7".
extern const char* const kDistortionCurveNames[DISTORTION_HARMONICS_MAX + 1];
// The combo's texts by type.
extern const char* const kDistortionTypeNames[DISTORTION_TYPES];
extern const float kHarmonicThresholdFreqHz[HARMONIC_THRESHOLD_POINTS];
extern const uint8_t kHarmonicThresholdSteps[DISTORTION_HARMONICS_MAX][HARMONIC_THRESHOLD_POINTS];

// n_harmonics as stored, held to 0..6.
int32_t distortionHarmonics(int32_t stored);

// The index of the frequency nearest to f among count ascending ones (the
// lower on a tie); 0 for none.
int32_t nearestFrequency(const float* frequencies, int32_t count, float f);

// The audibility threshold (dB against the fundamental) of harmonic k (2 to
// 7) at the table frequency nearest to f: -n x 7 / 26.
float harmonicThresholdDb(int32_t k, float f_Hz);

// The impulse response of n samples as one value per plot frequency: point
// i takes the sample of largest magnitude (with its sign) of its stretch
// of samples, the stretches spread evenly over the logarithmic frequency
// axis. Needs at least two frequencies with f(P-1) > f(0) > 0 and n > 0;
// returns false (and writes nothing) otherwise.
bool impulseResponseOnAxis(const float* samples, int32_t n, const float* freq_Hz, int32_t points, float* out);

// Sample values to levels: the zero line a tenth of the span below the top,
// a sample of level scale_dB at the top.
void scaleImpulseResponse(float* values, int32_t points, float max_dB, float range_dB, float scale_dB);

// The total of the harmonic curves per point, skipping values that are not
// numbers; not a number where all are.
void totalHarmonicDistortion(const float* const* harmonics, int32_t count, int32_t points, float* out);

struct DistortionResult {
  PlotFailure failure;
};

// Computes into `curves` (cleared first), in dB but the impulse response,
// the curves of the live project's Distortion view in the order its type
// draws them. Nothing (no curves) for a loudspeaker or position outside
// 0..63, a window that is empty, fewer than two plot frequencies or a
// frequency range that is not ascending and positive. `samples` is the
// impulse response's buffer, grown as needed.
DistortionResult computeDistortion(const ProjectState& live, FrequencyCurves& curves,
                                   std::vector<float>& samples);
