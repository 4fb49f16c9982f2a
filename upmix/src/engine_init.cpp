// Engine initialisation: gains, filters and stage set-up derived from the
// engine parameters, on open and on every parameter change.

#include <algorithm>
#include <cmath>

#include "engine_internal.h"
#include "levels_internal.h"

using namespace m2n;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Works on the magnitude, so cuts and boosts count alike: -0.04 dB is off, -2.5 dB is on.
bool audible(float gainDb) { return std::fabs(gainDb) >= 0.05f; }

// The coefficients are designed even when the gain is too small to matter; only the enabled flag
// differs.
M2nFilter peakFilter(const M2nPeakSpec& spec, float fs) {
  M2nFilter f{};
  kv_biquad_peak(&f.coeffs, spec.freq_Hz, spec.gain_dB, spec.q, fs);
  f.enabled = audible(spec.gain_dB);
  return f;
}

M2nFilter highShelf1(float hz, float db, float fs) {
  M2nFilter f{};
  kv_biquad_highshelf1(&f.coeffs, hz, db, fs);
  f.enabled = audible(db);
  return f;
}

/* Front balance: amplitude panning of a source at b degrees (clamped to
 * +-30) between loudspeakers at -30 and +30 degrees, gains in the ratio
 * sin(30 - b) : sin(30 + b) as in two-dimensional vector base amplitude
 * panning (V. Pulkki, "Virtual sound source positioning using vector base
 * amplitude panning", JAES 45(6), 1997), scaled so the powers sum to 2
 * (both gains 1 at b = 0). */
void deriveBalance(const M2nEngineParams* p, M2nSystem* s) {
  // The clamp keeps both sines at or above zero. They cannot vanish together, so the division
  // below is defined.
  const double b = std::min(std::max(static_cast<double>(p->balance_deg), -30.0), 30.0);
  const double s1 = std::sin((30.0 - b) * kPi / 180.0), s2 = std::sin((30.0 + b) * kPi / 180.0);
  // c is the left power out of a total of 2. For b = 10 the sines are 0.342 and 0.643, c is 0.441,
  // and the gains come to 0.664 left and 1.248 right. At b = 30 left is 0 and right 1.414.
  const double c = 2.0 * s1 * s1 / (s1 * s1 + s2 * s2);
  s->balance_left = static_cast<float>(std::sqrt(c));
  s->balance_right = static_cast<float>(std::sqrt(2.0 - c));
}

// Depth feed gains; without surround inputs part of the feed goes to the
// rear units by the side/rear balance.
void deriveDepthFeed(const M2nEngineParams* p, M2nSystem* s) {
  s->depth_gain = dbToGain(p->depth_level_dB);
  s->rear_share = 1.0f;
  if (!s->map.input_has_surround_pair) {
    // f is the ratio of the two powers the feed is split into. The constant used without side
    // outputs equals 10^0.98, the formula's value at -9.8 dB.
    const double f = s->map.output_has_side ? std::pow(10.0, -p->side_rear_balance_dB / 10.0) : 9.549926;
    // With f = 9.55, g is 1.346 and rear_share 0.324, which is 1/sqrt(f). The squares of g and g *
    // rear_share sum to 2, so the split keeps the total power.
    const double g = std::sqrt(2.0 * f / (f + 1.0));
    s->depth_gain = static_cast<float>(s->depth_gain * g);
    s->rear_share = static_cast<float>(std::sqrt(2.0 / (f + 1.0)) / g);
  }
  // Comes after the split because it must include the factor g already applied to depth_gain.
  s->feed_center_gain = dbToGain(p->feed_center_mix_dB) * s->depth_gain;
  const double c = std::pow(10.0, p->feed_balance_dB / 20.0);
  // The squares of both gains sum to 2: 0 dB gives 1 and 1, and 6 dB gives 0.634 left and 1.264
  // right.
  s->feed_balance_left = static_cast<float>(1.4142135 / std::sqrt(c * c + 1.0));
  s->feed_balance_right = static_cast<float>(c * s->feed_balance_left);
  s->side_feed_gain = dbToGain(p->side_feed_level_dB);
}

