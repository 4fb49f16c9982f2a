#pragma once
/* The settings records of the box, their defaults and their validators.
 *
 * Plain fixed-size records that callers own and copy by value; they hold
 * no pointers, so they compare byte by byte. Gains are in dB, delays in ms,
 * frequencies in Hz; switches hold 0 or 1; names hold at most 14 characters
 * of A-Z, 0-9, space and ! & * + - . / : ? | and a terminator.
 *
 * Every validator copies the source, clamps the copy into the legal ranges,
 * stores it in the destination (which may be the source) and returns 1 when
 * the copy differs from the source in any byte, else 0. Integer fields are
 * compared with their upper bound unsigned, so a negative value counts as
 * too large. Floats are clamped with the bounds kept; NaN becomes the lower
 * bound. */

#include <stddef.h>
#include <stdint.h>

#include "voq_device.h"
#include "voq_speakers.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VOQ_NAME_SIZE = 16,
  VOQ_ROOM_NAME_SIZE = 15,
  VOQ_NAME_MAX_LENGTH = 14,
  VOQ_MAX_PRESETS = 10,
  VOQ_MAX_INPUTS = 16,
  VOQ_MAX_OUTPUTS = 16,
  VOQ_MAX_EQ_CELLS = 10,
  VOQ_EQ_TYPES = 33,
  VOQ_CLARITY_BANDS = 4,
  VOQ_ROOMS = 4,
  VOQ_DEFAULT_INPUT_NAMES = 12
};

typedef struct voq_control {
  uint32_t input;  /* current input entry 0..15 */
  float volume_dB; /* -80..+10 */
  int32_t mute;
} voq_control;

typedef struct voq_preset {
  int32_t bmgt;            /* bass management */
  int32_t eq;              /* output equalisers */
  int32_t trim;            /* output trims */
  int32_t immersive_audio; /* upmix processing */
  int32_t tone_control;    /* bass and treble control */
  int32_t hide;            /* hidden from selection */
  float center;            /* the five sliders, 0..1, in steps of 1/26 */
  float depth_3d;
  float immersion_gain;
  float clarity;
  float dynamic_range;
  float lowcut_Hz; /* 0 (off) or 20..100 */
  float center_dB; /* -10..+10 */
  int32_t broadcast;
  int32_t wide_stereo;
  float gain_dB;        /* -10..+10 */
  float bass_gain_dB;   /* -12..+12 */
  float bass_freq_Hz;   /* 40..1000 */
  float treble_gain_dB; /* -12..+12 */
  float treble_freq_Hz; /* 1000..20000 */
  int32_t orientation;  /* listening orientation 0..4 (not clamped) */
  char name[VOQ_NAME_SIZE];
} voq_preset;

typedef struct voq_presets {
  uint32_t num_presets; /* 1..10 */
  voq_preset presets[VOQ_MAX_PRESETS];
} voq_presets;

typedef struct voq_input {
  char name[VOQ_NAME_SIZE];
  int32_t physical; /* 0..19, see voq_physical_input_name */
  int32_t hide;
  int32_t preset;    /* 0..number of presets - 1 */
  float delay_ms;    /* 0..250 */
  float gain_dB;     /* -10..+20 */
  int32_t hdmi_show; /* 0 off, 1..4 HDMI output 1..4 */
} voq_input;

typedef struct voq_inputs {
  uint32_t num_inputs;     /* 1..16 */
  int32_t phono_type;      /* 0 moving coil, 1 moving magnet, 2 moving coil custom, 3 line */
  int32_t analog_filter;   /* 0 flat, 1 RIAA */
  int32_t usb_audio_class; /* 0 class 1, 1 class 2 */
  char dlna_name[VOQ_NAME_SIZE];
  voq_input inputs[VOQ_MAX_INPUTS];
} voq_inputs;

/* Equaliser types 0 OFF, 1 BELL, 2 LOW SHELVING, 3 HIGH SHELVING, 4 LOW
 * PASS, 5 HIGH PASS, 6 ALL PASS, 7 AP_1, 8 LS_1, 9 LS_3_A, 10 LS_3_B, 11
 * LS_4_A, 12 LS_4_B, 13 HS_1, 14 HS_3_A, 15 HS_3_B, 16 HS_4_A, 17 HS_4_B, 18
 * LP_1, 19 LPLR_2, 20 LP_3_A, 21 LP_3_B, 22 LP_4_A, 23 LP_4_B, 24 HP_1, 25
 * HPLR_2, 26 HP_3_A, 27 HP_3_B, 28 HP_4_A, 29 HP_4_B, 30 HP_Q, 31 LS_Q, 32
 * HS_Q. */
typedef struct voq_eq_cell {
  int32_t type;  /* 0..32 */
  float freq_Hz; /* 20..20000 */
  float gain_dB; /* -20..+20 */
  float Q;       /* 0.2..20 */
} voq_eq_cell;

