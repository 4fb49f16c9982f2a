#pragma once
/* Four-band crossover tree of the multiband stages. Band 0 is the low-pass
 * of corner 0, band b the high-pass of corner b - 1 of the low-pass of
 * corner b, and the last band the high-pass of the last corner. Each filter
 * is one second-order Linkwitz-Riley section (the high-passes of corners 0
 * and 2 inverted) or two cascaded Butterworth sections.
 *
 * Linkwitz-Riley: S. Linkwitz, "Active Crossover Networks for Noncoincident
 * Drivers", JAES 24(1), 1976; sections from the kv_biquad designs. */

#include "kv_biquad.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  M2N_CROSSOVER_MAX_BANDS = 4,
  M2N_CROSSOVER_STATES = 12 /* filter states one channel needs for four bands */
};

typedef struct M2nCrossover {
  BiquadCoeffs lowpass[M2N_CROSSOVER_MAX_BANDS - 1];
  BiquadCoeffs highpass[M2N_CROSSOVER_MAX_BANDS - 1];
  int sections; /* per filter: 1 (Linkwitz-Riley) or 2 (Butterworth) */
} M2nCrossover;

/* Designs the three corners (Hz, limited to fs/2 by the designs). */
void m2n_crossover_design(M2nCrossover* crossover, const float corners_hz[3], float fs, int linkwitz_riley);

/* Every band of band_count (1 to 4) of count samples of each of the
 * channels in[c]: band b of channel c into out[b * channels + c] (none of
 * them in[c]). states[c] holds channel c's M2N_CROSSOVER_STATES states; every
 * section of every band keeps its own. Channels and bands with as many
 * sections run in step (kv_biquad_run_chains). Real-time safe. */
void m2n_crossover_bands(const M2nCrossover* crossover, int band_count, const float* const* in,
                         float* const* out, int channels, int count,
                         BiquadState (*states)[M2N_CROSSOVER_STATES]);

#ifdef __cplusplus
}
#endif
