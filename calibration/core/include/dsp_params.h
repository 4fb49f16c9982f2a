#pragma once
// The mixer record of VOQ Calibration: everything the mixer pages edit, the
// controller sends to the box, hands to the calibration library and to the
// auralization, and writes into project files and the dsp_params section.
//
// A plain value record: fixed-size fields and arrays, no pointers, no
// implicit padding (the explicit padding fields are always 0), so it is
// copied and compared as bytes and all zero bytes are a valid value. The
// field order is the key order of the dsp_params section. Channels are the
// project's loudspeakers 0..15; `nchan_spk` of MeasurementSettings says how
// many are in use, `neq` how many cells per channel. Gains in dB, delays and
// times in ms, frequencies in Hz; 64-bit masks have bit i for channel i.

#include <stdint.h>

#include "cal.h"
#include "voq_records.h"

enum {
  DSP_MAX_CHANNELS = 16,
  DSP_MAX_EQ_CELLS = 22, /* neq cells plus the library's two tone-control cells */
  DSP_CLARITY_BANDS = 4  /* Bass, Low, Mid, High */
};

// One crossover: the field order and widths of the device library's
// voq_xover, so sending hands it over unchanged.
typedef struct DspCrossover {
  int32_t order;     /* 0 off, 1..3 Butterworth order 2..4, 4 Linkwitz-Riley 2, 5 Linkwitz-Riley 4 */
  float f_Hz;        /* the box accepts 20..300 */
  int32_t lp_inv;    /* low-pass part inverted */
  int32_t f_overlap; /* increase the frequency overlap */
  int32_t lp_off;    /* low-pass part off */
  int32_t hp_off;    /* high-pass part off */
} DspCrossover;

typedef struct DspParams {
  int32_t neq; /* cells in use per channel, 10..20 */
  int32_t apply_trim;
  int32_t apply_eq;
  float apply_eq_gain; /* the box's EQ-on gain */
  int32_t apply_tc;
  int32_t ch2_uses_ch1_del;           /* channel 1 is sent with the delay of channel 0 */
  float gain_trim[DSP_MAX_CHANNELS];  /* -20.1 (output off) .. +20 */
  float delay_trim[DSP_MAX_CHANNELS]; /* -50..+50 */
  int32_t polarity[DSP_MAX_CHANNELS]; /* 1 inverted */
  EqCell eq_cells[DSP_MAX_CHANNELS][DSP_MAX_EQ_CELLS];
  int32_t eq_grps[DSP_MAX_CHANNELS][DSP_MAX_EQ_CELLS]; /* link group from 1; 0 not linked */
  float bass_freq;
  float bass_gain;
  float treble_freq;
  float treble_gain;
  int32_t apply_bm;
  int32_t spk_size[DSP_MAX_CHANNELS]; /* 0 LARGE, 1 SMALL 1, 2 SMALL 2 */
  int32_t limiter;                    /* 0 off, 1 subwoofers, 2 all outputs */
  DspCrossover cross_over_1;          /* for SMALL 1 channels */
  DspCrossover cross_over_2;          /* for SMALL 2 channels */
  float bass_gain_dB;
  float bass_hp_Hz; /* subsonic filter; 0 off */
  int32_t ignore_subs;
  float sub_overhead_dB;
  int32_t apply_kestrova; /* upmix processing */
  float center;
  float center_gain_dB;
  float depth;
  float immersion;
  float immersion_high;
  float immersion_size;
  float clarity;
  int32_t mono_upmix;
  int32_t clarity_tuning;
  int32_t trm_on;
  int32_t center_eq;
  int32_t bass2center;
  int32_t center_xo;
  float center_xo_Hz;
  int32_t broadcast_upmix;
  int32_t clarity_res;
  int32_t center_in_dmx;
  float lfe_gain_dB;
  float er_ms[DSP_CLARITY_BANDS];
  float r_gain_dB[DSP_CLARITY_BANDS];
  float r_rt60_ms[DSP_CLARITY_BANDS];
  float gain_dB;  /* output gain of the headphone auralization */
  uint64_t spk_L; /* channels rendered to the left headphone signal */
  uint64_t spk_R; /* channels rendered to the right headphone signal */
  float spk_gain[DSP_MAX_CHANNELS];
  float hp_immersive_on_gain;
  uint32_t tail_padding;
} DspParams;
