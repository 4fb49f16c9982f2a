#pragma once
/* Delayed allpass unit: decorrelates one channel. The input is delayed by a
 * pre-delay D, run through a Schroeder allpass with loop delay M and
 * coefficient c, scaled by a gain and added into an output channel:
 *
 *   H(z) = gain * z^-D * (c + z^-M) / (1 + c * z^-M)
 *
 * Several units can read one pre-delay line (a bank): the owner writes it,
 * the others only read it, and the owner runs first in every frame.
 *
 * Line lengths are fixed at allocation; processing allocates nothing and
 * takes no lock. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct M2nAllpassConfig {
  int frame;           /* samples per frame N */
  float fs;            /* Hz */
  float* shared_line;  /* pre-delay line of another unit, or null: own line.
                          A shared line must be at least as long as this
                          unit's pre_length (units of a bank size it alike). */
  int extra;           /* nonzero: the pre-delay line holds one frame more and
                          the pre-delay is limited to pre_length - N - 1 */
  float pre_line_min;  /* ms, minimum pre-delay line length */
  float loop_line_min; /* ms, minimum loop line length */
  int stride;          /* distance between output samples, at least 1; not
                          written by the defaults */
} M2nAllpassConfig;

typedef struct M2nAllpassParams {
  float pre_delay;   /* ms */
  float loop;        /* ms */
  float coefficient; /* allpass coefficient c */
  float gain;        /* dB */
} M2nAllpassParams;

typedef struct M2nAllpassUnit {
  float fs;
  int frame;
  int extra;
  int stride;
  int pre_delay;   /* samples D */
  int shared;      /* 1: reads another unit's line and never writes it */
  int pre_length;  /* samples */
  int loop;        /* samples M */
  int loop_length; /* samples */
  float coefficient;
  float gain; /* linear */
} M2nAllpassUnit;

/* The buffers of one unit, kept by the caller. */
typedef struct M2nAllpassLines {
  int pre_write;
  float* pre_line; /* pre_length samples */
  int loop_write;
  float* loop_line; /* loop_length samples */
} M2nAllpassLines;

/* Frame 512, 48000 Hz, own line, no extra frame, no minimum lengths; pre-delay
 * 10 ms, loop 13 ms, coefficient 0.7, gain 0 dB. Either pointer may be null. */
void m2n_allpass_defaults(M2nAllpassConfig* config, M2nAllpassParams* params);

/* Sizes and allocates the lines, sets delays, coefficient and gain, zeroes
 * lines and positions. M2N_OK; M2N_BAD_PARAMETER when a line would be shorter
 * than one sample or the stride is below 1 (nothing allocated, unit and lines
 * untouched); M2N_NO_MEMORY when an allocation fails (a pre-delay line
 * already allocated stays until m2n_allpass_free). */
int m2n_allpass_alloc(const M2nAllpassConfig* config, const M2nAllpassParams* params, M2nAllpassUnit* unit,
                      M2nAllpassLines* lines);

/* New delays, coefficient and gain, cut to the lengths fixed at allocation. */
void m2n_allpass_set(const M2nAllpassParams* params, M2nAllpassUnit* unit);

/* Positions 0, both lines zeroed (a shared pre-delay line too). */
void m2n_allpass_reset(const M2nAllpassUnit* unit, M2nAllpassLines* lines);

/* Releases the loop line and, when owned, the pre-delay line; nulls both
 * pointers. Safe on zeroed or partly allocated lines. */
void m2n_allpass_free(const M2nAllpassUnit* unit, M2nAllpassLines* lines);

/* One frame of N samples from in (not read by a shared unit) added into
 * out[0], out[stride], ... Real-time safe. */
void m2n_allpass_process(const M2nAllpassUnit* unit, M2nAllpassLines* lines, const float* in, float* out);

#ifdef __cplusplus
}
#endif
