/* Test signals of the Testing page, made block by block on the audio
 * thread: noise, bursts, gliding tones and the channel filters. No
 * allocation, no locks, no system calls. */

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cal_internal.h"

// Produces test signals one block at a time. The two generator functions overwrite testSignalBlock
// from its start, so a block has to be consumed before the next call, while the channel filter
// works in place on the caller's samples. Noise is scaled first, then passes the fixed pink filter
// and a filter chosen by type; bursts are gated before that filtering, and tones bypass the
// filters. Filter memories and the burst counter live in the main buffers, whereas the random
// state and both tone states are file-level variables, so successive calls continue one signal
// without a seam.
float testSignalBlock[CAL_TEST_SIGNAL_BLOCK_LEN];

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kToneAmplitude = 0.39810717f; /* -8 dB */
constexpr float kUnitRms = 3.4641016f;        /* 2 sqrt(3): a uniform value of unit RMS */
// Indexed by noise type and applied before the filters, so these are levels of the raw noise and
// not of the filtered output. Type 7 is a tone and has no entry.
constexpr float kNoiseLevel[7] = {0.1f,        0.53703177f, 1.2956867f, 1.3031667f,
                                  0.53703177f, 0.53703177f, 1.3031667f};
constexpr float kBurstLevel[5] = {0.1f, 0.53703177f, 0.6878599f, 0.86099374f, 0.86099374f};

/* Uniform integers in [0, 2^31 - 1]: a 64-bit linear congruential generator
 * (D. E. Knuth's MMIX constants), its top 31 bits. Fixed start, so every
 * run of the program repeats the same noise. */
uint64_t g_random_state = 0x853c49e6748fea9bULL;

inline uint32_t nextRandom() {
  // The unsigned product wraps modulo 2^64, which is the modulus the generator relies on.
  g_random_state = g_random_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(g_random_state >> 33);
}

void writeNoise(float* out, int32_t count, float level) {
  // A uniform value one unit wide has RMS 1/sqrt(12) = 0.289, so the factor 2 sqrt(3) makes level
  // the RMS. Level 0.1 gives samples within about +-0.173.
  const float scale = level * kUnitRms;
  for (int32_t i = 0; i < count; ++i) {
    // The constant is 2^-31, which maps the integer to 0 .. 1 before it is centred on zero.
    out[i] = (static_cast<float>(nextRandom()) * 4.656612873077393e-10f - 0.5f) * scale;
  }
}

/* Gliding tone: smoothed frequency, glide factor per sample, ratio and phase. */
struct ToneState {
  float freq;
  // Multiplies ratio once per sample: above 1 the tone rises, below 1 it falls.
  float glide;
  float ratio;
  float phase;
  bool started;
};

// Unlike the gliding tone, a burst latches glide, top and base when it is armed, so changed
// parameters wait for the next burst.
struct ToneBurstState {
  float freq;
  float glide;
  float ratio;
  float top;
  float base;
  float phase;
};

// A glide of exactly 1 counts as neither rising nor falling, which makes the first call of tone()
// choose a direction.
constexpr ToneState kToneStart{1000.0f, 1.0f, 1.0f, 0.0f, false};
constexpr ToneBurstState kToneBurstStart{1000.0f, 1.0f, 1.0f, 2000.0f, 1000.0f, 0.0f};
ToneState g_tone = kToneStart;
ToneBurstState g_tone_burst = kToneBurstStart;

void runFixed(IirSosState* state, float* samples, int32_t count, const IirSosCoeffs& filter) {
  kv_iir_filterNf(state, samples, samples, count, filter);
}

// The coefficients are designed anew for each block while the state carries on, so a changed
// frequency takes effect at the next block.
void lowpass(BiquadState* state, float* samples, int32_t count, float fc, float fs) {
  BiquadCoeffs c;
  kv_biquad_lp_butter(&c, fc, fs);
  kv_biquad_run(&c, state, samples, samples, count);
}

void highpass(BiquadState* state, float* samples, int32_t count, float fc, float fs) {
  BiquadCoeffs c;
  kv_biquad_hp_butter(&c, fc, fs);
  kv_biquad_run(&c, state, samples, samples, count);
}

/* The band bandwidth_oct wide around fc: low-pass above, high-pass below. */
void bandpass(BiquadState* lp_state, BiquadState* hp_state, float* samples, int32_t count, float fc,
              float bandwidth_oct, float fs) {
  // Half the width goes to each side: 1000 Hz and one octave give edges near 1414 and 707 Hz.
  lowpass(lp_state, samples, count, fc * powf(2.0f, bandwidth_oct / 2.0f), fs);
  highpass(hp_state, samples, count, fc * powf(2.0f, -bandwidth_oct / 2.0f), fs);
}

