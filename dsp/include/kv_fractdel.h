#pragma once
/* kv_fractdel: a fractional delay line with six-point Lagrange interpolation
 * in tenths of a sample. Once per segment (about a millisecond) the delay
 * glides toward its target by a bounded step; optionally each step is a
 * linear cross-fade from the old to the new read over the segment.
 *
 * Settings and state are caller-owned records; kv_fractdel_init allocates
 * the state's buffers and kv_fractdel_free releases them. Processing
 * allocates nothing, takes no lock and does no I/O. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  KV_FRACTDEL_INTERPOLATE = 1, /* Lagrange rows in tenths of a sample */
  KV_FRACTDEL_XFADE = 2        /* cross-fade each delay step over a segment */
};

typedef struct FractdelParams {
  int32_t flags;     /* KV_FRACTDEL_* bits; INTERPOLATE after init */
  int32_t block;     /* samples per call */
  int32_t segment;   /* samples per delay update, at least 1 */
  float segment_inv; /* 1 / segment */
  float fs;          /* sample rate, Hz */
  int32_t max_delay; /* V: largest whole-sample delay */
  float target;      /* delay to glide to, samples; taken within 0..V */
  float max_step;    /* largest delay change per segment, samples */
  float step_limit;  /* further bound on that change, samples */
} FractdelParams;

typedef struct FractdelState {
  float* ring;  /* block + V + 5 samples */
  float* xfade; /* block samples: the incoming read of a cross-fade */
  int32_t write_pos;
  float delay;       /* current gliding delay, samples */
  int32_t xfade_pos; /* samples of the running cross-fade done; 0 when none */
  int32_t old_int;   /* whole-sample delay of the outgoing read */
  int32_t new_int;   /* whole-sample delay of the incoming read */
  int32_t old_frac;  /* interpolation row 0..10 of the outgoing read */
  int32_t new_frac;  /* interpolation row 0..10 of the incoming read */
} FractdelState;

/* Sets up a line for blocks of `block` samples at fs Hz: segment =
 * round(fs/1000), V = floor(fs/1000) + 1, max_step = 0.001 * block,
 * step_limit = 0.0004 * block, target 0. Returns 0; -7 when fs <= 0 (nothing
 * allocated); -2 after the allocation message when memory is short.
 * Tests: Fractdel.* */
int kv_fractdel_init(FractdelParams* params, FractdelState* state, int block, float fs);

/* Delays params->block samples of `in` into `out` (may be the same buffer).
 * With interpolation the total delay is whole part + 2 + row / 10 samples.
 * A segment below 1 counts as 1; a running cross-fade that a shortened
 * segment has already passed ends and the next step begins. Real-time safe. */
void kv_fractdel_process(const FractdelParams* params, FractdelState* state, const float* in, float* out);

/* Frees both buffers and nulls the pointers; harmless when repeated. */
void kv_fractdel_free(FractdelState* state);

#ifdef __cplusplus
}
#endif
