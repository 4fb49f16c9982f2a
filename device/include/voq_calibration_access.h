#pragma once
/* Reading and writing the calibration of the outputs of an open box: gain,
 * delay, polarity and loudspeaker size per output, the equaliser cells,
 * the two crossovers, the bass management and the equaliser-on gain.
 *
 * Operations stop at the first failure (values already written stay on the
 * box). Readers fill the caller's record only when they succeed. Outputs
 * are 0..15, cells 0..9, crossovers 0..1. */

#include <stdint.h>

#include "voq_device.h"
#include "voq_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* VOQ_OK, or VOQ_FAILED on a failed read or invalid data. num_channels is
 * the box's output count. */
int voq_get_calibration(voq_device* device, voq_calibration* calibration);
/* VOQ_BAD_ARGUMENT when num_channels exceeds the box's output count
 * (nothing sent), for a delay outside +-50 ms, an invalid gain or cell, or a
 * crossover that is off; else the first transport failure. */
int voq_set_calibration(voq_device* device, const voq_calibration* calibration);

/* VOQ_FAILED on a short reply or a type of 33 or more. */
int voq_get_eq_cell(voq_device* device, voq_eq_cell* cell, unsigned output, unsigned cell_index);
/* Below firmware 3.00 gains are limited to -18..+6 dB and types 30..32 are
 * not sent (VOQ_OK). VOQ_BAD_ARGUMENT for a value outside its range. */
int voq_set_eq_cell(voq_device* device, const voq_eq_cell* cell, unsigned output, unsigned cell_index);

/* Order and switches; the cutoff is left as it is. VOQ_FAILED for a byte
 * above 80. */
int voq_get_xover(voq_device* device, voq_xover* xover, unsigned index);
/* Order and cutoff. VOQ_BAD_ARGUMENT for order 0 (off) or an index above 1. */
int voq_set_xover(voq_device* device, const voq_xover* xover, unsigned index);

/* Limited on older firmware: -10..+10 dB up to 2.03, -12.1..+12 dB (below
 * -20 dB: -20.1 dB) before 3.00, each with a warning. VOQ_BAD_ARGUMENT for
 * a gain outside -20.1..+20 dB. */
int voq_set_output_gain(voq_device* device, unsigned output, float gain_dB);
/* Gain as above, delay (+-50 ms), polarity and loudspeaker size. */
int voq_set_output(voq_device* device, int polarity, int spk_size, unsigned output, float gain_dB,
                   float delay_ms);
int voq_set_bass_management(voq_device* device, int limiter, float subsonic_freq_Hz, float sub_overhead_dB,
                            float lfe_gain_dB, float bass_trim_dB);
/* VOQ_OK without sending up to firmware 2.03. */
int voq_set_eq_on_gain(voq_device* device, float gain_dB);

#ifdef __cplusplus
}
#endif
