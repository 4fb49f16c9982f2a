#pragma once
/* The engine parameter record: levels, filters and routing switches of the
 * frame pipeline in dB, Hz and seconds, followed by the parameter records of
 * the four stages. m2n_set_params writes some fields from the caller's
 * M2nParams; the rest keep their defaults. */

#include "clarity_internal.h"
#include "extractor_internal.h"
#include "multiband_internal.h"
#include "spectral_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engine flag bits. */
enum {
  M2N_ENGINE_ENABLED = 0x1,
  M2N_ENGINE_ROOM = 0x2,           /* room section runs */
  M2N_ENGINE_ALLPASS = 0x4,        /* the four allpass units exist; depth and side feeds run */
  M2N_ENGINE_DEPTH_FEED = 0x8,     /* cleared when the input has top front loudspeakers */
  M2N_ENGINE_REAR_UNITS = 0x10,    /* units 2 and 3; cleared when the input has top rear ones */
  M2N_ENGINE_ROOM_FRONT = 0x20,    /* room input: front pair */
  M2N_ENGINE_ROOM_SURROUND = 0x40, /* room input: side and rear pairs */
  M2N_ENGINE_ROOM_HEIGHT = 0x80,   /* room input: top pairs */
  M2N_ENGINE_SIDE_SPLIT = 0x800,   /* side surround split into side and rear at 0.71 each */
  M2N_ENGINE_DIRECT_OFF = 0x10000,
  M2N_ENGINE_CLARITY_LR2 = 0x200000,
  /* Also holds 0x4000000: the spectral stage always writes its extra outputs. */
  M2N_ENGINE_DEFAULT_FLAGS = 0x042009FF
};

typedef struct M2nPeakSpec {
  float freq_Hz;
  float gain_dB;
  float q;
} M2nPeakSpec;

enum { M2N_PEAK_FILTERS = 6, M2N_ALLPASS_UNITS = 4 };

typedef struct M2nEngineParams {
  float sample_rate; /* Hz */
  int block;         /* frame size */
  int flags;         /* M2N_ENGINE_* */
  float input_gain_dB;
  float balance_deg; /* front balance, clamped to +-30 */
  float center_input_gain_dB;
  float output_level_dB;              /* applies while enabled */
  float depth_weight, depth_exponent; /* output-level term weight * x^exponent */
  float immersion_weight, immersion_exponent;
  float clarity_weight, clarity_exponent;
  float immersion_level_dB;
  float front_room_gain_dB;  /* room signals of the front class */
  float height_room_gain_dB; /* room signals of the height class */
  float present_room_cut_dB; /* room signals towards loudspeakers the input has */
  float front_room_input_dB; /* front pair in the room input */
  float band_center_mix_dB;  /* centre into the band-extractor input */
  float other_room_input_dB; /* other pairs in the room input */
  float depth_level_dB;
  float side_rear_balance_dB; /* side/rear split of the depth feed */
  float feed_center_mix_dB;   /* centre input into the depth feed */
  float pair_center_mix_dB;   /* centre into the pair-extractor input */
  float feed_balance_dB;
  float side_feed_level_dB; /* the input's own side surrounds in the depth feed */
  float extras_shelf_Hz, extras_shelf_dB;
  M2nPeakSpec room_peak[M2N_PEAK_FILTERS];
  float room_shelf_Hz, room_shelf_dB;
  M2nPeakSpec feed_peak[M2N_PEAK_FILTERS];
  float feed_shelf_Hz, feed_shelf_dB;
  float rear_shelf_Hz, rear_shelf_dB;
  float center_lp_Hz; /* centre band low-pass, active up to 18000 */
  float center_hp_Hz; /* centre band high-pass, active from 20 */
  float allpass_predelay_s[M2N_ALLPASS_UNITS];
  float allpass_loop_s[M2N_ALLPASS_UNITS];
  float allpass_coefficient[M2N_ALLPASS_UNITS];
  float tilt_low_Hz, tilt_low_dB;
  float tilt_high_Hz, tilt_high_dB;
  M2nSpectralParams spectral;
  M2nClarityParams clarity;
  M2nMultibandParams multiband;
  M2nExtractorParams extractor;
  float room_level_dB;       /* added to every room-signal level */
  float spectral_level2_dB;  /* the spectral stage's extra_bass_gain */
  float room_predelay_scale; /* room-signal generator scales */
  float room_loop_scale;
  float spectral_mix_dB;
} M2nEngineParams;

/* Every field's default; sample_rate 48000, block 512. */
void m2n_engine_defaults(M2nEngineParams* params);

#ifdef __cplusplus
}
#endif
