/* Set-up and tear-down of the calibration records, the mixer values the
 * plots use, and the small reset operations. */

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cal_internal.h"

namespace {

CalState g_main_state;
CalBuffers g_main_buffers;

bool supportedRate(float fs) { return fs == 44100.0f || fs == 48000.0f || fs == 96000.0f; }

/* Impulse-response length in samples, or -1 when ir_len_ms gives none. */
int32_t irLength(const CalInitParams& p) {
  // Rounding to the nearest sample absorbs the float error of the product: 100 ms at 48000 Hz
  // gives 4800, while 0.01 ms gives 0.48, which rounds to 0 and is refused below.
  const double samples = std::round(static_cast<double>(p.ir_len_ms / 1000.0f * p.fs));
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(samples >= 1.0) || samples > INT32_MAX) return -1;
  return static_cast<int32_t>(samples);
}

/* The checks of cal_init in its order; messages only when report is set. */
int validate(const CalInitParams& p, bool report) {
  if (!supportedRate(p.fs)) {
    if (report) fprintf(stderr, "Error: Invalid sampling frequency %.1f\n", static_cast<double>(p.fs));
    return CAL_ERR_INVALID;
  }
  if (p.nmic < 1 || p.nmic > CAL_MAX_MIC) {
    if (report) fprintf(stderr, "Error: Invalid number of mic %d\n", p.nmic);
    return CAL_ERR_MIC_COUNT;
  }
  if (p.nspk < 1 || p.nspk > CAL_MAX_SPK) {
    if (report) fprintf(stderr, "Error: Invalid number of spk %d\n", p.nspk);
    return CAL_ERR_SPK_COUNT;
  }
  // Bit 0 stands for loudspeaker 0, which therefore may not be marked as an LFE channel.
  if ((p.lfe_mask & 1u) != 0) {
    if (report) fprintf(stderr, "Error: Invalid lfe channel index %d\n", 0);
    return CAL_ERR_INVALID;
  }
  if (p.neq < 1 || p.neq > CAL_MAX_EQ) {
    if (report) fprintf(stderr, "Error: Invalid number of EQ %d\n", p.neq);
    return CAL_ERR_EQ_COUNT;
  }
  const int32_t ir_len = irLength(p);
  if (ir_len < 0 || p.segment_len < ir_len) return CAL_ERR_INVALID;
  /* The segment must hold the sweep with its fade-out, whether it is
   * generated here or supplied with the same layout. */
  if (!cal_sweeplayout(p.segment_len, p.pad_len, p.fs, p.f_start, p.f_end).valid) {
    if (report) {
      fprintf(stderr, "Error: Invalid sweep segment of %d samples with %d samples of silence\n",
              p.segment_len, p.pad_len);
    }
    return CAL_ERR_INVALID;
  }
  // With at most 2^30 samples, cal_next_pow2 ends at 2^30 or lower and stays within int32_t.
  if (p.segment_len > (1 << 30)) {
    if (report) fprintf(stderr, "Error: Invalid buffer size %d, max %d\n", p.segment_len, 1 << 30);
    return CAL_ERR_TOO_LARGE;
  }
  return CAL_OK;
}

// The memory comes back zeroed, and a failure is reported here and returned as null, so the caller
// only picks the error code. cal_free releases it.
template <typename T>
T* allocate(size_t count) {
  T* p = static_cast<T*>(calloc(count, sizeof(T)));
  if (p == nullptr) CAL_REPORT_ALLOC_FAILURE();
  return p;
}

int setUpFft(FftSetup* fft, int32_t n) {
  const int result = kv_fft_alloc(fft, 0, n);
  if (result != 0) return result;
  kv_fft_init(fft, 0, n, 0, 0);
  return CAL_OK;
}

/* ==== Microphone correction ====
 * Linear interpolation of the calibration points in dB over the FFT bins,
 * the end values held outside the points; stored as the inverse linear gain. */
