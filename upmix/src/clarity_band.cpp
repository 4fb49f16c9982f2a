/*
 * Computes and applies the time-varying gain of one frequency band. Each step measures the power,
 * smooths it, sets it against the long-term level of the full signal and maps it through a level
 * curve and an optional limiter. The applied gain then glides toward the product, which includes a
 * decay model's gain when one is given. Design values live in the coefficients and running levels
 * in the detector, so a redesign leaves the signal state alone. Initialisation must come before a
 * redesign, which reads rate, hop and band index from the coefficients.
 */
#include <algorithm>
#include <cmath>

#include "clarity_internal.h"
#include "kv_lanes.h"
#include "levels_internal.h"

using namespace m2n;

namespace {

// Band-level and gain rise times of bands 0 to 3, ms.
constexpr float kBandRiseMs[M2N_CLARITY_MAX_BANDS] = {10.0f, 6.0f, 4.0f, 2.0f};
constexpr float kBandLevelFallMs = 10.0f;
constexpr float kGainFallMs = 30.0f;
// The knee smoothing averages three points with this weight (not 1/3).
constexpr float kThird = 0.3333f;

// Level mapping in dB: identity outside [floor, ceiling], two straight
// segments through (knee_in, knee_out) inside.
float mappingCurve(const M2nClarityBandCoefs* c, float v) {
  // With floor -73.51, knee -48.39 to -31.1 and ceiling 0, an input of -60 dB maps to about -50.7
  // dB. Because knee_in is clamped between floor and ceiling, this early return also keeps a
  // segment of zero width, and so a zero divisor, from being reached.
  if (v <= c->floor || v >= c->ceiling) return v;
  if (v <= c->knee_in) return c->floor + (v - c->floor) * (c->knee_out - c->floor) / (c->knee_in - c->floor);
  return c->knee_out + (v - c->knee_in) * (c->ceiling - c->knee_out) / (c->ceiling - c->knee_in);
}

// Smoother whose input may rise at most by `limit` times the state per step.
float trackLimited(float state, float value, float limit, float rise, float fall) {
  // The 2 % share of the value lets a state near zero still rise. With limit 100, state 0.001 and
  // value 1, the smoother aims at 0.12 instead of 1.
  const float limited = std::min(value, 0.02f * value + limit * state);
  const float k = value > state ? rise : fall;
  return smoothToward(state, limited, k);
}

float smoothPower(float state, float value, float rise, float fall) {
  const float k = value >= state ? rise : fall;
  return smoothToward(state, value, k) + kPowerGuard;
}

using kv_lanes::v4;

// Sums of squares and peaks of the step of up to four channels, each summed
// in sample order as alone.
struct StepLevels {
  const float* const* x;
  int start, hop;
  float* sums;
  float* peaks;

  template <int L>
  void run() const {
    v4 sum{}, peak{};
    for (int n = start; n < start + hop; ++n) {
      const v4 v = kv_lanes::gather<L>(x, n);
      sum += v * v;
      const v4 a = kv_lanes::abs(v);
      peak = peak < a ? a : peak;
    }
    for (int l = 0; l < L; ++l) sums[l] = sum[l], peaks[l] = peak[l];
  }
};

// Up to four channels' gains gliding toward their targets over the step,
// applied per sample.
struct ChannelGains {
  const float* const* x;
  float* const* y;
  int start, hop;
  const float* target;
  const float* k;
  float* gain;

  template <int L>
  void run() const {
    v4 g{}, keep{}, step{};
    // Target and coefficient hold for the whole step, so the glide g + k * (target - g) reduces to
    // one product and one sum per sample.
    for (int l = 0; l < L; ++l) g[l] = gain[l], keep[l] = 1.0f - k[l], step[l] = k[l] * target[l];
    for (int n = start; n < start + hop; ++n) {
      g = keep * g + step;
      // The sample is read before the result is written, so x and y may be the same buffers, as
      // they are when called from m2n_clarity_process().
      kv_lanes::scatter<L>(y, n, kv_lanes::gather<L>(x, n) * g);
    }
    for (int l = 0; l < L; ++l) gain[l] = g[l];
  }
};

}  // namespace

void m2n_clarity_band_init(const M2nClarityBandParams* params, int channels, int length, int hop, int band,
                           M2nClarityBandCoefs* coefs, float fs, M2nClarityDetector* detector) {
  // These fields come first because the design reads band, fs and hop, and the reset reads
  // channels.
  coefs->band = band;
  coefs->fs = fs;
  coefs->channels = channels;
  coefs->length = length;
  coefs->hop = hop;
  m2n_clarity_band_coefs(params, coefs);
  m2n_clarity_band_reset(coefs, detector);
}

