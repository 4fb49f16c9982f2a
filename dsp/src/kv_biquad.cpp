// ==== Biquad designs: bilinear transform with prewarping ====
// Source: U. Zoelzer, "Digital Audio Signal Processing", 2nd ed., Wiley 2008,
// ch. 5 (Equalizers): the design tables for low-/high-pass, shelving and peak
// filters with K = tan(pi fc / fs). The low-pass forms are written with
// C = 1/K; the second-order shelves use A = sqrt(V0). Every cut form is the
// exact inverse of the boost of the same gain.

#include <cmath>
#include <type_traits>

#include "kv_biquad_internal.h"

namespace kv {

// Holding the corner at half the sample rate keeps the tangent's argument at or below pi/2, past
// which it would turn negative and break the designs. A NaN corner fails the comparison and also
// becomes half the rate. At fs_hz 48000 and fc_hz 12000 the result is tan(pi/4) = 1. Callers that
// take 1/K need fc_hz above 0.
double prewarped_corner(float fc_hz, float fs_hz) {
  const float nyquist = 0.5f * fs_hz;
  const float corner = fc_hz < nyquist ? fc_hz : nyquist;
  return std::tan(M_PI * static_cast<double>(corner) / static_cast<double>(fs_hz));
}

// damping is 1/Q. Multiplying by n makes the leading denominator coefficient 1, which is why it is
// not returned. The gain is 1 at 0 Hz and 0 at half the sample rate. With C = 1 and damping
// sqrt(2), n is about 0.2929, giving b = 0.2929, 0.5858, 0.2929, a1 = 0 and a2 = 0.1716.
SectionDesign lowpass_section(double C, double damping) {
  const double n = 1.0 / (C * C + damping * C + 1.0);
  return {n, 2.0 * n, n, 2.0 * n * (1.0 - C * C), n * (C * C - damping * C + 1.0)};
}

// Takes K itself, not 1/K. The numerator sums to 0, so a constant input decays to silence, while
// the gain at half the sample rate is 1.
SectionDesign highpass_section(double K, double damping) {
  const double n = 1.0 / (K * K + damping * K + 1.0);
  return {n, -2.0 * n, n, 2.0 * n * (K * K - 1.0), n * (K * K - damping * K + 1.0)};
}

// The gain is A * A at 0 Hz and 1 at half the sample rate, so A must be the square root of the
// wanted linear gain. D is 1/K, already adjusted by shelf_corner.
SectionDesign low_shelf_section(double D, double A, double damping) {
  const double h = 1.0 / (D * D + damping * D + 1.0);
  return {h * (A * A + damping * A * D + D * D), 2.0 * h * (A * A - D * D),
          h * (A * A - damping * A * D + D * D), 2.0 * h * (1.0 - D * D), h * (D * D - damping * D + 1.0)};
}

// The low shelf with b1 and a1 negated, which mirrors the frequency axis; D is therefore built
// from K instead of 1/K.
SectionDesign high_shelf_section(double D, double A, double damping) {
  const double h = 1.0 / (D * D + damping * D + 1.0);
  return {h * (A * A + damping * A * D + D * D), 2.0 * h * (D * D - A * A),
          h * (A * A - damping * A * D + D * D), 2.0 * h * (D * D - 1.0), h * (D * D - damping * D + 1.0)};
}

// Scaling D for a cut makes numerator and denominator trade places with those of the boost. First
// order, D = 1: +20 dB gives b = 5.5, 4.5 and a1 = 0; -20 dB uses D = 0.1 and gives b = 0.1818, 0
// and a1 = 0.8182, exactly 1 / (5.5 + 4.5 z^-1). gain must be the same value passed to the shelf
// function: the linear gain for first order, its square root for second.
double shelf_corner(double D, double gain, float gain_db) { return gain_db >= 0.0f ? D : gain * D; }

FirstOrderDesign lowpass_first(double C) {
  const double e = 1.0 / (C + 1.0);
  return {e, e, (1.0 - C) * e};
}

FirstOrderDesign highpass_first(double K) {
  const double e = 1.0 / (K + 1.0);
  return {e, -e, (K - 1.0) * e};
}

// Gain is the full linear value here, not its root: the response is gain at 0 Hz and 1 at half the
// sample rate.
FirstOrderDesign low_shelf_first(double D, double gain) {
  const double e = 1.0 / (D + 1.0);
  return {(gain + D) * e, (gain - D) * e, (1.0 - D) * e};
}

FirstOrderDesign high_shelf_first(double D, double gain) {
  const double e = 1.0 / (D + 1.0);
  return {(gain + D) * e, (D - gain) * e, (D - 1.0) * e};
}

// Designs stay in double until this point, so each coefficient is rounded to float just once.
void store(BiquadCoeffs* out, const SectionDesign& design) {
  out->b0 = static_cast<float>(design.b0);
  out->b1 = static_cast<float>(design.b1);
  out->b2 = static_cast<float>(design.b2);
  out->a1 = static_cast<float>(design.a1);
  out->a2 = static_cast<float>(design.a2);
}

}  // namespace kv

