// Spectral front upmix: defaults, set-up, derivation, reset and release.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

#include "levels_internal.h"
#include "m2n.h"
#include "spectral_internal.h"

using namespace m2n;

namespace {

// The trailing parentheses zero the array, and nothrow turns a failure into a null pointer and
// false instead of an exception.
template <typename T>
bool allocate(T*& p, int count) {
  p = new (std::nothrow) T[count]();
  return p != nullptr;
}

template <typename T>
void release(T*& p) {
  delete[] p;
  p = nullptr;
}

// Twice the smallest power of two that holds the frame: 480 gives bits = 9 and 1024 points, and so
// does 512.
int transformSize(int frame) {
  int bits = 0;
  while ((1 << bits) < frame) ++bits;
  return 1 << (bits + 1);
}

// The && chain stops at the first failure, so later pointers keep the null the caller set
// beforehand and m2n_spectral_free can release the partial set.
bool allocateBuffers(M2nSpectralBuffers* b, int frame, int size) {
  bool ok = allocate(b->window, frame) && allocate(b->bitrev, size) && allocate(b->costab, 5 * size / 4) &&
            allocate(b->fft_work, size) && allocate(b->frame, size);
  for (float*& spectrum : b->spectrum) ok = ok && allocate(spectrum, size);
  for (float*& bass : b->bass) ok = ok && allocate(bass, frame);
  for (float*& overlap : b->overlap) ok = ok && allocate(overlap, frame);
  for (float*& synthesis : b->synthesis) ok = ok && allocate(synthesis, size);
  return ok;
}

// A first-order section with a second-order one of Q 1 forms a third-order Butterworth filter; two
// equal second-order Butterworth sections form a fourth-order Linkwitz-Riley one. s->flags and
// s->fs must be set before the call.
void designBass(M2nSpectralState* s, float fc) {
  const float fs = s->fs;
  if (s->flags & M2N_SPECTRAL_BASS_FIRST_ORDER) {
    kv_biquad_lp1(&s->bass_lowpass[0], fc, fs);
    kv_biquad_lp_q1(&s->bass_lowpass[1], fc, fs);
    kv_biquad_hp1(&s->bass_highpass[0], fc, fs);
    kv_biquad_hp_q1(&s->bass_highpass[1], fc, fs);
  } else {
    for (int i = 0; i < 2; ++i) {
      kv_biquad_lp_butter(&s->bass_lowpass[i], fc, fs);
      kv_biquad_hp_butter(&s->bass_highpass[i], fc, fs);
    }
  }
  // Negating the numerator of one section flips the polarity of the whole low-pass; doing it in
  // both would cancel out. The coefficients were just designed afresh, so repeated calls do not
  // toggle the sign.
  if (s->flags & M2N_SPECTRAL_BASS_INVERT) {
    BiquadCoeffs& c = s->bass_lowpass[0];
    c.b0 = -c.b0;
    c.b1 = -c.b1;
    c.b2 = -c.b2;
  }
}

void designEqualiser(M2nSpectralState* s, const M2nSpectralParams* p) {
  for (int k = 0; k < M2N_SPECTRAL_EQ_SECTIONS; ++k) {
    const float f = p->eq_freq[k], g = p->eq_gain[k], q = p->eq_q[k];
    // q also picks the filter type, so the default second section (800 Hz, 3 dB, q 0) is a low
    // shelf.
    if (q < 0.1f)
      kv_biquad_lowshelf(&s->eq[k], f, g, s->fs);
    else if (q > 9.0f)
      kv_biquad_highshelf(&s->eq[k], f, g, s->fs);
    else
      kv_biquad_peak(&s->eq[k], f, g, q, s->fs);
    s->eq_on[k] = std::fabs(g) >= 0.1f;
  }
}

}  // namespace

