#pragma once
/* Calibration library: turns recorded excitation sweeps into room impulse
 * responses, derives delays, gains and polarities from them, designs the
 * equaliser cells and crossovers, draws the plot curves, and makes the test
 * signals of the Testing page.
 *
 * Plain functions over caller-owned records. The program keeps one CalState
 * and one CalBuffers for its main measurement (cal_main_state(),
 * cal_main_buffers()); a second, independent pair may be built with the same
 * functions. Functions without a record argument work on the main pair.
 *
 * Results: 0 success, -1 generic (and an invalid EQ-cell count in cal_init),
 * -2 allocation failed, -3 invalid value, -4 buffer too large, -5 invalid
 * microphone count, -6 invalid loudspeaker count. No function ends the
 * program; diagnostics go to the standard error stream.
 *
 * Numbering: loudspeakers and microphone positions count from 0; bit i of a
 * 64-bit mask stands for loudspeaker (or microphone position) i. Sample rates
 * are 44100, 48000 or 96000 Hz. Spectra of N real samples are N/2 complex
 * values (pairs of floats) in the packed form of kv_fft_complex: element 0
 * holds the DC value as its real part and the Nyquist value as its imaginary
 * part. */

#include <stdint.h>

#include "kv.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CAL_MAX_MIC 32
#define CAL_MAX_SPK 16
#define CAL_MAX_EQ 22
#define CAL_AXIS_MAX_POINTS 2048
#define CAL_HARMONICS 6 /* harmonics 2 to 7 of the sweep */
#define CAL_EQ_TYPE_MAX 36
#define CAL_TEST_SIGNAL_BLOCK_LEN 12288
#define CAL_DELAY_NOT_MEASURED INT32_MIN

enum {
  CAL_OK = 0,
  CAL_ERR_GENERIC = -1,
  CAL_ERR_ALLOC = -2,
  CAL_ERR_INVALID = -3,
  CAL_ERR_TOO_LARGE = -4,
  CAL_ERR_MIC_COUNT = -5,
  CAL_ERR_SPK_COUNT = -6,
  CAL_ERR_EQ_COUNT = -1
};

/* One equaliser cell: type code 0..36 (0 off), frequency Hz, gain dB, Q. */
typedef struct EqCell {
  int32_t type;
  float freq;
  float gain;
  float qfct;
} EqCell;

/* The crossover of one loudspeaker. */
typedef struct CalXover {
  int32_t kind;      /* 0 none, 1 Butterworth, 2 Linkwitz-Riley */
  int32_t order;     /* 2 to 4 (Linkwitz-Riley even) */
  float f_Hz;        /* 20 to 24000 */
  int32_t lp_inv;    /* invert the low-pass side */
  int32_t f_overlap; /* low-pass at 1.5 x f_Hz, high-pass at f_Hz / 1.5 */
  int32_t lp_off;    /* no low-pass side */
  int32_t hp_off;    /* no high-pass side */
} CalXover;

/* The plot frequency grid; every frequency curve is delivered on it. */
typedef struct CalPlotAxis {
  float resolution; /* curves are averaged over 1/resolution octave */
  int32_t count;    /* 0 to CAL_AXIS_MAX_POINTS */
  float freq[CAL_AXIS_MAX_POINTS];
} CalPlotAxis;

/* Parameters of cal_init; the pointed-to arrays stay the caller's. */
typedef struct CalInitParams {
  float fs;                /* 44100, 48000 or 96000 */
  int32_t nmic;            /* microphone positions, 1 to 32 */
  int32_t nspk;            /* loudspeakers, 1 to 16 */
  uint64_t lfe_mask;       /* subwoofers; bit 0 must be clear */
  const float* excitation; /* segment_len samples, or null: generate the sweep */
  int32_t segment_len;     /* samples per loudspeaker segment (sweep + silence) */
  int32_t pad_len;         /* trailing silence of the segment, samples */
  float f_start;           /* sweep start frequency, Hz */
  float f_end;             /* sweep end frequency, Hz */
  float ir_len_ms;         /* impulse-response length */
  float axis_resolution;   /* smoothing resolution of the plot axis */
  float axis_density;      /* density parameter of the plot axis */
  int32_t neq;             /* EQ cells per loudspeaker, 1 to 22 */
  int32_t miccal_count;    /* microphone calibration points; 0: none */
  const float* miccal_hz;  /* ascending frequencies of the points */
  const float* miccal_db;  /* microphone sensitivity in dB at those points */
} CalInitParams;

