#pragma once
/* kv_rirconv: filters a stream of audio blocks with one room impulse
 * response by fast convolution in the frequency domain.
 *
 * The output is that of single-partition overlap-save with a transform of
 * fft_size = N >= L + M - 1 points (L the block length, M the response
 * length): every block is the linear convolution of the input stream with the
 * response in force, without added latency. The work is done on uniform
 * partitions of the response (a frequency-domain delay line of block-sized
 * partitions), which gives the same samples within single-precision rounding
 * at a fraction of the cost. A response of at least 2R blocks (R = 4, a
 * round) has the products of its partitions from D = R - 1 on, which need no
 * input of the round's later blocks, summed for the R blocks of a round at
 * its first block, so their spectra are read once a round; after a change of
 * the response in use they are summed for the block at hand alone (so too
 * while it changes from round to round, as in a glide). The transforms are
 * kv_fft's.
 *
 * A new response (kv_rirconv_set_ir into the filter's target) takes effect at
 * the next block boundary: at once when xfade > 0.99, otherwise the response
 * in use moves toward it by the factor xfade per block. Until a response is
 * set the filter is the placeholder spectrum of constant 1/N (every float of
 * every bin).
 *
 * Set-up allocates; kv_rirconv_set_ir, kv_rirconv_process and
 * kv_rirconv_reset allocate nothing, take no lock and do no I/O. One thread
 * at a time may use a convolver's records. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RirConvBin {
  float re, im;
} RirConvBin;

typedef struct RirConvSetup {
  int32_t block_len; /* L */
  int32_t ir_len;    /* M */
  float xfade;       /* per-block cross-fade factor; 1.0 after set-up */
  int32_t fft_size;  /* N, the smallest power of two >= L + M - 1 (and >= 2) */
  float* twiddle;    /* kv_fft's cosine table of the N-point transform (5N/4 entries) */
  int32_t* bitrev;   /* N entries: j with its log2(N) bits reversed */
  /* The partitioned engine (the convolver's own; callers leave them alone). */
  int32_t part_fft_size;   /* F: smallest power of two >= 2L */
  int32_t partitions;      /* P = ceil(M / L) */
  int32_t head_partitions; /* D: partitions summed every block (P, or R - 1 when the rest are summed ahead) */
  float* part_twiddle;     /* kv_fft's tables of the F-point transform */
  int32_t* part_bitrev;
} RirConvSetup;

typedef struct RirConvFilter {
  /* Response spectra in the convolver's own layout: the first D partition
   * spectra in kv_fft's packed form (F floats each), stored interleaved in
   * chunks, then the other P - D alike, then the share of the placeholder
   * spectrum {w, 0}. Only the convolver reads them; kv_rirconv_set_ir writes
   * `target`, which is followed by a flag (non-zero when a partition from D
   * on changed since the convolver last used them) and the P * L response
   * samples its partitions were made from. */
  RirConvBin* current;  /* the response in use while a cross-fade runs */
  RirConvBin* target;   /* the latest response */
  float* history;       /* the last input samples (a ring) */
  float* fdl;           /* spectra of the last D input windows, same layout */
  int32_t fdl_len;      /* floats of fdl */
  int32_t spectrum_len; /* floats of current and of target's spectra */
  int32_t history_len;  /* ring length, a power of two >= N and >= F */
  int32_t history_pos;  /* next ring slot written */
  int32_t fdl_pos;      /* slot of the newest input spectrum in fdl */
  /* When D < P: the last P input spectra (a ring of P slots, then copies of
   * its first R - 1), and the sums of partitions D .. P - 1 for the R blocks
   * of a round (R F floats). */
  float* ahead_fdl;
  int32_t ahead_fdl_len;
  int32_t ahead_pos; /* slot of the newest input spectrum in ahead_fdl */
  float* ahead;
  int32_t round_block;   /* block of the round, 0 .. R - 1; the sums ahead are made at 0 */
  int32_t ahead_stale;   /* the round's later sums were made from another response than the one in use */
  int32_t round_changed; /* the response in use changed during the round (the last one, at its first block) */
  int32_t ahead_source;  /* the spectra the sums were made from: 1 current, 0 target */
} RirConvFilter;

typedef struct RirConvWork {
  RirConvBin* in_spectrum; /* N/2 + 1 bins */
  RirConvBin* product;     /* N/2 + 1 bins, at least F floats */
  float* time;             /* max(N, 2F) floats; kv_rirconv_set_ir's scratch */
} RirConvWork;

/* Stores L, M, xfade = 1 and N, allocates the three records' buffers, fills
 * the tables, silences the history and loads the placeholder spectrum into
 * target and current. Returns 0, or -2 after printing "RIR memory allocation
 * problem!" when memory is short (then nothing stays allocated). L and M must
 * be at least 1.
 * Tests: RirConv.* */
int32_t kv_rirconv_init(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work, int32_t block_len,
                        int32_t ir_len);

/* Transforms the M samples of ir into spectrum_out, which must be a
 * filter's target, using scratch (the work record's time buffer). Only the
 * partitions of L samples that differ from those loaded before are
 * transformed again, so reloading an unchanged response costs a comparison.
 * Real-time safe. */
void kv_rirconv_set_ir(const RirConvSetup* setup, RirConvBin* spectrum_out, float* scratch, const float* ir);

/* Consumes L samples of in and writes (accumulate == 0) or adds
 * (accumulate != 0) L filtered samples to out; in and out may be the same
 * buffer. Real-time safe. */
void kv_rirconv_process(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work, const float* in,
                        float* out, int32_t accumulate);

/* Silences the history and makes the response in use the target, so the
 * next block starts from silence. fft_size is the setup's N. Real-time safe. */
void kv_rirconv_reset(int32_t fft_size, RirConvFilter* filter);

/* Frees every buffer of the three records and nulls the pointers; harmless
 * when repeated. */
void kv_rirconv_free(RirConvSetup* setup, RirConvFilter* filter, RirConvWork* work);

/* Unnormalised real DFT X[k] = sum x[n] e^(-2 pi i k n / N), k = 0..N/2, of
 * N samples (N a power of two, at least 2) with a setup's tables (kv_fft's
 * transform, unpacked into N/2 + 1 bins). x and X must not overlap. */
void kv_rirconv_fft(const float* x, RirConvBin* X, int32_t N, const float* twiddle, const int32_t* bitrev);

#ifdef __cplusplus
}
#endif
