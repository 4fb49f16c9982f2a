/* ==== Ambience extraction by covariance analysis ====
 * The ambient power of a pair is the smaller eigenvalue of its 2x2
 * covariance, as in C. Avendano and J.-M. Jot, "A frequency-domain approach
 * to multichannel upmix", JAES 52(7/8), 2004, and J. Merimaa, M. Goodwin and
 * J.-M. Jot, "Correlation-based ambience extraction from stereo recordings",
 * AES 123rd Convention, 2007. The remix matrix is a target covariance (direct
 * and ambient parts reweighted) times the inverse input covariance. */

#include <algorithm>
#include <cmath>

#include "extractor_internal.h"
#include "levels_internal.h"

using namespace m2n;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Smoothing of the level gain's powers: a rise is limited to `jump` times
// the state (plus 2 % of the value) per frame.
float smoothWithJump(const M2nExtractorState* s, float state, float value) {
  // With the default jump of 12 dB, a factor of 15.85, a state of 0.1 and a value of 10 give a
  // target of 1.785 instead of 10. The 2 % term lets the state climb even from zero.
  const float target = std::min(value, s->jump * state + 0.02f * value);
  const float k = value > state ? s->k_power_rise : s->k_power_fall;
  return smoothToward(state, target, k);
}

// Level gain from the smoothed powers, before the make-up.
float levelCorrection(const M2nExtractorState* s, const M2nExtractorPair* pair) {
  // The added 1e-4 keeps the ratio finite in silence, where it tends to 0 dB.
  const double ratioDb = 10.0 * std::log10((static_cast<double>(pair->out_power) + 1e-4) /
                                           (static_cast<double>(pair->in_power) + 1e-4));
  // With the default target of -4 dB, floor of -12 and slope of 1, a ratio of -10 dB gives +6 dB.
  // Lower ratios are held at the floor, so the correction never exceeds +8 dB.
  return static_cast<float>(
      std::pow(10.0, (s->level_target - std::max<double>(s->level_floor, ratioDb)) * s->level_slope / 20.0));
}

M2nLimiterParams limiterParams(const M2nExtractorParams* p) {
  // The values are matched to the limiter's fields by position, so their order must follow the
  // declaration of M2nLimiterParams.
  return M2nLimiterParams{0,
                          p->limiter_makeup,
                          p->slow_rise,
                          p->slow_fall,
                          p->slow_jump,
                          p->fast_rise,
                          p->fast_fall,
                          p->limiter_threshold,
                          p->limiter_ratio,
                          p->limiter_floor,
                          p->gain_attack,
                          p->gain_release,
                          p->gain_hysteresis,
                          p->limiter_hold,
                          p->subblock};
}

}  // namespace

void m2n_extractor_defaults(M2nExtractorParams* params) {
  M2nExtractorParams& p = *params;
  p.flags = M2N_EXTRACT_ADAPTIVE | M2N_EXTRACT_LEVEL | M2N_EXTRACT_DECAY | M2N_EXTRACT_LIMITER;
  p.direct_gain = -12.0f;
  p.ambient_gain = 0.0f;
  p.direct_exponent = 10.0f;
  p.centre_cut_limit = -3.0f;
  p.level_makeup = 8.0f;
  p.level_target = -4.0f;
  p.level_floor = -12.0f;
  p.level_slope = 1.0f;
  p.power_rise = 1200.0f;
  p.power_fall = 1200.0f;
  p.power_jump = 12.0f;
  p.adapt_rise = 0.0f;
  p.adapt_fall = 0.0f;
  p.adapt_min = 60.0f;
  p.matrix_mode = 2;
  p.matrix_rise = 0.0f;
  p.matrix_fall = 20.0f;
  p.matrix_min = 60.0f;
  p.limiter_makeup = 1.0f;
  p.slow_rise = 1000.0f;
  p.slow_fall = 1000.0f;
  p.slow_jump = 12.0f;
  p.fast_rise = 0.0f;
  p.fast_fall = 0.0f;
  p.limiter_threshold = 2.0f;
  p.limiter_ratio = 1.0f;
  p.limiter_floor = -12.0f;
  p.gain_attack = 0.5f;
  p.gain_release = 5.0f;
  p.gain_hysteresis = 3.0f;
  p.limiter_hold = 1;
  p.subblock = 3.0f;
  p.decay = M2nDecayParams{M2N_DECAY_SUPPRESSED_STEADY,
                           0.0f,
                           40.0f,
                           0.0f,
                           800.0f,
                           0.0f,
                           0.0f,
                           2.0f,
                           0.5f,
                           1.2f,
                           -12.0f,
                           0.0f,
                           20.0f};
}

