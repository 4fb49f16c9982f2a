#pragma once
/* Multiband clarity stage: reduces the late reverberation of a recording.
 *
 * The channels are split into up to four crossover bands; each band gets a
 * slowly varying gain from the decay model (one model per band, one history
 * per channel) and the bands are summed again. Each band also holds a
 * leveller (wide-band and band level detection, an upward level mapping of
 * at most +20 dB and a limiter), which the engine keeps at unity.
 *
 * One zeroed allocation at set-up; processing allocates nothing and takes no
 * lock. Capacities: 16 channels, 4 bands. */

#include "crossover_internal.h"
#include "decay_internal.h"
#include "kv_biquad.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { M2N_CLARITY_MAX_CHANNELS = 16, M2N_CLARITY_MAX_BANDS = M2N_CROSSOVER_MAX_BANDS };

/* Stage flags (parameters and the running copy). */
enum {
  M2N_CLARITY_BYPASS = 0x1,
  M2N_CLARITY_DETECT = 0x8,             /* wide-band level detection */
  M2N_CLARITY_SIDECHAIN = 0x10,         /* detection through the side-chain filters */
  M2N_CLARITY_AUTOMATIC = 0x20,         /* knees and levels from the amount */
  M2N_CLARITY_DECAY = 0x40,             /* decay-model gain in every band */
  M2N_CLARITY_BANDS_FROM_FIRST = 0x400, /* every band configured from band record 0 */
  M2N_CLARITY_BYPASS_NET_GAIN = 0x800,  /* bypassed output gain is bypass_gain - input_gain */
  M2N_CLARITY_BAND0_OWN_DECAY = 0x1000, /* else decay record 1 */
  M2N_CLARITY_BAND2_OWN_DECAY = 0x2000,
  M2N_CLARITY_BAND3_OWN_DECAY = 0x4000,
  M2N_CLARITY_DECAY_KNEES = 0x8000,   /* two knees with hysteresis; else fixed knee */
  M2N_CLARITY_DECAY_STEADY = 0x10000, /* steady state includes the suppression */
  M2N_CLARITY_PEAK_BAND_LEVEL = 0x100000,
  M2N_CLARITY_AUTOMATIC_FIXED_KNEE = 0x200000,
  M2N_CLARITY_WIDE_LEVEL_IN_BANDS = 0x400000,
  M2N_CLARITY_PROCESS_ALWAYS = 0x800000,
  M2N_CLARITY_DETECT_SUM = 0x1000000,
  M2N_CLARITY_DETECT_PEAK = 0x2000000,
  M2N_CLARITY_PER_CHANNEL_GAIN = 0x4000000,
  M2N_CLARITY_PEAK_CHANNEL_LEVEL = 0x8000000,
  M2N_CLARITY_LINKWITZ_RILEY = 0x10000000
};

/* Band flags. */
enum {
  M2N_CLARITY_BAND_UNITY = 0x1, /* no band gain, mapping or limiter */
  M2N_CLARITY_BAND_MAPPING = 0x2,
  M2N_CLARITY_BAND_LIMITER = 0x4,
  M2N_CLARITY_BAND_PEAK_LEVEL = 0x400,
  M2N_CLARITY_BAND_PER_CHANNEL = 0x800,
  M2N_CLARITY_BAND_WIDE_LEVEL = 0x1000,
  M2N_CLARITY_BAND_PEAK_CHANNEL = 0x2000
};

typedef struct M2nClarityConfig {
  float fs;     /* Hz, 44100 to 96000 */
  int channels; /* 1 to 16 */
  int frame;    /* samples per frame and per detector step */
} M2nClarityConfig;

