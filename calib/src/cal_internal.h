#pragma once
/* Internals of the calibration library shared by its source files and tests. */

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "cal.h"

/* Prints the allocation-failure line with this source file and line. */
#define CAL_REPORT_ALLOC_FAILURE() cal_report_alloc_failure(__FILE__, __LINE__)
void cal_report_alloc_failure(const char* file, int line);

/* A float work area released at the end of its scope. */
struct CalFreeDeleter {
  void operator()(float* p) const { free(p); }
};
using CalWorkBuffer = std::unique_ptr<float[], CalFreeDeleter>;

/* count floats, or null after the allocation-failure line naming the caller. */
#define CAL_WORK_BUFFER(count) cal_work_buffer((count), __FILE__, __LINE__)
CalWorkBuffer cal_work_buffer(int32_t count, const char* file, int line);

/* Smallest power of two not below n (1 for n <= 1). */
int32_t cal_next_pow2(int32_t n);

/* Index of a circular buffer of length n, for any integer i. */
inline int32_t cal_wrap(int64_t i, int32_t n) {
  const int64_t r = i % n;
  return static_cast<int32_t>(r < 0 ? r + n : r);
}

/* The fixed filters of one sample rate, each a cascade of sections run by
 * kv_iir_filterNf. */
struct CalFixedFilters {
  IirSosCoeffs a_weighting; /* calibration weighting */
  IirSosCoeffs pink;        /* -3 dB per octave, 0 dB at 100 Hz */
  IirSosCoeffs shape2;      /* shaping filter of noise type 2 */
  IirSosCoeffs shape3;      /* 500 Hz .. 2 kHz band of noise type 3 */
};

/* The table of fs (exact 44100, 48000 or 96000), or null. */
const CalFixedFilters* cal_fixed_filters(float fs);

/* Filter designs behind the tables (double precision, stored as floats). */
void cal_design_a_weighting(IirSosCoeffs* out, double fs);
void cal_design_butter3_bandpass(IirSosCoeffs* out, double f_lo, double f_hi, double fs);

/* Process-wide tone states of the two generators: back to their start
 * values as at program start (for tests). */
void cal_reset_tone_states(void);

/* The high-pass side of a loudspeaker's crossover for kv_iir_filterNf:
 * Butterworth or Linkwitz-Riley at f_Hz (f_Hz / 1.5 with f_overlap); hp_off
 * or a kind other than 1 and 2 give order 0 (no filter). Results: 0, or -3
 * when the order does not fit the kind (as kv_iir_lplinkrileyf). */
int cal_xover_highpass(IirSosCoeffs* out, float fs_hz, const CalXover* xover);

/* Points of an axis that its array holds. */
inline int32_t cal_axis_count(const CalPlotAxis& axis) {
  return axis.count < 0 ? 0 : (axis.count > CAL_AXIS_MAX_POINTS ? CAL_AXIS_MAX_POINTS : axis.count);
}

/* Mean of the power bins P[lo .. hi-1] of the band 1/resolution octave wide
 * around harmonic x freq_hz, bins spaced fs / (2 nbins). harmonic 1: the
 * band is cut at the last bin; harmonic >= 2: NaN when it passes it. */
float cal_smooth_power(const float* power, int32_t nbins, float fs, float freq_hz, float resolution,
                       int32_t harmonic);

/* |H(e^jw)|^2 of a section at w rad/sample, double precision. A zero that
 * cancels a pole on the unit circle (0/0) gives the limit of the ratio. */
double cal_section_power(const BiquadCoeffs& section, double w);
