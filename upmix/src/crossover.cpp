#include <algorithm>

#include "crossover_internal.h"

namespace {

void negate(BiquadCoeffs* c) {
  c->b0 = -c->b0;
  c->b1 = -c->b1;
  c->b2 = -c->b2;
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

namespace {

// The sections of band `band` of band_count (2 to 4) into coeffs, with the
// index of each one's state; returns their number.
int bandSections(const M2nCrossover* crossover, int band, int band_count, const BiquadCoeffs** coeffs,
                 int* stateIndex) {
  // States: low-pass of corner b at 2b, high-pass of corner b at 6 + 2b.
  int sections = 0;
  auto add = [&](const BiquadCoeffs& filter, int firstState) {
    for (int j = 0; j < crossover->sections; ++j) {
      coeffs[sections] = &filter;
      stateIndex[sections++] = firstState + j;
    }
  };
  if (band < band_count - 1) add(crossover->lowpass[band], 2 * band);
  if (band > 0) add(crossover->highpass[band - 1], 6 + 2 * (band - 1));
  return sections;
}

}  // namespace

void m2n_crossover_bands(const M2nCrossover* crossover, int band_count, const float* const* in,
                         float* const* out, int channels, int count,
                         BiquadState (*states)[M2N_CROSSOVER_STATES]) {
  if (band_count == 1) {
    for (int c = 0; c < channels; ++c) std::copy(in[c], in[c] + count, out[c]);
    return;
  }
  // The two outer bands have the same number of sections, and so have the
  // inner ones: each pair shares the runs.
  const int order[M2N_CROSSOVER_MAX_BANDS] = {0, band_count - 1, 1, 2};
  const BiquadCoeffs* coeffs[KV_BIQUAD_CHAIN_MAX * KV_BIQUAD_CHAIN_MAX];
  BiquadState* laneStates[KV_BIQUAD_CHAIN_MAX * KV_BIQUAD_CHAIN_MAX];
  const float* laneIn[KV_BIQUAD_CHAIN_MAX];
  float* laneOut[KV_BIQUAD_CHAIN_MAX];
  int lanes = 0, runSections = 0;
  auto run = [&] {
    if (lanes) kv_biquad_run_chains(coeffs, runSections, laneStates, lanes, laneIn, laneOut, count);
    lanes = 0;
  };
  for (int i = 0; i < band_count; ++i) {
    const int band = order[i];
    const BiquadCoeffs* bandCoeffs[KV_BIQUAD_CHAIN_MAX];
    int stateIndex[KV_BIQUAD_CHAIN_MAX];
    const int sections = bandSections(crossover, band, band_count, bandCoeffs, stateIndex);
    for (int c = 0; c < channels; ++c) {
      if (lanes == KV_BIQUAD_CHAIN_MAX || sections != runSections) run();
      runSections = sections;
      for (int k = 0; k < sections; ++k) {
        coeffs[lanes * sections + k] = bandCoeffs[k];
        laneStates[lanes * sections + k] = &states[c][stateIndex[k]];
      }
      laneIn[lanes] = in[c];
      laneOut[lanes++] = out[band * channels + c];
    }
  }
  run();
}
