/*
 * Applies one smoothed gain to all channels of an audio block, set from their level by a
 * compressor followed by a limiter. Initialisation stores the rate and step sizes that the
 * settings are converted with, so it comes before processing. Each block runs in hops: the level
 * is measured, optionally normalised and held, and turned into a target that the gain approaches
 * sample by sample. A long-term level, updated after the last hop, feeds the next block. Meter
 * extremes collect in a ring of atomic slots that the query reduces to decibels.
 */
#include "kv_dyn.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr float kTiny = 1e-20f;
constexpr float kFloorLevel = 1e-10f;
constexpr int kUpdatesPerSlot = 7;
constexpr auto kRelaxed = std::memory_order_relaxed;

/* One-pole coefficient reaching 1 - 1/e after `ms` at `per` samples per
 * step; 1 (no smoothing) for a time of 0 or less. */
float smoothing(float ms, float fs, float per) {
  const float samples = ms * fs / 1000.0f;
  // The negated test also catches a time that is not a number. 10 ms at 48000 Hz with a step of 48
  // samples gives 1 - exp(-48 / 480), about 0.095.
  if (!(samples > 0.0f)) return 1.0f;
  return 1.0f - std::exp(-per / samples);
}

float powerRatio(float db) { return std::pow(10.0f, db / 10.0f); }
float amplitude(float db) { return std::pow(10.0f, db / 20.0f); }

/* min(value, limit), and the limit when value is not a number. */
float riseLimited(float value, float limit) { return value < limit ? value : limit; }

void setMeter(KvMeterFloat& meter, float value) { meter.store(value, kRelaxed); }
float meter(const KvMeterFloat& value) { return value.load(kRelaxed); }

// The minima fall from the given gain: 1 after a reset, so the meters start at 0 dB, and 100 while
// running, so the next lower gain replaces it.
void restartSlot(DynState* s, int slot, float gains) {
  setMeter(s->min_comp_gain[slot], gains);
  setMeter(s->min_limit_gain[slot], gains);
  setMeter(s->min_gain[slot], gains);
  setMeter(s->max_peak[slot], kFloorLevel);
  setMeter(s->max_level[slot], kFloorLevel);
  setMeter(s->max_lt_level[slot], kFloorLevel);
}

}  // namespace

void kv_dyn_set_params(DynParams* p, const DynSettings* s) {
  const bool bypass = (s->flags & KV_DYN_BYPASS) != 0;
  // Bypass drops only the two gain computers; detection, metering and mute go on, and the gain
  // glides to its new target.
  p->flags = bypass ? s->flags & ~(KV_DYN_COMPRESSOR | KV_DYN_LIMITER) : s->flags;
  const float fs = p->fs;
  const float hop = static_cast<float>(p->hop);
  const float block = static_cast<float>(p->block);
  p->level_factor = powerRatio(s->level_offset_db);
  p->makeup = bypass ? 1.0f : powerRatio(s->makeup);
  p->lt_attack = smoothing(s->lt_attack_ms, fs, block);
  p->lt_release = smoothing(s->lt_release_ms, fs, block);
  p->lt_max_rise = powerRatio(s->lt_max_rise_db);
  p->comp_offset_db = s->comp_offset_db;
  // A ratio of 4 gives 0.75, so 8 dB above the threshold become 6 dB of reduction.
  p->comp_slope = 1.0f - 1.0f / s->comp_ratio;
  p->comp_threshold_db = s->comp_threshold_db;
  p->comp_attack = smoothing(s->comp_attack_ms, fs, hop);
  p->comp_release = smoothing(s->comp_release_ms, fs, hop);
  p->comp_max_rise = powerRatio(s->comp_max_rise_db);
  p->limit_threshold_db = s->limit_threshold_db;
  p->limit_attack = smoothing(s->limit_attack_ms, fs, hop);
  p->limit_release = smoothing(s->limit_release_ms, fs, hop);
  p->gain_fast = smoothing(s->gain_attack_ms, fs, 1.0f);
  p->gain_slow = smoothing(s->gain_release_ms, fs, 1.0f);
  p->gain_fast_ratio = amplitude(s->gain_fast_db);
  const float hold = std::round(s->hold_ms * fs / 1000.0f / hop);
  // The cap comes before the integer conversion and bounds the index into the hold ring. 20 ms at
  // 48000 Hz with a hop of 480 gives 2 updates.
  p->hold_updates = hold > 0.0f ? static_cast<int32_t>(std::min(hold, float(KV_DYN_HOLD_MAX))) : 0;
}

