/*
 * Lowers the gain of a channel pair when its peak energy outruns a slower running level. Opening
 * derives the coefficients and resets the run; each frame then goes through peak search, gain
 * target and coefficient choice before the gain moves sample by sample. Processing only reads the
 * derived limiter, while levels, held peak and gain carry over in the run record.
 */
#include <algorithm>
#include <cmath>

#include "levels_internal.h"
#include "limiter_internal.h"

using namespace m2n;

void m2n_limiter_defaults(M2nLimiterParams* params) {
  *params = M2nLimiterParams{0,    0.0f,   30.0f, 500.0f, 12.0f, 0.0f, 0.0f, -4.0f,
                             1.0f, -12.0f, 0.5f,  5.0f,   3.0f,  1,    12.0f};
}

void m2n_limiter_open(const M2nLimiterParams* params, int frame, M2nLimiter* limiter, M2nLimiterRun* run,
                      float fs) {
  // fs and frame must be stored first, because the derivation reads them back from the limiter.
  limiter->fs = fs;
  limiter->frame = frame;
  m2n_limiter_init(params, limiter);
  m2n_limiter_reset(run);
}

void m2n_limiter_init(const M2nLimiterParams* params, M2nLimiter* limiter) {
  const double fs = limiter->fs;
  const double frame = limiter->frame;
  limiter->flags = params->flags;
  limiter->makeup = dbToGain(params->makeup);
  limiter->floor = dbToGain(params->floor);
  limiter->hysteresis = dbToGain(params->hysteresis);
  limiter->slow_jump = dbToPower(params->slow_jump);
  limiter->threshold = params->threshold;
  limiter->ratio = params->ratio;
  limiter->hold = params->hold;
  limiter->k_slow_rise = timeCoefficient(params->slow_rise, frame, fs);
  limiter->k_slow_fall = timeCoefficient(params->slow_fall, frame, fs);
  limiter->k_fast_rise = timeCoefficient(params->fast_rise, frame, fs);
  limiter->k_fast_fall = timeCoefficient(params->fast_fall, frame, fs);
  limiter->k_attack = timeCoefficient(params->gain_attack, 1.0, fs);
  limiter->k_release = timeCoefficient(params->gain_release, 1.0, fs);
  limiter->subblock = m2n_limiter_subblock(params->subblock, limiter->fs, limiter->frame);
}

void m2n_limiter_reset(M2nLimiterRun* run) { *run = M2nLimiterRun{1.0f, 0.0f, 1.0f, 100.0f}; }

int m2n_limiter_subblock(float ms, float fs, int frame) {
  int target = msToSamples(ms, fs);
  // At 48 kHz, 12 ms is 576 samples, capped to a frame of 512; 5 ms is 240, so 512 halves to 128.
  target = std::min(target >= 2 ? target : 1, frame);
  int length = frame;
  while (length > target) length >>= 1;
  // At least 1, so the peak search always advances.
  return std::max(length, 1);
}

float m2n_limiter_peak_energy(const float* left, const float* right, int frame, int subblock) {
  float peak = 0.0f;
  for (int start = 0; start < frame; start += subblock) {
    const int end = std::min(start + subblock, frame);
    float energy = 0.0f;
    for (int n = start; n < end; ++n) energy += left[n] * left[n] + right[n] * right[n];
    peak = std::max(peak, energy);
  }
  return peak;
}

float m2n_limiter_target(const M2nLimiter* limiter, M2nLimiterRun* run, float peak_energy) {
  float peak = peak_energy;
  if (limiter->hold) {
    peak = std::max(run->held_peak, peak_energy);
    // Stores the raw peak, not the maximum, so a peak lasts just one extra frame.
    run->held_peak = peak_energy;
  }
  float toward = peak;
  float k = limiter->k_slow_fall;
  if (peak > run->slow_level) {
    // The 0.04 share lets the slow level climb out of near silence, where a multiple of it stays
    // tiny.
    toward = std::min(peak, limiter->slow_jump * run->slow_level + 0.04f * peak);
    k = limiter->k_slow_rise;
  }
  // The lower bound keeps the logarithms finite.
  run->slow_level = std::max(kPowerGuard, smoothToward(run->slow_level, toward, k));
  k = peak > run->fast_level ? limiter->k_fast_rise : limiter->k_fast_fall;
  run->fast_level = std::max(kPowerGuard, smoothToward(run->fast_level, peak, k));

  const double excess =
      10.0 * std::log10(run->slow_level) + limiter->threshold - 10.0 * std::log10(run->fast_level);
  // With slow at 0 dB, fast at 10 dB, threshold -4 and ratio 1 the cut is -14 dB, which a -12 dB
  // floor limits to about 0.25.
  const double cut = std::pow(10.0, std::min(0.0, excess) * limiter->ratio / 20.0);
  return limiter->makeup * std::max(limiter->floor, static_cast<float>(cut));
}

float m2n_limiter_coefficient(const M2nLimiter* limiter, const M2nLimiterRun* run, float target) {
  // With 3 dB hysteresis and target 0.5, attack applies from a gain of about 0.71 up; below that
  // even a falling gain uses release.
  return run->gain >= limiter->hysteresis * target ? limiter->k_attack : limiter->k_release;
}

void m2n_limiter_process(const M2nLimiter* limiter, M2nLimiterRun* run, const float* const* in,
                         const float* const* detector, float* const* out) {
  const float* const* listen = detector ? detector : in;
  // Measured before any output is written, so in-place processing cannot alter the detection.
  const float peak = m2n_limiter_peak_energy(listen[0], listen[1], limiter->frame, limiter->subblock);
  // Bypass leaves levels and held peak untouched, and the gain still reaches 1 through the
  // smoother.
  const float target = (limiter->flags & M2N_LIMITER_BYPASS) ? 1.0f : m2n_limiter_target(limiter, run, peak);
  const float k = m2n_limiter_coefficient(limiter, run, target);
  float gain = run->gain;
  for (int n = 0; n < limiter->frame; ++n) {
    gain = smoothToward(gain, target, k);
    out[0][n] = in[0][n] * gain;
    out[1][n] = in[1][n] * gain;
  }
  run->gain = gain;
}
