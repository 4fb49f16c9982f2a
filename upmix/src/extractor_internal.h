#pragma once
/* Ambience extractor: an adaptive 2x2 remix of one channel pair.
 *
 * Frame by frame the smoothed energies and cross energy of the pair give the
 * direct (common) and ambient (uncorrelated) powers; the pair is remixed so
 * that the direct part is weighted by one gain and the ambience by another.
 * Around the matrix sit a level gain (make-up for the removed power, reduced
 * further for centred direct sound), a transient limiter and the decay-model
 * gain against late reverberation.
 *
 * One derived state serves several pairs: processing reads the state and
 * writes only the pair record. Nothing allocates, locks or fails. */

#include "decay_internal.h"
#include "limiter_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Processing bits (the parameter flags and the flags passed to process). */
enum {
  M2N_EXTRACT_IDENTITY = 0x1,   /* target matrix identity, analysis still runs */
  M2N_EXTRACT_ADAPTIVE = 0x2,   /* target matrix from the covariance analysis */
  M2N_EXTRACT_LEVEL = 0x4,      /* level gain (unless LEVEL_OFF) */
  M2N_EXTRACT_DECAY = 0x8,      /* decay-model gain on the matrix */
  M2N_EXTRACT_LIMITER = 0x10,   /* transient limiter */
  M2N_EXTRACT_LEVEL_OFF = 0x20, /* overrides LEVEL */
  M2N_EXTRACT_FIXED_MATRIX = 0x800
};

typedef struct M2nExtractorParams {
  int flags;               /* M2N_EXTRACT_* */
  float direct_gain;       /* dB, weight of the direct part */
  float ambient_gain;      /* dB, weight of the ambient part */
  float direct_exponent;   /* exponent of the direct fraction in the centre weight */
  float centre_cut_limit;  /* dB, deepest level-gain cut for centred sound; 0: none */
  float level_makeup;      /* dB */
  float level_target;      /* dB, output-to-input power ratio aimed at */
  float level_floor;       /* dB, lowest ratio still compensated */
  float level_slope;       /* dB of gain per dB of ratio difference */
  float power_rise;        /* ms, smoothed powers of the level gain (frame rate) */
  float power_fall;        /* ms */
  float power_jump;        /* dB, largest rise of a smoothed power per frame */
  float adapt_rise;        /* ms, covariance smoothing sensitivity, rising energy */
  float adapt_fall;        /* ms, falling energy */
  float adapt_min;         /* ms, slowest covariance smoothing */
  int matrix_mode;         /* 1 relative, 2 absolute distance, else fixed */
  float matrix_rise;       /* ms, per sample, growing entry */
  float matrix_fall;       /* ms, per sample, shrinking entry */
  float matrix_min;        /* ms, slowest matrix smoothing */
  float limiter_makeup;    /* dB */
  float slow_rise;         /* ms, limiter slow level */
  float slow_fall;         /* ms */
  float slow_jump;         /* dB */
  float fast_rise;         /* ms, limiter fast level */
  float fast_fall;         /* ms */
  float limiter_threshold; /* dB */
  float limiter_ratio;
  float limiter_floor;   /* dB */
  float gain_attack;     /* ms, falling limiter gain */
  float gain_release;    /* ms, rising limiter gain and the level gain */
  float gain_hysteresis; /* dB */
  int limiter_hold;
  float subblock;       /* ms, peak-energy sub-blocks */
  M2nDecayParams decay; /* bit 0x1 of its flags is managed by the derive step */
} M2nExtractorParams;

typedef struct M2nExtractorState {
  int flags;
  float fs;
  int frame;
  M2nDecayModel decay;
  float direct_gain;  /* g_d, linear */
  float ambient_gain; /* g_a, linear */
  float centre_cut_limit;
  float direct_exponent;
  float level_target;
  float level_floor;
  float level_slope;
  int matrix_mode;
  float makeup; /* level make-up, linear */
  float k_power_rise, k_power_fall;
  float jump; /* power factor */
  float k_adapt_rise, k_adapt_fall, k_adapt_min;
  float k_matrix_rise, k_matrix_fall, k_matrix_min;
  M2nLimiter limiter; /* transient limiter: make-up, levels, floor, gain, sub-blocks */
} M2nExtractorState;

/* Run-time record of one channel pair. */
typedef struct M2nExtractorPair {
  float energy_l, energy_r, cross; /* smoothed frame energies */
  float matrix[4]; /* m_ll, m_lr, m_rl, m_rr: out_l = m_ll x_l + m_rl x_r, out_r = m_lr x_l + m_rr x_r */
  float in_power, out_power; /* smoothed powers of the level gain */
  float level_gain;
  float centre_power;
  M2nLimiterRun limiter;
  M2nDecayHistory history;
} M2nExtractorPair;

/* Direct -12 dB, ambience 0 dB, level, decay and limiter gains on. */
void m2n_extractor_defaults(M2nExtractorParams* params);

/* Stores fs (Hz) and frame (samples, a power of two), initialises the decay
 * model with the pair's history, derives the state and resets the pair. Once
 * per pair record; repeated calls on a shared state derive the same values. */
void m2n_extractor_init(const M2nExtractorParams* params, int frame, M2nExtractorState* state,
                        M2nExtractorPair* pair, float fs);

/* Derives the state from the parameters (on every parameter change). */
void m2n_extractor_derive(const M2nExtractorParams* params, M2nExtractorState* state);

void m2n_extractor_reset(const M2nExtractorState* state, M2nExtractorPair* pair);

/* One frame with the given flags; in and out are two channel pointers of
 * frame samples; out may be in. Real-time safe. */
void m2n_extractor_process(const M2nExtractorState* state, M2nExtractorPair* pair, const float* const* in,
                           float* const* out, int flags);
/* m2n_extractor_process with the state's flags. */
void m2n_extractor_run(const M2nExtractorState* state, M2nExtractorPair* pair, const float* const* in,
                       float* const* out);

/* Applies only the level gain, from a frame's output and input power
 * measured by the caller, to the two channels of io in place. */
void m2n_extractor_level_match(const M2nExtractorState* state, M2nExtractorPair* pair, float* const* io,
                               float out_power, float in_power);

#ifdef __cplusplus
}
#endif
