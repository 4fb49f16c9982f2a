#pragma once
/* Real FFT of power-of-two length n with precomputed tables, and windowed
 * forms for short-time (overlap-add) processing.
 *
 * Packed spectrum: n/2 complex values {re, im} (n floats). Element 0 holds
 * {X[0], X[n/2]} (both real), element k (1 <= k < n/2) holds X[k], with
 * X[k] = sum x[m] exp(-j 2 pi k m / n) (unscaled). The inverse scales by 1/n.
 *
 * The transforms allocate nothing and call no trigonometric function: all
 * angles come from the cosine table. They are real-time safe; tables are
 * written only by kv_fft_init and may be shared by concurrent transforms,
 * each with its own work buffer. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FftSetup {
  int32_t hop;     /* new samples per frame */
  int32_t n;       /* transform length, a power of two, at least 4 */
  int32_t span;    /* window length in samples, even, at most n */
  int32_t offset;  /* (n - span) / 2: zero samples before the frame */
  float* window;   /* rising half of the window: span/2 values */
  int32_t* bitrev; /* n entries: i with its log2(n) bits reversed */
  float* costab;   /* 5n/4 entries: cos(2 pi i / n); sin(2 pi i / n) = -costab[i + n/4] */
} FftSetup;

/* Allocates the bit-reversal table (n entries) and the zeroed cosine table
 * (5n/4 entries); the window stays null (zero length). hop is not used and
 * no size field is set. Returns 0, or -2 after printing a message, with
 * nothing left allocated and the three pointers null. */
int kv_fft_alloc(FftSetup* setup, int hop, int n);

/* Frees what kv_fft_alloc allocated and nulls the three pointers. */
void kv_fft_free(FftSetup* setup);

/* Sets hop, n, span and offset and fills the tables the setup points to;
 * with init_window = 1 also the window (span/2 values): for span = 2 hop
 * w[i] = sqrt(sin(pi (i + 0.5) / span)). */
void kv_fft_init(FftSetup* setup, int hop, int n, int span, int init_window);

/* Forward real transform of n samples into the packed spectrum (n floats).
 * in and out must not overlap. The two plain transforms also take n = 2,
 * which reads no cosine table entry. */
void kv_fft_complex(const float* in, float* out, int n, const float* costab, const int32_t* bitrev);

/* Inverse: packed spectrum (n floats) to n samples, scaled by 1/n, so that
 * kv_fft_realpack(kv_fft_complex(x)) = x. in and out must not overlap. */
void kv_fft_realpack(const float* in, float* out, int n, const float* costab, const int32_t* bitrev);

/* Windowed forward transform of one frame (span samples) placed at offset
 * between zero pads, weighted with w^2. spectrum and work hold n floats. */
void kv_fft_forward_win(const float* frame, float* spectrum, float* work, FftSetup setup);

/* As kv_fft_forward_win, with the falling half weighted mix w + (1 - mix) w^2.
 * Ends the process (exit code -1) unless span = 2 hop. */
void kv_fft_forward_winmix(const float* frame, float* spectrum, float* work, float mix, FftSetup setup);

/* Windowed inverse with overlap-add into accum (span samples): the first hop
 * samples are added to accum (which then holds finished output), the last
 * hop samples overwrite it (the tail that the caller moves to accum[0]
 * before the next frame). work holds n floats. */
void kv_fft_inverse_win(const float* spectrum, float* accum, float* work, FftSetup setup);

/* As kv_fft_inverse_win, with the tail weighted (1 - mix) w^2 + mix w^3.
 * Ends the process (exit code -1) unless span = 2 hop. */
void kv_fft_inverse_winmix(const float* spectrum, float* accum, float* work, float mix, FftSetup setup);

#ifdef __cplusplus
}
#endif