void kv_dyn_reset(DynState* s) {
  s->lt_level.store(0.0f, kRelaxed);
  s->reference = 1e-5f;
  s->comp_level = 0.0f;
  s->limit_level = 0.0f;
  s->gain = 1.0f;
  s->hold_pos = 0;
  std::fill(std::begin(s->hold), std::end(s->hold), 1.0f);
  s->meter_count = 0;
  s->meter_slot = 0;
  for (int slot = 0; slot < KV_DYN_SLOTS; ++slot) restartSlot(s, slot, 1.0f);
}

void kv_dyn_init(DynParams* p, DynState* s, const DynSetup* setup, const DynSettings* settings) {
  p->channels = setup->channels;
  p->block = setup->block;
  // A hop of 0 would never advance through the block.
  p->hop = std::max(1, static_cast<int32_t>(setup->hop));
  p->fs = setup->fs;
  kv_dyn_set_params(p, settings);
  if (s) kv_dyn_reset(s);
}

// out[ch] may be the same buffer as in[ch]: a hop is measured before it is overwritten, and each
// sample is read before its own write.
void kv_dyn_process(const DynParams* p, DynState* s, float* const* in, float* const* out) {
  const int flags = p->flags;
  const bool peak_mode = (flags & KV_DYN_PEAK) != 0;
  const bool long_term = (flags & KV_DYN_LONG_TERM) != 0;
  const bool normalise = long_term && (flags & KV_DYN_NORMALISE) != 0;
  const int hold_updates = p->hold_updates;
  const int hop = std::max(1, p->hop);
  float block_peak = kTiny;
  float block_energy = 0.0f;

  for (int start = 0; start < p->block; start += hop) {
    const int n = std::min(hop, p->block - start);

    // Detection over all channels together.
    float o = kTiny;
    float t = kTiny;
    for (int ch = 0; ch < p->channels; ++ch) {
      const float* x = in[ch] + start;
      float sum = 0.0f;
      for (int i = 0; i < n; ++i) {
        o = std::max(o, std::fabs(x[i]));
        sum += x[i] * x[i];
      }
      // The loudest channel counts, not the total. A sum that is not a number loses the
      // comparison, which leaves that channel out.
      t = std::max(t, sum);
    }
    block_peak = std::max(block_peak, o);
    block_energy += t;
    float level = (peak_mode ? o * o : t / static_cast<float>(n)) * p->level_factor;
    const float lt_level = s->lt_level.load(kRelaxed);
    // With a reference of 1e-5, a long-term level of 1e-3 lowers the level about 100 times (20
    // dB). The floor avoids a division by zero after a reset.
    if (normalise) level = level * (s->reference + kFloorLevel) / (lt_level + kFloorLevel);

    if (hold_updates > 1) {
      // New settings may have shortened the ring since the last call, leaving the position past
      // its end.
      if (s->hold_pos >= hold_updates) s->hold_pos = 0;
      s->hold[s->hold_pos] = level;
      float held = -INFINITY;  // entries that are not numbers never compare greater
      for (int i = 0; i < hold_updates; ++i) {
        if (s->hold[i] > held) held = s->hold[i];
      }
      if (held > -INFINITY) level = held;
      s->hold_pos = (s->hold_pos + 1) % hold_updates;
    }

    // The added 0.001 lets the level leave zero, where a purely relative limit would hold it
    // forever.
    const float c = riseLimited(level, p->comp_max_rise * s->comp_level + 0.001f);
    const float kc = c > s->comp_level ? p->comp_attack : p->comp_release;
    s->comp_level = kc * c + (1.0f - kc) * s->comp_level;
    float comp_db = 0.0f;
    if (flags & KV_DYN_COMPRESSOR) {
      // A smoothed level of 0 has a logarithm of minus infinity, which the minimum turns into 0 dB
      // of reduction.
      comp_db = std::min(p->comp_threshold_db - 10.0f * std::log10(s->comp_level), 0.0f) * p->comp_slope +
                p->comp_offset_db;
    }
    const float comp_gain = amplitude(comp_db);

    // Levels are powers, so the compressor gain enters squared. Makeup is not included, so the
    // limit threshold applies ahead of it.
    const float m = comp_gain * comp_gain * level;
    const float kl = m > s->limit_level ? p->limit_attack : p->limit_release;
    s->limit_level = kl * m + (1.0f - kl) * s->limit_level;
    float limit_db = 0.0f;
    if (flags & KV_DYN_LIMITER) {
      limit_db = std::min(p->limit_threshold_db - 10.0f * std::log10(s->limit_level), 0.0f);
    }
    const float limit_gain = amplitude(limit_db);

    const float total = comp_gain * limit_gain;
    const float target = (flags & KV_DYN_MUTE) ? 0.0f : p->makeup * total;
    float gain = s->gain;
    const float r = p->gain_fast_ratio;
    // Distance, not direction, picks the speed. With a ratio of 2 and a gain of 1, a target of 0.4
    // is approached fast and one of 0.7 slowly.
    const float k = (gain >= r * target || target >= r * gain) ? p->gain_fast : p->gain_slow;
    for (int i = 0; i < n; ++i) {
      gain = gain * (1.0f - k) + k * target;
      for (int ch = 0; ch < p->channels; ++ch) out[ch][start + i] = in[ch][start + i] * gain;
    }
    s->gain = gain;

    const int slot = s->meter_slot;
    // Load, compare and store are separate steps, so the meters of one state need a single writing
    // thread.
    setMeter(s->min_comp_gain[slot], std::min(meter(s->min_comp_gain[slot]), comp_gain));
    setMeter(s->min_limit_gain[slot], std::min(meter(s->min_limit_gain[slot]), limit_gain));
    setMeter(s->min_gain[slot], std::min(meter(s->min_gain[slot]), total));
    setMeter(s->max_peak[slot], std::max(meter(s->max_peak[slot]), o));
    setMeter(s->max_level[slot], std::max(meter(s->max_level[slot]), level));
    setMeter(s->max_lt_level[slot], std::max(meter(s->max_lt_level[slot]), lt_level));
    if (s->meter_count == kUpdatesPerSlot - 1) {
      s->meter_count = 0;
      s->meter_slot = (slot + 1) % KV_DYN_SLOTS;
      restartSlot(s, s->meter_slot, 100.0f);
    } else {
      ++s->meter_count;
    }
  }

  // Updating after the loop gives all hops of a block the same long-term level, and the block test
  // avoids dividing by zero.
  if (long_term && p->block > 0) {
    float level =
        (peak_mode ? block_peak * block_peak : block_energy / static_cast<float>(p->block)) * p->level_factor;
    float lt_level = s->lt_level.load(kRelaxed);
    level = riseLimited(level, p->lt_max_rise * lt_level + 0.001f);
    const float k = level > lt_level ? p->lt_attack : p->lt_release;
    s->lt_level.store(k * level + (1.0f - k) * lt_level, kRelaxed);
  }
}

float kv_dyn_get_meters(const DynState* s, DynMeters* out) {
  float peak = kTiny, level = kTiny;
  float comp = 1e20f, limit = 1e20f, gain = 1e20f;
  for (int slot = 0; slot < KV_DYN_SLOTS; ++slot) {
    peak = std::max(peak, meter(s->max_peak[slot]));
    level = std::max(level, meter(s->max_level[slot]));
    comp = std::min(comp, meter(s->min_comp_gain[slot]));
    limit = std::min(limit, meter(s->min_limit_gain[slot]));
    gain = std::min(gain, meter(s->min_gain[slot]));
  }
  // The tiny offset keeps the logarithms finite; a long-term level of 0 reads as -200 dB.
  out->peak_db = 20.0f * std::log10(peak + kTiny);
  out->level_db = 10.0f * std::log10(level + kTiny);
  out->comp_gain_db = 20.0f * std::log10(comp + kTiny);
  out->limit_gain_db = 20.0f * std::log10(limit + kTiny);
  out->gain_db = 20.0f * std::log10(gain + kTiny);
  out->lt_level_db = 10.0f * std::log10(meter(s->lt_level) + kTiny);
  return out->gain_db;
}