typedef struct M2nClarityBandParams {
  int flags;              /* M2N_CLARITY_BAND_* */
  float gain;             /* dB, fixed band gain */
  float floor;            /* dB, lower end of the level mapping */
  float ceiling;          /* dB, upper end */
  float knee_in;          /* dB, input level of the mapping's knee */
  float knee_out;         /* dB, output level of the knee */
  float knee_width;       /* dB, smoothing width (half is used) */
  float level_rise;       /* ms, mapping level smoother */
  float level_fall;       /* ms */
  float level_rise_limit; /* dB, largest rise of the smoother's input per step */
  float max_boost;        /* dB */
  float limit_threshold;  /* dB */
  float limit_knee;       /* dB (half is used) */
  float limit_rise;       /* ms */
  float limit_fall;       /* ms */
  float limit_rise_limit; /* dB */
  float norm_rise;        /* ms, long-term level trackers */
  float norm_fall;        /* ms */
  float norm_rise_limit;  /* dB */
  float reserved[3];      /* not used by the stage */
} M2nClarityBandParams;

typedef struct M2nClarityParams {
  int flags;    /* M2N_CLARITY_* */
  float amount; /* automatic setting: 0 strongest, above 0.99 bypass */
  float amount_exponent;
  float output_gain; /* dB while active */
  float bypass_gain; /* dB while bypassed */
  float input_gain;  /* dB, before anything else */
  int band_count;    /* 1 to 4 */
  int band_mute[M2N_CLARITY_MAX_BANDS];
  float detect_offset_2ch;                    /* dB added to the wide-band level with 2 channels */
  float detect_offset;                        /* dB for any other channel count */
  float sidechain_hp;                         /* Hz */
  float sidechain_lp;                         /* Hz */
  float crossover[M2N_CLARITY_MAX_BANDS - 1]; /* Hz */
  M2nClarityBandParams band[M2N_CLARITY_MAX_BANDS];
  float knee_control; /* scales the decay knees */
  M2nDecayParams decay[M2N_CLARITY_MAX_BANDS];
} M2nClarityParams;

typedef struct M2nClarityBandCoefs {
  int flags;
  int band;
  float fs;
  int channels;
  int length;      /* samples per call */
  int hop;         /* samples per detector step */
  float band_gain; /* linear */
  float floor;
  float ceiling;
  float knee_in;  /* clamped to [floor, ceiling] */
  float knee_out; /* min(max(knee_in, knee_out), ceiling) */
  float half_knee;
  float map_rise, map_fall;     /* per step */
  float map_rise_limit;         /* power factor */
  float max_boost;              /* dB */
  float limit_threshold;        /* dB */
  float half_limit_knee;        /* dB */
  float limit_rise, limit_fall; /* per step */
  float limit_rise_limit;       /* power factor */
  float norm_rise, norm_fall;   /* per step */
  float norm_rise_limit;        /* power factor */
  float level_rise, level_fall; /* band-level smoother, per step */
  float gain_rise, gain_fall;   /* gain smoother, per sample */
} M2nClarityBandCoefs;

typedef struct M2nClarityDetector {
  float wide_level; /* long-term tracker of the wide-band level */
  float band_level; /* long-term tracker of the band level */
  float mapping_level;
  float limiter_level;
  float common_gain;
  float channel_gain[M2N_CLARITY_MAX_CHANNELS];
  float band_power; /* smoothed */
  float channel_power[M2N_CLARITY_MAX_CHANNELS];
} M2nClarityDetector;