namespace {

// Zero b2 and a2 let first-order filters run through the same second-order loops.
void store_first(BiquadCoeffs* out, const kv::FirstOrderDesign& design) {
  kv::store(out, {design.b0, design.b1, 0.0, design.a1, 0.0});
}

double linear_gain(float gain_db) { return std::pow(10.0, gain_db / 20.0); }

// Runs the difference equation over count samples spaced stride apart; the
// state lives in locals for the block and is written back once.
template <typename Stride>
void run(const BiquadCoeffs* coeffs, BiquadState* state, const float* in, float* out, int count,
         Stride stride) {
  if (count <= 0) return;
  const float b0 = coeffs->b0, b1 = coeffs->b1, b2 = coeffs->b2, a1 = coeffs->a1, a2 = coeffs->a2;
  float x1 = state->x1, x2 = state->x2, y1 = state->y1, y2 = state->y2;
  // The product is formed in long, so a large count times stride does not overflow int where long
  // is wider. Count 3 with stride 2 visits indices 0, 2 and 4.
  for (long i = 0, end = static_cast<long>(count) * stride; i < end; i += stride) {
    // The input is read before out[i] is written, which allows in and out to be the same buffer.
    const float x = in[i];
    // Float addition depends on grouping; run_chain groups its terms identically so both paths
    // round alike. Keep the two expressions in step.
    const float y = ((b0 * x + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    out[i] = y;
  }
  *state = {x1, x2, y1, y2};
}

// Four lanes of single-precision values: the element operations round as
// the scalar ones do.
typedef float v4 __attribute__((vector_size(16)));

// The chain of S sections over L lanes, one lane per vector element; the
// sections of a sample are computed one after the other, so section s of
// sample i overlaps section s - 1 of sample i + 1. Lane l's section s has
// the coefficients coeffs[l * laneStride + s] (laneStride 0: one chain for all).
template <int S, int L>
void run_chain(const BiquadCoeffs* const* coeffs, int laneStride, BiquadState* const* states,
               const float* const* in, float* const* out, int count) {
  v4 b0[S], b1[S], b2[S], a1[S], a2[S], x1[S], x2[S], y1[S], y2[S];
  for (int s = 0; s < S; ++s) {
    // Clearing whole vectors leaves lanes from L upward with zero coefficients and state, so they
    // compute plain zeros.
    b0[s] = b1[s] = b2[s] = a1[s] = a2[s] = x1[s] = x2[s] = y1[s] = y2[s] = v4{};
    for (int l = 0; l < L; ++l) {
      // With S = 3 and lane 1, section 2 reads coeffs[5] when laneStride is 3 and coeffs[2] when
      // it is 0. The state index is states[5] either way, as memory is per lane.
      const BiquadCoeffs& c = *coeffs[l * laneStride + s];
      b0[s][l] = c.b0, b1[s][l] = c.b1, b2[s][l] = c.b2, a1[s][l] = c.a1, a2[s][l] = c.a2;
      const BiquadState& st = *states[l * S + s];
      x1[s][l] = st.x1, x2[s][l] = st.x2, y1[s][l] = st.y1, y2[s][l] = st.y2;
    }
  }
  for (int i = 0; i < count; ++i) {
    v4 x{};
    // Every lane's sample is gathered before any output of that index is stored, so lanes may be
    // processed in place.
    for (int l = 0; l < L; ++l) x[l] = in[l][i];
    for (int s = 0; s < S; ++s) {
      const v4 y = ((b0[s] * x + b1[s] * x1[s]) + b2[s] * x2[s]) - a1[s] * y1[s] - a2[s] * y2[s];
      x2[s] = x1[s];
      x1[s] = x;
      y2[s] = y1[s];
      y1[s] = y;
      // The section's output becomes the next section's input within the same sample, so the chain
      // adds no delay.
      x = y;
    }
    for (int l = 0; l < L; ++l) out[l][i] = x[l];
  }
  // Each lane and section needs its own state record; a shared one would keep just the last values
  // written.
  for (int s = 0; s < S; ++s)
    for (int l = 0; l < L; ++l) *states[l * S + s] = {x1[s][l], x2[s][l], y1[s][l], y2[s][l]};
}

template <int S>
void run_chain_lanes(const BiquadCoeffs* const* coeffs, int laneStride, BiquadState* const* states, int lanes,
                     const float* const* in, float* const* out, int count) {
  // Turns the run-time lane count into a template argument. Counts outside 1 to 3 land in the
  // four-lane case, so the range must be checked beforehand, as run_chains does.
  switch (lanes) {
    case 1:
      return run_chain<S, 1>(coeffs, laneStride, states, in, out, count);
    case 2:
      return run_chain<S, 2>(coeffs, laneStride, states, in, out, count);
    case 3:
      return run_chain<S, 3>(coeffs, laneStride, states, in, out, count);
    default:
      return run_chain<S, 4>(coeffs, laneStride, states, in, out, count);
  }
}

void run_chains(const BiquadCoeffs* const* coeffs, int sections, bool ownChains, BiquadState* const* states,
                int lanes, const float* const* in, float* const* out, int count) {
  // Out-of-range arguments return with outputs and states untouched.
  if (count <= 0 || sections < 1 || sections > KV_BIQUAD_CHAIN_MAX || lanes < 1 ||
      lanes > KV_BIQUAD_CHAIN_MAX)
    return;
  const int stride = ownChains ? sections : 0;
  switch (sections) {
    case 1:
      return run_chain_lanes<1>(coeffs, stride, states, lanes, in, out, count);
    case 2:
      return run_chain_lanes<2>(coeffs, stride, states, lanes, in, out, count);
    case 3:
      return run_chain_lanes<3>(coeffs, stride, states, lanes, in, out, count);
    default:
      return run_chain_lanes<4>(coeffs, stride, states, lanes, in, out, count);
  }
}

}  // namespace

extern "C" {

// All lanes share one chain: coeffs holds sections pointers, while states holds lanes * sections,
// grouped by lane.
void kv_biquad_run_chain(const BiquadCoeffs* const* coeffs, int sections, BiquadState* const* states,
                         int lanes, const float* const* in, float* const* out, int count) {
  run_chains(coeffs, sections, false, states, lanes, in, out, count);
}

// Each lane has its own chain, so coeffs also holds lanes * sections pointers in the order of
// states.
void kv_biquad_run_chains(const BiquadCoeffs* const* coeffs, int sections, BiquadState* const* states,
                          int lanes, const float* const* in, float* const* out, int count) {
  run_chains(coeffs, sections, true, states, lanes, in, out, count);
}

void kv_biquad_lp_butter(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  kv::store(out, kv::lowpass_section(1.0 / kv::prewarped_corner(fc_hz, fs_hz), M_SQRT2));
}

void kv_biquad_hp_butter(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  kv::store(out, kv::highpass_section(kv::prewarped_corner(fc_hz, fs_hz), M_SQRT2));
}

void kv_biquad_lp1(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  store_first(out, kv::lowpass_first(1.0 / kv::prewarped_corner(fc_hz, fs_hz)));
}

void kv_biquad_hp1(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  store_first(out, kv::highpass_first(kv::prewarped_corner(fc_hz, fs_hz)));
}

// Damping 1 means Q = 1, so the gain at the corner is 1 instead of the Butterworth 0.707.
void kv_biquad_lp_q1(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  kv::store(out, kv::lowpass_section(1.0 / kv::prewarped_corner(fc_hz, fs_hz), 1.0));
}

void kv_biquad_hp_q1(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  kv::store(out, kv::highpass_section(kv::prewarped_corner(fc_hz, fs_hz), 1.0));
}

// Linkwitz-Riley second order: the first-order record squared.
void kv_biquad_lp_lr2(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  // Squaring (e + e z^-1) / (1 + a z^-1) with a = (1 - C) e gives a1 = 2a and a2 = a * a. The
  // corner gain is one half.
  const double C = 1.0 / kv::prewarped_corner(fc_hz, fs_hz);
  const double e = 1.0 / (C + 1.0);
  kv::store(out, {e * e, 2.0 * e * e, e * e, 2.0 * e * (1.0 - C), e * e * (1.0 - C) * (1.0 - C)});
}

// At the corner this output is opposite in phase to kv_biquad_lp_lr2, so the two bands recombine
// flat by subtraction; adding them leaves a null there.
void kv_biquad_hp_lr2(BiquadCoeffs* out, float fc_hz, float fs_hz) {
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  const double e = 1.0 / (K + 1.0);
  kv::store(out, {e * e, -2.0 * e * e, e * e, 2.0 * e * (K - 1.0), e * e * (K - 1.0) * (K - 1.0)});
}

void kv_biquad_lowshelf1(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz) {
  const double g = linear_gain(gain_db);
  const double C = 1.0 / kv::prewarped_corner(fc_hz, fs_hz);
  store_first(out, kv::low_shelf_first(kv::shelf_corner(C, g, gain_db), g));
}

void kv_biquad_highshelf1(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz) {
  const double g = linear_gain(gain_db);
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  store_first(out, kv::high_shelf_first(kv::shelf_corner(K, g, gain_db), g));
}

void kv_biquad_lowshelf(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz) {
  // Dividing by 40 yields the square root of the linear gain: 12 dB gives A of about 1.995 and a
  // shelf gain of about 3.98.
  const double A = std::pow(10.0, gain_db / 40.0);
  const double C = 1.0 / kv::prewarped_corner(fc_hz, fs_hz);
  kv::store(out, kv::low_shelf_section(kv::shelf_corner(C, A, gain_db), A, M_SQRT2));
}

void kv_biquad_highshelf(BiquadCoeffs* out, float fc_hz, float gain_db, float fs_hz) {
  const double A = std::pow(10.0, gain_db / 40.0);
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  kv::store(out, kv::high_shelf_section(kv::shelf_corner(K, A, gain_db), A, M_SQRT2));
}

// Peak (s^2 + V s/q + 1) / (s^2 + s/q + 1) for a boost, its inverse for a cut.
void kv_biquad_peak(BiquadCoeffs* out, float fc_hz, float gain_db, float q, float fs_hz) {
  // Written as two negated comparisons so that a NaN gain, like 0 dB, yields the pass-through
  // record.
  if (!(gain_db > 0.0f) && !(gain_db < 0.0f)) {
    *out = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return;
  }
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  const double V = std::pow(10.0, std::fabs(gain_db) / 20.0);
  const double Kq = K / q;
  const bool boosting = gain_db > 0.0f;
  // A cut swaps the two widths, which inverts the boost. With K = 1, q = 1 and +20 dB, zeros = 10,
  // poles = 1 and d = 3, so b0 = 4, b2 = -2.667 and a2 = 0.333; the centre gain is 6.667 / 0.667 =
  // 10.
  const double zeros = boosting ? V * Kq : Kq;
  const double poles = boosting ? Kq : V * Kq;
  const double d = 1.0 + poles + K * K;
  const double b1 = 2.0 * (K * K - 1.0) / d;
  kv::store(out, {(1.0 + zeros + K * K) / d, b1, (1.0 - zeros + K * K) / d, b1, (1.0 - poles + K * K) / d});
}

void kv_biquad_run(const BiquadCoeffs* coeffs, BiquadState* state, const float* in, float* out, int count) {
  // The stride is a compile-time 1, so this instance of run is specialised for contiguous samples.
  run(coeffs, state, in, out, count, std::integral_constant<long, 1>());
}

// Filters one channel of interleaved audio: the caller offsets in and out to that channel, and
// both advance by the same stride.
void kv_biquad_run_strided(const BiquadCoeffs* coeffs, BiquadState* state, const float* in, float* out,
                           int count, int stride) {
  run(coeffs, state, in, out, count, static_cast<long>(stride));
}

}  // extern "C"