void m2n_spectral_defaults(M2nSpectralParams* p) {
  *p = M2nSpectralParams{};
  p->flags = M2N_SPECTRAL_BASS_FIRST_ORDER | M2N_SPECTRAL_CENTRE_SECTION | M2N_SPECTRAL_CROSS_MAGNITUDE |
             M2N_SPECTRAL_PHASE_ALIGN | M2N_SPECTRAL_ENERGY_CORRECTION | M2N_SPECTRAL_CENTRE_FROM_SUM |
             M2N_SPECTRAL_MIX_AFTER | M2N_SPECTRAL_WINDOW_MIX | M2N_SPECTRAL_CENTRE_REAL_COHERENCE;
  p->direct_exponent = 1.5f;
  p->split_exponent_centre = 1.0f;
  p->split_exponent = 1.0f;
  p->bass_crossover = 105.0f;
  const float freq[M2N_SPECTRAL_EQ_SECTIONS] = {1500, 800, 1000, 1000, 1000, 1000, 1000, 1000};
  const float gain[M2N_SPECTRAL_EQ_SECTIONS] = {0, 3, 0, 0, 0, 0, 0, 0};
  const float q[M2N_SPECTRAL_EQ_SECTIONS] = {1.0f, 0.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f};
  std::copy(freq, freq + M2N_SPECTRAL_EQ_SECTIONS, p->eq_freq);
  std::copy(gain, gain + M2N_SPECTRAL_EQ_SECTIONS, p->eq_gain);
  std::copy(q, q + M2N_SPECTRAL_EQ_SECTIONS, p->eq_q);
  p->ambience_scale = 1.0f;
  p->centre_factor = 1.3f;
  p->window_mix = 0.3f;
  p->slow_rise = 200.0f;
  p->slow_fall = 20.0f;
  p->slow_floor = -20.0f;
  p->onset_ratio = 10.0f;
  p->stat_steady = 60.0f;
  p->stat_mode = 2;
  p->stat_fall = 20.0f;
  p->stat_min = 60.0f;
  p->stat_sensitivity = 2.0f;
  p->gain_mode = 2;
  p->gain_fall = 20.0f;
  p->gain_min = 40.0f;
  p->gain_sensitivity = 2.0f;
  p->extra_bass_gain = -10.0f;
}

int m2n_spectral_alloc(M2nSpectralState* state, M2nSpectralBuffers* buffers, const M2nSpectralParams* params,
                       int frame, float fs, int outputs) {
  // The negated comparison refuses a NaN rate too. Neither state nor buffers has been written at
  // this point.
  if (!(fs > 0.0f) || frame < 2 || frame > 4096) return M2N_BAD_PARAMETER;
  const int size = transformSize(frame);
  *state = M2nSpectralState{};
  state->half = size / 2;
  state->fs = fs;
  state->outputs = outputs;
  const int bands = m2n_spectral_band_edges(state->edge, state->half, fs);
  if (bands < 0) return bands;
  state->bands = bands;
  m2n_spectral_band_weights(state);

  *buffers = M2nSpectralBuffers{};
  if (!allocateBuffers(buffers, frame, size)) {
    m2n_spectral_free(buffers);
    return M2N_NO_MEMORY;
  }
  // The transform borrows these arrays from buffers, so state is usable only while they stay
  // allocated. kv_fft_init must precede m2n_spectral_init and m2n_spectral_reset, which read the
  // hop from the set-up.
  state->fft.window = buffers->window;
  state->fft.bitrev = buffers->bitrev;
  state->fft.costab = buffers->costab;
  kv_fft_init(&state->fft, frame, size, 2 * frame, 1);
  m2n_spectral_init(state, params);
  m2n_spectral_reset(state, buffers);
  return M2N_OK;
}