void m2n_extractor_init(const M2nExtractorParams* params, int frame, M2nExtractorState* state,
                        M2nExtractorPair* pair, float fs) {
  // fs and frame go in first because m2n_extractor_derive reads both from the state.
  state->fs = fs;
  state->frame = frame;
  m2n_decay_model_init(&state->decay, &pair->history, &params->decay, frame, fs);
  m2n_extractor_derive(params, state);
  // Must come after the derivation: the pair starts from the state's make-up gain and level
  // target.
  m2n_extractor_reset(state, pair);
}

// Writes to the shared state alone, so parameters can change while the pairs keep their running
// values. fs and frame must already be set.
void m2n_extractor_derive(const M2nExtractorParams* params, M2nExtractorState* state) {
  const double fs = state->fs;
  const double frame = state->frame;
  state->flags = params->flags;
  state->direct_gain = dbToGain(params->direct_gain);
  state->ambient_gain = dbToGain(params->ambient_gain);
  state->centre_cut_limit = params->centre_cut_limit;
  state->direct_exponent = params->direct_exponent;
  state->level_target = params->level_target;
  state->level_floor = params->level_floor;
  state->level_slope = params->level_slope;
  state->matrix_mode = params->matrix_mode;
  state->makeup = dbToGain(params->level_makeup);
  state->k_power_rise = timeCoefficient(params->power_rise, frame, fs);
  state->k_power_fall = timeCoefficient(params->power_fall, frame, fs);
  state->jump = dbToPower(params->power_jump);
  state->k_adapt_rise = timeCoefficient(params->adapt_rise, frame, fs);
  state->k_adapt_fall = timeCoefficient(params->adapt_fall, frame, fs);
  state->k_adapt_min = timeCoefficient(params->adapt_min, frame, fs);
  // The matrix moves once per sample, hence a step of 1; the coefficients above are applied once
  // per frame and use the frame length.
  state->k_matrix_rise = timeCoefficient(params->matrix_rise, 1.0, fs);
  state->k_matrix_fall = timeCoefficient(params->matrix_fall, 1.0, fs);
  state->k_matrix_min = timeCoefficient(params->matrix_min, 1.0, fs);

  state->limiter.fs = state->fs;
  state->limiter.frame = state->frame;
  const M2nLimiterParams limiter = limiterParams(params);
  m2n_limiter_init(&limiter, &state->limiter);

  m2n_decay_model_design(&state->decay, &params->decay);
  // Set after the design call, so the extractor's own flag decides whether the decay gain is
  // fixed.
  if (params->flags & M2N_EXTRACT_DECAY)
    state->decay.flags &= ~M2N_DECAY_FIXED_GAIN;
  else
    state->decay.flags |= M2N_DECAY_FIXED_GAIN;
}

void m2n_extractor_reset(const M2nExtractorState* state, M2nExtractorPair* pair) {
  // Starting above zero keeps the logarithms and the divisions by these energies finite.
  pair->energy_l = pair->energy_r = pair->cross = 1e-10f;
  // The entries are left to left, left to right, right to left and right to right, so the pair
  // starts as a pass-through.
  pair->matrix[0] = 1.0f;
  pair->matrix[1] = 0.0f;
  pair->matrix[2] = 0.0f;
  pair->matrix[3] = 1.0f;
  pair->in_power = 0.1f;
  // The two powers start at the target ratio, so the first correction is close to 1 and agrees
  // with a level gain equal to the make-up.
  pair->out_power = 0.1f * dbToPower(state->level_target);
  pair->level_gain = state->makeup;
  pair->centre_power = 0.001f;
  m2n_limiter_reset(&pair->limiter);
  m2n_decay_history_init(&pair->history);
}

