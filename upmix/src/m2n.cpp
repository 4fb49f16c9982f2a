// The engine's public interface: open, parameters, frame processing with the
// output pair post-mix, close.

#include "m2n.h"

#include <algorithm>
#include <new>

#include "base/latest_value.h"
#include "coded_params_internal.h"
#include "engine_internal.h"
#include "fpu_internal.h"
#include "levels_internal.h"
#include "samples_internal.h"

using namespace m2n;

namespace {

// The seven mutable pairs span outputs 0 to 13. The last five start at output 4 and also have
// gains, so post-mix pair k uses pair_mute[2 + k].
enum { kOutputPairs = 7, kPostMixPairs = 5 };

// Callers compare and store these records as laid out: 32-bit fields only.
static_assert(sizeof(M2nOpenConfig) == 10 * 4, "M2nOpenConfig layout");
static_assert(sizeof(M2nParams) == 72 * 4, "M2nParams layout");

}  // namespace

// Owns the five engine objects, each allocated on its own by m2n_open and released by
// releaseEngine. The gains are stored linear so that postMix needs no dB conversion per frame.
struct M2nHandle {
  M2nEngineParams* params;
  M2nCodedParams* coded;
  M2nSystem* system;
  M2nBuffers* buffers;
  M2nWorkspace* workspace;
  float scratch[2][M2N_MAX_FRAME]; /* the extra pair of 14-channel outputs */
  int output_format;
  int frame_size;
  float pair_extra_gain[kPostMixPairs]; /* linear */
  float pair_gain[kPostMixPairs];       /* linear */
  int pair_mute[kOutputPairs];
  float lfe_gain;                 /* linear */
  LatestValue<M2nParams> pending; /* from the posting thread to m2n_process */
};

namespace {

// Copes with a partly built handle: the pointers start out null and deleting null does nothing.
// m2n_free_buffers needs all three of its objects, so it runs before they are deleted. It can also
// meet objects that m2n_alloc has not filled, when another allocation failed.
void releaseEngine(M2nHandle* h) {
  if (h->system && h->buffers && h->workspace) m2n_free_buffers(h->system, h->buffers, h->workspace);
  delete h->params;
  delete h->coded;
  delete h->system;
  delete h->buffers;
  delete h->workspace;
  delete h;
}

// Guards the table lookups in m2n_open, which index arrays by layout code.
bool validLayout(int code) { return code >= 0 && code < M2N_LAYOUT_COUNT; }

// Output pairs the post-mix treats, by output layout: pair k covers outputs
// 4 + 2k and 5 + 2k.
bool postMixes(int layout, int pair) {
  // The >= tests depend on the numeric order of the layout codes, so adding or moving a layout
  // code changes which pairs are treated.
  switch (pair) {
    case 0:
      return layout == M2N_LAYOUT_4_0 || layout >= M2N_LAYOUT_5_1;
    case 1:
      return layout == M2N_LAYOUT_7_1 || layout >= M2N_LAYOUT_7_1_2;
    case 2:
      return layout >= M2N_LAYOUT_5_1_2;
    case 3:
      return layout == M2N_LAYOUT_5_1_4 || layout >= M2N_LAYOUT_7_1_4;
    default:
      return layout == M2N_LAYOUT_7_1_6;
  }
}

void silence(float* x, int n) { std::fill(x, x + n, 0.0f); }

void setBits(int& flags, int bits, bool on) { flags = on ? flags | bits : flags & ~bits; }

/* Output pair gains and mutes after the frame. The extra pair (outputs 14
 * and 15) is mixed into the other pairs where it exists: the handle's
 * scratch pair of 14-channel outputs or the caller's channels 14 and 15;
 * elsewhere it counts as silence. Pairs beyond the output count are left
 * alone. */
void postMix(const M2nHandle* h, float* const* out) {
  // The first two pairs have no pair gain or extra mix, so muting is all the loop below does. A
  // pair is touched when its second channel exists too.
  const int channels = h->system->map.output_channels, n = h->frame_size;
  for (int pair = 0; pair < 2; ++pair)
    if (h->pair_mute[pair] && 2 * pair + 1 < channels) {
      silence(out[2 * pair], n);
      silence(out[2 * pair + 1], n);
    }
  // With 14 channels, entries 14 and 15 point to the handle's scratch. With 15 channels half of
  // the pair is absent, so the extra mix is skipped.
  const bool extraPair = channels == 14 || channels >= 16;
  for (int pair = 0; pair < kPostMixPairs; ++pair) {
    // Pair 0 is outputs 4 and 5, pair 4 is outputs 12 and 13. The extra pair at 14 is therefore
    // never overwritten while later pairs still read it.
    const int k = 4 + 2 * pair;
    if (!postMixes(h->output_format, pair) || k + 1 >= channels) continue;
    const float gain = h->pair_gain[pair], extra = h->pair_extra_gain[pair];
    for (int c = 0; c < 2; ++c) {
      float* x = out[k + c];
      if (extraPair) {
        const float* e = out[14 + c];
        for (int i = 0; i < n; ++i) x[i] = gain * x[i] + extra * e[i];
      } else {
        scaleSamples(x, n, gain);
      }
    }
    // Muting comes after the mix so that the extra pair's share is silenced as well.
    if (h->pair_mute[2 + pair]) {
      silence(out[k], n);
      silence(out[k + 1], n);
    }
  }
  if (h->output_format >= M2N_LAYOUT_5_1) scaleSamples(out[3], n, h->lfe_gain);
}

}  // namespace

