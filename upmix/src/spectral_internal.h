#pragma once
/* Spectral front upmix: one stereo pair into left, right and centre.
 *
 * Frames of N samples are analysed with a windowed FFT of M = 2N points (hop
 * N) in bands about 1/12 octave wide (1/3 octave above 4 kHz). Per band the
 * smoothed powers and cross-power of the pair split it into a direct part and
 * an ambient part (the smaller eigenvalue of the 2x2 covariance); the direct
 * part yields a centre component. Each output is a per-band 2x2 gain matrix
 * applied to the two input spectra, smoothed over time, interpolated across
 * the bins and resynthesised by overlap-add, so the outputs lag the inputs by
 * one frame. Around that core: a bass path kept out of the analysis, a centre
 * level and eight-band centre equaliser, a front/surround split and an
 * unscaled second output set.
 *
 * The decomposition follows the primary/ambient split of C. Avendano and
 * J.-M. Jot, "A frequency-domain approach to multichannel upmix", JAES 52(7/8),
 * 2004, with the ambience taken as the smaller eigenvalue of the covariance
 * (as in M. Goodwin and J.-M. Jot, "Primary-ambient signal decomposition and
 * vector-based localization for spatial audio coding and enhancement", ICASSP
 * 2007).
 *
 * All memory is allocated by m2n_spectral_alloc; processing allocates
 * nothing and takes no lock. */

#include "kv_biquad.h"
#include "kv_fft.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  M2N_SPECTRAL_MAX_BANDS = 140,
  M2N_SPECTRAL_EQ_SECTIONS = 8,
  M2N_SPECTRAL_OUTPUTS = 3 /* left, right, centre */
};

/* Mode bits (params.flags; the state keeps a copy). */
enum {
  M2N_SPECTRAL_BYPASS = 0x1,           /* left from left, right from right, no centre */
  M2N_SPECTRAL_BASS = 0x2,             /* bass path */
  M2N_SPECTRAL_BASS_FIRST_ORDER = 0x4, /* bass filters: first order + Q 1; else two Butterworth */
  M2N_SPECTRAL_BASS_INVERT = 0x8,      /* first bass low-pass section inverted */
  M2N_SPECTRAL_CENTRE_SECTION = 0x10,  /* centre output gain and equaliser */
  M2N_SPECTRAL_MUTE_FRONT = 0x20,      /* left and right silent, no bass */
  M2N_SPECTRAL_MUTE_CENTRE = 0x40,
  M2N_SPECTRAL_NO_BASS = 0x80,
  M2N_SPECTRAL_MUTE_LEFT = 0x200,
  M2N_SPECTRAL_MUTE_RIGHT = 0x400,
  M2N_SPECTRAL_EXTRA_CENTRE = 0x800,     /* second output set: centre on its own channel */
  M2N_SPECTRAL_CROSS_MAGNITUDE = 0x1000, /* coherence from |cross-power| from the phase band on */
  M2N_SPECTRAL_PHASE_ALIGN = 0x2000,     /* with CROSS_MAGNITUDE: complex cross weights */
  M2N_SPECTRAL_NO_GAIN_SMOOTHING = 0x8000,
  M2N_SPECTRAL_ENERGY_CORRECTION = 0x20000,
  M2N_SPECTRAL_CENTRE_FROM_SUM = 0x40000, /* centre weights from the channel sum, real */
  M2N_SPECTRAL_MIX_AFTER = 0x100000,      /* dry mix and centre level after the synthesis */
  M2N_SPECTRAL_WINDOW_MIX = 0x2000000,    /* mixed analysis and synthesis window */
  M2N_SPECTRAL_CENTRE_REAL_COHERENCE = 0x4000000,
  M2N_SPECTRAL_NO_CROSS_FEED = 0x8000000
};

typedef struct M2nSpectralParams {
  int flags;
  float dry_mix;               /* 0 processed; 0.99 or more dry */
  float direct_exponent;       /* sharpens the balance of the direct part */
  float split_exponent_centre; /* centre/side split when the centre outweighs the sides */
  float split_exponent;        /* otherwise */
  float min_coherence;
  float bass_crossover;                    /* Hz */
  float centre_gain;                       /* dB, weight of the centre component */
  float side_gain;                         /* dB, weight of the side and ambient components */
  float centre_level;                      /* dB; amplitude with MIX_AFTER, else power */
  float centre_output;                     /* dB on the centre output (centre section); |x| <= 0.01: none */
  float eq_freq[M2N_SPECTRAL_EQ_SECTIONS]; /* Hz */
  float eq_gain[M2N_SPECTRAL_EQ_SECTIONS]; /* dB; below 0.1 in magnitude: skipped */
  float eq_q[M2N_SPECTRAL_EQ_SECTIONS];    /* below 0.1 low shelf, above 9 high shelf, else peak Q */
  float ambience_scale;                    /* factor on the ambient power */
  float centre_factor;                     /* how much of the centre is removed from the sides */
  float phase_from;                        /* Hz */
  float window_mix;
  float surround_share;                 /* power share of left and right sent to the surrounds */
  float slow_rise, slow_fall;           /* ms, slow band-power tracker */
  float slow_floor;                     /* dB below the current power */
  float onset_ratio;                    /* dB above the slow tracker */
  float stat_steady;                    /* ms */
  int stat_mode;                        /* 0 plain, 1 adaptive, 2 adaptive at onsets */
  float stat_rise, stat_fall, stat_min; /* ms */
  float stat_sensitivity;
  int gain_mode;                        /* 0 plain, 1 relative change, 2 absolute change */
  float gain_rise, gain_fall, gain_min; /* ms */
  float gain_sensitivity;
  float output_gain;       /* dB on the direct outputs */
  float extra_centre_gain; /* dB, centre spread into the second output set */
  float extra_bass_gain;   /* dB, bass added to the second output set */
} M2nSpectralParams;

