/*
 * Runs a multiband level processor: it measures a wide-band level, splits the input into up to
 * four bands, lets each band adjust its gain and sums the bands into the output. Allocation checks
 * the configuration, lays out the band buffers, then designs and resets the state. Later parameter
 * changes go through the init call alone, which leaves running detectors and filter memories as
 * they are. With detection and decay both off, processing shrinks to a copy with gains unless a
 * flag forces the full path.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "clarity_internal.h"
#include "levels_internal.h"
#include "m2n.h"
#include "samples_internal.h"

using namespace m2n;

namespace {

bool validBandCount(int count) { return count >= 1 && count <= M2N_CLARITY_MAX_BANDS; }

// b must be 0 to 3, the size of the local tables. With the automatic flag set, m2n_clarity_init()
// later replaces the knees, floor, gain and the level and norm times, while knee width, boost cap
// and limiter values stay as given here.
M2nClarityBandParams bandDefaults(int b) {
  const float gain[] = {-0.73f, 0.06f, -0.35f, -0.12f};
  const float kneeWidth[] = {2.18f, 4.84f, 4.84f, 5.39f};
  const float levelRise[] = {67.16f, 6.02f, 13.0f, 5.32f};
  const float levelFall[] = {146.15f, 282.72f, 277.86f, 184.32f};
  const float levelRiseLimit[] = {17.98f, 19.04f, 19.04f, 19.04f};
  const float normRise[] = {331.75f, 231.58f, 231.58f, 264.8f};
  const float normFall[] = {350.0f, 351.96f, 351.96f, 335.2f};
  M2nClarityBandParams p{};
  p.flags = M2N_CLARITY_BAND_MAPPING;
  p.gain = gain[b];
  p.floor = -73.51f;
  p.ceiling = 0.0f;
  p.knee_in = -48.39f;
  p.knee_out = -31.1f;
  p.knee_width = kneeWidth[b];
  p.level_rise = levelRise[b];
  p.level_fall = levelFall[b];
  p.level_rise_limit = levelRiseLimit[b];
  p.max_boost = 20.0f;
  p.limit_threshold = 0.0f;
  p.limit_knee = 6.0f;
  p.limit_rise = 0.0f;
  p.limit_fall = 80.0f;
  p.limit_rise_limit = 100.0f;
  p.norm_rise = normRise[b];
  p.norm_fall = normFall[b];
  p.norm_rise_limit = 20.0f;
  if (b == 0) p.reserved[0] = 5.0f;
  return p;
}

M2nDecayParams decayDefaults(int b) {
  return M2nDecayParams{
      0,    0.0f, kDefaultEarlyMs, kDefaultLateGainDb[b], kDefaultRt60Ms[b],     0.0f, -0.0f, 2.0f,
      1.0f, 1.2f, -10.0f,          b == 0 ? 10.0f : 0.0f, b == 0 ? 40.0f : 20.0f};
}

/* Automatic setting: both knees from the amount, the leveller's timing
 * fixed. At amount 1 the knees meet and the mapping is the identity. */
void applyAutomaticSetting(M2nClarityParams* p) {
  // Band 0 becomes the source for the four bands. The flag stays in the caller's params even if
  // the automatic flag is cleared later.
  p->flags |= M2N_CLARITY_BANDS_FROM_FIRST;
  // Amounts below 1/3 give a negative x and skip pow(), which returns NaN for a negative base with
  // a fractional exponent. With the defaults, amount 0.5 gives x = 0.25, and 0.25 to the power
  // 1.2176 is about 0.185. The knees then land near -27.3 dB in and -19.1 dB out, a lift of about
  // 8 dB.
  double x = 1.5 * p->amount - 0.5;
  if (x >= 0.0) x = std::pow(x, static_cast<double>(p->amount_exponent));
  const double y = 1.0 - x;
  double kneeIn, kneeOut;
  // The fixed input knee equals -48.39 * 0.5833333, so the two knees still coincide at x = 1 in
  // this mode.
  if (p->flags & M2N_CLARITY_AUTOMATIC_FIXED_KNEE) {
    kneeIn = -28.2275;
    kneeOut = (-31.1 * y - 48.39 * x) * 0.5833333;
  } else {
    kneeIn = (-48.39 * y - 39.745 * x) * 0.5833333;
    kneeOut = (-31.1 * y - 39.745 * x) * 0.5833333;
  }
  for (M2nClarityBandParams& band : p->band) {
    band.knee_in = static_cast<float>(kneeIn);
    band.knee_out = static_cast<float>(kneeOut);
    band.gain = 0.0f;
    band.floor = -43.166668f;
    band.level_rise = 6.0f;
    band.level_fall = 300.0f;
    band.level_rise_limit = 18.0f;
    band.norm_rise = 350.0f;
    band.norm_fall = 350.0f;
  }
  p->output_gain = 0.0f;
  p->detect_offset_2ch = 20.0f;
  p->detect_offset = 20.0f;
}