void m2n_extractor_run(const M2nExtractorState* state, M2nExtractorPair* pair, const float* const* in,
                       float* const* out) {
  // Uses the flags from the parameters. Because m2n_extractor_process takes them as an argument,
  // pairs sharing one state can run with different switches.
  m2n_extractor_process(state, pair, in, out, state->flags);
}

void m2n_extractor_process(const M2nExtractorState* state, M2nExtractorPair* pair, const float* const* in,
                           float* const* out, int flags) {
  const M2nExtractorState* s = state;
  const int frame = s->frame;
  const float* xl = in[0];
  const float* xr = in[1];

  // 1. Frame energies and the sub-block peak energy.
  float sumL = 0.0f, sumR = 0.0f, sumX = 0.0f;
  for (int n = 0; n < frame; ++n) {
    sumL += xl[n] * xl[n];
    sumR += xr[n] * xr[n];
    sumX += xl[n] * xr[n];
  }
  const float energyL = kPowerGuard + sumL;
  const float energyR = kPowerGuard + sumR;
  const float cross = kPowerGuard + sumX;
  const float peak = std::max(kPowerGuard, m2n_limiter_peak_energy(xl, xr, frame, s->limiter.subblock));

  // 2. Covariance smoothing, faster when the energy changes.
  const float now = energyL + energyR;
  const float before = pair->energy_l + pair->energy_r;
  const float k = now >= before ? s->k_adapt_rise : s->k_adapt_fall;
  // The coefficient grows with the relative change in energy: a drop from 2 to 1 uses half of
  // k_adapt_fall. The factor cannot exceed 1, and k_adapt_min sets the slowest rate.
  const float alpha =
      std::max(s->k_adapt_min, k * std::fabs(now - before) / std::max(before, now + kPowerGuard));
  pair->energy_l = smoothToward(pair->energy_l, energyL, alpha) + kPowerGuard;
  pair->energy_r = smoothToward(pair->energy_r, energyR, alpha) + kPowerGuard;
  pair->cross = smoothToward(pair->cross, cross, alpha) + kPowerGuard;

  // 3. Target matrix; powers relative to the left energy.
  float target[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  float v = 1.0f, ambient = 0.0f, directL = 0.0f, directR = 0.0f, centred = 0.0f;
  const float gd = s->direct_gain, ga = s->ambient_gain;
  if (flags & M2N_EXTRACT_ADAPTIVE) {
    // The limit of 30 dB either way keeps v, the right energy relative to the left, between 0.001
    // and 1000.
    const float differenceDb = std::min(
        30.0f, std::max(-30.0f, 10.0f * std::log10(pair->energy_r) - 10.0f * std::log10(pair->energy_l)));
    v = dbToPower(differenceDb);
    // A negative correlation is treated as none. The upper limit keeps det at 0.0396 * v or more,
    // so the covariance can be inverted even for identical channels.
    const float rho =
        std::min(0.98f, std::max(0.0f, pair->cross / std::sqrt(pair->energy_l * pair->energy_r)));
    const float c = rho * std::sqrt(v);
    const float det = v - c * c;
    // Smaller root of the characteristic equation of the matrix with diagonal 1 and v and
    // off-diagonal c. For v = 1 and rho = 0.6, det is 0.64, the square root 1.2 and ambient 0.4,
    // leaving 0.6 of direct power on each side.
    ambient = ((1.0f + v) - std::sqrt(std::max(0.0f, (1.0f + v) * (1.0f + v) - 4.0f * det))) / 2.0f;
    // Keeps directL and directR from going negative through rounding, which the square root of
    // their product relies on.
    ambient = std::min({ambient, 1.0f, v});
    directL = 1.0f - ambient;
    directR = v - ambient;
    const float balanceDb =
        10.0f * std::log10(directL + kPowerGuard) - 10.0f * std::log10(directR + kPowerGuard);
    // The weight falls quickly off centre: 0.25 dB of imbalance gives an angle of pi/4 and a
    // squared cosine of 0.5, and from 0.5 dB on it is 0.
    const double theta = std::min(kPi * std::fabs(balanceDb), kPi / 2.0);
    const double cosine = std::cos(theta);
    // The second factor favours mostly direct signals: with the default exponent of 10, a direct
    // share of 0.6 leaves only 0.006.
    centred = static_cast<float>(
        cosine * cosine *
        std::pow((directL + directR) / (v + 1.0f), static_cast<double>(s->direct_exponent)));
    if (flags & M2N_EXTRACT_FIXED_MATRIX) {
      // A signal equal in both channels comes out scaled by 1 + (gd - 1) = gd, while one present
      // in a single channel keeps its full gain there.
      target[1] = target[2] = gd - 1.0f;
    } else {
      // tll, tx and trr form the wanted covariance. In the example of v = 1 and rho = 0.6 with gd
      // = 0.251 and ga = 1, they are 0.551, 0.151 and 0.551, giving target entries of 0.719 on the
      // diagonal and -0.281 off it.
      const float tll = gd * directL + ga * ambient;
      const float tx = gd * std::sqrt(directL * directR);
      const float trr = gd * directR + ga * ambient;
      const float d = det + kPowerGuard;
      target[0] = (v * tll - c * tx) / d;
      target[1] = (v * tx - c * trr) / d;
      target[2] = (tx - c * tll) / d;
      target[3] = (trr - c * tx) / d;
    }
    // Overrides only the matrix. The ambient and direct powers computed above still feed the level
    // and decay gains.
    if (flags & M2N_EXTRACT_IDENTITY) {
      target[0] = target[3] = 1.0f;
      target[1] = target[2] = 0.0f;
    }
    // Limits each entry when a nearly singular covariance produces large values.
    for (float& t : target) t = std::min(1.5f, std::max(-1.0f, t));
  }

  // 4. Level gain target.
  const bool levelOn = (flags & (M2N_EXTRACT_LEVEL | M2N_EXTRACT_LEVEL_OFF)) == M2N_EXTRACT_LEVEL;
  float levelTarget = 1.0f;
  // M2N_EXTRACT_LEVEL_OFF wins over M2N_EXTRACT_LEVEL. When level control is off the target stays
  // 1 and the pair's smoothed powers are left as they are.
  if (levelOn) {
    if (flags & M2N_EXTRACT_ADAPTIVE) {
      const float inPower = v + 1.0f;
      // Direct power counts only as far as it is centred. With v = 1 and ambient = 0.4 at the
      // default gains, the output is about 0.8 against an input of 2, or -4 dB, which matches the
      // default target.
      const float outPower = (gd * centred) * (gd * centred) * (directL + directR) + 2.0f * ga * ga * ambient;
      pair->in_power = smoothWithJump(s, pair->in_power, inPower);
      pair->out_power = smoothWithJump(s, pair->out_power, outPower);
      const float gain = s->makeup * levelCorrection(s, pair);
      const float centrePower = (directL + directR) * centred;
      const float kc = centrePower > pair->centre_power ? s->k_power_rise : s->k_power_fall;
      pair->centre_power = smoothToward(pair->centre_power, centrePower, kc);
      // The default limit of -3 dB caps the centre power at 0.499 of the output power. The square
      // root below therefore stays real and lowers the gain by about 3 dB at most.
      pair->centre_power =
          std::min(pair->centre_power, (1.0f - dbToPower(s->centre_cut_limit)) * pair->out_power);
      levelTarget =
          gain * std::sqrt((pair->out_power - pair->centre_power) / (pair->out_power + kPowerGuard));
    } else {
      // Without an analysis the gain is constant: the default make-up of 8 dB and target of -4 dB
      // give 4 dB.
      levelTarget = s->makeup * dbToGain(s->level_target);
    }
  }

  // 5. Decay gain against the late reverberation.
  if (flags & M2N_EXTRACT_DECAY) {
    const float blockPower = (flags & M2N_EXTRACT_ADAPTIVE)
                                 ? gd * gd * (directL + directR) + 2.0f * ga * ga * ambient
                                 : pair->energy_l + pair->energy_r;
    const float w = m2n_decay_gain(&s->decay, &pair->history, blockPower);
    // Scaling the target rather than the samples lets the decay gain pass through the matrix
    // smoothing, so it cannot step at a frame border.
    for (float& t : target) t *= w;
  }

  // 6. Transient limiter target.
  const float limiterTarget =
      (flags & M2N_EXTRACT_LIMITER) ? m2n_limiter_target(&s->limiter, &pair->limiter, peak) : 1.0f;

  // 7. Per-entry matrix smoothing coefficients.
  float km[4];
  for (int i = 0; i < 4; ++i) {
    const float to = std::fabs(target[i]), from = std::fabs(pair->matrix[i]);
    // Rise and fall go by magnitude, so an entry moving from 0 to -0.5 counts as rising.
    const float base = to >= from ? s->k_matrix_rise : s->k_matrix_fall;
    float scaled = base;
    // Mode 2 scales the rate by the absolute distance and mode 1 by the relative one: going from
    // 0.2 to 0.1 gives factors of 0.1 and 0.5. Other modes use the plain coefficient.
    if (s->matrix_mode == 2)
      scaled = base * std::min(1.0f, std::fabs(to - from));
    else if (s->matrix_mode == 1)
      scaled = base * std::min(1.0f, std::fabs(to - from) / std::max(from, to + kPowerGuard));
    // The lower bound keeps a small remaining distance from stalling the glide.
    km[i] = std::max(s->k_matrix_min, scaled);
  }

  // 8. Limiter gain coefficient for the frame.
  const float kg = m2n_limiter_coefficient(&s->limiter, &pair->limiter, limiterTarget);

  // 9. Per sample: gains and matrix glide toward their targets. The glide
  // runs in double precision: with the slowest coefficients a float state
  // stops short of its target by about 1e-4.
  const double kRelease = s->limiter.k_release;
  double limiterGain = pair->limiter.gain;
  double levelGain = pair->level_gain;
  double m[4] = {pair->matrix[0], pair->matrix[1], pair->matrix[2], pair->matrix[3]};
  float* yl = out[0];
  float* yr = out[1];
  for (int n = 0; n < frame; ++n) {
    // Runs even with the limiter flag off; the target is then 1 and an earlier reduction fades out
    // smoothly.
    limiterGain = (1.0 - kg) * limiterGain + kg * limiterTarget;
    double level = 1.0;
    if (levelOn) {
      levelGain = (1.0 - kRelease) * levelGain + kRelease * levelTarget;
      level = levelGain;
    }
    for (int i = 0; i < 4; ++i) m[i] = (1.0 - km[i]) * m[i] + km[i] * target[i];
    const double g = limiterGain * level;
    // Both inputs are read before either output is written, so the output may overwrite the input
    // buffers.
    const double l = xl[n], r = xr[n];
    yl[n] = static_cast<float>(g * (m[0] * l + m[2] * r));
    yr[n] = static_cast<float>(g * (m[1] * l + m[3] * r));
  }
  // The end values become the starting point of the next frame, which keeps the gains continuous
  // across frames.
  pair->limiter.gain = static_cast<float>(limiterGain);
  pair->level_gain = static_cast<float>(levelGain);
  for (int i = 0; i < 4; ++i) pair->matrix[i] = static_cast<float>(m[i]);
}

// Applies the level gain in place, from powers supplied by the caller instead of the analysis. It
// shares the smoothed powers and level gain with m2n_extractor_process, which leaves them alone
// when run with M2N_EXTRACT_LEVEL_OFF; with level control active in both, one frame would advance
// them twice.
void m2n_extractor_level_match(const M2nExtractorState* state, M2nExtractorPair* pair, float* const* io,
                               float out_power, float in_power) {
  pair->in_power = smoothWithJump(state, pair->in_power, in_power);
  pair->out_power = smoothWithJump(state, pair->out_power, out_power);
  const float correction = (state->flags & M2N_EXTRACT_LEVEL) ? levelCorrection(state, pair) : 1.0f;
  // With M2N_EXTRACT_LEVEL clear the correction is 1, so the pair still glides to the make-up
  // gain.
  const float target = correction * state->makeup;
  const float k = state->limiter.k_release;
  float gain = pair->level_gain;
  for (int n = 0; n < state->frame; ++n) {
    gain = smoothToward(gain, target, k);
    io[0][n] *= gain;
    io[1][n] *= gain;
  }
  pair->level_gain = gain;
}
