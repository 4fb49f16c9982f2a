#pragma once
/* Transient limiter law shared by the ambience extractor and the side-chain
 * limiters of the multiband ambience extractor.
 *
 * Per frame the peak energy (the largest energy of the sub-blocks of a pair
 * of channels) drives a slow and a fast level; where the fast level exceeds
 * the slow one by more than the threshold the gain target drops by the
 * excess times the ratio, down to a floor. Per sample the gain moves toward
 * its target with an attack or release coefficient chosen once per frame. */

#ifdef __cplusplus
extern "C" {
#endif

enum { M2N_LIMITER_BYPASS = 0x1 };

typedef struct M2nLimiterParams {
  int flags;          /* M2N_LIMITER_BYPASS: gain target 1 */
  float makeup;       /* dB, constant factor of the gain */
  float slow_rise;    /* ms, slow level (frame rate) */
  float slow_fall;    /* ms */
  float slow_jump;    /* dB, largest rise of the slow level in one frame */
  float fast_rise;    /* ms, fast level (frame rate) */
  float fast_fall;    /* ms */
  float threshold;    /* dB of fast over slow level where the cut starts */
  float ratio;        /* dB of cut per dB of excess */
  float floor;        /* dB, lowest gain before the make-up */
  float gain_attack;  /* ms, per sample, falling gain */
  float gain_release; /* ms, per sample, rising gain */
  float hysteresis;   /* dB: the gain counts as falling while this far above its target */
  int hold;           /* nonzero: the previous frame's peak energy also counts */
  float subblock;     /* ms, sub-blocks of the peak-energy search */
} M2nLimiterParams;

typedef struct M2nLimiter {
  int flags;
  float fs;
  int frame;
  float makeup;     /* linear */
  float floor;      /* linear */
  float hysteresis; /* linear */
  float slow_jump;  /* power factor */
  float threshold;  /* dB */
  float ratio;
  int hold;
  float k_slow_rise, k_slow_fall, k_fast_rise, k_fast_fall; /* per frame */
  float k_attack, k_release;                                /* per sample */
  int subblock;                                             /* samples */
} M2nLimiter;

typedef struct M2nLimiterRun {
  float slow_level;
  float fast_level;
  float gain;
  float held_peak;
} M2nLimiterRun;

/* Makeup 0 dB, slow 30/500 ms with a 12 dB jump, fast 0/0 ms, threshold
 * -4 dB, ratio 1, floor -12 dB, gain 0.5/5 ms, hysteresis 3 dB, hold on,
 * sub-blocks of 12 ms. */
void m2n_limiter_defaults(M2nLimiterParams* params);

/* Stores fs (Hz) and frame (samples), derives and resets the run. */
void m2n_limiter_open(const M2nLimiterParams* params, int frame, M2nLimiter* limiter, M2nLimiterRun* run,
                      float fs);
/* Derives the limiter from its parameters (fs and frame set). */
void m2n_limiter_init(const M2nLimiterParams* params, M2nLimiter* limiter);
/* Slow level 1, fast level 0, gain 1, held peak 100. */
void m2n_limiter_reset(M2nLimiterRun* run);

/* One frame: out = in times the smoothed gain (in and out may be the same
 * channels). The peak energy comes from detector, or from in when detector
 * is null. Each argument is an array of two channel pointers. Real-time
 * safe. */
void m2n_limiter_process(const M2nLimiter* limiter, M2nLimiterRun* run, const float* const* in,
                         const float* const* detector, float* const* out);

/* Shared steps of the law. */

/* Sub-block length for ms at fs within a frame that is a power of two:
 * the frame halved until it is no longer than the rounded time. */
int m2n_limiter_subblock(float ms, float fs, int frame);
/* Largest energy of left^2 + right^2 over consecutive sub-blocks (0 when
 * the frame is empty). */
float m2n_limiter_peak_energy(const float* left, const float* right, int frame, int subblock);
/* Updates the levels from a frame's peak energy; returns the gain target. */
float m2n_limiter_target(const M2nLimiter* limiter, M2nLimiterRun* run, float peak_energy);
/* Per-sample coefficient toward target for this frame. */
float m2n_limiter_coefficient(const M2nLimiter* limiter, const M2nLimiterRun* run, float target);

#ifdef __cplusplus
}
#endif