// Decay record of band k: bands 0, 2 and 3 may borrow record 1.
int decayRecordOf(int band, int flags) {
  if (band == 0 && !(flags & M2N_CLARITY_BAND0_OWN_DECAY)) return 1;
  if (band == 2 && !(flags & M2N_CLARITY_BAND2_OWN_DECAY)) return 1;
  if (band == 3 && !(flags & M2N_CLARITY_BAND3_OWN_DECAY)) return 1;
  return band;
}

int bandFlagsFrom(int stageFlags) {
  int flags = 0;
  if (stageFlags & M2N_CLARITY_PEAK_BAND_LEVEL) flags |= M2N_CLARITY_BAND_PEAK_LEVEL;
  if (stageFlags & M2N_CLARITY_WIDE_LEVEL_IN_BANDS) flags |= M2N_CLARITY_BAND_WIDE_LEVEL;
  if (stageFlags & M2N_CLARITY_PER_CHANNEL_GAIN) flags |= M2N_CLARITY_BAND_PER_CHANNEL;
  if (stageFlags & M2N_CLARITY_PEAK_CHANNEL_LEVEL) flags |= M2N_CLARITY_BAND_PEAK_CHANNEL;
  return flags;
}

// Wide-band detection level of the frame (before the 10^-6 scaling).
float wideBandLevel(M2nClarityState* s, float* const* in, float* const* work) {
  // Channels are either mixed first or measured one by one. Two identical channels quadruple the
  // sum of squares when mixed, but only double it when measured separately.
  const int frame = s->frame;
  const int flags = s->flags;
  const bool filtered = flags & M2N_CLARITY_SIDECHAIN;
  const bool peakMode = flags & M2N_CLARITY_DETECT_PEAK;
  float sum = 0.0f, largest = 0.0f;
  auto measure = [&](const float* signal) {
    for (int n = 0; n < frame; ++n) {
      const float sq = signal[n] * signal[n];
      sum += sq;
      largest = std::max(largest, sq);
    }
  };
  if (flags & M2N_CLARITY_DETECT_SUM) {
    float* mix = work[0];
    std::copy(in[0], in[0] + frame, mix);
    for (int c = 1; c < s->channels; ++c)
      for (int n = 0; n < frame; ++n) mix[n] += in[c][n];
    if (filtered) {
      // The mix has its own pair of filter memories, apart from the per-channel ones, and is
      // filtered in place in work[0], so the input stays intact for the crossover.
      kv_biquad_run(&s->sidechain_hp, &s->sidechain_sum_states[0], mix, mix, frame);
      kv_biquad_run(&s->sidechain_lp, &s->sidechain_sum_states[1], mix, mix, frame);
    }
    measure(mix);
  } else {
    if (filtered) {
      const BiquadCoeffs* sidechain[2] = {&s->sidechain_hp, &s->sidechain_lp};
      // Channels run in batches no larger than the chain accepts. For each lane the state pointers
      // alternate high-pass and low-pass, matching the order of the sidechain array.
      for (int first = 0; first < s->channels; first += KV_BIQUAD_CHAIN_MAX) {
        const int lanes = std::min(static_cast<int>(KV_BIQUAD_CHAIN_MAX), s->channels - first);
        BiquadState* states[2 * KV_BIQUAD_CHAIN_MAX];
        for (int l = 0; l < lanes; ++l) {
          states[2 * l] = &s->sidechain_hp_states[first + l];
          states[2 * l + 1] = &s->sidechain_lp_states[first + l];
        }
        kv_biquad_run_chain(sidechain, 2, states, lanes, in + first, work + first, frame);
      }
    }
    for (int c = 0; c < s->channels; ++c) measure(filtered ? work[c] : in[c]);
  }
  // The mean-square divisor is 24 N whatever the channel count.
  if (peakMode) return std::max(kPowerGuard, largest) * s->detect_offset * 0.01f;
  return (kPowerGuard + sum) / (24.0f * static_cast<float>(frame)) * s->detect_offset;
}

}  // namespace

