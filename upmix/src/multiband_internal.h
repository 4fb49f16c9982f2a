#pragma once
/* Multiband ambience extractor: the ambience extractor run separately in up
 * to four crossover bands of a channel pair, the bands summed again. Before
 * the split the pair can be replaced by its mono sum and ducked by two
 * side-chain transient limiters, one listening above a high-pass corner and
 * one below a low-pass corner.
 *
 * One zeroed allocation at set-up; processing allocates nothing. */

#include "crossover_internal.h"
#include "extractor_internal.h"
#include "limiter_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Stage flags. */
enum {
  M2N_MULTIBAND_BYPASS = 0x1,             /* no extraction; output gain 0 dB */
  M2N_MULTIBAND_DECAY = 0x2,              /* extractor decay gain */
  M2N_MULTIBAND_LIMITER = 0x4,            /* extractor limiter in bands whose band_limiter is set */
  M2N_MULTIBAND_ADAPTIVE = 0x10,          /* extractor adaptive decomposition */
  M2N_MULTIBAND_HF_LIMITER = 0x20,        /* side-chain limiter above hf_corner */
  M2N_MULTIBAND_LF_LIMITER = 0x40,        /* side-chain limiter below lf_corner */
  M2N_MULTIBAND_DECAY_STEADY = 0x2000,    /* decay flag SUPPRESSED_STEADY */
  M2N_MULTIBAND_DECAY_KNEES = 0x4000,     /* two knees with hysteresis; else fixed knee */
  M2N_MULTIBAND_LEVEL = 0x8000,           /* extractor level gain */
  M2N_MULTIBAND_LINKWITZ_RILEY = 0x10000, /* LR2 crossovers; else two Butterworth sections */
  M2N_MULTIBAND_LEVEL_OFF = 0x20000,
  M2N_MULTIBAND_MONO = 0x100000, /* both channels become 0.71 (l + r) */
  M2N_MULTIBAND_FIXED_MATRIX = 0x400000,
  M2N_MULTIBAND_SUM_ALWAYS = 0x800000 /* bands summed even without extraction bits */
};

enum { M2N_MULTIBAND_MAX_BANDS = M2N_CROSSOVER_MAX_BANDS };

typedef struct M2nMultibandConfig {
  float fs;     /* Hz, 44100 to 96000 */
  int frame;    /* samples N, a power of two */
  int channels; /* written: 2 */
} M2nMultibandConfig;

typedef struct M2nMultibandParams {
  int flags;         /* M2N_MULTIBAND_* */
  int band_count;    /* 1 to 4 */
  float output_gain; /* dB */
  int band_mute[M2N_MULTIBAND_MAX_BANDS];
  float crossover[M2N_MULTIBAND_MAX_BANDS - 1]; /* Hz */
  M2nExtractorParams extractor;                 /* its flags are rewritten from the stage flags */
  int band_limiter[M2N_MULTIBAND_MAX_BANDS];
  float band_threshold[M2N_MULTIBAND_MAX_BANDS]; /* dB, limiter threshold per band */
  int band_decay[M2N_MULTIBAND_MAX_BANDS];
  float hf_corner; /* Hz; 20.1 or less: detector unfiltered */
  M2nLimiterParams hf_limiter;
  float lf_corner; /* Hz */
  M2nLimiterParams lf_limiter;
} M2nMultibandParams;

typedef struct M2nMultiband {
  float fs;
  int channels;
  int band_count;
  int frame;
  int flags; /* stage flags after the bypass masking */
  int band_mute[M2N_MULTIBAND_MAX_BANDS];
  M2nCrossover crossover;
  BiquadState band_states[2][M2N_CROSSOVER_STATES];
  float gain; /* linear */
  int band_flags[M2N_MULTIBAND_MAX_BANDS];
  float band_threshold[M2N_MULTIBAND_MAX_BANDS];
  M2nExtractorState extractor; /* shared by the bands */
  M2nExtractorPair pairs[M2N_MULTIBAND_MAX_BANDS];
  int hf_on;
  BiquadCoeffs hf_filter;
  BiquadState hf_states[2];
  M2nLimiter hf_limiter;
  M2nLimiterRun hf_run;
  int lf_on;
  BiquadCoeffs lf_filter;
  BiquadState lf_states[2];
  M2nLimiter lf_limiter;
  M2nLimiterRun lf_run;
  float* scratch[2];                         /* frame samples each, owned by the caller */
  float* band_memory;                        /* the bands' frames */
  float* bands[M2N_MULTIBAND_MAX_BANDS * 2]; /* band b of channel c at 2 * b + c */
} M2nMultiband;

/* Config {48000 Hz, frame 480, 2 channels} and the stage parameters. Either
 * may be null. */
void m2n_multiband_defaults(M2nMultibandConfig* config, M2nMultibandParams* params);

/* Creates the stage in *out. scratch holds 2 * frame floats owned by the
 * caller; the stage uses them as two scratch channels. Writes 2 into the
 * config's channels. M2N_OK; M2N_BAD_SAMPLE_RATE when fs is outside 44100 to
 * 96000 Hz; M2N_BAD_PARAMETER when band_count is outside 1 to 4;
 * M2N_NO_MEMORY. On failure nothing is allocated and *out is
 * untouched. params is not const: its extractor flags are rewritten. */
int m2n_multiband_alloc(M2nMultiband** out, float* scratch, M2nMultibandConfig* config,
                        M2nMultibandParams* params);

/* Derives everything from the parameters (on every parameter change).
 * M2N_OK, or M2N_BAD_PARAMETER for a band_count outside 1 to 4 (stage
 * unchanged). A null stage is ignored. */
int m2n_multiband_init(M2nMultiband* stage, M2nMultibandParams* params);

/* Zeroes the filter states, resets the band pairs and both limiters. */
void m2n_multiband_reset(M2nMultiband* stage);

/* Releases the stage (not the scratch). Null is ignored. */
void m2n_multiband_free(M2nMultiband* stage);

/* One frame: in and out are two channel pointers each and must differ; the
 * input channels are changed in place by the mono sum and the side-chain
 * limiters. Real-time safe. */
void m2n_multiband_process(M2nMultiband* stage, float* const* in, float* const* out);

/* The extractor's level gain with band 0's pair (see
 * m2n_extractor_level_match). */
void m2n_multiband_level_match(M2nMultiband* stage, float* const* io, float out_power, float in_power);

#ifdef __cplusplus
}
#endif