void fillMicCorrection(float* curve, int32_t n1, float fs, int32_t count, const float* x, const float* y) {
  // The bins rise in frequency, so hi only moves forward and the points are walked once; x must be
  // in ascending order for this.
  int32_t hi = 1; /* the first point above the bin, once inside the points */
  for (int32_t k = 0; k <= n1 / 2; ++k) {
    const float f = static_cast<float>(k) * fs / static_cast<float>(n1);
    float level;
    // With a single point, one of the two end cases takes every bin, so x[hi] is never read.
    if (f <= x[0]) {
      level = y[0];
    } else if (f >= x[count - 1]) {
      level = y[count - 1];
    } else {
      while (x[hi] <= f) ++hi;
      const int32_t lo = hi - 1;
      // After the loop x[lo] <= f < x[hi], so the divisor is positive. Points at 1000 Hz with 0 dB
      // and 2000 Hz with 6 dB give t = 0.5 and 3 dB at 1500 Hz, stored as 10^(-3/20), about 0.71.
      const float t = (f - x[lo]) / (x[hi] - x[lo]);
      level = (1.0f - t) * y[lo] + t * y[hi];
    }
    curve[k] = powf(10.0f, -level / 20.0f);
  }
}

// Runs over nspk and neq, so both must be set first. The values lie inside the ranges
// cal_updateparams accepts; eq_gain is linear, hence 1 for 0 dB.
void setMixerDefaults(CalState* state) {
  for (int32_t k = 0; k < state->nspk; ++k) {
    for (int32_t l = 0; l < state->neq; ++l) state->eq_cells[k][l] = EqCell{0, 1000.0f, 0.0f, 1.0f};
    state->xover[k] = CalXover{0, 2, 1000.0f, 0, 0, 0, 0};
    state->gain_db[k] = 0.0f;
    state->delay_ms[k] = 0.0f;
    state->polarity[k] = 0;
    state->level_db[k] = 0.0f;
  }
  state->subsonic_hz = 0.0f;
  state->eq_gain = 1.0f;
}

bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

void cal_report_alloc_failure(const char* file, int line) {
  fprintf(stderr, "ERROR: memory allocation failed -> %s: %d\n", file, line);
}

CalWorkBuffer cal_work_buffer(int32_t count, const char* file, int line) {
  CalWorkBuffer buffer(static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(count))));
  if (!buffer) cal_report_alloc_failure(file, line);
  return buffer;
}