// Room-signal gains by class, normalised so their squares sum to 2.
void deriveRoomGains(const M2nEngineParams* p, M2nSystem* s) {
  const M2nChannelMap& map = s->map;
  double sum = 0.0;
  for (int k = 0; k < map.room_signals; ++k) {
    const int cls = map.room_class[k];
    double g = 1.0;
    // The height gain wins when a signal carries both class bits, and a signal with neither starts
    // at 1. The cut for present loudspeakers multiplies on top of either.
    if (cls & M2N_ROOM_HEIGHT)
      g = std::pow(10.0, p->height_room_gain_dB / 20.0);
    else if (cls & M2N_ROOM_FRONT)
      g = std::pow(10.0, p->front_room_gain_dB / 20.0);
    if (cls & M2N_ROOM_PRESENT) g *= std::pow(10.0, p->present_room_cut_dB / 20.0);
    s->room_gain[k] = static_cast<float>(g);
    sum += g * g;
  }
  // Four signals of gain 1 have a sum of 4 and are scaled by 0.707. The lower bound avoids a
  // division by zero when there are no room signals.
  const double norm = std::sqrt(2.0 / std::max(sum, 1e-20));
  for (int k = 0; k < map.room_signals; ++k) s->room_gain[k] = static_cast<float>(s->room_gain[k] * norm);
}

void deriveFilters(const M2nEngineParams* p, M2nSystem* s) {
  const float fs = p->sample_rate;
  kv_biquad_lowshelf(&s->extras_shelf.coeffs, p->extras_shelf_Hz, p->extras_shelf_dB, fs);
  s->extras_shelf.enabled = audible(p->extras_shelf_dB);
  s->feed_shelf = highShelf1(p->feed_shelf_Hz, p->feed_shelf_dB, fs);
  s->rear_shelf = highShelf1(p->rear_shelf_Hz, p->rear_shelf_dB, fs);
  s->room_shelf = highShelf1(p->room_shelf_Hz, p->room_shelf_dB, fs);
  for (int i = 0; i < M2N_PEAK_FILTERS; ++i) {
    s->feed_peak[i] = peakFilter(p->feed_peak[i], fs);
    s->room_peak[i] = peakFilter(p->room_peak[i], fs);
  }
  // The design frequency is limited separately from the enabled test: a setting of 20000 Hz
  // designs the filter at 18000 and leaves it off. The high-pass does the same at its lower end of
  // 20 Hz.
  kv_biquad_lp_butter(&s->center_lp.coeffs, std::min(p->center_lp_Hz, 18000.0f), fs);
  s->center_lp.enabled = p->center_lp_Hz <= 18000.0f;
  kv_biquad_hp_butter(&s->center_hp.coeffs, std::max(20.0f, p->center_hp_Hz), fs);
  s->center_hp.enabled = p->center_hp_Hz >= 20.0f;
  kv_biquad_lowshelf1(&s->tilt_low, p->tilt_low_Hz, p->tilt_low_dB, fs);
  kv_biquad_highshelf1(&s->tilt_high, p->tilt_high_Hz, p->tilt_high_dB, fs);
}