void m2n_spectral_init(M2nSpectralState* s, const M2nSpectralParams* p) {
  int flags = p->flags;
  float m = 0.0f;
  if (p->dry_mix >= 0.99f) {
    m = 1.0f;
    // BYPASS is added to the local copy, not to params, so a later call with a lower dry_mix drops
    // it again. MIX_AFTER or a centre level of 0.1 dB or more in magnitude prevents it.
    if (std::fabs(p->centre_level) < 0.1f && !(flags & M2N_SPECTRAL_MIX_AFTER)) flags |= M2N_SPECTRAL_BYPASS;
  } else if (p->dry_mix != 0.0f) {
    // A dry_mix of 0.5 gives 1 - 10^-0.5, about 0.68. Just below 0.99 the curve is still only
    // about 0.989, hence the separate case that sets exactly 1.
    m = static_cast<float>(1.0 - std::pow(10.0, -2.0 * p->dry_mix * p->dry_mix));
  }
  s->flags = flags;
  s->dry_mix = m;
  s->direct_exponent = p->direct_exponent;
  s->split_exponent_centre = p->split_exponent_centre;
  s->split_exponent = p->split_exponent;
  s->min_coherence = p->min_coherence;
  s->centre_gain = dbToGain(p->centre_gain);
  s->side_gain = (flags & M2N_SPECTRAL_BYPASS) ? 1.0f : dbToGain(p->side_gain);
  s->centre_level = (flags & M2N_SPECTRAL_MIX_AFTER) ? dbToGain(p->centre_level) : dbToPower(p->centre_level);
  s->output_gain = dbToGain(p->output_gain);
  s->extra_centre_gain = dbToGain(p->extra_centre_gain);
  s->extra_bass_gain = dbToGain(p->extra_bass_gain);
  designBass(s, p->bass_crossover);
  // A gain converted from dB is positive, so -1 can mark that none applies.
  s->centre_output_gain = std::fabs(p->centre_output) > 0.01f ? dbToGain(p->centre_output) : -1.0f;
  designEqualiser(s, p);

  s->ambience_scale = p->ambience_scale;
  s->centre_factor = p->centre_factor;
  s->window_mix = p->window_mix;
  const double binHz = static_cast<double>(s->fs) / (2.0 * s->half);
  // Stays at bands, meaning no band, when phase_from is at or above half the sample rate. At 48000
  // Hz and 1024 points a bin is 46.875 Hz, so 200 Hz selects the first band whose edge is at least
  // 5.
  s->phase_band = s->bands;
  for (int b = 0; b < s->bands; ++b) {
    if (s->edge[b] * binHz > p->phase_from) {
      s->phase_band = b;
      break;
    }
  }
  // The square roots turn power shares into amplitudes whose squares add to 1: a share of 0.25
  // gives 0.866 in front and 0.5 in the surrounds. The clamp keeps both roots real.
  const float share = std::min(std::max(p->surround_share, 0.0f), 1.0f);
  s->front_share = std::sqrt(1.0f - share);
  s->surround_share = std::sqrt(share);

  // Smoothing advances once per frame, so the step is the hop: 512 samples at 48000 Hz are about
  // 10.7 ms.
  const double step = s->fft.hop, fs = s->fs;
  s->k_slow_rise = timeCoefficient(p->slow_rise, step, fs);
  s->k_slow_fall = timeCoefficient(p->slow_fall, step, fs);
  s->slow_floor = dbToPower(p->slow_floor);
  s->onset_ratio = dbToPower(p->onset_ratio);
  s->k_stat_steady = timeCoefficient(p->stat_steady, step, fs);
  s->stat_mode = p->stat_mode;
  s->k_stat_rise = timeCoefficient(p->stat_rise, step, fs);
  s->k_stat_fall = timeCoefficient(p->stat_fall, step, fs);
  s->k_stat_min = timeCoefficient(p->stat_min, step, fs);
  s->stat_sensitivity = p->stat_sensitivity;
  s->gain_mode = p->gain_mode;
  s->k_gain_rise = timeCoefficient(p->gain_rise, step, fs);
  s->k_gain_fall = timeCoefficient(p->gain_fall, step, fs);
  s->k_gain_min = timeCoefficient(p->gain_min, step, fs);
  s->gain_sensitivity = p->gain_sensitivity;
}

void m2n_spectral_reset(const M2nSpectralState* s, M2nSpectralBuffers* b) {
  const int frame = s->fft.hop;
  for (float* overlap : b->overlap) std::fill(overlap, overlap + frame, 0.0f);
  const int n = s->bands;
  for (float* band : {b->p_ll, b->p_rr, b->x_re, b->x_im, b->slow}) std::fill(band, band + n, 0.0f);
  for (float* weights : b->weights) std::fill(weights, weights + n, 0.0f);
  std::fill(&b->bass_states[0][0], &b->bass_states[0][0] + 4, BiquadState{});
  std::fill(&b->highpass_states[0][0], &b->highpass_states[0][0] + 2 * M2N_SPECTRAL_OUTPUTS, BiquadState{});
  std::fill(b->eq_states, b->eq_states + M2N_SPECTRAL_EQ_SECTIONS, BiquadState{});
}

// delete[] accepts null and release nulls each pointer, so a partial set or a second call does no
// harm. The table pointers copied into state->fft are not cleared, so that state needs a new
// allocation before use.
void m2n_spectral_free(M2nSpectralBuffers* b) {
  release(b->window);
  release(b->bitrev);
  release(b->costab);
  release(b->fft_work);
  release(b->frame);
  for (float*& spectrum : b->spectrum) release(spectrum);
  for (float*& bass : b->bass) release(bass);
  for (float*& overlap : b->overlap) release(overlap);
  for (float*& synthesis : b->synthesis) release(synthesis);
}
