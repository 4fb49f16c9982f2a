#pragma once
/* kv_dyn: a linked multichannel dynamics processor. Once per update period
 * (hop) it measures the level of all channels together, drives a compressor
 * and a limiter from smoothed levels, optionally tracks a slow long-term level
 * for normalisation, and applies one per-sample smoothed gain to every
 * channel alike. Meters keep the extremes of the last ten slots of seven
 * updates each.
 *
 * Levels are powers (1.0 = full scale), thresholds dB of power, gains
 * amplitudes. kv_dyn_process allocates nothing, takes no lock and does no
 * I/O. The meters may be read from another thread while it runs. */

#include <stdint.h>

#ifdef __cplusplus
#include <atomic>
extern "C" {
typedef std::atomic<float> KvMeterFloat;
#endif

#define KV_DYN_SLOTS 10
#define KV_DYN_HOLD_MAX 10

enum {
  KV_DYN_BYPASS = 1, /* clears compressor and limiter; makeup 1 */
  KV_DYN_COMPRESSOR = 2,
  KV_DYN_LIMITER = 4,
  KV_DYN_MUTE = 8,       /* target gain 0 */
  KV_DYN_PEAK = 16,      /* detect the squared peak instead of the mean square */
  KV_DYN_LONG_TERM = 32, /* track the long-term level */
  KV_DYN_NORMALISE = 64  /* with LONG_TERM: level * reference / long-term level */
};

typedef struct DynSetup {
  int32_t channels;
  float fs;      /* Hz */
  int32_t block; /* samples per kv_dyn_process call */
  float hop;     /* samples per level update (whole part used, at least 1) */
} DynSetup;

typedef struct DynSettings {
  int32_t flags;
  float level_offset_db;
  float makeup;
  float lt_attack_ms;
  float lt_release_ms;
  float lt_max_rise_db;
  float comp_offset_db;
  float comp_ratio;
  float comp_threshold_db;
  float comp_attack_ms;
  float comp_release_ms;
  float comp_max_rise_db;
  float limit_threshold_db;
  float limit_attack_ms;
  float limit_release_ms;
  float gain_attack_ms;
  float gain_release_ms;
  float gain_fast_db;
  float hold_ms;
} DynSettings;

typedef struct DynParams {
  int32_t flags; /* as stored: bypass clears the compressor and limiter bits */
  int32_t channels;
  int32_t block;
  int32_t hop;
  float fs;
  float level_factor; /* 10^(level_offset_db/10) */
  float makeup;       /* 10^(makeup/10), 1 in bypass */
  float lt_attack;    /* per-block smoothing coefficients */
  float lt_release;
  float lt_max_rise; /* 10^(dB/10) */
  float comp_offset_db;
  float comp_slope; /* 1 - 1/ratio */
  float comp_threshold_db;
  float comp_attack; /* per-update smoothing coefficients */
  float comp_release;
  float comp_max_rise;
  float limit_threshold_db;
  float limit_attack;
  float limit_release;
  float gain_fast; /* per-sample smoothing coefficients */
  float gain_slow;
  float gain_fast_ratio; /* 10^(gain_fast_db/20) */
  int32_t hold_updates;  /* 0..10 */
} DynParams;

typedef struct DynState {
  KvMeterFloat lt_level;
  float reference;
  float comp_level;
  float limit_level;
  float gain;
  int32_t hold_pos;
  float hold[KV_DYN_HOLD_MAX];
  int32_t meter_count;
  int32_t meter_slot;
  KvMeterFloat min_comp_gain[KV_DYN_SLOTS];
  KvMeterFloat min_limit_gain[KV_DYN_SLOTS];
  KvMeterFloat min_gain[KV_DYN_SLOTS];
  KvMeterFloat max_peak[KV_DYN_SLOTS];
  KvMeterFloat max_level[KV_DYN_SLOTS];
  KvMeterFloat max_lt_level[KV_DYN_SLOTS];
} DynState;

typedef struct DynMeters {
  float peak_db;
  float level_db;
  float comp_gain_db;
  float limit_gain_db;
  float gain_db;
  float lt_level_db;
} DynMeters;

/* Stores channels, block, hop (whole part, at least 1) and fs, derives the
 * settings, and when state is given sets its starting values.
 * Tests: Dyn.* */
void kv_dyn_init(DynParams* params, DynState* state, const DynSetup* setup, const DynSettings* settings);

/* Rederives every setting; the state runs on. */
void kv_dyn_set_params(DynParams* params, const DynSettings* settings);

/* Sets the state's starting values (as kv_dyn_init does). */
void kv_dyn_reset(DynState* state);

/* Processes `block` samples of every channel; in and out may be the same
 * arrays. Real-time safe. */
void kv_dyn_process(const DynParams* params, DynState* state, float* const* in, float* const* out);

/* Reads the meters over all ten slots; returns gain_db. Any thread. */
float kv_dyn_get_meters(const DynState* state, DynMeters* out);

#ifdef __cplusplus
}
#endif
