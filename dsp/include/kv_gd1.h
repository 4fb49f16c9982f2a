#pragma once
/* kv_gd1: a block-wise gain and whole-sample delay line.
 *
 * Settings (Gd1Params) and running state (Gd1State) are separate
 * caller-owned records. kv_gd1_init allocates the state's ring; the owner
 * frees it with kv_gd1_free. Processing allocates nothing, takes no lock and
 * does no I/O. The caller may change gain and delay between calls. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Gd1Params {
  int32_t block;     /* samples per kv_gd1_process call */
  float fs;          /* sample rate, Hz */
  int32_t max_delay; /* largest delay, samples */
  float gain;        /* linear output gain; 1 after init */
  int32_t delay;     /* current delay, samples, 0..max_delay; 0 after init */
} Gd1Params;

typedef struct Gd1State {
  float* ring;       /* block + max_delay samples */
  int32_t write_pos; /* next ring slot written */
} Gd1State;

/* Sets up a line for blocks of `block` samples and delays up to
 * max_delay_ms at fs Hz (max_delay = floor(fs * ms / 1000) + 1 samples).
 * Returns 0; -7 when fs <= 0 (nothing allocated); -2 after printing the
 * allocation message when memory is short.
 * Tests: Gd1.* */
int kv_gd1_init(Gd1Params* params, Gd1State* state, int block, float max_delay_ms, float fs);

/* Delays params->block samples of `in` into `out` (may be the same buffer)
 * and multiplies them by the gain. A delay outside 0..max_delay is taken as
 * the nearest limit. Returns 0. Real-time safe. */
int kv_gd1_process(const Gd1Params* params, Gd1State* state, const float* in, float* out);

/* As kv_gd1_process for `count` samples (0..block). Real-time safe. */
void kv_gd1_process_n(const Gd1Params* params, Gd1State* state, const float* in, float* out, int count);

/* Silences the ring and restarts at write position 0. */
void kv_gd1_clear(const Gd1Params* params, Gd1State* state);

/* Frees the ring and nulls the pointer; harmless when repeated. */
void kv_gd1_free(Gd1State* state);

#ifdef __cplusplus
}
#endif