typedef struct CalState {
  float fs;
  int32_t nmic;
  int32_t nspk;
  uint64_t lfe_mask;
  int32_t segment_len;     /* L */
  int32_t ir_len;          /* M = lroundf(ir_len_ms / 1000 x fs) */
  int32_t ir_offset;       /* where truncation puts the start of a response */
  int32_t gain_win_len;    /* 80 ms */
  int32_t delay_win_len;   /* 40 ms */
  int32_t gain_win_start;  /* ir_offset - 10 ms */
  int32_t delay_win_start; /* ir_offset - 10 ms */
  int32_t neq;
  FftSetup fft_seg; /* N1: smallest power of two >= L */
  FftSetup fft_ir;  /* N2: smallest power of two >= M */
  int32_t nbins;    /* N2/2 + 1 */
  CalPlotAxis axis;
  CalPlotAxis axis2; /* always filled like axis */
  float gain_db[CAL_MAX_SPK];
  float delay_ms[CAL_MAX_SPK];
  int32_t polarity[CAL_MAX_SPK]; /* 1: inverted */
  EqCell eq_cells[CAL_MAX_SPK][CAL_MAX_EQ];
  CalXover xover[CAL_MAX_SPK];
  float level_db[CAL_MAX_SPK]; /* subtracted from every plot of the loudspeaker */
  float subsonic_hz;           /* below 20: off */
  float eq_gain;               /* linear gain applied with the EQ cells */
  float* miccal_curve;         /* N1/2 + 1 linear factors, or null */
} CalState;

/* Test-signal generator and channel-filter states (cleared by
 * cal_resetgenerators). */
typedef struct CalNoiseGenState {
  IirSosState pink;
  IirSosState shape2;
  IirSosState shape3;
  BiquadState lp;
  BiquadState hp;
  BiquadState band_lp;
  BiquadState band_hp;
} CalNoiseGenState;

typedef struct CalBurstGenState {
  int32_t counter;      /* samples; negative while silent */
  int32_t tone_restart; /* 1: the next tone burst starts from its base */
  IirSosState pink;
  BiquadState lp;
  BiquadState hp;
  BiquadState band_lp;
  BiquadState band_hp;
} CalBurstGenState;

/* Kept for the record layout; cleared by the reset, used by nothing. */
typedef struct CalSpareGenState {
  int32_t value;
  IirSosState filter;
  BiquadState lp;
  BiquadState hp;
  BiquadState band_lp;
  BiquadState band_hp;
} CalSpareGenState;

typedef struct CalChannelFilterState {
  BiquadState lp[CAL_MAX_SPK];
  BiquadState hp[CAL_MAX_SPK];
  BiquadState band_lp[CAL_MAX_SPK];
  BiquadState band_hp[CAL_MAX_SPK];
} CalChannelFilterState;

typedef struct CalBuffers {
  float* excitation;                     /* N1 values: the excitation segment, zero beyond L */
  float* excitation_inv;                 /* N1/2 complex: regularised inverse spectrum */
  float* spectrum;                       /* N1 values: cal_submitresponses' work area */
  int32_t harmonic_delay[CAL_HARMONICS]; /* samples harmonics 2..7 arrive early */
  float harmonic_delay_ms[CAL_HARMONICS];
  float* ir[CAL_MAX_MIC][CAL_MAX_SPK]; /* N1 values per (mic, spk) in use */
  float* plot_a[CAL_MAX_MIC];          /* M values per microphone */
  float* plot_b[CAL_MAX_MIC];
  int32_t peak_pos[CAL_MAX_MIC][CAL_MAX_SPK];
  int32_t inverted[CAL_MAX_MIC][CAL_MAX_SPK];
  int32_t delay[CAL_MAX_MIC][CAL_MAX_SPK];    /* samples; CAL_DELAY_NOT_MEASURED */
  float gain_ratio[CAL_MAX_MIC][CAL_MAX_SPK]; /* 0.1 .. 10; NaN: not measured */
  int32_t calibrated;
  float max_gain_ratio; /* >= 1 */
  int32_t min_delay;    /* <= 0 */
  CalNoiseGenState noise;
  CalBurstGenState burst;
  CalSpareGenState spare;
  CalChannelFilterState channel;
} CalBuffers;

/* ---- Set-up ----------------------------------------------------------- */

/* The program's main pair, used by the functions without a record argument.
 * Zeroed at start; cal_init and cal_free on it as on any pair. */
CalState* cal_main_state(void);
CalBuffers* cal_main_buffers(void);