typedef struct voq_output {
  float gain_dB;    /* -20.1 (the lowest value) .. +20 */
  float delay_ms;   /* -50..+50 */
  int32_t polarity; /* 0 normal, 1 inverted */
  int32_t spk_size; /* 0 large, 1 small 1, 2 small 2 */
  voq_eq_cell eq[VOQ_MAX_EQ_CELLS];
} voq_output;

typedef struct voq_xover {
  int32_t order;     /* 0 off, 1 order 2, 2 order 3, 3 order 4, 4 order 2 alt, 5 order 4 alt */
  float cutoff_Hz;   /* 20..300 */
  int32_t lp_inv;    /* low-pass inverted */
  int32_t f_overlap; /* frequency overlap */
  int32_t lp_off;    /* low-pass off */
  int32_t hp_off;    /* high-pass off */
} voq_xover;

typedef struct voq_calibration {
  uint32_t num_channels; /* 2..16, the model's output count */
  uint32_t num_eq;       /* 1..10 equaliser cells in use per output */
  int32_t limiter;       /* 0 off, 1 sub only, 2 all */
  float eq_on_gain_dB;   /* gain applied while the equalisers are on */
  voq_output outputs[VOQ_MAX_OUTPUTS];
  voq_xover xover[2];
  float subsonic_freq_Hz; /* 0 (off) or 20..100 */
  float sub_overhead_dB;  /* -20..+20 */
  float lfe_gain_dB;      /* -96 (off) or -10..0 */
  float bass_trim_dB;     /* -10..+10 */
} voq_calibration;

typedef struct voq_setup {
  float display_brightness; /* 0..1 */
  int32_t display_sleep;
  int32_t display_osd;
  int32_t lock_settings;
  int32_t output_digital; /* coaxial 2 used as output */
  int32_t volume_off;
  int32_t save_off;
  float standby_led; /* 0.025..1 */
  int32_t remote_pairing;
  uint8_t remote_id;
  int32_t measurement_mode; /* 0..17; 2 + output sounds that output alone */
  int32_t measurement_flag; /* 0/1 */
  voq_speaker_format speaker_format;
  int32_t line_level; /* 0 normal, 1 high */
  int32_t clarity_tuning;
  float clarity_er_ms[VOQ_CLARITY_BANDS]; /* bass, low, mid, high */
  float clarity_r_gain_dB[VOQ_CLARITY_BANDS];
  float clarity_rt60_ms[VOQ_CLARITY_BANDS];
  char room_name[VOQ_ROOMS][VOQ_ROOM_NAME_SIZE];
  int32_t room_mute[VOQ_ROOMS];
  float room_gain_dB[VOQ_ROOMS];
} voq_setup;

/* Values the user changes on the fly; no defaults and no validator. */
typedef struct voq_adhoc {
  float balance; /* whole steps, 0 centre */
  float sub_gain_dB;
} voq_adhoc;

/* ---- Defaults (each fills the whole record unless said otherwise) */

void voq_control_defaults(voq_control* control);
void voq_presets_defaults(voq_presets* presets);
void voq_inputs_defaults(voq_inputs* inputs, int model_code);
/* eq_on_gain_dB is left as it was. */
void voq_calibration_defaults(voq_calibration* calibration, int model_code);
void voq_setup_defaults(voq_setup* setup, int model_code);
/* For offline work: model 1089, revision 2, all else 0; the output count
 * is left as it was. */
void voq_version_defaults(voq_version* version);

/* Copies the model's name ("VOQ02A", "VOQ04A", "VOQ08A", "Zumatic",
 * "VOQ16A", else "UNKNOWN") like strncpy: at most `capacity` characters,
 * the rest zero-filled, no terminator when the name fills the capacity. */
void voq_model_name(char* destination, size_t capacity, int model_code);

/* Default name of input entry 0..11 ("ANALOG" .. "HDMI 4"); "" beyond. */
const char* voq_input_default_name(unsigned index);

/* ---- Validators */

int voq_control_validate(voq_control* destination, const voq_control* source);
int voq_preset_validate(voq_preset* destination, const voq_preset* source);
int voq_presets_validate(voq_presets* destination, const voq_presets* source);
int voq_input_validate(voq_input* destination, const voq_input* source, uint32_t num_presets);
int voq_inputs_validate(voq_inputs* destination, const voq_inputs* source, uint32_t num_presets);
int voq_output_validate(voq_output* destination, const voq_output* source, uint32_t num_cells);
/* With 16 channels an output 16 that is not LARGE becomes LARGE, with a
 * warning on standard error. */
int voq_calibration_validate(voq_calibration* destination, const voq_calibration* source);
int voq_setup_validate(voq_setup* destination, const voq_setup* source, int model_code);

#ifdef __cplusplus
}
#endif