// The room input: pairs of system channels (left member first) under their
// group flags, when both members are present.
void buildRoomInput(const M2nEngineParams* p, M2nSystem* s) {
  struct Group {
    int left, right, flag;
    float gainDb;
  };
  const float front = p->front_room_input_dB, other = p->other_room_input_dB;
  const Group groups[] = {
      {M2N_SPK_FRONT_LEFT, M2N_SPK_FRONT_RIGHT, M2N_ENGINE_ROOM_FRONT, front},
      {M2N_SPK_SIDE_LEFT, M2N_SPK_SIDE_RIGHT, M2N_ENGINE_ROOM_SURROUND, other},
      {M2N_SPK_REAR_LEFT, M2N_SPK_REAR_RIGHT, M2N_ENGINE_ROOM_SURROUND, other},
      {M2N_SPK_TOP_FRONT_LEFT, M2N_SPK_TOP_FRONT_RIGHT, M2N_ENGINE_ROOM_HEIGHT, other},
      {M2N_SPK_TOP_MIDDLE_LEFT, M2N_SPK_TOP_MIDDLE_RIGHT, M2N_ENGINE_ROOM_HEIGHT, other},
      {M2N_SPK_TOP_REAR_LEFT, M2N_SPK_TOP_REAR_RIGHT, M2N_ENGINE_ROOM_HEIGHT, other},
  };
  int count = 0;
  for (const Group& g : groups) {
    const int left = m2n_system_channel_of(&s->map, g.left), right = m2n_system_channel_of(&s->map, g.right);
    // A group is taken whole or not at all. The count moves only for complete pairs, so the list
    // has no gaps and left and right keep alternating.
    if (!(p->flags & g.flag) || left < 0 || right < 0) continue;
    const float gain = dbToGain(g.gainDb);
    s->room_pair[count] = left;
    s->room_pair_gain[count++] = gain;
    s->room_pair[count] = right;
    s->room_pair_gain[count++] = gain;
  }
  // The reader stops at this -1, which needs the extra element of room_pair. With no group
  // selected it lands in the first entry and the list is empty.
  s->room_pair[count] = -1;
}

// Reads s->flags, which m2n_init must have set before. Two gains of 0.71 have squares summing to
// about 1, so splitting a surround keeps its power; without the split the rear path gets 0.
void setSideSplit(M2nSystem* s) {
  const bool split = s->flags & M2N_ENGINE_SIDE_SPLIT;
  for (M2nDirectPath* d = s->map.direct; d->source >= 0; ++d) {
    if (d->kind == M2N_DIRECT_SPLIT_OWN) d->gain = split ? 0.71f : 1.0f;
    if (d->kind == M2N_DIRECT_SPLIT_REAR) d->gain = split ? 0.71f : 0.0f;
  }
}

void initSpectral(M2nEngineParams* p, M2nSystem* s, bool enabled) {
  M2nSpectralParams& sp = p->spectral;
  // sp refers to the caller's record, so this value persists there after the call.
  if (s->map.out_center < 0) sp.dry_mix = 1.0f;
  sp.flags = (sp.flags & ~(M2N_SPECTRAL_MUTE_FRONT | M2N_SPECTRAL_MUTE_CENTRE | M2N_SPECTRAL_MUTE_LEFT |
                           M2N_SPECTRAL_MUTE_RIGHT)) |
             M2N_SPECTRAL_MIX_AFTER | M2N_SPECTRAL_EXTRA_CENTRE;
  sp.extra_centre_gain = -120.0f;
  sp.extra_bass_gain = p->spectral_level2_dB;
  m2n_spectral_init(&s->spectral, &sp);
  // Has to follow m2n_spectral_init, so that the override is not lost. Only the state is changed
  // here; p->spectral keeps its settings for a later call with the engine enabled.
  if (!enabled) {
    // Disabled: the stage passes its inputs through, one frame late.
    s->spectral.dry_mix = 1.0f;
    s->spectral.front_share = 1.0f;
    s->spectral.surround_share = 0.0f;
  }
}

void initClarity(M2nEngineParams* p, M2nSystem* s, bool enabled) {
  M2nClarityParams& cp = p->clarity;
  cp.flags |= M2N_CLARITY_PER_CHANNEL_GAIN;
  if (s->flags & M2N_ENGINE_CLARITY_LR2)
    cp.flags |= M2N_CLARITY_LINKWITZ_RILEY;
  else
    cp.flags &= ~M2N_CLARITY_LINKWITZ_RILEY;
  const int flags = cp.flags;
  // The bypass bit is raised just for the init call. Afterwards the caller's own bypass setting is
  // put back, so disabling the engine leaves no trace in the parameters.
  if (!enabled) cp.flags |= M2N_CLARITY_BYPASS;
  m2n_clarity_init(s->clarity, &cp);
  cp.flags = (cp.flags & ~M2N_CLARITY_BYPASS) | (flags & M2N_CLARITY_BYPASS);
}