/* Advances a phase by one sample of frequency f, kept within 0 .. 2 pi. */
inline float advancePhase(float phase, float f, float fs) {
  phase += kTwoPi * f / fs;
  // A single subtraction is enough as long as f stays below fs.
  return phase > kTwoPi ? phase - kTwoPi : phase;
}

void tone(float* out, int32_t count, float f0, float time_ms, float bandwidth_oct, float fs) {
  ToneState& t = g_tone;
  if (!t.started) {
    // Without this the first tone would slide in from the 1000 Hz of the start state.
    t.freq = f0;
    t.started = true;
  }
  if (bandwidth_oct < 0.02f) t.ratio = 1.0f;
  const float lo = powf(2.0f, -bandwidth_oct / 2.0f);
  // Keeps the upper end clear of fs/2; at 48000 Hz the cap is 21600 Hz.
  const float top = std::min(f0 * powf(2.0f, bandwidth_oct / 2.0f), 0.45f * fs);
  const float top_ratio = top / f0;
  const bool rising = t.glide > 1.0f && top_ratio > t.ratio;
  // The direction is tested once per block, so a falling ratio may pass lo by up to a block before
  // it turns. The rising side is held at top_ratio per sample.
  const bool falling = t.glide < 1.0f && t.ratio > lo;
  if (!rising && !falling) {
    /* Turn: one end of the band to the other in time_ms. */
    const float n = 0.001f * fs * time_ms;
    // The n-th root spreads the whole band over n samples. For one octave in 1000 ms at 48000 Hz,
    // n is 48000 and a rising glide is 2^(1/48000), about 1.0000144. A glide of 1 turns downwards
    // first.
    t.glide = t.glide >= 1.0f ? powf(lo * f0 / top, 1.0f / n) : powf(top / (lo * f0), 1.0f / n);
  }
  if (count <= 0) return;
  const float k = 50.0f / fs;
  for (int32_t i = 0; i < count; ++i) {
    out[i] = sinf(t.phase) * kToneAmplitude;
    // One-pole smoothing with a time constant of fs/50 samples, or 20 ms, so a new f0 or a turn
    // bends the pitch instead of making it jump.
    t.freq = (1.0f - k) * t.freq + k * f0 * t.ratio;
    t.phase = advancePhase(t.phase, t.freq, fs);
    t.ratio = std::min(t.ratio * t.glide, top_ratio);
  }
}

void toneBurst(CalBurstGenState* burst, float* out, int32_t count, float f0, float time_ms,
               float bandwidth_oct, float fs) {
  ToneBurstState& t = g_tone_burst;
  if (bandwidth_oct < 0.02f) t.ratio = 1.0f;
  bool silent = burst->tone_restart != 0;
  // While the flag is set this runs at the start of each block, so the parameters of the last
  // block before the burst begins are the ones it uses.
  if (burst->tone_restart != 0) {
    const float lo = powf(2.0f, -bandwidth_oct / 2.0f);
    const float start = lo * f0;
    t.top = std::min(f0 * powf(2.0f, bandwidth_oct / 2.0f), 0.45f * fs);
    t.glide = powf(t.top / start, 1.0f / (0.001f * fs * time_ms));
    t.ratio = lo;
    t.base = f0;
    t.phase = 0.0f;
    t.freq = start;
  }
  if (count <= 0) return;
  const float k = 50.0f / fs;
  const int32_t pause = static_cast<int32_t>(lroundf(0.3f * fs));
  for (int32_t i = 0; i < count; ++i) {
    // Counts during silence too; a negative value is the number of pause samples left. The noise
    // bursts use the same counter.
    const int32_t c = burst->counter++;
    /* A burst starts at the first zero crossing once the pause is over. */
    if (c >= 0 && std::fabs(sinf(t.phase)) < 0.1f) {
      burst->tone_restart = 0;
      silent = false;
    } else if (silent) {
      out[i] = 0.0f;
      // Skips the phase and ratio updates, so the tone waits at its starting point.
      continue;
    }
    out[i] = sinf(t.phase) * kToneAmplitude;
    t.freq = (1.0f - k) * t.freq + k * t.base * t.ratio;
    // The smoothed frequency lags behind its target, so the ratio is left free to run past the top
    // here. Held at the top, the frequency would only creep towards it.
    if (t.freq >= t.top) {
      burst->tone_restart = 1;
      silent = true;
      // At 48000 Hz this is -14400, which takes 0.3 s to count back to zero.
      burst->counter = -pause;
    }
    t.phase = advancePhase(t.phase, t.freq, fs);
    t.ratio *= t.glide;
  }
}

}  // namespace