// config may be null, but params must not be. Config fields not assigned here keep the caller's
// values; m2n_open writes the channel counts and the frame size.
void m2n_default_params(M2nOpenConfig* config, M2nParams* params) {
  if (config) {
    config->input_format = M2N_LAYOUT_2_0;
    config->output_format = M2N_LAYOUT_7_1_6;
    // Zero selects the layout's own output count in m2n_open.
    config->output_count = 0;
    config->reserved[1] = 0;
    config->reserved[2] = 0;
    config->sample_rate = 48000.0f;
  }
  M2nParams& p = *params;
  // Clearing the whole record first leaves every field not set below at zero: trims at 0 dB, mutes
  // off and decay_override off.
  p = M2nParams{};
  p.enable = 1;
  p.center = 1.0f;
  p.depth = 0.5f;
  p.immersion = 0.5f;
  p.immersion_high = 0.5f;
  p.immersion_size = 0.5f;
  p.clarity = 0.3f;
  p.stereo_upmix = 1;
  p.clarity_tuning = 1;
  std::fill(p.er_ms, p.er_ms + M2N_ROOM_BANDS, kDefaultEarlyMs);
  std::copy(kDefaultLateGainDb, kDefaultLateGainDb + M2N_ROOM_BANDS, p.r_gain_dB);
  std::copy(kDefaultRt60Ms, kDefaultRt60Ms + M2N_ROOM_BANDS, p.r_rt60_ms);
  p.front_room_gain_dB = -2.0f;
  p.aux_room_gain_dB = -6.0f;
  p.height_room_gain_dB = 1.0f;
  p.clarity_lr2 = 1;
  p.spectral_split_mode = 2;
  p.spectral_split_Hz = 105.0f;
  p.trm_on = 1;
  std::fill(p.decay_exponent_a, p.decay_exponent_a + M2N_ROOM_BANDS, 1.5f);
  std::fill(p.decay_exponent_b, p.decay_exponent_b + M2N_ROOM_BANDS, 1.5f);
  std::fill(p.decay_floor_dB, p.decay_floor_dB + M2N_ROOM_BANDS, -12.0f);
}