/* Validates params, zeroes both records and allocates and fills them:
 * excitation (given or generated), its inverse spectrum, response buffers,
 * plot axis and microphone correction. Results: 0; -3 invalid sample rate,
 * subwoofer mask, IR length, sweep frequencies or a segment that leaves no
 * room for the sweep; -5 microphone count; -6 loudspeaker count; -1 EQ-cell
 * count; -2 allocation failed. Every refusal for an invalid value leaves both
 * records as they were; after -2 they are partly filled and cal_free releases
 * them. cal_init does not release what the records held: call cal_free first.
 * @test CalInit.* */
int cal_init(CalState* state, CalBuffers* buffers, const CalInitParams* params);

/* The checks of cal_init alone, silent and touching nothing: what cal_init
 * would return for these parameters, short of allocation failures. Lets a
 * caller refuse settings before they reach cal_init. */
int cal_checkparams(const CalInitParams* params);

/* Releases what cal_init allocated and clears the pointers; safe on zeroed
 * or partly filled records and when called twice. */
void cal_free(CalState* state, CalBuffers* buffers);

/* Recomputes both plot axes for smoothing resolution r, density d and the
 * frequency range f_lo .. f_hi Hz (at most CAL_AXIS_MAX_POINTS points; the
 * density is lowered by 10 % steps until they fit). @test CalAxis.* */
void cal_setfreqaxis(CalState* state, float resolution, float density, float f_lo_hz, float f_hi_hz);

/* Segment layout of the excitation: lead-in tone, exponential sweep, tail
 * tone, silence. valid is 0 when the segment leaves no room for the sweep
 * (sweep not longer than the 1.2 ms fade-out), the pad is negative or the
 * frequencies are unusable. */
typedef struct CalSweepLayout {
  double f_start_hz; /* max(f_start, fs / len) */
  int32_t lead_in;   /* a */
  int32_t tail;      /* b */
  int32_t sweep;     /* m = len - a - b - pad */
  int32_t fade;      /* g = lroundf(0.0012 x fs) */
  int32_t valid;
} CalSweepLayout;

CalSweepLayout cal_sweeplayout(int32_t len, int32_t pad, float fs, float f_start, float f_end);

/* Writes the excitation segment of len samples (peak 0.5) into out when out
 * is given, and the delays of harmonics 2..7 (samples) when harmonic_delay
 * is given. An invalid layout writes silence and zero delays.
 * @test CalSweep.* */
void cal_generatesweep(float* out, int32_t len, int32_t* harmonic_delay, int32_t pad, float fs, float f_start,
                       float f_end);

/* X (N/2 complex) = regularised inverse spectrum of x (N samples), divided
 * by N so that deconvolution needs no further scale. With y (N samples) the
 * floor is 0.04 |Y|^2 + 1e-20 per bin, without it 1e-6 x the mean power.
 * Returns 0, or -2 when the work area for y cannot be allocated. */
int cal_invertspectrum(float* X, const float* x, const float* y, const FftSetup* fft);

/* Stores one EQ cell of a loudspeaker, its trims, level offset and
 * crossover, and the subsonic frequency and EQ gain, in the main state.
 * Checks in order and returns -3 at the first value out of range, keeping
 * what was stored before it. @test CalUpdateParams.* */
int cal_updateparams(int32_t spk, int32_t cell, EqCell eq, int32_t polarity, float gain_db, float delay_ms,
                     float level_db, float subsonic_hz, float eq_gain_db, CalXover xover);

/* Clears the generator and channel-filter states. */
void cal_resetgenerators(CalBuffers* buffers);

/* Resets the real-time correction of the main state: 0, or -3 when its
 * sample rate is above 48000 or its loudspeaker count is negative. */
int cal_audiocalibrate_frame(void);

/* ---- Responses and calibration ---------------------------------------- */

/* Deconvolves one recording (length <= L samples) into the response of the
 * pair (mic, spk). With an excitation (L samples) the stored inverse
 * spectrum is first rebuilt from excitation x 10^(gain_db/20); with a
 * reference (L samples, only together with an excitation) the inverse of the
 * reference, regularised by the scaled excitation, is used for this call
 * only. The response starts 20 ms into the buffer. use_miccal applies the
 * microphone correction when one is loaded. Results: 0, -2, -3 (index),
 * -4 (length). @test CalSubmit.* */
int cal_submitresponses(CalState* state, CalBuffers* buffers, const float* excitation, const float* reference,
                        const float* recording, int32_t length, float gain_db, int32_t mic, int32_t spk,
                        int32_t use_miccal);

