// Spectral front upmix: one frame of analysis, per-band decomposition and
// resynthesis.

#include <algorithm>
#include <cmath>

#include "m2n.h"
#include "samples_internal.h"
#include "spectral_internal.h"

using m2n::scaleSamples;

namespace {

// Added to denominators and used as a lower bound so that a silent band never divides by zero. It
// is still a normal number in single precision, so it survives the casts into the float states.
constexpr double kGuard = 1e-20;

// Indices into the weight arrays. U (from L) and T (from R) make output 0, V (from R) and W (from
// L) make output 1, and CL and CR make output 2.
enum { U = 0, W = 1, CL = 2, T = 3, V = 4, CR = 5 };

struct BandPowers {
  double left, right, cross_re, cross_im;
};

// Powers and cross-power L conj(R) of one band of the packed spectra. Band 0
// also holds the DC bin, the last band the Nyquist bin.
BandPowers bandPowers(const float* L, const float* R, int first, int end, bool withDc, bool withNyquist) {
  BandPowers p{0.0, 0.0, 0.0, 0.0};
  // Slots 0 and 1 of the packed spectrum hold the DC and Nyquist values. Both are real, so they
  // add nothing to the imaginary cross-power.
  if (withDc) {
    p.left += static_cast<double>(L[0]) * L[0];
    p.right += static_cast<double>(R[0]) * R[0];
    p.cross_re += static_cast<double>(L[0]) * R[0];
  }
  if (withNyquist) {
    p.left += static_cast<double>(L[1]) * L[1];
    p.right += static_cast<double>(R[1]) * R[1];
    p.cross_re += static_cast<double>(L[1]) * R[1];
  }
  float left = 0.0f, right = 0.0f, re = 0.0f, im = 0.0f;
  // Starts at bin 1 at the earliest, because the pair at bin 0 is DC and Nyquist rather than one
  // complex value.
  for (int k = std::max(first, 1); k < end; ++k) {
    const float lr = L[2 * k], li = L[2 * k + 1], rr = R[2 * k], ri = R[2 * k + 1];
    left += lr * lr + li * li;
    right += rr * rr + ri * ri;
    re += lr * rr + li * ri;
    im += li * rr - lr * ri;
  }
  p.left += left;
  p.right += right;
  p.cross_re += re;
  p.cross_im += im;
  return p;
}

// x^e; the exponents are mostly 1.
double power(double x, double e) { return e == 1.0 ? x : std::pow(x, e); }

// Statistics smoothing coefficient of one band (adaptive at onsets).
float statisticsCoefficient(const M2nSpectralState* s, double energy, double previous, double tracker) {
  float k = energy < previous ? s->k_stat_fall : s->k_stat_rise;
  // Mode 1 always adapts. Mode 2 adapts only while the energy exceeds onset_ratio times the slow
  // tracker.
  const bool adaptive = s->stat_mode == 1 || (s->stat_mode == 2 && energy > s->onset_ratio * tracker);
  if (adaptive) {
    // Change relative to the larger energy, so it is at most 1 before the sensitivity. Going from
    // 1 to 4 with sensitivity 1 gives 3 / 4, and k becomes 0.75 times the rise coefficient.
    const double change =
        s->stat_sensitivity * std::fabs(energy - previous) / std::max(previous, energy + kGuard);
    k = std::max(s->k_stat_min, static_cast<float>(k * std::min(change, 1.0)));
  } else if (s->stat_mode == 2) {
    // Outside an onset, mode 2 replaces the rise or fall choice made above.
    k = s->k_stat_steady;
  }
  return k;
}

/* The 2x2 decomposition of one band from its smoothed statistics, all
 * powers relative to the left power: level ratio r, coherence rho, ambient
 * power lambda (smaller eigenvalue of [[1, phi], [phi, r]]), direct powers,
 * their centre/side split and the six output weights solving
 * [[1, phi], [phi, r]] (own, cross) = (target with left, target with right). */
void bandWeights(const M2nSpectralState* s, int band, double pLL, double pRR, double xRe, double xIm,
                 double weights[M2N_SPECTRAL_WEIGHTS]) {
  const int flags = s->flags;
  const double gc = s->centre_gain, gs = s->side_gain, m = s->dry_mix, g2 = s->centre_level;
  // The magnitude ignores the phase between the inputs. The real part does not: a band in opposite
  // phase has a negative xRe, drops to the guard and ends at the minimum coherence.
  const double mu = (flags & M2N_SPECTRAL_CROSS_MAGNITUDE) && band >= s->phase_band
                        ? std::sqrt(xRe * xRe + xIm * xIm)
                        : std::max(kGuard, xRe);
  // Level difference limited to +-30 dB, as a power ratio.
  const double r = std::min(std::max(pRR / pLL, 1e-3), 1e3);
  const double a = std::sqrt(r);
  const double norm = std::sqrt(pLL * pRR);
  // With phi = rho * sqrt(r) the determinant is r * (1 - rho^2). The 0.98 cap keeps it near 0.04 r
  // or above, so the divisions by it stay bounded, provided min_coherence is no larger than the
  // cap.
  const double rho = std::max<double>(s->min_coherence, std::min(mu / norm, 0.98));
  const double phi = rho * a;
  const double det = r - phi * phi;
  const double detGuarded = std::max(kGuard, det);

  // Smaller root from trace 1 + r and determinant det. For r = 1 and rho = 0.5, det is 0.75 and
  // the root is (2 - sqrt(4 - 3)) / 2 = 0.5, before ambience_scale. The inner max absorbs a
  // slightly negative rounding result.
  double lambda =
      s->ambience_scale * ((1.0 + r) - std::sqrt(std::max(0.0, (1.0 + r) * (1.0 + r) - 4.0 * det))) / 2.0;
  lambda = std::min(std::max(lambda, 0.0), 1.0);
  // Ambience may exceed neither input's power, 1 on the left and r on the right. Otherwise a large
  // ambience_scale would make a direct power negative and the roots below invalid.
  lambda = std::min(lambda, r);
  const double dR = r - lambda, dL = 1.0 - lambda;

  const double de = s->direct_exponent;
  const double dLe = power(dL, de), dRe = power(dR, de);
  // Restores the sum after the exponent. With exponent 2, powers 0.8 and 0.4 become 0.64 and 0.16.
  // The factor 1.2 / 0.8 = 1.5 turns them into 0.96 and 0.24, which again add up to 1.2 but lie
  // further apart.
  const double sharpen = (dL + dR) / (dLe + dRe + kGuard);
  const double dLs = dLe * sharpen, dRs = dRe * sharpen;
  // The direct power both inputs share is the centre candidate, and centre_factor sets how much of
  // it is taken from each side.
  const double c = std::min(dLs, dRs);
  const double sL = std::max(kGuard, dLs - s->centre_factor * c),
               sR = std::max(kGuard, dRs - s->centre_factor * c);
  // The exponent depends on whether the centre outweighs both sides together. As with sharpen, the
  // scale below keeps the total of the three parts.
  const double e2 = c <= sL + sR ? s->split_exponent : s->split_exponent_centre;
  const double sLe = power(sL, e2), sRe = power(sR, e2), ce = power(c, e2);
  const double scale = (sL + sR + c) / (sLe + sRe + ce + kGuard);
  double sideL = scale * sLe, sideR = scale * sRe, centre = scale * ce;
  // Dry mix in the power domain: the sides move toward the unsplit direct powers while the centre
  // fades by 1 - m. With MIX_AFTER the samples are mixed in m2n_spectral_process instead.
  if (!(flags & M2N_SPECTRAL_MIX_AFTER)) {
    // Both sides read centre before it is scaled below, so the order matters. The term with g2 - 1
    // is negative for a centre level under 1, hence the floor.
    sideL = std::max(1e-4, (1.0 - m) * sideL + m * dL + m * (g2 - 1.0) * centre);
    sideR = std::max(1e-4, (1.0 - m) * sideR + m * dR + m * (g2 - 1.0) * centre);
    centre = centre * g2 * (1.0 - m);
  }

  // Equal weights on L and R. Their sum has the power 1 + r + 2 phi relative to the left, so the
  // root brings it to the centre power. The 0.032 floor is about -30 dB.
  if (flags & M2N_SPECTRAL_CENTRE_FROM_SUM) {
    // A plain sum of L and R depends on the real cross-power, so this option takes xRe even where
    // phi came from the magnitude.
    const double phiC = (flags & M2N_SPECTRAL_CENTRE_REAL_COHERENCE)
                            ? std::max<double>(s->min_coherence, std::min(xRe / norm, 0.98)) * a
                            : phi;
    weights[CL] = weights[CR] =
        1.41 * gc * std::max(0.032, std::sqrt(centre / std::max(kGuard, 1.0 + r + 2.0 * phiC)));
  } else {
    double targetL, targetR;
    const double ambience = 0.04512 * gc * gc * lambda;
    // The gain comes from the stronger direct power, which keeps the divisor away from zero, and
    // only that input's target gets the ambience share.
    if (dR < dL) {
      const double w = 1.41 * gc * gc * std::sqrt(centre / std::max(kGuard, dL));
      targetL = w * dL + ambience;
      targetR = w * std::sqrt(dL * dR);
    } else {
      const double w = 1.41 * gc * gc * std::sqrt(centre / std::max(kGuard, dR));
      targetL = w * std::sqrt(dL * dR);
      targetR = w * dR + ambience;
    }
    // Cramer's rule for the 2x2 system. With r = 1, phi = 0.5 and targets 0.75 and 0, the weights
    // are 1 and -0.5: the negative cross weight cancels what the other input has in common.
    weights[CL] = (r * targetL - phi * targetR) / detGuarded;
    weights[CR] = (targetR - phi * targetL) / detGuarded;
  }

  // Scales a weight pair so the output power reaches side + ambience, at most +3 dB.
  auto correctEnergy = [&](double& own, double& cross, double ownPower, double crossPower, double target) {
    if (!(flags & M2N_SPECTRAL_ENERGY_CORRECTION)) return;
    // Output power of the pair relative to the left input. The callers pass 1 for L and r for R,
    // in own and cross order.
    const double power = own * own * ownPower + 2.0 * own * cross * phi + cross * cross * crossPower;
    // The power ratio is held between 1 and 2, so the correction only ever raises the pair, by a
    // factor of at most about 1.41.
    const double f = std::sqrt(std::min(std::max(target / std::max(kGuard, power), 1.0), 2.0));
    own *= f;
    cross *= f;
  };
  if (flags & M2N_SPECTRAL_NO_CROSS_FEED) {
    // With no cross term the gain is the root of wanted power over input power. The left input has
    // power 1, so only V below divides by r. The limits are about -30 and +12 dB.
    weights[U] = gs * std::min(std::max(std::sqrt(sideL + lambda), 0.032), 4.0);
    weights[T] = 0.0;
    weights[V] = gs * std::min(std::max(std::sqrt((sideR + lambda) / std::max(kGuard, r)), 0.032), 4.0);
    weights[W] = 0.0;
  } else {
    const double gL = std::min(gs * gs * std::max(0.032, std::sqrt(sideL / std::max(kGuard, dL))), 4.0);
    // The output should match L in direct sound and ambience. Toward R only the direct part
    // counts, through sqrt(dL * dR), since ambience is modelled as uncorrelated between the
    // inputs.
    double targetL = gL * dL + gs * gs * lambda, targetR = gL * std::sqrt(dL * dR);
    weights[U] = (r * targetL - phi * targetR) / detGuarded;
    weights[T] = (targetR - phi * targetL) / detGuarded;
    correctEnergy(weights[U], weights[T], 1.0, r, sideL + lambda);

    const double gR = std::min(gs * gs * std::max(0.032, std::sqrt(sideR / std::max(kGuard, dR))), 4.0);
    targetL = gR * std::sqrt(dL * dR);
    targetR = gR * dR + gs * gs * lambda;
    // Same system as for U and T, but R is now the own input, so the second solution is the own
    // weight V.
    weights[W] = (r * targetL - phi * targetR) / detGuarded;
    weights[V] = (targetR - phi * targetL) / detGuarded;
    correctEnergy(weights[V], weights[W], r, 1.0, sideR + lambda);
  }
}

// Moves a stored weight toward a new one, faster for larger changes.
float smoothWeight(const M2nSpectralState* s, float stored, double target) {
  double o = stored;
  if (s->flags & M2N_SPECTRAL_NO_GAIN_SMOOTHING) {
    o = target;
  } else {
    // Compares magnitudes only. A flip from 0.5 to -0.5 counts as no change, so gain modes 1 and 2
    // then move at the minimum coefficient.
    const double change = std::fabs(std::fabs(target) - std::fabs(o));
    double k = std::fabs(target) >= std::fabs(o) ? s->k_gain_rise : s->k_gain_fall;
    // Mode 2 scales the coefficient by the absolute change, mode 1 by the change relative to the
    // larger magnitude. Other modes keep the plain rise or fall value.
    if (s->gain_mode == 2) k *= std::min(s->gain_sensitivity * change, 1.0);
    if (s->gain_mode == 1)
      k *= std::min(s->gain_sensitivity * change / std::max(std::fabs(o), std::fabs(target) + kGuard), 1.0);
    k = std::max<double>(s->k_gain_min, k);
    o = k * target + (1.0 - k) * o;
  }
  // The limits also hold with smoothing switched off.
  return static_cast<float>(std::min(std::max(o, -1.0), 1.5));
}

// Updates the statistics of each band from the two input spectra and derives its smoothed weights.
// Bands are contiguous: each starts where the last ended, and edge[band] is its exclusive end.
void analyse(const M2nSpectralState* s, M2nSpectralBuffers* b) {
  const float* L = b->spectrum[0];
  const float* R = b->spectrum[1];
  int first = 0;
  for (int band = 0; band < s->bands; ++band) {
    const int end = s->edge[band];
    const BandPowers p = bandPowers(L, R, first, end, band == 0, band == s->bands - 1);
    first = end;

    const double energy = p.left + p.right;
    float& tracker = b->slow[band];
    const float kSlow = energy > tracker ? s->k_slow_rise : s->k_slow_fall;
    tracker = static_cast<float>((1.0 - kSlow) * tracker + kSlow * energy + kGuard);
    // Keeps the tracker at slow_floor times the energy or above, which bounds how far a sudden
    // rise can exceed it. It must be current before statisticsCoefficient tests for an onset.
    tracker = static_cast<float>(std::max<double>(tracker, s->slow_floor * energy));

    // Read before the smoothing below overwrites both powers.
    const double previous = static_cast<double>(b->p_ll[band]) + b->p_rr[band];
    const double k = statisticsCoefficient(s, energy, previous, tracker);
    // All four statistics share one coefficient, so cross-power and powers keep the same time
    // weighting and their ratio stays a usable coherence. The guard keeps the powers above zero
    // for the divisions in bandWeights.
    auto smooth = [k](float& state, double value) {
      state = static_cast<float>((1.0 - k) * state + k * value + kGuard);
    };
    smooth(b->p_ll[band], p.left);
    smooth(b->p_rr[band], p.right);
    smooth(b->x_re[band], p.cross_re);
    smooth(b->x_im[band], p.cross_im);

    double weights[M2N_SPECTRAL_WEIGHTS];
    bandWeights(s, band, b->p_ll[band], b->p_rr[band], b->x_re[band], b->x_im[band], weights);
    for (int i = 0; i < M2N_SPECTRAL_WEIGHTS; ++i)
      b->weights[i][band] = smoothWeight(s, b->weights[i][band], weights[i]);
  }
}

// Fixed weights of the bypass and mute modes.
void overrideWeights(const M2nSpectralState* s, M2nSpectralBuffers* b) {
  // Overwrites the stored weights that smoothWeight starts from in the next frame, so with
  // smoothing on, leaving a mode glides away from these values. Bypass is applied first, so a mute
  // set together with it wins.
  const int n = s->bands, flags = s->flags;
  auto set = [&](int which, float value) { std::fill(b->weights[which], b->weights[which] + n, value); };
  if (flags & M2N_SPECTRAL_BYPASS) {
    set(U, 1.0f);
    set(T, 0.0f);
    set(W, 0.0f);
    set(V, 1.0f);
    set(CL, 0.0f);
    set(CR, 0.0f);
  }
  // Clears both weights of output 0, so the left mute silences an output and not the left input.
  if (flags & (M2N_SPECTRAL_MUTE_FRONT | M2N_SPECTRAL_MUTE_LEFT)) {
    set(U, 0.0f);
    set(T, 0.0f);
  }
  if (flags & (M2N_SPECTRAL_MUTE_FRONT | M2N_SPECTRAL_MUTE_RIGHT)) {
    set(W, 0.0f);
    set(V, 0.0f);
  }
  if (flags & M2N_SPECTRAL_MUTE_CENTRE) {
    set(CL, 0.0f);
    set(CR, 0.0f);
  }
}

/* Output spectrum of one output: Y[k] = own(k) X_own[k] + cross(k) X_cross[k]
 * with the band weights interpolated across the bins; the cross weight is
 * complex (phase-aligned to the own input) where phase alignment applies.
 * conjugate: the cross-power phase is taken as conj(L R*) (output 1). */
void synthesiseSpectrum(const M2nSpectralState* s, const M2nSpectralBuffers* b, const float* ownWeights,
                        const float* crossWeights, bool complexCross, bool conjugate, const float* own,
                        const float* cross, float* Y) {
  const int n = s->bands;
  float gOwn[M2N_SPECTRAL_MAX_BANDS], gRe[M2N_SPECTRAL_MAX_BANDS], gIm[M2N_SPECTRAL_MAX_BANDS];
  for (int band = 0; band < n; ++band) {
    gOwn[band] = ownWeights[band];
    gRe[band] = crossWeights[band];
    gIm[band] = 0.0f;
    // Turns the cross weight by the phase of L conj(R) without changing its size, which brings R
    // onto the phase of L. If L leads R by 90 degrees, the weight w becomes j w. Output 1 turns L
    // onto R and needs the conjugate.
    if (complexCross && band >= s->phase_band) {
      const float re = b->x_re[band], im = conjugate ? -b->x_im[band] : b->x_im[band];
      const float unit = 1.0f / std::sqrt(re * re + im * im + 1e-20f);
      gRe[band] = crossWeights[band] * re * unit;
      gIm[band] = crossWeights[band] * im * unit;
    }
  }
  auto bin = [&](int k, float wo, float wr, float wi) {
    const float ore = own[2 * k], oim = own[2 * k + 1], cre = cross[2 * k], cim = cross[2 * k + 1];
    Y[2 * k] = wo * ore + wr * cre - wi * cim;
    Y[2 * k + 1] = wo * oim + wr * cim + wi * cre;
  };
  // DC and Nyquist are real: a complex cross weight adds its real part.
  Y[0] = gOwn[0] * own[0] + gRe[0] * cross[0];
  Y[1] = gOwn[n - 1] * own[1] + gRe[n - 1] * cross[1];

  int band = 0;
  // Bins below the first interpolation start take the weights of their own band unchanged.
  for (int k = 1; k < s->first_centre; ++k) {
    while (k >= s->edge[band]) ++band;
    bin(k, gOwn[band], gRe[band], gIm[band]);
  }
  int centre = s->first_centre;
  // Interpolates between neighbouring band middles. direct_bands must be at least 1, because band
  // - 1 is read.
  for (band = s->direct_bands; band < n; ++band) {
    const int next = (s->edge[band - 1] + s->edge[band]) / 2;
    const float step = s->weight[band];
    for (int k = centre; k < next; ++k) {
      // The fraction already includes one step at the first bin: a step of 0.25 over four bins
      // gives 0.25, 0.5, 0.75 and 1.
      const float f = static_cast<float>(k - centre + 1) * step;
      bin(k, gOwn[band - 1] + f * (gOwn[band] - gOwn[band - 1]),
          gRe[band - 1] + f * (gRe[band] - gRe[band - 1]), gIm[band - 1] + f * (gIm[band] - gIm[band - 1]));
    }
    centre = next;
  }
  // Above the last band middle the weights stay constant. The lower limit of 1 protects the DC and
  // Nyquist slots written above.
  for (int k = std::max(centre, 1); k < s->half; ++k) bin(k, gOwn[n - 1], gRe[n - 1], gIm[n - 1]);
}

}  // namespace

