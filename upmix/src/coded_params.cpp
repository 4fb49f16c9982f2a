/*
 * Quantises the caller's parameters into small integers, then turns those integers into the
 * levels, scales and flags of the engine record. The coded record is all that passes between the
 * two steps, so the engine works from the quantised values. A depth or immersion that truncates to
 * code 0 drops to -120 dB, and a clarity of code 0 turns the decay gain off. The output level is
 * cleared first and gathers its weighted terms last, so applying a record again does not pile them
 * up.
 */
#include <cmath>

#include "coded_params_internal.h"

namespace {

int amount(float x) {
  if (!(x > 0.0f)) return 0;
  if (x >= 1.0f) return 255;
  return static_cast<int>(x * 255.0f);
}

// Level map of an amount: -10 dB at 0, 0 dB at one half, +6 dB at 1.
float levelMap(float x) { return x >= 0.5f ? (2.0f * x - 1.0f) * 6.0f : 20.0f * x - 10.0f; }

// An amount of 0.5 is coded as 127 and comes back as 0.498, so it takes the lower branch of
// levelMap and gives about -0.04 dB.
float unit(int coded) { return static_cast<float>(coded) / 255.0f; }

}  // namespace

void m2n_code_params(const M2nParams* p, M2nCodedParams* c) {
  *c = M2nCodedParams{};
  if (!p->enable) c->flags |= M2N_CODED_DISABLED;
  if (p->stereo_upmix) c->flags |= M2N_CODED_STEREO_UPMIX;
  if (p->rear_emphasis) c->flags |= M2N_CODED_REAR_EMPHASIS;
  c->center = amount(p->center);
  c->depth = amount(p->depth);
  c->immersion = amount(p->immersion);
  c->immersion_high = amount(p->immersion_high);
  c->immersion_size = amount(p->immersion_size);
  c->clarity = amount(p->clarity);
  c->balance = 128;
  c->clarity_amount = 255;
  c->input_trim = 128;
  c->center_trim = 128;
  c->room_model = p->clarity_tuning ? 1 : 0;
  for (int k = 0; k < M2N_ROOM_BANDS; ++k) {
    // Room values go to the nearest step instead of being truncated: 43 ms is 8.6 units, stored as
    // 9 and read back as 45 ms.
    c->er_units[k] = static_cast<int>(std::lroundf(p->er_ms[k] * 0.2f));
    c->late_units[k] = static_cast<int>(std::lroundf(p->r_gain_dB[k] * -10.0f));
    c->rt60_units[k] = static_cast<int>(std::lroundf(p->r_rt60_ms[k] * 0.02f));
  }
}

void m2n_apply_coded(const M2nCodedParams* c, M2nEngineParams* p) {
  p->output_level_dB = 0.0f;
  if (c->flags & M2N_CODED_DISABLED)
    p->flags &= ~M2N_ENGINE_ENABLED;
  else
    p->flags |= M2N_ENGINE_ENABLED;

  p->spectral.dry_mix = 1.0f - unit(c->center);

  const float depth = unit(c->depth);
  // Code 0 needs its own case because the map alone would still leave -29 dB; code 255 gives 6 -
  // 19 = -13 dB.
  p->depth_level_dB = c->depth == 0 ? -120.0f : levelMap(depth) - 19.0f;
  p->side_feed_level_dB = p->depth_level_dB;
  const float immersion = unit(c->immersion);
  p->immersion_level_dB = c->immersion == 0 ? -120.0f : levelMap(immersion) + 3.0f;

  // The tilt runs from -0.5 to 0.5, so code 255 gives -2 dB low and +4 dB high, and code 0 gives
  // +2 and -4 dB.
  const float tilt = unit(c->immersion_high) - 0.5f;
  p->tilt_low_dB = -4.0f * tilt;
  p->tilt_high_dB = 8.0f * tilt;
  const float size = unit(c->immersion_size);
  // Both branches meet at 1 for a size of one half; size 0 halves the length and size 1 doubles
  // it.
  const float length = size >= 0.5f ? 2.0f * size : size + 0.5f;
  p->room_predelay_scale = 0.47f * length;
  p->room_loop_scale = 0.94f * length;

  // Clarity: the automatic setting at amount 1 with level detection off, so
  // only the decay-model gain acts, and only when clarity is above 0.
  M2nClarityParams& clarity = p->clarity;
  clarity.flags = (clarity.flags | M2N_CLARITY_AUTOMATIC) & ~M2N_CLARITY_DETECT;
  clarity.amount = unit(c->clarity_amount);
  if (c->clarity == 0) {
    clarity.flags &= ~M2N_CLARITY_DECAY;
  } else {
    clarity.flags |= M2N_CLARITY_DECAY;
    clarity.knee_control = unit(c->clarity);
    for (int k = 0; k < M2N_ROOM_BANDS; ++k) {
      M2nDecayParams& decay = clarity.decay[k];
      decay.er_ms = c->room_model ? c->er_units[k] * 5.0f : m2n::kDefaultEarlyMs;
      decay.r_gain_dB = c->room_model ? c->late_units[k] * -0.1f : m2n::kDefaultLateGainDb[k];
      decay.r_rt60_ms = c->room_model ? c->rt60_units[k] * 50.0f : m2n::kDefaultRt60Ms[k];
    }
  }

  const bool stereo = c->flags & M2N_CODED_STEREO_UPMIX;
  const bool rear = c->flags & M2N_CODED_REAR_EMPHASIS;
  p->spectral_level2_dB = stereo && rear ? -20.0f : -10.0f;
  p->extractor.centre_cut_limit = stereo ? -3.0f : 0.0f;
  p->multiband.extractor.centre_cut_limit = stereo ? -10.0f : 0.0f;
  p->band_center_mix_dB = stereo && rear ? -60.0f : stereo ? -20.0f : -10.0f;
  p->pair_center_mix_dB = stereo && rear ? -60.0f : stereo ? -12.0f : -6.0f;
  p->side_rear_balance_dB = rear ? 9.8f : -9.8f;

  // The balance, input trim and centre trim codes are constant: centred, 0 dB.
  p->balance_deg = 0.0f;
  p->input_gain_dB = 0.0f;
  p->center_input_gain_dB = 0.0f;

  // Uses the decoded amounts, so with a positive exponent an amount of code 0 adds nothing.
  p->output_level_dB += p->depth_weight * std::pow(depth, p->depth_exponent) +
                        p->immersion_weight * std::pow(immersion, p->immersion_exponent) +
                        p->clarity_weight * std::pow(unit(c->clarity), p->clarity_exponent);
}