/* Aligns the responses of the masked loudspeakers by circular shifts so the
 * direct sound (1 ms before the low-passed peak) starts at ir_offset.
 * mode 0: one shift for all processed microphones; 1: one shift per
 * microphone; 2: each response on its own. group >= 2 processes microphones
 * first .. first + group - 1, otherwise all. Results: 0, -2. @test CalTruncate.* */
int cal_truncaterirs(CalState* state, int32_t mode, uint64_t spk_mask, int32_t group, int32_t first,
                     CalBuffers* buffers);

/* Delay (samples), polarity and gain ratio of every pair against
 * loudspeaker 0 at the reference position (the same position in mode 1,
 * position 0 otherwise), through the A-weighting filter. Mode 2 and
 * subwoofers give delay 0 and ratio 1. Results: 0, -2, -3. @test CalCalibrate.* */
int cal_calibrate(CalState* state, CalBuffers* buffers, int32_t mode);

/* ---- Equaliser cells and crossovers ----------------------------------- */

#define CAL_EQ_TYPE_COUNT 37

/* Names of the equaliser types 0..36, indexed by type code, then a null
 * end marker. The padded copy differs only in "Bell", which is followed by
 * 22 spaces so that report columns line up. The two-section types 9, 11,
 * 14, 16, 20, 22, 24, 28, 30 and 32 keep their second section ("... B",
 * type + 1) in the next cell of the same loudspeaker. */
extern const char* const kCalEqTypeNames[CAL_EQ_TYPE_COUNT + 1];
extern const char* const kCalEqTypeNamesPadded[CAL_EQ_TYPE_COUNT + 1];

/* The one second-order section of an equaliser cell: type 0..36, frequency
 * Hz (designed at fs/2 at most), gain dB, Q, sample rate Hz. Any value of
 * frequency, gain and Q yields a record (pass types ignore the gain).
 * Results: 0, or -3 for a type outside 0..36 (out left as it was).
 * @test CalEqDesign.* */
int cal_eqdesign(BiquadCoeffs* out, int32_t type, float freq_hz, float gain_db, float q, float fs_hz);

/* The low-pass side of a loudspeaker's crossover as sections for
 * kv_iir_filterNf: Butterworth of the crossover's order (kind 1) or
 * Linkwitz-Riley (kind 2: a Butterworth of half the order with each factor
 * twice), at f_Hz, or 1.5 x f_Hz with f_overlap. The output is inverted for
 * order 2 or with f_overlap; lp_inv turns that round. lp_off or kind 0 give
 * a unity record of order 2. Results: 0; -3 when the order does not fit
 * the kind (Butterworth 1..9, Linkwitz-Riley even 2..8; an odd
 * Linkwitz-Riley order also prints an error line), out then untouched; any
 * other kind leaves out untouched and returns 0. @test CalXover.* */
int kv_iir_lplinkrileyf(IirSosCoeffs* out, float fs_hz, const CalXover* xover);

/* ---- Plot curves -------------------------------------------------------
 * Curves are linear: power values on the plot axis (frequency domain) or
 * samples (time domain). */

/* Options of cal_plot; other bits have no effect. */
#define CAL_PLOT_APPLY_EQ 0x40    /* EQ cells 0 .. neq-3, then eq_gain */
#define CAL_PLOT_APPLY_TONE 0x80  /* the last two cells (cell 0 when neq = 1) */
#define CAL_PLOT_APPLY_TRIM 0x100 /* delay_ms, gain_db and polarity */
#define CAL_PLOT_APPLY_XO 0x200   /* the crossover: low-pass for subwoofers, else high-pass */
#define CAL_PLOT_BASS_MGMT                                                                         \
  0x400                           /* the crossover plus the low-passed bass part of plot_a/plot_b; \
                                     no subsonic filter on crossed-over non-subwoofers */
#define CAL_PLOT_PASS_CELLS 0x800 /* only the pass-type cells, unless CAL_PLOT_APPLY_EQ */
#define CAL_PLOT_SUB_ONCE 0x1000  /* with CAL_PLOT_BASS_MGMT: bass part once per microphone */

/* Domains of cal_plot: 0 time (ir_len samples out), 1 frequency (axis.count
 * power values), k >= 2 the k-th harmonic of the sweep against the
 * fundamental's frequency (axis.count values, NaN where the band passes
 * the spectrum's end). */
#define CAL_PLOT_TIME 0
#define CAL_PLOT_FREQ 1

