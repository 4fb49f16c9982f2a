#pragma once
/* kv_vardel: a variable delay on a kv_gd1 line whose delay moves by at most
 * one sample per chunk, interpolated between samples with a blend of linear
 * and cubic B-spline interpolation (a constant latency of 2 samples) and
 * followed by a +10 dB first-order high shelf at min(18 kHz, fs/2) that
 * makes up for the smoothing.
 *
 * Settings and state are caller-owned records; kv_vardel_init allocates the
 * line's ring and kv_vardel_free releases it. Processing allocates nothing,
 * takes no lock and does no I/O. */

#include <stdint.h>

#include "kv_biquad.h"
#include "kv_gd1.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VardelParams {
  int32_t interpolate; /* 1: gliding with interpolation and shelf; 0: whole target */
  int32_t block;       /* samples per call */
  int32_t chunk;       /* samples per glide step */
  float fs;            /* sample rate, Hz */
  float target;        /* delay to move to, samples, 0..line.max_delay */
  Gd1Params line;      /* whole-sample line: block = chunk, 2 ms, gain 1 */
  BiquadCoeffs shelf;  /* first-order high shelf, +10 dB */
} VardelParams;

typedef struct VardelState {
  Gd1State line;
  float frac;    /* fractional position reached, -1..1 */
  float hist[4]; /* last four interpolator inputs, newest first */
  BiquadState shelf;
} VardelState;

/* Sets up a line for blocks of `block` samples moving in chunks of `chunk`
 * samples at fs Hz. Returns 0; -7 when fs <= 0; -2 after the allocation
 * message when memory is short.
 * Tests: Vardel.* */
int kv_vardel_init(VardelParams* params, VardelState* state, int block, int chunk, float fs);

/* Delays params->block samples of `in` into `out` (may be the same buffer);
 * moves params->line.delay toward the target. Real-time safe. */
void kv_vardel_process(VardelParams* params, VardelState* state, const float* in, float* out);

/* Frees the ring and nulls the pointer; harmless when repeated. */
void kv_vardel_free(VardelState* state);

#ifdef __cplusplus
}
#endif
