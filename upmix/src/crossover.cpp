#include <cstring>

#include "crossover_internal.h"

namespace {

void negate(BiquadCoeffs* c) {
  c->b0 = -c->b0;
  c->b1 = -c->b1;
  c->b2 = -c->b2;
}

// Runs one filter (1 or 2 identical sections) from in to out.
void runFilter(const BiquadCoeffs* c, int sections, const float* in, float* out, int count,
               BiquadState* states) {
  kv_biquad_run(c, &states[0], in, out, count);
  if (sections == 2) kv_biquad_run(c, &states[1], out, out, count);
}

}  // namespace

void m2n_crossover_design(M2nCrossover* crossover, const float corners_hz[3], float fs, int linkwitz_riley) {
  for (int i = 0; i < M2N_CROSSOVER_MAX_BANDS - 1; ++i) {
    if (linkwitz_riley) {
      kv_biquad_lp_lr2(&crossover->lowpass[i], corners_hz[i], fs);
      kv_biquad_hp_lr2(&crossover->highpass[i], corners_hz[i], fs);
    } else {
      kv_biquad_lp_butter(&crossover->lowpass[i], corners_hz[i], fs);
      kv_biquad_hp_butter(&crossover->highpass[i], corners_hz[i], fs);
    }
  }
  // Second-order Linkwitz-Riley bands are out of phase at their corner.
  if (linkwitz_riley) {
    negate(&crossover->highpass[0]);
    negate(&crossover->highpass[2]);
  }
  crossover->sections = linkwitz_riley ? 1 : 2;
}

void m2n_crossover_band(const M2nCrossover* crossover, int band, int band_count, const float* in, float* out,
                        int count, BiquadState* states) {
  const int sections = crossover->sections;
  // States: low-pass of corner b at 2b, high-pass of corner b at 6 + 2b.
  if (band_count == 1) {
    if (out != in) std::memmove(out, in, sizeof(float) * static_cast<size_t>(count));
    return;
  }
  const bool last = band == band_count - 1;
  const float* source = in;
  if (!last) {
    runFilter(&crossover->lowpass[band], sections, in, out, count, &states[2 * band]);
    source = out;
  }
  if (band > 0)
    runFilter(&crossover->highpass[band - 1], sections, source, out, count, &states[6 + 2 * (band - 1)]);
}
