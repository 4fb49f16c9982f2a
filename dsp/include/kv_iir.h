#pragma once
/* Filters of order 1 to KV_IIR_ORDER_MAX built from first- and second-order
 * factors by the bilinear transform with prewarping (as kv_biquad), in two
 * record forms: a direct form (one numerator and one denominator
 * polynomial) and second-order sections, which kv_iir_filterNf runs.
 *
 * The designs write the order field and the parts of the record the order
 * uses (sections: the first-order section only for odd orders and the
 * first order/2 sections); other fields keep what the caller had there. */

#include <stdint.h>

#include "kv_biquad.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KV_IIR_ORDER_MAX 9

typedef struct IirFirstOrderCoeffs {
  float b0, b1, a1; /* y = b0 x + b1 x1 - a1 y1 */
} IirFirstOrderCoeffs;

typedef struct IirSosCoeffs {
  int32_t order;                               /* N, 0..KV_IIR_ORDER_MAX (read as unsigned) */
  IirFirstOrderCoeffs first;                   /* used when N is odd */
  BiquadCoeffs sections[KV_IIR_ORDER_MAX / 2]; /* the first N/2 are used, in cascade order */
} IirSosCoeffs;

/* Memory of one filter; zero it before the first block. */
typedef struct IirSosState {
  float x1, y1; /* first-order section */
  BiquadState sections[KV_IIR_ORDER_MAX / 2];
} IirSosState;

/* H(z) = (b0 + b1 z^-1 + ... + bN z^-N) / (1 + a1 z^-1 + ... + aN z^-N) */
typedef struct IirDirectCoeffs {
  int32_t order;
  float b[KV_IIR_ORDER_MAX + 1]; /* b0..bN */
  float a[KV_IIR_ORDER_MAX];     /* a1..aN (a0 = 1) */
} IirDirectCoeffs;

/* An order above KV_IIR_ORDER_MAX is a capacity fault of the caller: every
 * function below prints "ERROR: <function>: N > KV_IIR_ORDER_MAX (...)" and
 * ends the process with exit code -1. */

/* Butterworth low- and high-pass of the given order as one polynomial pair.
 * Order 2 is the record of kv_biquad_lp_butter / kv_biquad_hp_butter. */
void kv_iir_lpbutterf(IirDirectCoeffs* out, unsigned order, float fc_hz, float fs_hz);
void kv_iir_hpbutterf(IirDirectCoeffs* out, unsigned order, float fc_hz, float fs_hz);

/* Butterworth low- and high-pass as sections; section i has the pole angle
 * (2i + 1) pi / (2N), i.e. Q = 1 / (2 sin angle). */
void kv_iir_lpbuttersos(IirSosCoeffs* out, unsigned order, float fc_hz, float fs_hz);
void kv_iir_hpbuttersos(IirSosCoeffs* out, unsigned order, float fc_hz, float fs_hz);

/* Shelves of the given order as sections: gain_db at 0 Hz (low) or half the
 * sample rate (high), spread evenly over the factors; a cut of -G is the
 * exact inverse of the boost of +G. */
void kv_iir_lowshelff(IirSosCoeffs* out, unsigned order, float fc_hz, float gain_db, float fs_hz);
void kv_iir_highshelff(IirSosCoeffs* out, unsigned order, float fc_hz, float gain_db, float fs_hz);

/* Filters count samples from in to out (the same buffer is allowed): the
 * first-order section for odd orders, then the sections in turn. Order 0
 * copies in to out. count <= 0 changes nothing. Real-time safe. */
void kv_iir_filterNf(IirSosState* state, const float* in, float* out, int count, IirSosCoeffs coeffs);

#ifdef __cplusplus
}
#endif