// Validates, allocates, maps the channels, then applies the parameters. The handle is handed out
// as the last step, so it stays null on every failure, and config is written only once the
// allocations have succeeded.
int m2n_open(M2nHandle** handle, M2nOpenConfig* config, const M2nParams* params) {
  *handle = nullptr;
  if (!validLayout(config->input_format) || !validLayout(config->output_format)) return M2N_FAILED;
  const float fs = config->sample_rate;
  // Written as a negated range so that a NaN rate fails too.
  if (!(fs >= 44100.0f && fs <= 96000.0f)) return M2N_FAILED;
  // The scratch pair in the handle holds M2N_MAX_FRAME samples per channel, so a longer block
  // would overrun it.
  if (m2n_block_size(fs) > M2N_MAX_FRAME) return M2N_BAD_PARAMETER;
  const int layoutOutputs = kM2nOutputChannels[config->output_format];
  // A count of zero or less means the layout's own. For a layout with 12 outputs, 10 is refused
  // and 16 is accepted, provided M2N_MAX_OUTPUTS allows it.
  if (config->output_count > M2N_MAX_OUTPUTS ||
      (config->output_count > 0 && config->output_count < layoutOutputs))
    return M2N_FAILED;

  M2nHandle* h = new (std::nothrow) M2nHandle{};
  if (!h) return M2N_FAILED;
  h->params = new (std::nothrow) M2nEngineParams{};
  h->coded = new (std::nothrow) M2nCodedParams{};
  h->system = new (std::nothrow) M2nSystem{};
  h->buffers = new (std::nothrow) M2nBuffers{};
  h->workspace = new (std::nothrow) M2nWorkspace{};
  if (!h->params || !h->coded || !h->system || !h->buffers || !h->workspace) {
    releaseEngine(h);
    return M2N_NO_MEMORY;
  }

  M2nChannelMap& map = h->system->map;
  m2n_setup_channel_map(kM2nInputChannels[config->input_format], kM2nInputFormats[config->input_format],
                        layoutOutputs, kM2nOutputFormats[config->output_format], fs, h->params, &map);
  // Replaces the layout's count with the larger requested one. m2n_process_frame clears this many
  // outputs per frame, so the caller must supply a buffer for each.
  map.output_channels = std::max(layoutOutputs, config->output_count);
  const int result = m2n_alloc(h->params, h->system, h->buffers, h->workspace);
  if (result != M2N_OK) {
    releaseEngine(h);
    return result;
  }

  config->input_channels = kM2nInputChannels[config->input_format];
  config->output_channels = map.output_channels;
  config->frame_size = h->system->frame;
  config->sample_rate = fs;
  h->output_format = config->output_format;
  h->frame_size = h->system->frame;
  // Applied directly rather than through pending, since no other thread has the handle yet.
  m2n_set_params(h, params);
  *handle = h;
  return M2N_OK;
}