void m2n_clarity_band_coefs(const M2nClarityBandParams* params, M2nClarityBandCoefs* coefs) {
  const double fs = coefs->fs;
  const double hop = coefs->hop;
  coefs->flags = params->flags;
  coefs->band_gain = dbToGain(params->gain);
  coefs->floor = params->floor;
  coefs->ceiling = params->ceiling;
  // The order matters: knee_out is clamped against the already clamped knee_in, so the curve
  // raises a level or leaves it, but does not lower it. A knee_out of -30 with knee_in at -28
  // becomes -28.
  coefs->knee_in = std::min(std::max(params->floor, params->knee_in), params->ceiling);
  coefs->knee_out = std::min(std::max(coefs->knee_in, params->knee_out), params->ceiling);
  coefs->half_knee = 0.5f * params->knee_width;
  coefs->map_rise = timeCoefficient(params->level_rise, hop, fs);
  coefs->map_fall = timeCoefficient(params->level_fall, hop, fs);
  coefs->map_rise_limit = dbToPower(params->level_rise_limit);
  coefs->max_boost = params->max_boost;
  coefs->limit_threshold = params->limit_threshold;
  coefs->half_limit_knee = 0.5f * params->limit_knee;
  coefs->limit_rise = timeCoefficient(params->limit_rise, hop, fs);
  coefs->limit_fall = timeCoefficient(params->limit_fall, hop, fs);
  coefs->limit_rise_limit = dbToPower(params->limit_rise_limit);
  coefs->norm_rise = timeCoefficient(params->norm_rise, hop, fs);
  coefs->norm_fall = timeCoefficient(params->norm_fall, hop, fs);
  coefs->norm_rise_limit = dbToPower(params->norm_rise_limit);
  // The rise time follows the band index and not the parameters, so bands that share band 0's
  // settings still differ here.
  const float riseMs = kBandRiseMs[std::min(std::max(coefs->band, 0), M2N_CLARITY_MAX_BANDS - 1)];
  coefs->level_rise = timeCoefficient(riseMs, hop, fs);
  coefs->level_fall = timeCoefficient(kBandLevelFallMs, hop, fs);
  // The gain moves once per sample, hence a step of 1.0, while the levels above move once per hop.
  coefs->gain_rise = timeCoefficient(riseMs, 1.0, fs);
  coefs->gain_fall = timeCoefficient(kGainFallMs, 1.0, fs);
}

void m2n_clarity_band_reset(const M2nClarityBandCoefs* coefs, M2nClarityDetector* detector) {
  detector->wide_level = 0.01f;
  detector->band_level = 0.01f;
  // Levels below 4.0 are approached with the fall coefficients, so the mapping and limiter
  // trackers come down gradually after a reset.
  detector->mapping_level = 4.0f;
  detector->limiter_level = 4.0f;
  detector->common_gain = 4.0f;
  for (int c = 0; c < coefs->channels; ++c) detector->channel_gain[c] = 1.0f;
}