typedef struct M2nSpectralState {
  int flags;
  FftSetup fft; /* frame N (hop), size M, window 2N; tables in the buffers */
  int half;     /* M/2 */
  int outputs;  /* direct outputs written: 3, or 2 without a centre output */
  float fs;
  int bands;
  int edge[M2N_SPECTRAL_MAX_BANDS];     /* band b ends before bin edge[b] */
  float weight[M2N_SPECTRAL_MAX_BANDS]; /* interpolation step per bin */
  int direct_bands;                     /* leading bands whose bins take their own band's weights */
  int first_centre;                     /* bin where interpolation starts */
  float k_slow_rise, k_slow_fall;
  float slow_floor;  /* power factor */
  float onset_ratio; /* power factor */
  float k_stat_steady;
  int stat_mode;
  float k_stat_rise, k_stat_fall, k_stat_min, stat_sensitivity;
  int gain_mode;
  float k_gain_rise, k_gain_fall, k_gain_min, gain_sensitivity;
  float ambience_scale;
  float centre_factor;
  int phase_band; /* first band that uses the complex cross-power */
  float window_mix;
  float front_share, surround_share; /* amplitude */
  float dry_mix;                     /* m */
  float direct_exponent, split_exponent_centre, split_exponent, min_coherence;
  float centre_gain;                                     /* gc, linear */
  float centre_level;                                    /* g2, linear */
  float side_gain;                                       /* gs, linear */
  float output_gain, extra_centre_gain, extra_bass_gain; /* linear */
  BiquadCoeffs bass_lowpass[2], bass_highpass[2];
  int eq_on[M2N_SPECTRAL_EQ_SECTIONS];
  float centre_output_gain; /* linear, or -1 for none */
  BiquadCoeffs eq[M2N_SPECTRAL_EQ_SECTIONS];
} M2nSpectralState;

/* Band weights in the order u, w, cL (left input to outputs 0, 1, 2) and
 * t, v, cR (right input to outputs 0, 1, 2). */
enum { M2N_SPECTRAL_WEIGHTS = 6 };

typedef struct M2nSpectralBuffers {
  /* Transform tables, spectra and work memory. */
  float* window;                          /* N */
  int32_t* bitrev;                        /* M */
  float* costab;                          /* 5M/4 */
  float* spectrum[3];                     /* left, right, output: M each */
  float* fft_work;                        /* M */
  float* frame;                           /* M: the analysis frame */
  float* synthesis[M2N_SPECTRAL_OUTPUTS]; /* M each: the synthesised frames */
  float* bass[2];                         /* N each */
  float* overlap[M2N_SPECTRAL_OUTPUTS];   /* N each */
  /* Per band. */
  float p_ll[M2N_SPECTRAL_MAX_BANDS], p_rr[M2N_SPECTRAL_MAX_BANDS];
  float x_re[M2N_SPECTRAL_MAX_BANDS], x_im[M2N_SPECTRAL_MAX_BANDS];
  float slow[M2N_SPECTRAL_MAX_BANDS];
  float weights[M2N_SPECTRAL_WEIGHTS][M2N_SPECTRAL_MAX_BANDS];
  BiquadState bass_states[2][2]; /* channel, section */
  BiquadState highpass_states[M2N_SPECTRAL_OUTPUTS][2];
  BiquadState eq_states[M2N_SPECTRAL_EQ_SECTIONS];
} M2nSpectralBuffers;

void m2n_spectral_defaults(M2nSpectralParams* params);

/* Builds the band table for frame N at fs (the transform has M = 2^(ceil(log2
 * N) + 1) points), allocates the buffers, initialises and resets. outputs is
 * 3 or 2. M2N_OK; M2N_BAD_PARAMETER when fs is not above 0 or N is below 2 or
 * above 4096; M2N_TOO_LARGE when more than M2N_SPECTRAL_MAX_BANDS bands would
 * be needed; M2N_NO_MEMORY. On failure nothing stays allocated. */
int m2n_spectral_alloc(M2nSpectralState* state, M2nSpectralBuffers* buffers, const M2nSpectralParams* params,
                       int frame, float fs, int outputs);

/* Band table only: edges into edge[] (capacity M2N_SPECTRAL_MAX_BANDS), the
 * band count or M2N_TOO_LARGE. half = M/2. */
int m2n_spectral_band_edges(int* edge, int half, float fs);

/* From the band table in state: weight[], direct_bands and first_centre. */
void m2n_spectral_band_weights(M2nSpectralState* state);

/* Derives every running value from params; band statistics and weights are
 * kept. */
void m2n_spectral_init(M2nSpectralState* state, const M2nSpectralParams* params);

/* Zeroes overlap buffers, band statistics, weights and filter states. */
void m2n_spectral_reset(const M2nSpectralState* state, M2nSpectralBuffers* buffers);

/* Releases the buffers' arrays and nulls them; safe on zeroed buffers. */
void m2n_spectral_free(M2nSpectralBuffers* buffers);

/* One frame. prev and cur: the previous and the current frame of the left
 * and right input. out: left and right (required), centre (required when
 * outputs is 3, else null), surround left and right (null, or both given);
 * the stage adds into out[0..2] and overwrites out[3], out[4]. extra: null or
 * the second output set (left, right, centre; the centre only with
 * EXTRA_CENTRE), overwritten. Real-time safe. */
void m2n_spectral_process(const M2nSpectralState* state, M2nSpectralBuffers* buffers,
                          const float* const* prev, const float* const* cur, float* const* out,
                          float* const* extra);

#ifdef __cplusplus
}
#endif