void initAmbience(M2nEngineParams* p, M2nSystem* s) {
  M2nMultibandParams& mp = p->multiband;
  const int flags = mp.flags;
  // The multiband stage is initialised with adaptation and level control off, then the caller's
  // flags are restored.
  mp.flags = (flags & ~M2N_MULTIBAND_ADAPTIVE) | M2N_MULTIBAND_LEVEL_OFF;
  m2n_multiband_init(s->multiband, &mp);
  mp.flags = flags;

  const int extractorFlags = p->extractor.flags;
  // With these flags m2n_extractor_process keeps an identity target and a level gain of 1, leaving
  // the decay gain and limiter to act. The second set follows the parameters unchanged.
  s->extractor_flags[0] = (extractorFlags & ~M2N_EXTRACT_ADAPTIVE) | M2N_EXTRACT_LEVEL_OFF;
  s->extractor_flags[1] = extractorFlags;
  m2n_extractor_derive(&p->extractor, &s->extractor);
}

void initRoom(const M2nEngineParams* p, M2nSystem* s) {
  M2nRoomParams& rp = s->room_params;
  rp.pre_scale = p->room_predelay_scale;
  rp.loop_scale = p->room_loop_scale;
  // Converts the linear gains back to dB: 0.707 with a room level of -8 dB gives about -11 dB. The
  // small addend keeps the logarithm finite for a gain of 0.
  for (int j = 0; j < s->room.channels; ++j)
    rp.gain[j] = static_cast<float>(20.0 * std::log10(s->room_gain[j] + 1e-20) + p->room_level_dB);
  m2n_room_init(&rp, &s->room);
}

}  // namespace

void m2n_init(M2nEngineParams* p, M2nSystem* s, int full) {
  // The record is marked enabled whatever the caller asked for. Disabling works through zero feed
  // gains, a spectral pass-through and the clarity bypass instead.
  s->flags = p->flags | M2N_ENGINE_ENABLED;
  const bool enabled = p->flags & M2N_ENGINE_ENABLED;
  s->input_scale = 1000.0f * dbToGain(p->input_gain_dB);
  deriveBalance(p, s);
  s->center_input_gain = dbToGain(p->center_input_gain_dB);
  deriveDepthFeed(p, s);
  deriveRoomGains(p, s);
  s->immersion_gain = dbToGain(p->immersion_level_dB);
  // The 0.001 undoes the factor of 1000 in input_scale. When disabled, the output level is ignored
  // but the input gain still applies.
  s->output_scale = enabled ? 0.001f * dbToGain(p->output_level_dB) : 0.001f;
  deriveFilters(p, s);
  // Without full, the existing list stays with its gains, so changes to the room input levels or
  // group flags take effect only on a full call.
  if (full) buildRoomInput(p, s);
  setSideSplit(s);

  initSpectral(p, s, enabled);
  // These gains were derived above, so clearing them must come after deriveDepthFeed and the
  // immersion gain.
  if (!enabled) {
    // The generated feeds add silence; the direct paths still run.
    s->depth_gain = 0.0f;
    s->feed_center_gain = 0.0f;
    s->side_feed_gain = 0.0f;
    s->immersion_gain = 0.0f;
  }
  initClarity(p, s, enabled);
  initAmbience(p, s);
  initRoom(p, s);

  // Each of the three centre mixes is lowered by a further 3 dB; the default pair mix of -12 dB is
  // applied at -15 dB.
  s->pair_center_mix = dbToGain(p->pair_center_mix_dB - 3.0f);
  s->band_center_mix = dbToGain(p->band_center_mix_dB - 3.0f);
  s->spectral_mix = dbToGain(p->spectral_mix_dB - 3.0f);
}