// Rewrites the engine parameters without a lock, so it must not overlap m2n_process on the same
// handle. Another thread should use m2n_post_params instead.
int m2n_set_params(M2nHandle* h, const M2nParams* p) {
  M2nEngineParams& e = *h->params;
  if (p->decay_override) {
    for (int k = 0; k < M2N_ROOM_BANDS; ++k) {
      M2nDecayParams& decay = e.clarity.decay[k];
      decay.exponent_a = p->decay_exponent_a[k];
      decay.exponent_b = p->decay_exponent_b[k];
      decay.floor = p->decay_floor_dB[k];
      decay.suppression = p->decay_suppression_dB[k];
    }
  } else {
    // Without the override the defaults are loaded again, so decay values from an earlier override
    // do not linger.
    m2n_clarity_defaults(nullptr, &e.clarity);
  }
  m2n_code_params(p, h->coded);
  m2n_apply_coded(h->coded, &e);

  // These three lines add to levels that m2n_apply_coded must have just rewritten; otherwise the
  // trims would pile up with each parameter update.
  e.output_level_dB += p->output_gain_dB;
  e.depth_level_dB += p->depth_trim_dB;
  e.immersion_level_dB += p->immersion_trim_dB;
  e.front_room_gain_dB = p->front_room_gain_dB;
  e.height_room_gain_dB = p->height_room_gain_dB;
  e.spectral_mix_dB = p->spectral_mix_dB;

  for (int k = 0; k < kPostMixPairs; ++k) {
    // 0 dB is a linear gain of 1, so switching the extra pair off needs an explicit linear zero.
    h->pair_extra_gain[k] = p->direct_off ? 0.0f : dbToGain(p->pair_extra_gain_dB[k]);
    h->pair_gain[k] = dbToGain(p->pair_gain_dB[k]);
  }
  std::copy(p->pair_mute, p->pair_mute + kOutputPairs, h->pair_mute);
  h->lfe_gain = dbToGain(p->lfe_gain_dB);
  setBits(e.flags, M2N_ENGINE_DIRECT_OFF, p->direct_off);
  setBits(e.flags, M2N_ENGINE_CLARITY_LR2, p->clarity_lr2);
  M2nSpectralParams& spectral = e.spectral;
  setBits(spectral.flags, M2N_SPECTRAL_CENTRE_SECTION, p->spectral_flag);
  setBits(e.multiband.flags, M2N_MULTIBAND_HF_LIMITER | M2N_MULTIBAND_LF_LIMITER, p->trm_on);

  // The same centre gain feeds two places: the input scaling and the spectral stage.
  e.center_input_gain_dB = p->center_gain_dB;
  spectral.centre_level = p->center_gain_dB;

  // Bass path of the front upmix by split mode.
  const int bass = M2N_SPECTRAL_BASS, firstOrder = M2N_SPECTRAL_BASS_FIRST_ORDER,
            invert = M2N_SPECTRAL_BASS_INVERT;
  // Mode 0 is the one case without the bass bit; values outside 0 to 3 set all three bits. The old
  // bits are cleared before merging, so nothing of the previous mode survives.
  int bassBits;
  switch (p->spectral_split_mode) {
    case 0:
      bassBits = firstOrder | invert;
      break;
    case 1:
      bassBits = bass;
      break;
    case 2:
      bassBits = bass | firstOrder;
      break;
    case 3:
      bassBits = bass | invert;
      break;
    default:
      bassBits = bass | firstOrder | invert;
      break;
  }
  spectral.flags = (spectral.flags & ~(bass | firstOrder | invert)) | bassBits;
  spectral.bass_crossover = p->spectral_split_Hz;

  // Must come last, because it takes the finished parameters over into the running system.
  m2n_init(h->params, h->system, 0);
  return M2N_OK;
}

// M2N_OK means the copy was handed over, not applied; m2n_process picks it up at the start of a
// frame.
int m2n_post_params(M2nHandle* handle, const M2nParams* params) {
  handle->pending.publish(*params);
  return M2N_OK;
}

void m2n_process(M2nHandle* h, const float* const* in, float* const* out) {
  FlushDenormals flush;
  // Taken before any audio work, so one frame runs with a single set of parameters.
  if (h->pending.take()) m2n_set_params(h, &h->pending.current());

  const int channels = h->system->map.output_channels;
  // The caller's pointer array need hold no more than the channel count, so the scratch pair is
  // added to a local copy.
  float* outputs[M2N_MAX_OUTPUTS] = {};
  std::copy(out, out + channels, outputs);
  if (channels == 14) {
    outputs[14] = h->scratch[0];
    outputs[15] = h->scratch[1];
  }
  // The frame must be processed first: it fills the extra pair that postMix then mixes into the
  // others.
  m2n_process_frame(h->system, h->buffers, h->workspace, in, outputs);
  postMix(h, outputs);
}

// No m2n_process or m2n_post_params call may be running or follow, as the handle itself is
// deleted.
void m2n_close(M2nHandle* handle) {
  if (handle) releaseEngine(handle);
}