void m2n_clarity_defaults(M2nClarityConfig* config, M2nClarityParams* params) {
  if (config) *config = M2nClarityConfig{48000.0f, 2, 512};
  if (!params) return;
  M2nClarityParams& p = *params;
  p.flags = M2N_CLARITY_DETECT | M2N_CLARITY_AUTOMATIC | M2N_CLARITY_DECAY | M2N_CLARITY_BYPASS_NET_GAIN |
            M2N_CLARITY_BAND0_OWN_DECAY | M2N_CLARITY_BAND2_OWN_DECAY | M2N_CLARITY_BAND3_OWN_DECAY |
            M2N_CLARITY_DECAY_KNEES | M2N_CLARITY_DECAY_STEADY | M2N_CLARITY_LINKWITZ_RILEY;
  p.amount = 0.5f;
  p.amount_exponent = 1.2176f;
  p.output_gain = -6.0f;
  p.bypass_gain = 0.0f;
  p.input_gain = 0.0f;
  p.band_count = 4;
  for (int& mute : p.band_mute) mute = 0;
  p.detect_offset_2ch = 0.0f;
  p.detect_offset = 0.0f;
  p.sidechain_hp = 80.0f;
  p.sidechain_lp = 8000.0f;
  p.crossover[0] = 90.0f;
  p.crossover[1] = 600.0f;
  p.crossover[2] = 4000.0f;
  for (int b = 0; b < M2N_CLARITY_MAX_BANDS; ++b) {
    p.band[b] = bandDefaults(b);
    p.decay[b] = decayDefaults(b);
  }
  // 0.5 is the neutral point, at which m2n_clarity_init() leaves both decay knees unscaled.
  p.knee_control = 0.5f;
}

int m2n_clarity_alloc(M2nClarityState** out, const M2nClarityConfig* config, M2nClarityParams* params) {
  const float fs = config->fs;
  // The negated range test also rejects a NaN rate.
  if (!(fs >= 44100.0f && fs <= 96000.0f)) return M2N_BAD_SAMPLE_RATE;
  // The state holds 16 channels and 4 bands.
  if (config->channels < 1 || config->channels > M2N_CLARITY_MAX_CHANNELS) return M2N_BAD_PARAMETER;
  if (!validBandCount(params->band_count)) return M2N_BAD_PARAMETER;
  M2nClarityState* state = new (std::nothrow) M2nClarityState();
  if (!state) return M2N_NO_MEMORY;

  const int frame = config->frame;
  const int bandFrames = M2N_CLARITY_MAX_BANDS * config->channels;
  // Room for four bands is taken whatever band_count says, so a later m2n_clarity_init() can raise
  // the count without new memory. Channel c of band b sits at index b * channels + c, which
  // m2n_clarity_process() relies on.
  state->band_memory = new (std::nothrow) float[static_cast<size_t>(bandFrames) * static_cast<size_t>(frame)];
  if (!state->band_memory) {
    delete state;
    return M2N_NO_MEMORY;
  }
  for (int k = 0; k < bandFrames; ++k) state->band_frames[k] = state->band_memory + k * frame;
  // The frame is passed as both length and hop, so each band works in one step per frame. This
  // call also stores the rate, hop and band index that the redesign in m2n_clarity_init() reads.
  for (int b = 0; b < M2N_CLARITY_MAX_BANDS; ++b)
    m2n_clarity_band_init(&params->band[b], config->channels, frame, frame, b, &state->bands[b], fs,
                          &state->detectors[b]);
  for (int k = 0; k < M2N_CLARITY_MAX_BANDS; ++k)
    m2n_decay_model_init(&state->decay[k], &state->histories[k][0], &params->decay[k], frame, fs);
  // These must be set before m2n_clarity_init(), which needs fs for the filter designs and
  // channels to pick the detection offset.
  state->fs = fs;
  state->channels = config->channels;
  state->frame = frame;
  state->flags = params->flags;
  m2n_clarity_init(state, params);
  m2n_clarity_reset(state);
  *out = state;
  return M2N_OK;
}