// The random state, filter memories and burst counter are left as they are.
void cal_reset_tone_states(void) {
  g_tone = kToneStart;
  g_tone_burst = kToneBurstStart;
}

int cal_noisegenerator(int32_t type, int32_t count, float freq_hz, float time_ms, float bandwidth_oct) {
  if (type < 0 || type > 7 || count > CAL_TEST_SIGNAL_BLOCK_LEN) return CAL_ERR_INVALID;
  const CalState* state = cal_main_state();
  CalNoiseGenState* g = &cal_main_buffers()->noise;
  const float fs = state->fs;
  float* out = testSignalBlock;
  if (type == 7) {
    // Handled ahead of the table lookup, so the tone does not need one of the tabulated sample
    // rates.
    tone(out, count, freq_hz, time_ms, bandwidth_oct, fs);
    return CAL_OK;
  }
  writeNoise(out, count, kNoiseLevel[type]);
  if (type == 0) return CAL_OK;
  const CalFixedFilters* filters = cal_fixed_filters(fs);
  // Tested before the empty-block return, so an unsupported rate is reported even when count is
  // zero. The block then already holds unfiltered noise.
  if (filters == nullptr) return CAL_ERR_INVALID;
  if (count <= 0) return CAL_OK;
  runFixed(&g->pink, out, count, filters->pink);
  switch (type) {
    case 2:
      runFixed(&g->shape2, out, count, filters->shape2);
      break;
    case 3:
      runFixed(&g->shape3, out, count, filters->shape3);
      break;
    case 4:
      lowpass(&g->lp, out, count, freq_hz, fs);
      break;
    case 5:
      highpass(&g->hp, out, count, freq_hz, fs);
      break;
    case 6:
      bandpass(&g->band_lp, &g->band_hp, out, count, freq_hz, bandwidth_oct, fs);
      break;
    default:
      break;
  }
  return CAL_OK;
}

int cal_burstgenerator(int32_t type, int32_t count, float freq_hz, float time_ms, float bandwidth_oct) {
  if (type < 0 || type > 5 || count > CAL_TEST_SIGNAL_BLOCK_LEN) return CAL_ERR_INVALID;
  const float fs = cal_main_state()->fs;
  CalBurstGenState* g = &cal_main_buffers()->burst;
  float* out = testSignalBlock;
  if (type == 5) {
    toneBurst(g, out, count, freq_hz, time_ms, bandwidth_oct, fs);
    return CAL_OK;
  }
  const CalFixedFilters* filters = cal_fixed_filters(fs);
  if (count <= 0) return filters == nullptr ? CAL_ERR_INVALID : CAL_OK;

  const int32_t on = static_cast<int32_t>(lroundf(time_ms * 0.001f * fs));
  const int32_t off = static_cast<int32_t>(lroundf(0.3f * fs));
  writeNoise(out, count, kBurstLevel[type]);
  for (int32_t i = 0; i < count; ++i) {
    // The counter climbs to on, then jumps to -off; values 1 .. on let noise through. With 200 ms
    // at 48000 Hz, 9600 samples sound and the values -14400 .. 0 silence 14401.
    g->counter = g->counter < on ? g->counter + 1 : -off;
    if (g->counter < 1) out[i] = 0.0f;
  }
  if (filters == nullptr) return CAL_ERR_INVALID;
  /* The gate acts first, so the filters ring on into the silence. */
  runFixed(&g->pink, out, count, filters->pink);
  switch (type) {
    case 2:
      lowpass(&g->lp, out, count, freq_hz, fs);
      break;
    case 3:
      highpass(&g->hp, out, count, freq_hz, fs);
      break;
    case 4:
      bandpass(&g->band_lp, &g->band_hp, out, count, freq_hz, bandwidth_oct, fs);
      break;
    default:
      break;
  }
  return CAL_OK;
}

// Each channel has its own memories, and the band-pass has a pair apart from the single filters,
// so channels can be processed in turn. Types other than 1 to 3 leave the samples unchanged.
void cal_signalfilter(float* samples, int32_t type, int32_t count, int32_t channel, float freq_hz,
                      float bandwidth_oct) {
  if (channel < 0 || channel >= CAL_MAX_SPK || count <= 0) return;
  const float fs = cal_main_state()->fs;
  CalChannelFilterState* c = &cal_main_buffers()->channel;
  switch (type) {
    case 1:
      lowpass(&c->lp[channel], samples, count, freq_hz, fs);
      break;
    case 2:
      highpass(&c->hp[channel], samples, count, freq_hz, fs);
      break;
    case 3:
      bandpass(&c->band_lp[channel], &c->band_hp[channel], samples, count, freq_hz, bandwidth_oct, fs);
      break;
    default:
      break;
  }
}