/* One curve of the loudspeakers spk_mask at the microphone positions
 * mic_mask (bits beyond nspk and nmic ignored), through the mixer
 * processing the options select, and through the subsonic filter when
 * subsonic_hz is 20 or more (see CAL_PLOT_BASS_MGMT). The window starts window_start_ms after
 * ir_offset and keeps window_len_ms (at most ir_len samples). sub_mask:
 * loudspeakers taking the crossover's low-pass; bass_spk: the loudspeaker
 * whose bass part comes from plot_b (-1 none). Time filter (time domain
 * only): filter_type 0 none, 1 low-pass, 2 high-pass, other positive
 * band-pass filter_width wide, at filter_hz. Frequency curves are averaged
 * over the microphones and scaled by 10^(level/10), time curves by
 * 10^(level/20). Results: 0; -2 allocation failed; -3 a time curve of
 * several microphones, a negative domain, or a crossover whose order its
 * kind cannot have; nothing is written on failure. @test CalPlot*, CalSmooth.* */
int cal_plot(const CalState* state, const CalBuffers* buffers, int32_t options, uint64_t spk_mask,
             uint64_t mic_mask, uint64_t sub_mask, float window_len_ms, float window_start_ms, float level_db,
             float filter_type, float filter_hz, float filter_width, int32_t bass_spk, int32_t domain,
             float* out);

/* Time curves of loudspeaker set A (into plot_a) and set B (into plot_b,
 * lowered by 15 log10 of its size) at every selected microphone of the
 * main pair, for later bass-managed cal_plot calls. The crossover bits are
 * cleared from the options. @test CalPlot.PlotMics*, CalPlotBass.* */
void cal_plotmics(int32_t options, uint64_t mic_mask, uint64_t set_a, uint64_t set_b, float level_db,
                  float window_len_ms, float window_start_ms);

/* Power response of loudspeaker spk's EQ cells and subsonic filter in the
 * main state. grid 0: on the plot axis (axis.count values); 1: computed on
 * the FFT bins and smoothed onto the plot axis (axis.count values); any
 * other value g: one value at g Hz. The subsonic filter counts when
 * xover_aware is 0, the loudspeaker has no crossover or is a subwoofer.
 * Results: 0; -2 allocation failed; -3 no such loudspeaker (nothing
 * written). @test CalEqCurve.* */
int cal_freqplotspkeq(int32_t spk, int32_t grid, int32_t xover_aware, float* out);

/* Point-by-point combination of count curves into out[0 .. length-1].
 * mode 0 mean, 1 sum, 2 (mean of square roots)^2, 3 (sum of square roots)^2,
 * 4 maximum of 0 and the curves, 5 minimum of 1e20 and the curves (4 and 5
 * skip NaN), other modes 0. No curves leave 0 (mode 5: 1e20).
 * @test CalCombine.* */
void cal_combinecurves(float* out, const float* const* curves, int32_t count, int32_t length, int32_t mode);

/* ---- Test-signal generators ------------------------------------------- */

/* Block the generators write into (one channel from index 0). */
extern float testSignalBlock[CAL_TEST_SIGNAL_BLOCK_LEN];

/* Writes count samples of noise (types 0..6) or a gliding tone (type 7) at
 * the main state's sample rate into testSignalBlock. Types: 0 white, 1 pink,
 * 2 and 3 shaped pink, 4 low-pass, 5 high-pass, 6 band-pass pink noise
 * around freq_hz (bandwidth_oct wide); 7 a sine gliding over bandwidth_oct
 * around freq_hz, each way in time_ms. Real-time safe. Results: 0; -3 for
 * types 1..6 at a sample rate without filter tables, an unknown type or a
 * count above the block. @test CalNoise.* */
int cal_noisegenerator(int32_t type, int32_t count, float freq_hz, float time_ms, float bandwidth_oct);

/* Writes count samples of pink noise bursts of time_ms separated by 0.3 s
 * of silence (types 0..4: plain, pink, low-, high-, band-pass) or upward
 * tone sweeps over bandwidth_oct around freq_hz (type 5). Real-time safe.
 * Results: 0; -3 for a type above 5, types 0..4 at a sample rate without
 * filter tables, or a count above the block. @test CalBurst.* */
int cal_burstgenerator(int32_t type, int32_t count, float freq_hz, float time_ms, float bandwidth_oct);

/* Filters count samples in place: type 1 low-pass, 2 high-pass at freq_hz,
 * 3 band-pass bandwidth_oct wide around it, other types nothing. Each
 * channel index 0..15 keeps its own states; other indices do nothing.
 * Real-time safe. @test CalSignalFilter.* */
void cal_signalfilter(float* samples, int32_t type, int32_t count, int32_t channel, float freq_hz,
                      float bandwidth_oct);

#ifdef __cplusplus
}
#endif