int m2n_clarity_init(M2nClarityState* state, M2nClarityParams* params) {
  // Tested before anything is written, so a refused call changes neither params nor state. With a
  // null state the call only expands the automatic setting in params.
  if (state && !validBandCount(params->band_count)) return M2N_BAD_PARAMETER;
  if (params->flags & M2N_CLARITY_AUTOMATIC) applyAutomaticSetting(params);
  if (!state) return M2N_OK;
  M2nClarityState* s = state;
  const int paramFlags = params->flags;

  int flags = paramFlags;
  // Above 0.99 the automatic mapping is practically the identity, so without decay the stage is
  // bypassed. The decision goes into the state's flags, and params keeps the caller's.
  if ((flags & M2N_CLARITY_AUTOMATIC) && params->amount > 0.99f && !(flags & M2N_CLARITY_DECAY))
    flags |= M2N_CLARITY_BYPASS;
  if (flags & M2N_CLARITY_BYPASS) flags &= ~(M2N_CLARITY_DETECT | M2N_CLARITY_DECAY);
  s->flags = flags;

  s->input_gain = dbToGain(params->input_gain);
  float outputDb = params->output_gain;
  // The net-gain flag takes the input gain off again: bypass 0 dB with input 6 dB gives an output
  // gain of -6 dB, so 0 dB in total.
  if (flags & M2N_CLARITY_BYPASS)
    outputDb = (paramFlags & M2N_CLARITY_BYPASS_NET_GAIN) ? params->bypass_gain - params->input_gain
                                                          : params->bypass_gain;
  s->output_gain = dbToGain(outputDb);
  s->detect_offset = dbToPower(s->channels == 2 ? params->detect_offset_2ch : params->detect_offset);

  kv_biquad_hp_butter(&s->sidechain_hp, params->sidechain_hp, s->fs);
  kv_biquad_lp_butter(&s->sidechain_lp, params->sidechain_lp, s->fs);
  m2n_crossover_design(&s->crossover, params->crossover, s->fs, flags & M2N_CLARITY_LINKWITZ_RILEY);

  s->band_count = params->band_count;
  std::memcpy(s->band_mute, params->band_mute, sizeof s->band_mute);

  for (int b = 0; b < M2N_CLARITY_MAX_BANDS; ++b) {
    M2nClarityBandParams source = params->band[(paramFlags & M2N_CLARITY_BANDS_FROM_FIRST) ? 0 : b];
    // The unity flag stays individual to each band even when band 0 supplies the other settings.
    source.flags =
        (source.flags & ~M2N_CLARITY_BAND_UNITY) | (params->band[b].flags & M2N_CLARITY_BAND_UNITY);
    m2n_clarity_band_coefs(&source, &s->bands[b]);
    // Flags are added after m2n_clarity_band_coefs() because it overwrites them. Without detection
    // each band is held at unity, and only the decay model can still change its gain.
    if (!(flags & M2N_CLARITY_DETECT)) s->bands[b].flags |= M2N_CLARITY_BAND_UNITY;
    s->bands[b].flags |= bandFlagsFrom(paramFlags);
  }

  for (int k = 0; k < M2N_CLARITY_MAX_BANDS; ++k) {
    // Scaling a copy keeps repeated calls from compounding the factors. At knee_control 0.75,
    // knee1 is multiplied by 0.75 and knee2 by 1.5; at 0.25, knee1 is unchanged and knee2 is
    // halved.
    M2nDecayParams decay = params->decay[decayRecordOf(k, paramFlags)];
    if (params->knee_control > 0.5f) decay.knee1 *= 1.5f - params->knee_control;
    decay.knee2 *= 2.0f * params->knee_control;
    decay.flags &= ~(M2N_DECAY_FIXED_KNEE | M2N_DECAY_SUPPRESSED_STEADY);
    if (!(paramFlags & M2N_CLARITY_DECAY_KNEES)) decay.flags |= M2N_DECAY_FIXED_KNEE;
    if (paramFlags & M2N_CLARITY_DECAY_STEADY) decay.flags |= M2N_DECAY_SUPPRESSED_STEADY;
    m2n_decay_model_design(&s->decay[k], &decay);
  }
  return M2N_OK;
}

