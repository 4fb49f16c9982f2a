#pragma once
/* Decay model: a block-by-block gain that suppresses the late reverberation
 * in a stream of block powers.
 *
 * The room is modelled as a direct part followed by an exponential tail (an
 * early-reflection window, the level of the first tail step and a
 * reverberation time). From the powers of the previous blocks a 140-tap
 * kernel predicts how much of the current block is late tail; the gain
 * removes that share, is normalised so that a stationary signal keeps gain 1,
 * and is shaped by two knees with hysteresis.
 *
 * One model serves several histories (one per channel or channel pair).
 * Nothing here allocates, locks or fails. */

#ifdef __cplusplus
extern "C" {
#endif

enum {
  M2N_DECAY_TAPS = 140,             /* kernel length in blocks */
  M2N_DECAY_RING = 139,             /* previous block powers a history keeps */
  M2N_DECAY_FIXED_GAIN = 0x1,       /* gain fixed at 1 */
  M2N_DECAY_NO_HOLD = 0x2,          /* no one-step hold of the ratio */
  M2N_DECAY_FIXED_KNEE = 0x4,       /* knee 1 only, no hysteresis */
  M2N_DECAY_SUPPRESSED_STEADY = 0x8 /* steady state includes the suppression factor */
};

/* Parameters; the stage that holds the record owns its defaults. */
typedef struct M2nDecayParams {
  int flags;         /* M2N_DECAY_* bits */
  float makeup;      /* dB, applied to the result (ignored with FIXED_GAIN) */
  float er_ms;       /* early-reflection window: the direct part */
  float r_gain_dB;   /* level of the first tail step, capped at 0 dB */
  float r_rt60_ms;   /* reverberation time: the tail falls 60 dB in it */
  float suppression; /* dB, strength of the tail subtraction (power) */
  float exponent_a;  /* exponent of the ratio above the knee */
  float exponent_b;  /* exponent of the knee term */
  float knee1;       /* knee control 1, also sets the hold threshold */
  float knee2;       /* knee control 2 */
  float floor;       /* dB, lowest gain returned */
  float rise;        /* ms, smoother of a rising gain (0.01 or less: instant) */
  float fall;        /* ms, smoother of a falling gain */
} M2nDecayParams;

typedef struct M2nDecayModel {
  int flags;
  float fs;     /* Hz */
  int frame;    /* samples per block */
  float makeup; /* linear */
  float alpha;  /* suppression factor, power */
  float floor;  /* linear */
  float exponent_a;
  float exponent_b;
  float knee_factor1;
  float knee_factor2;
  float rise_coefficient;
  float fall_coefficient;
  float kernel[M2N_DECAY_TAPS];
  float hold_threshold;
  /* What the kernel was designed from (fs 0: nothing yet). A redesign from
   * the same window, tail, fs and frame keeps the kernel, which costs the
   * most of a design. */
  float kernel_fs;
  int kernel_frame;
  float kernel_er_ms, kernel_r_gain_dB, kernel_r_rt60_ms;
  double kernel_sum;
} M2nDecayModel;

/* Run-time memory of one channel or pair that a model serves. */
typedef struct M2nDecayHistory {
  float gain;                 /* smoothed gain */
  int write_index;            /* 0 .. M2N_DECAY_RING - 1: the newest power */
  float ring[M2N_DECAY_RING]; /* previous block powers */
  int hold;
  float previous_ratio;
  int knee_mode; /* 0: knee 2, 1: knee 1 (hysteresis) */
} M2nDecayHistory;

/* Stores fs (Hz) and frame (samples per block), designs the model and
 * initialises the one history given. */
void m2n_decay_model_init(M2nDecayModel* model, M2nDecayHistory* history, const M2nDecayParams* params,
                          int frame, float fs);

/* Designs the kernel and gain constants of a model whose fs and frame are
 * set; histories are kept, so a redesign does not restart the prediction.
 * The kernel is computed again only when what it depends on changed. */
void m2n_decay_model_design(M2nDecayModel* model, const M2nDecayParams* params);

/* Smoothed gain 1, empty ring, no hold, previous ratio 1, knee mode 0. */
void m2n_decay_history_init(M2nDecayHistory* history);

/* The linear gain for one block of power block_power (not negative);
 * advances the history. Real-time safe. */
float m2n_decay_gain(const M2nDecayModel* model, M2nDecayHistory* history, float block_power);

#ifdef __cplusplus
}
#endif