void m2n_clarity_band_process(const M2nClarityBandCoefs* coefs, M2nClarityDetector* detector, float* const* x,
                              const M2nDecayModel* model, M2nDecayHistory* histories, float* const* y,
                              float wide_level) {
  const M2nClarityBandCoefs* c = coefs;
  M2nClarityDetector* d = detector;
  const int channels = c->channels;
  const int hop = c->hop;
  // Only whole hops are processed. m2n_clarity_alloc() sets hop equal to length, which gives one
  // step per frame.
  for (int start = 0; start + hop <= c->length; start += hop) {
    int flags = c->flags;
    float bandGain = c->band_gain;
    // Unity drops the mapping, limiter and band gain, but the detectors keep running and a decay
    // model still applies.
    if (flags & M2N_CLARITY_BAND_UNITY) {
      flags &= ~(M2N_CLARITY_BAND_MAPPING | M2N_CLARITY_BAND_LIMITER);
      bandGain = 1.0f;
    }

    // Powers of the step, scaled to full scale (the engine runs at 1000).
    float channelLevel[M2N_CLARITY_MAX_CHANNELS];
    float peak = kPowerGuard;
    float total = kPowerGuard;
    float sums[M2N_CLARITY_MAX_CHANNELS], peaks[M2N_CLARITY_MAX_CHANNELS];
    for (int first = 0; first < channels; first += kv_lanes::kMax) {
      StepLevels levels{x + first, start, hop, sums + first, peaks + first};
      kv_lanes::withLanes(std::min(kv_lanes::kMax, channels - first), levels);
    }
    for (int ch = 0; ch < channels; ++ch) {
      channelLevel[ch] = (flags & M2N_CLARITY_BAND_PEAK_CHANNEL) ? peaks[ch] * peaks[ch] : sums[ch];
      total += sums[ch];
      peak = std::max(peak, peaks[ch]);
    }
    float decayInput = (flags & M2N_CLARITY_BAND_PEAK_CHANNEL) ? peak * peak : total;
    // Samples held at 1000 in two channels over a hop of 512 total 1.024e9. Divided by 12288 and
    // scaled by 1e-6, that is a band level of 0.083, while the peak choice gives 1.0.
    float bandLevel = (flags & M2N_CLARITY_BAND_PEAK_LEVEL)
                          ? peak * peak
                          : total / (12.0f * static_cast<float>(hop) * channels);
    bandLevel *= 1e-6f;
    decayInput *= 1e-6f;
    for (int ch = 0; ch < channels; ++ch) channelLevel[ch] *= 1e-6f;

    d->band_power = smoothPower(d->band_power, bandLevel, c->level_rise, c->level_fall);
    float level = d->band_power;
    // Channel powers are tracked even when one common gain is used, so they are current if
    // per-channel gains are switched on.
    for (int ch = 0; ch < channels; ++ch) {
      d->channel_power[ch] =
          smoothPower(d->channel_power[ch], channelLevel[ch], c->level_rise, c->level_fall);
      channelLevel[ch] = d->channel_power[ch];
    }

    // Band level relative to the long-term balance of wide band and band.
    const float wide = wide_level * 1e-6f;
    if (flags & M2N_CLARITY_BAND_WIDE_LEVEL) {
      level = wide;
    } else if (wide >= 0.0f) {
      // The ratio of the two long-term levels lets one curve suit bands of unequal strength. With
      // 0.01 for the wide band, 0.001 for this band and a current level of 0.002, the mapping sees
      // 0.02. A negative wide_level skips this step.
      d->wide_level = trackLimited(d->wide_level, wide, c->norm_rise_limit, c->norm_rise, c->norm_fall);
      d->band_level = trackLimited(d->band_level, level, c->norm_rise_limit, c->norm_rise, c->norm_fall);
      level = level * (d->wide_level + kPowerGuard) / (d->band_level + kPowerGuard);
    }

    d->mapping_level = trackLimited(d->mapping_level, level, c->map_rise_limit, c->map_rise, c->map_fall);
    float mappingDb = 0.0f;
    if (flags & M2N_CLARITY_BAND_MAPPING) {
      const float ld = 10.0f * std::log10(d->mapping_level);
      const float w = c->half_knee;
      // Averaging the curve at three points rounds its corners over the knee width. As 3 * 0.3333
      // is 0.9999, an identity curve at -40 dB leaves a gain of 0.004 dB.
      mappingDb = kThird * (mappingCurve(c, ld - w) + mappingCurve(c, ld) + mappingCurve(c, ld + w)) - ld;
    }
    const float mappingGain = dbToGain(std::min(mappingDb, c->max_boost));

    // The gain enters squared because level is a power, so the limiter judges the level after
    // mapping.
    d->limiter_level = trackLimited(d->limiter_level, level * mappingGain * mappingGain, c->limit_rise_limit,
                                    c->limit_rise, c->limit_fall);
    float limiterGain = 1.0f;
    if (flags & M2N_CLARITY_BAND_LIMITER) {
      // h goes negative by the dB above the threshold. With threshold 0 and a half knee of 3, a
      // level of +2 dB gives (-2 - 5 + 0) * 0.3333, about -2.3 dB; at -3 dB and below nothing is
      // taken off.
      const float h = c->limit_threshold - 10.0f * std::log10(d->limiter_level);
      const float wl = c->half_limit_knee;
      limiterGain = dbToGain(kThird * (std::min(h, 0.0f) + std::min(h - wl, 0.0f) + std::min(h + wl, 0.0f)));
    }
    const float target = bandGain * mappingGain * limiterGain;

    if (!(flags & M2N_CLARITY_BAND_PER_CHANNEL)) {
      // One gain for the whole band keeps the balance between channels, so a single decay history
      // is enough.
      const float gainTarget = model ? target * m2n_decay_gain(model, &histories[0], decayInput) : target;
      float g = d->common_gain;
      // The glide speeds up with distance: differences up to 0.125 use a quarter of the
      // coefficient, 0.3 uses 0.6 of it, and 0.5 or more uses it in full.
      const float k = (gainTarget >= g ? c->gain_rise : c->gain_fall) *
                      std::max(0.25f, std::min(2.0f * std::fabs(gainTarget - g), 1.0f));
      for (int n = start; n < start + hop; ++n) {
        g = smoothToward(g, gainTarget, k);
        for (int ch = 0; ch < channels; ++ch) y[ch][n] = x[ch][n] * g;
      }
      d->common_gain = g;
    } else {
      float gainTarget[M2N_CLARITY_MAX_CHANNELS], k[M2N_CLARITY_MAX_CHANNELS];
      for (int ch = 0; ch < channels; ++ch) {
        gainTarget[ch] = model ? target * m2n_decay_gain(model, &histories[ch], channelLevel[ch]) : target;
        const float g = d->channel_gain[ch];
        // Here the distance itself is the factor, with the same lower bound of 0.25 but no
        // doubling and no upper bound: a difference of 0.5 uses half the coefficient and 2 uses
        // twice.
        k[ch] = (gainTarget[ch] >= g ? c->gain_rise : c->gain_fall) *
                std::max(0.25f, std::fabs(gainTarget[ch] - g));
      }
      for (int first = 0; first < channels; first += kv_lanes::kMax) {
        ChannelGains gains{
            x + first, y + first, start, hop, gainTarget + first, k + first, d->channel_gain + first};
        kv_lanes::withLanes(std::min(kv_lanes::kMax, channels - first), gains);
      }
    }
  }
}
