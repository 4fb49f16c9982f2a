#pragma once
/* Second-order (biquad) filter designs and block runners.
 *
 * Each design turns a corner frequency, a sample rate and, where the type has
 * them, a gain and a Q into one coefficient record by the bilinear transform
 * with frequency prewarping. A corner at or above half the sample rate is
 * designed at half the sample rate. The arithmetic runs in double precision;
 * the stored coefficients are single precision.
 *
 * Transfer function of a record:
 *   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
 * First-order designs use the same record with b2 = a2 = 0.
 *
 * Designs and runners allocate nothing, keep no global state and cannot fail.
 * The runners are real-time safe: no allocation, no locks, no I/O. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BiquadCoeffs {
  float b0, b1, b2; /* feed-forward coefficients of x[n], x[n-1], x[n-2] */
  float a1, a2;     /* feedback coefficients of y[n-1], y[n-2] (a0 = 1) */
} BiquadCoeffs;

/* Memory of one runner: the last two inputs and outputs. Zero it before the
 * first block; keep one per channel and section. */
typedef struct BiquadState {
  float x1, x2, y1, y2;
} BiquadState;

/* Pass filters. fc_hz and fs_hz in Hz. */
void kv_biquad_lp_butter(BiquadCoeffs* out, float fc_hz, float fs_hz); /* 2nd order, Q = 1/sqrt(2) */
void kv_biquad_hp_butter(BiquadCoeffs* out, float fc_hz, float fs_hz);
void kv_biquad_lp1(BiquadCoeffs* out, float fc_hz, float fs_hz); /* 1st order */
void kv_biquad_hp1(BiquadCoeffs* out, float fc_hz, float fs_hz);
void kv_biquad_lp_q1(BiquadCoeffs* out, float fc_hz, float fs_hz); /* 2nd order, Q = 1 */
void kv_biquad_hp_q1(BiquadCoeffs* out, float fc_hz, float fs_hz);
void kv_biquad_lp_lr2(BiquadCoeffs* out, float fc_hz, float fs_hz); /* 1st-order low-pass squared */
void kv_biquad_hp_lr2(BiquadCoeffs* out, float fc_hz, float fs_hz);

/* Shelves: gain_db at 0 Hz (low) or half the sample rate (high), 0 dB at the
 * other end. A cut of -G is the exact inverse of the boost of +G. */
void kv_biquad_lowshelf1(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz);
void kv_biquad_highshelf1(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz);
void kv_biquad_lowshelf(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz); /* Q = 1/sqrt(2) */
void kv_biquad_highshelf(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz);

/* Peaking equaliser: gain_db at fc_hz, 0 dB at 0 Hz and half the sample rate.
 * 0 dB (or a gain that is not a number) gives the identity record. */
void kv_biquad_peak(BiquadCoeffs* out, float fc_hz, float gain_db, float q, float fs_hz);

/* Filters count samples from in to out (the same buffer is allowed). count <= 0
 * reads and writes nothing and leaves the state unchanged. */
void kv_biquad_run(const BiquadCoeffs* coeffs, BiquadState* state, const float* in, float* out, int count);

/* As kv_biquad_run, with sample i read from in[i * stride] and written to
 * out[i * stride]: one channel of an interleaved buffer. */
void kv_biquad_run_strided(const BiquadCoeffs* coeffs, BiquadState* state, const float* in, float* out,
                           int count, int stride);

enum { KV_BIQUAD_CHAIN_MAX = 4 };

/* Runs `lanes` signals (1 to KV_BIQUAD_CHAIN_MAX) through the same chain of
 * `sections` biquads (1 to KV_BIQUAD_CHAIN_MAX) in step: lane l reads in[l]
 * and writes out[l] (the same buffer is allowed; lanes must not share one),
 * with the state of section s at states[l * sections + s]. The results are
 * those of kv_biquad_run per lane and section, bit for bit, but the
 * recursions of all lanes and sections overlap, so the whole chain takes
 * little longer than one filter on one signal. count <= 0 does nothing. */
void kv_biquad_run_chain(const BiquadCoeffs* const* coeffs, int sections, BiquadState* const* states,
                         int lanes, const float* const* in, float* const* out, int count);

/* As kv_biquad_run_chain, but each lane has its own chain: lane l's section s
 * has the coefficients coeffs[l * sections + s]. */
void kv_biquad_run_chains(const BiquadCoeffs* const* coeffs, int sections, BiquadState* const* states,
                          int lanes, const float* const* in, float* const* out, int count);

#ifdef __cplusplus
}
#endif