typedef struct M2nClarityState {
  float fs;
  int channels;
  int frame;
  int flags;         /* running */
  float input_gain;  /* linear */
  float output_gain; /* linear */
  int band_count;
  int band_mute[M2N_CLARITY_MAX_BANDS];
  float detect_offset; /* power factor */
  BiquadCoeffs sidechain_hp;
  BiquadCoeffs sidechain_lp;
  M2nCrossover crossover;
  M2nClarityBandCoefs bands[M2N_CLARITY_MAX_BANDS];
  M2nDecayModel decay[M2N_CLARITY_MAX_BANDS];
  BiquadState sidechain_hp_states[M2N_CLARITY_MAX_CHANNELS];
  BiquadState sidechain_lp_states[M2N_CLARITY_MAX_CHANNELS];
  BiquadState sidechain_sum_states[2]; /* high-pass, low-pass of the summed detection */
  BiquadState crossover_states[M2N_CLARITY_MAX_CHANNELS][M2N_CROSSOVER_STATES];
  float* band_memory; /* the bands' frames */
  float* band_frames[M2N_CLARITY_MAX_BANDS *
                     M2N_CLARITY_MAX_CHANNELS]; /* band b of channel c at b * channels + c */
  M2nClarityDetector detectors[M2N_CLARITY_MAX_BANDS];
  M2nDecayHistory histories[M2N_CLARITY_MAX_BANDS][M2N_CLARITY_MAX_CHANNELS];
} M2nClarityState;

/* Config {48000 Hz, 2 channels, frame 512} and the parameter defaults.
 * Either may be null. */
void m2n_clarity_defaults(M2nClarityConfig* config, M2nClarityParams* params);

/* Creates the stage in *out, initialised and reset. M2N_OK;
 * M2N_BAD_SAMPLE_RATE for fs outside 44100 to 96000 Hz; M2N_BAD_PARAMETER for
 * channels outside 1 to 16 or band_count outside 1 to 4; M2N_NO_MEMORY. On
 * failure nothing is allocated and *out is untouched. params is not const:
 * the automatic setting writes into it. */
int m2n_clarity_alloc(M2nClarityState** out, const M2nClarityConfig* config, M2nClarityParams* params);

/* Applies the automatic setting to params and, with a state, derives every
 * running value (detectors, gains and histories are kept). M2N_OK, or
 * M2N_BAD_PARAMETER for a band_count outside 1 to 4 with a state (nothing
 * changed). */
int m2n_clarity_init(M2nClarityState* state, M2nClarityParams* params);

/* Resets the band detectors and zeroes all decay histories and filter states. */
void m2n_clarity_reset(M2nClarityState* state);

/* One frame: in, out and work each hold `channels` pointers to `frame`
 * samples; in is scaled in place by the input gain, work is scratch. The
 * result is in out. Real-time safe. */
void m2n_clarity_process(M2nClarityState* state, float* const* in, float* const* out, float* const* work);

/* Releases the stage; null is ignored. */
void m2n_clarity_free(M2nClarityState* state);

/* Stores the band index, fs, channels, length and hop, derives the band's
 * coefficients and resets its detector. */
void m2n_clarity_band_init(const M2nClarityBandParams* params, int channels, int length, int hop, int band,
                           M2nClarityBandCoefs* coefs, float fs, M2nClarityDetector* detector);
/* Derives the coefficients (band, fs and hop already set). */
void m2n_clarity_band_coefs(const M2nClarityBandParams* params, M2nClarityBandCoefs* coefs);
void m2n_clarity_band_reset(const M2nClarityBandCoefs* coefs, M2nClarityDetector* detector);
/* Processes `length` samples of every channel of x into y (may be x), with
 * the band's decay model (or null) and its per-channel histories, given the
 * wide-band level. Real-time safe. */
void m2n_clarity_band_process(const M2nClarityBandCoefs* coefs, M2nClarityDetector* detector, float* const* x,
                              const M2nDecayModel* model, M2nDecayHistory* histories, float* const* y,
                              float wide_level);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace m2n {
// Default room model of the four bands: early window, late level, decay time.
constexpr float kDefaultEarlyMs = 40.0f;
constexpr float kDefaultLateGainDb[M2N_CLARITY_MAX_BANDS] = {-3.0f, -4.0f, -5.0f, -6.0f};
constexpr float kDefaultRt60Ms[M2N_CLARITY_MAX_BANDS] = {800.0f, 600.0f, 400.0f, 300.0f};
}  // namespace m2n
#endif