// Clears signal memory only; filter designs, gains and the band count survive.
void m2n_clarity_reset(M2nClarityState* state) {
  for (int b = 0; b < M2N_CLARITY_MAX_BANDS; ++b)
    m2n_clarity_band_reset(&state->bands[b], &state->detectors[b]);
  std::memset(state->histories, 0, sizeof state->histories);
  std::memset(state->sidechain_hp_states, 0, sizeof state->sidechain_hp_states);
  std::memset(state->sidechain_lp_states, 0, sizeof state->sidechain_lp_states);
  std::memset(state->sidechain_sum_states, 0, sizeof state->sidechain_sum_states);
  std::memset(state->crossover_states, 0, sizeof state->crossover_states);
}

void m2n_clarity_free(M2nClarityState* state) {
  // band_memory is reached through the state, so it has to go first. A null state is accepted.
  if (state) delete[] state->band_memory;
  delete state;
}

// When bands are processed, in and out must not share memory, since out is zeroed before the
// crossover reads in. work is scratch space for the detector only.
void m2n_clarity_process(M2nClarityState* state, float* const* in, float* const* out, float* const* work) {
  M2nClarityState* s = state;
  const int frame = s->frame;
  const int channels = s->channels;
  const int flags = s->flags;

  // Gains within 0.01 of 1, about 0.09 dB, count as unity. Otherwise the caller's input buffers
  // themselves are scaled, ahead of detection and crossover.
  if (std::fabs(1.0f - s->input_gain) > 0.01f)
    for (int c = 0; c < channels; ++c) scaleSamples(in[c], frame, s->input_gain);

  const float wideLevel = (flags & M2N_CLARITY_DETECT) ? wideBandLevel(s, in, work) : kPowerGuard;

  if (!(flags & (M2N_CLARITY_DETECT | M2N_CLARITY_DECAY | M2N_CLARITY_PROCESS_ALWAYS))) {
    for (int c = 0; c < channels; ++c) std::copy(in[c], in[c] + frame, out[c]);
    // Repeating the reset on each copied frame makes the long-term levels and gains start afresh
    // when processing resumes.
    for (int b = 0; b < s->band_count; ++b) m2n_clarity_band_reset(&s->bands[b], &s->detectors[b]);
  } else {
    for (int c = 0; c < channels; ++c) std::fill(out[c], out[c] + frame, 0.0f);
    m2n_crossover_bands(&s->crossover, s->band_count, in, s->band_frames, channels, frame,
                        s->crossover_states);
    for (int b = 0; b < s->band_count; ++b) {
      float* const* band = &s->band_frames[b * channels];
      const M2nDecayModel* model = (flags & M2N_CLARITY_DECAY) ? &s->decay[b] : nullptr;
      m2n_clarity_band_process(&s->bands[b], &s->detectors[b], band, model, s->histories[b], band, wideLevel);
      // Muting comes after the band has run, so its detectors keep following the signal and
      // unmuting does not start cold.
      if (s->band_mute[b]) continue;
      for (int c = 0; c < channels; ++c)
        for (int n = 0; n < frame; ++n) out[c][n] += band[c][n];
    }
  }

  for (int c = 0; c < channels; ++c) scaleSamples(out[c], frame, s->output_gain);
}