// 1000 gives 1024, 1024 stays 1024 and anything below 2 gives 1. n must not exceed 2^30, as the
// next doubling leaves int32_t.
int32_t cal_next_pow2(int32_t n) {
  int32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

CalState* cal_main_state(void) { return &g_main_state; }
CalBuffers* cal_main_buffers(void) { return &g_main_buffers; }

int cal_checkparams(const CalInitParams* params) { return validate(*params, false); }

// Parameters are checked before the memset, so refused ones leave both records as they were. A
// later error leaves what was already allocated in the pair for cal_free. A pair in use must go
// through cal_free before another call, because the memset drops its pointers without releasing
// them.
int cal_init(CalState* state, CalBuffers* buffers, const CalInitParams* params) {
  const CalInitParams& p = *params;
  const int check = validate(p, true);
  if (check != CAL_OK) return check;

  memset(state, 0, sizeof *state);
  memset(buffers, 0, sizeof *buffers);
  state->fs = p.fs;
  state->nmic = p.nmic;
  state->nspk = p.nspk;
  state->lfe_mask = p.lfe_mask;
  state->neq = p.neq;
  state->segment_len = p.segment_len;
  state->ir_len = irLength(p);
  const int32_t len = p.segment_len;
  const int32_t m = state->ir_len;

  // Sets the length of the excitation, its inverse, the spectrum and each response: a segment of
  // 100000 samples takes 131072.
  const int32_t n1 = cal_next_pow2(len);
  int result = setUpFft(&state->fft_seg, n1);
  if (result != CAL_OK) return result;

  buffers->excitation = allocate<float>(static_cast<size_t>(n1));
  if (buffers->excitation == nullptr) return CAL_ERR_ALLOC;
  buffers->excitation_inv = allocate<float>(static_cast<size_t>(n1));
  if (buffers->excitation_inv == nullptr) return CAL_ERR_ALLOC;
  buffers->spectrum = allocate<float>(static_cast<size_t>(n1));
  if (buffers->spectrum == nullptr) return CAL_ERR_ALLOC;
  for (int32_t k = 0; k < p.nmic; ++k) {
    for (int32_t l = 0; l < p.nspk; ++l) {
      buffers->ir[k][l] = allocate<float>(static_cast<size_t>(n1));
      if (buffers->ir[k][l] == nullptr) return CAL_ERR_ALLOC;
    }
    buffers->plot_a[k] = allocate<float>(static_cast<size_t>(m));
    buffers->plot_b[k] = allocate<float>(static_cast<size_t>(m));
    if (buffers->plot_a[k] == nullptr || buffers->plot_b[k] == nullptr) return CAL_ERR_ALLOC;
  }

  /* The transform needs at least 4 points, however short the response. */
  const int32_t n2 = std::max(cal_next_pow2(m), 4);
  result = setUpFft(&state->fft_ir, n2);
  if (result != CAL_OK) return result;
  // Bins from 0 Hz to fs/2 inclusive: a response of 4800 samples gives n2 = 8192 and 4097 bins.
  // cal_setfreqaxis uses this count, so it is set before the call.
  state->nbins = n2 / 2 + 1;

  cal_setfreqaxis(state, p.axis_resolution, p.axis_density, 20.0f, 24000.0f);

  // Without a complete table miccal_curve stays null. Its bins are those of the segment transform,
  // not of the response transform.
  if (p.miccal_hz != nullptr && p.miccal_db != nullptr && p.miccal_count > 0) {
    state->miccal_curve = allocate<float>(static_cast<size_t>(n1 / 2 + 1));
    if (state->miccal_curve == nullptr) return CAL_ERR_ALLOC;
    fillMicCorrection(state->miccal_curve, n1, p.fs, p.miccal_count, p.miccal_hz, p.miccal_db);
  }

  setMixerDefaults(state);
  /* calloc left the responses and plots zeroed. */
  for (int32_t k = 0; k < p.nmic; ++k) {
    for (int32_t l = 0; l < p.nspk; ++l) {
      buffers->delay[k][l] = CAL_DELAY_NOT_MEASURED;
      buffers->gain_ratio[k][l] = NAN;
    }
  }
  buffers->calibrated = 0;
  buffers->max_gain_ratio = 1.0f;
  buffers->min_delay = 0;
  cal_resetgenerators(buffers);

  if (p.excitation != nullptr) {
    // The caller's segment is used as it stands. The call with a null output only works out the
    // harmonic delays, so the segment has to follow the same sweep parameters.
    memcpy(buffers->excitation, p.excitation, sizeof(float) * static_cast<size_t>(len));
    cal_generatesweep(nullptr, len, buffers->harmonic_delay, p.pad_len, p.fs, p.f_start, p.f_end);
  } else {
    cal_generatesweep(buffers->excitation, len, buffers->harmonic_delay, p.pad_len, p.fs, p.f_start, p.f_end);
  }
  for (int i = 0; i < CAL_HARMONICS; ++i) {
    buffers->harmonic_delay_ms[i] = static_cast<float>(buffers->harmonic_delay[i]) * 1000.0f / p.fs;
  }

  /* Responses are placed so that the harmonics, which arrive early, fit
   * between 120 ms and the start of the linear response. */
  state->ir_offset = static_cast<int32_t>(
      lroundf((buffers->harmonic_delay_ms[CAL_HARMONICS - 1] + 20.0f + 100.0f) / 1000.0f * p.fs));
  // At 48000 Hz the windows open 480 samples before ir_offset and run 3840 samples for the gain
  // and 1920 for the delay. ir_offset is at least 120 ms, so the start stays positive.
  state->gain_win_start = state->ir_offset + static_cast<int32_t>(lroundf(-0.01f * p.fs));
  state->delay_win_start = state->gain_win_start;
  state->gain_win_len = static_cast<int32_t>(lroundf(0.08f * p.fs));
  state->delay_win_len = static_cast<int32_t>(lroundf(0.04f * p.fs));

  std::fill(buffers->excitation + len, buffers->excitation + n1, 0.0f);
  return cal_invertspectrum(buffers->excitation_inv, buffers->excitation, nullptr, &state->fft_seg);
}

// free ignores null, so slots that were never filled need no test. Each slot must hold null or an
// allocated pointer, which the memset in cal_init ensures. The settings in state stay.
void cal_free(CalState* state, CalBuffers* buffers) {
  kv_fft_free(&state->fft_seg);
  kv_fft_free(&state->fft_ir);
  free(buffers->excitation);
  buffers->excitation = nullptr;
  free(buffers->excitation_inv);
  buffers->excitation_inv = nullptr;
  free(buffers->spectrum);
  buffers->spectrum = nullptr;
  /* Every slot, not only nmic x nspk: a partly set-up pair may hold fewer. */
  for (int32_t k = 0; k < CAL_MAX_MIC; ++k) {
    for (int32_t l = 0; l < CAL_MAX_SPK; ++l) {
      free(buffers->ir[k][l]);
      buffers->ir[k][l] = nullptr;
    }
    free(buffers->plot_a[k]);
    buffers->plot_a[k] = nullptr;
    free(buffers->plot_b[k]);
    buffers->plot_b[k] = nullptr;
  }
  free(state->miccal_curve);
  state->miccal_curve = nullptr;
}

// Works on the main record. Each value is stored right after its own check, so a refusal leaves
// the fields before it changed and the later ones as they were.
int cal_updateparams(int32_t spk, int32_t cell, EqCell eq, int32_t polarity, float gain_db, float delay_ms,
                     float level_db, float subsonic_hz, float eq_gain_db, CalXover xover) {
  CalState* s = &g_main_state;
  if (spk < 0 || spk >= s->nspk || cell < 0 || cell >= s->neq || eq.type < 0 || eq.type > CAL_EQ_TYPE_MAX) {
    return CAL_ERR_INVALID;
  }
  EqCell& stored = s->eq_cells[spk][cell];
  stored.type = eq.type;
  if (!inRange(eq.freq, 20.0f, 24000.0f)) return CAL_ERR_INVALID;
  stored.freq = eq.freq;
  if (!inRange(eq.gain, -20.0f, 20.0f)) return CAL_ERR_INVALID;
  stored.gain = eq.gain;
  if (!inRange(eq.qfct, 0.1f, 100.0f)) return CAL_ERR_INVALID;
  stored.qfct = eq.qfct;

  CalXover& x = s->xover[spk];
  if (xover.kind < 0 || xover.kind > 2) return CAL_ERR_INVALID;
  x.kind = xover.kind;
  if (xover.order < 2 || xover.order > 4) return CAL_ERR_INVALID;
  x.order = xover.order;
  if (!inRange(xover.f_Hz, 20.0f, 24000.0f)) return CAL_ERR_INVALID;
  x.f_Hz = xover.f_Hz;
  x.lp_inv = xover.lp_inv != 0;
  x.f_overlap = xover.f_overlap != 0;
  x.lp_off = xover.lp_off != 0;
  x.hp_off = xover.hp_off != 0;

  // Only the upper end is limited, so minus infinity passes as silence; the negated comparison
  // refuses NaN.
  if (!(gain_db <= 20.0f)) return CAL_ERR_INVALID;
  s->gain_db[spk] = gain_db;
  if (!inRange(delay_ms, -50.0f, 50.0f)) return CAL_ERR_INVALID;
  s->delay_ms[spk] = delay_ms;
  if (polarity != 0 && polarity != 1) return CAL_ERR_INVALID;
  s->polarity[spk] = polarity;

  s->level_db[spk] = level_db;
  s->subsonic_hz = subsonic_hz;
  // subsonic_hz and eq_gain exist once per state, so a call for one loudspeaker sets them for all.
  // 20 dB is stored as 10.
  s->eq_gain = powf(10.0f, eq_gain_db / 20.0f);
  return CAL_OK;
}

// tone_restart is raised after its record is cleared, since the memset would wipe it. The
// responses and measured values are left alone.
void cal_resetgenerators(CalBuffers* buffers) {
  memset(&buffers->noise, 0, sizeof buffers->noise);
  memset(&buffers->burst, 0, sizeof buffers->burst);
  memset(&buffers->spare, 0, sizeof buffers->spare);
  memset(&buffers->channel, 0, sizeof buffers->channel);
  buffers->burst.tone_restart = 1;
}

int cal_audiocalibrate_frame(void) {
  /* The real-time correction keeps no state of its own: only the checks remain. */
  if (g_main_state.fs > 48000.0f || g_main_state.nspk < 0) return CAL_ERR_INVALID;
  return CAL_OK;
}