// Processes one hop of N samples. Results are added to out, so the caller decides what it holds
// beforehand, while extra may be null. The settings in s are only read; all history lives in b,
// which therefore belongs to one stream.
void m2n_spectral_process(const M2nSpectralState* s, M2nSpectralBuffers* b, const float* const* prev,
                          const float* const* cur, float* const* out, float* const* extra) {
  const int N = s->fft.hop, flags = s->flags;
  const bool bass = flags & M2N_SPECTRAL_BASS;
  // One flag picks both the forward and the inverse transform, so their windows always match.
  const bool mixedWindow = flags & M2N_SPECTRAL_WINDOW_MIX;

  // Bass of the previous frame: it stays out of the analysis and is added
  // back in step with the synthesis.
  if (bass) {
    const bool silent[2] = {
        (flags & (M2N_SPECTRAL_MUTE_FRONT | M2N_SPECTRAL_NO_BASS | M2N_SPECTRAL_MUTE_LEFT)) != 0,
        (flags & (M2N_SPECTRAL_MUTE_FRONT | M2N_SPECTRAL_NO_BASS | M2N_SPECTRAL_MUTE_RIGHT)) != 0};
    const BiquadCoeffs* lowpass[2] = {&s->bass_lowpass[0], &s->bass_lowpass[1]};
    BiquadState* states[4] = {&b->bass_states[0][0], &b->bass_states[0][1], &b->bass_states[1][0],
                              &b->bass_states[1][1]};
    // The filters run even for a silenced channel and only their output is cleared, so their
    // states stay current for when the bass returns.
    kv_biquad_run_chain(lowpass, 2, states, 2, prev, b->bass, N);
    for (int c = 0; c < 2; ++c)
      if (silent[c]) std::fill(b->bass[c], b->bass[c] + N, 0.0f);
  }

  for (int c = 0; c < 2; ++c) {
    std::copy(prev[c], prev[c] + N, b->frame);
    std::copy(cur[c], cur[c] + N, b->frame + N);
    if (mixedWindow)
      kv_fft_forward_winmix(b->frame, b->spectrum[c], b->fft_work, s->window_mix, s->fft);
    else
      kv_fft_forward_win(b->frame, b->spectrum[c], b->fft_work, s->fft);
  }

  analyse(s, b);
  overrideWeights(s, b);

  const bool phaseAlign = (flags & M2N_SPECTRAL_CROSS_MAGNITUDE) && (flags & M2N_SPECTRAL_PHASE_ALIGN);
  const float* L = b->spectrum[0];
  const float* R = b->spectrum[1];
  // Scratch spectrum reused for each output. Spectra 0 and 1 must stay intact until the third one
  // is done.
  float* Y = b->spectrum[2];
  const float m = s->dry_mix, g2 = s->centre_level, gs = s->side_gain;
  for (int o = 0; o < M2N_SPECTRAL_OUTPUTS; ++o) {
    if (o == 0)
      synthesiseSpectrum(s, b, b->weights[U], b->weights[T],
                         phaseAlign && !(flags & M2N_SPECTRAL_NO_CROSS_FEED), false, L, R, Y);
    else if (o == 1)
      synthesiseSpectrum(s, b, b->weights[V], b->weights[W],
                         phaseAlign && !(flags & M2N_SPECTRAL_NO_CROSS_FEED), true, R, L, Y);
    else
      synthesiseSpectrum(s, b, b->weights[CL], b->weights[CR],
                         phaseAlign && !(flags & M2N_SPECTRAL_CENTRE_FROM_SUM), false, L, R, Y);

    float* y = b->synthesis[o];
    // The synthesis buffer holds 2 N samples. The tail saved last time goes into the first half
    // before the inverse runs, and afterwards the second half becomes the next tail.
    std::copy(b->overlap[o], b->overlap[o] + N, y);
    if (mixedWindow)
      kv_fft_inverse_winmix(Y, y, b->fft_work, s->window_mix, s->fft);
    else
      kv_fft_inverse_win(Y, y, b->fft_work, s->fft);
    std::copy(y + N, y + 2 * N, b->overlap[o]);
  }
  // The bass high-pass of the three outputs runs in step.
  if (bass) {
    const BiquadCoeffs* highpass[2] = {&s->bass_highpass[0], &s->bass_highpass[1]};
    BiquadState* states[2 * M2N_SPECTRAL_OUTPUTS];
    for (int o = 0; o < M2N_SPECTRAL_OUTPUTS; ++o)
      states[2 * o] = &b->highpass_states[o][0], states[2 * o + 1] = &b->highpass_states[o][1];
    // Filters in place, and only the finished N samples. The saved tails stay unfiltered, so no
    // sample passes the high-pass twice.
    kv_biquad_run_chain(highpass, 2, states, M2N_SPECTRAL_OUTPUTS, b->synthesis, b->synthesis, N);
  }

  for (int o = 0; o < M2N_SPECTRAL_OUTPUTS; ++o) {
    float* y = b->synthesis[o];
    if (extra) {
      if (o < 2) {
        // Takes the side gain back out, so extra does not depend on it. The small offset keeps the
        // factor finite at zero gain.
        const float unscale = 1.0f / (gs + 0.001f);
        for (int i = 0; i < N; ++i)
          extra[o][i] = y[i] * unscale + (bass ? b->bass[o][i] * s->extra_bass_gain : 0.0f);
      } else if (flags & M2N_SPECTRAL_EXTRA_CENTRE) {
        std::copy(y, y + N, extra[2]);
      } else {
        const float spread = 0.71f * s->extra_centre_gain / (s->centre_gain + 0.001f);
        // Adds to what the first two passes assigned, so the centre has to come last.
        for (int i = 0; i < N; ++i) {
          extra[0][i] += y[i] * spread;
          extra[1][i] += y[i] * spread;
        }
      }
    }

    if (o == 2 && (flags & M2N_SPECTRAL_MIX_AFTER)) {
      // With a centre level near 1 the dry input is blended in directly. It is prev and not cur,
      // because the synthesis lags by one hop. This scales everything already in out, including
      // what the caller put there.
      if (std::fabs(1.0f - g2) < 0.01f) {
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < N; ++i) out[c][i] = (1.0f - m) * out[c][i] + m * prev[c][i];
        scaleSamples(y, N, std::sqrt(1.0f - m));
      } else {
        // Splits the centre at nearly constant power. For m = 0.25 each front gets 0.355 g2 and
        // the centre keeps 0.866 g2, together about g2 squared. The fold reads y before it is
        // scaled.
        const float fold = 0.71f * std::sqrt(m) * g2;
        for (int c = 0; c < 2; ++c)
          for (int i = 0; i < N; ++i) out[c][i] += y[i] * fold;
        scaleSamples(y, N, std::sqrt(1.0f - m) * g2);
      }
    }
    // Only a centre with its own buffer is equalised. Sharing out[3] means it is folded into the
    // fronts at the end.
    if (o == 2 && (flags & M2N_SPECTRAL_CENTRE_SECTION) && out[2] && out[2] != out[3]) {
      if (s->centre_output_gain != -1.0f) scaleSamples(y, N, s->centre_output_gain);
      const BiquadCoeffs* sections[M2N_SPECTRAL_EQ_SECTIONS];
      BiquadState* states[M2N_SPECTRAL_EQ_SECTIONS];
      int count = 0;
      // Packs the enabled sections together, but each keeps the state of its own slot, so
      // switching one does not shift the history of the others.
      for (int k = 0; k < M2N_SPECTRAL_EQ_SECTIONS; ++k)
        if (s->eq_on[k]) sections[count] = &s->eq[k], states[count++] = &b->eq_states[k];
      for (int first = 0; first < count; first += KV_BIQUAD_CHAIN_MAX)
        kv_biquad_run_chain(sections + first, std::min(static_cast<int>(KV_BIQUAD_CHAIN_MAX), count - first),
                            states + first, 1, &y, &y, N);
    }
    if (o < s->outputs) {
      const bool addBass = o < 2 && bass;
      // The bass never passed through the weights, so the side gain is applied to it here.
      for (int i = 0; i < N; ++i) out[o][i] += y[i] + (addBass ? b->bass[o][i] * gs : 0.0f);
    }
  }

  if (std::fabs(s->output_gain - 1.0f) > 0.01f)
    for (int o = 0; o < s->outputs; ++o) scaleSamples(out[o], N, s->output_gain);

  // Runs last because the surrounds are copies of the finished fronts.
  if (out[3] && out[4]) {
    const float front = s->front_share, surround = s->surround_share;
    const bool centreInSurround = out[2] && out[2] == out[3];
    for (int i = 0; i < N; ++i) {
      // A shared centre must be read before out[3] is overwritten, and the surrounds must take the
      // fronts before those are scaled and given the centre.
      const float centre = centreInSurround ? 0.71f * out[3][i] : 0.0f;
      out[3][i] = surround * out[0][i];
      out[4][i] = surround * out[1][i];
      out[0][i] = front * out[0][i] + centre;
      out[1][i] = front * out[1][i] + centre;
    }
  }
}
