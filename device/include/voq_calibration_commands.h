#pragma once
/* Device operations VOQ Calibration needs beside the settings records: the
 * measurement mode, the clarity-tuning values one at a time, single
 * bass-management values, the session flag, two validators for what a send
 * writes, and the default loudspeaker angles of the outputs.
 *
 * Writers return VOQ_OK, VOQ_BAD_ARGUMENT, VOQ_FAILED (refused measurement
 * mode) or the HID write's result. Capability gaps of firmware before 3.00
 * are warnings on standard error, not errors. Values beyond a byte or a
 * 16-bit word travel modulo 256 or 65536. */

#include "voq_device.h"
#include "voq_records.h"
#include "voq_speakers.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The result of the angle functions for an output the setup does not use. */
enum { VOQ_NO_ANGLE = -1000 };

/* Mode 0 leaves measurement, 2 + o routes the excitation to output o; flag
 * is sent as its low byte. VOQ_FAILED for a mode above 17 (or negative), with
 * "Error: invalid measurement mode (n)." and nothing sent. */
int voq_set_measurement_mode(voq_device* device, int mode, int flag);

/* Clarity tuning, firmware 3.00 on; before it each writer warns and returns
 * VOQ_OK without sending. The band (0..3) is checked first: VOQ_BAD_ARGUMENT
 * on any firmware. Bytes: er round(ms * 0.2), rgain round(dB * -10), rtime
 * round(ms * 0.02). */
int voq_set_clarity_tuning_on(voq_device* device, int on);
int voq_set_clarity_er(voq_device* device, unsigned band, float er_ms);
int voq_set_clarity_rgain(voq_device* device, unsigned band, float r_gain_dB);
int voq_set_clarity_rtime(voq_device* device, unsigned band, float rt60_ms);

/* 0 OFF, 1 SUB ONLY, 2 ALL. */
int voq_set_limiter(voq_device* device, int mode);
/* The subsonic filter. */
int voq_set_bass_hp_freq(voq_device* device, float freq_Hz);
/* Below firmware 3.00 values under -10 dB are sent as -10 dB. */
int voq_set_sub_overhead(voq_device* device, float sub_overhead_dB);
/* The bass trim. */
int voq_set_bass_gain(voq_device* device, float bass_trim_dB);

/* Tells the box VOQ Calibration is attached: 1 only when on is 1, else 0. */
int voq_set_session_flag(voq_device* device, int on);

/* Copy *in clamped into the box's ranges into *out (they may be the same);
 * 1 when the copy differs from *in in any byte, else 0.
 * Cell: type below 33 else 0, 20..20000 Hz, -20..+20 dB, Q 0.2..20.
 * Crossover: order below 6 else 1, 20..300 Hz, each switch 1 when above 0
 * else 0. */
int voq_clamp_eq_cell(voq_eq_cell* out, const voq_eq_cell* in);
int voq_clamp_xover(voq_xover* out, const voq_xover* in);

/* Default direction in degrees (azimuth positive to the left) of the
 * loudspeaker on an output (0..15) under a format on a model; VOQ_NO_ANGLE
 * for an output the setup does not use. The output carrying the format's
 * top channel points straight up (azimuth 0, elevation 90). */
int voq_get_output_azimuth(const voq_speaker_format* format, int model_code, unsigned output);
int voq_get_output_elevation(const voq_speaker_format* format, int model_code, unsigned output);

#ifdef __cplusplus
}
#endif
