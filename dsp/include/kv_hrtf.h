#pragma once
/* kv_hrtf: the parametric binaural (headphone) renderer. Up to 32
 * loudspeaker channels, each with a direction and a gain, are rendered to the
 * two ears: per channel three families of smoothly blended spectral cue
 * filters (rear, up, down), then per ear a head-related delay, a first-order
 * head-shadow filter carrying the channel gain and optionally a convolution
 * with a measured room response. A headphone equaliser and up to two
 * subwoofer outputs (eighth-order Linkwitz-Riley low-pass of the ear sum,
 * dynamics, time alignment) act on the ear signals.
 *
 * Three caller-owned records: HrtfParams (what the caller wants), HrtfConfig
 * (derived from it) and HrtfState (what changes while audio runs).
 * kv_hrtf_init allocates, kv_hrtf_free releases; kv_hrtf_process and
 * kv_hrtf_process_core allocate nothing, take no lock and do no I/O. Set-up,
 * loading responses, updates and release run only while the instance is not
 * being processed. Parameter changes glide: cue weights by a 20 ms one-pole,
 * shadow coefficients per sample, delays inside the delay lines, responses
 * at block boundaries. */

#include <stdint.h>

#include "kv_biquad.h"
#include "kv_dyn.h"
#include "kv_fractdel.h"
#include "kv_gd1.h"
#include "kv_rirconv.h"
#include "kv_vardel.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KV_HRTF_CHANNELS 32

enum {
  KV_HRTF_PANNING = 0x1,   /* plain panning instead of binaural rendering */
  KV_HRTF_REF_HEAD = 0x2,  /* delays relative to ref_head_width, 1 ms bulk delay */
  KV_HRTF_NO_SHADOW = 0x4, /* no head-shadow model (responses carry it) */
  KV_HRTF_LEFT_OFF = 0x8,
  KV_HRTF_RIGHT_OFF = 0x10,
  KV_HRTF_CUES_OFF = 0x20,
  KV_HRTF_ROOM = 0x40, /* room-response convolution (rir_len > 0) */
  KV_HRTF_HEADPHONE_EQ = 0x80,
  KV_HRTF_ENERGY_NORM = 0x100, /* with NO_SHADOW and ROOM: energy-based form */
  KV_HRTF_WOOFER1 = 0x200,
  KV_HRTF_WOOFER2 = 0x400, /* with WOOFER1 */
  KV_HRTF_WOOFER_COMP = 0x800,
  KV_HRTF_WOOFER_LIMIT = 0x1000,
  KV_HRTF_FRACTIONAL = 0x40000000 /* kv_fractdel lines instead of kv_vardel lines */
};

typedef struct HrtfParams {
  int32_t flags;
  float fs;
  int32_t block;
  int32_t channels; /* 0..32 */
  int32_t mute[KV_HRTF_CHANNELS];
  int32_t rir_len; /* 0: no room convolution */
  const float* rir_left[KV_HRTF_CHANNELS];
  const float* rir_right[KV_HRTF_CHANNELS];
  float azimuth[KV_HRTF_CHANNELS];   /* degrees, positive toward the left ear */
  float elevation[KV_HRTF_CHANNELS]; /* degrees, positive upward */
  float gain_db[KV_HRTF_CHANNELS];
  float cue_strength;                 /* 100 */
  float shadow_size;                  /* 140 (at least 10) */
  float head_width;                   /* 240 mm */
  float itd_az_exp;                   /* 1.2 */
  float itd_el_exp;                   /* 1 */
  float cue_az_exp;                   /* 1 */
  float cue_el_exp;                   /* 1 */
  float ref_head_width;               /* mm */
  float yaw_offset, pitch, roll, yaw; /* degrees */
  int32_t delay_interp;               /* 0 whole samples, 1 interpolating */
  float delay_max_rate;               /* 4 */
  float delay_step_limit;             /* 2 */
  float delay_segment_ms;             /* 10 */
  int32_t delay_xfade;                /* 1 */
  float eq_low_hz, eq_low_db;         /* 105 Hz, -4 dB */
  float eq_high_hz, eq_high_db;       /* 2500 Hz, 1.8 dB */
  int32_t woofer_xover_hz[2];         /* 70, 70 */
  float woofer_sum_db[2];
  float woofer_own_db[2];
  float woofer_delay_ms[2];
  float woofer_comp_threshold_db[2];
  float woofer_comp_ratio[2]; /* 3, 3 */
  float woofer_limit_threshold_db[2];
} HrtfParams;

typedef struct HrtfConfig {
  int32_t flags;
  float fs;
  int32_t block;
  int32_t channels;
  int32_t delay_mode;
  int32_t woofer_mode; /* 0 none, 1 output 1, 2 both outputs */
  int32_t mute[KV_HRTF_CHANNELS];
  int32_t rir_len;
  RirConvSetup conv[KV_HRTF_CHANNELS][2]; /* per channel: left, right ear */
  float hf_energy[KV_HRTF_CHANNELS][2];
  float azimuth[KV_HRTF_CHANNELS];
  float shadow[2][KV_HRTF_CHANNELS][3]; /* per ear and channel: b0, b1, a1 */
  FractdelParams fractdel[2][KV_HRTF_CHANNELS];
  VardelParams vardel[2][KV_HRTF_CHANNELS];
  float weight_coef;
  float rear_target[KV_HRTF_CHANNELS][4];
  float up_target[KV_HRTF_CHANNELS][5];
  float down_target[KV_HRTF_CHANNELS][4];
  BiquadCoeffs rear_filter[2][4]; /* positive set, negative set */
  BiquadCoeffs up_filter[2][5];
  BiquadCoeffs down_filter[2][4];
  BiquadCoeffs headphone_eq[2]; /* low shelf, high shelf */
  BiquadCoeffs woofer_lp[2][2];
  float woofer_gain[4]; /* sum to 1, sum to 2, own 1, own 2 */
  int32_t woofer_align; /* -1 none, 0 or 1: output delayed */
  Gd1Params ear_delay;
  Gd1Params woofer_delay;
  DynParams woofer_dyn[2];
} HrtfConfig;

typedef struct HrtfState {
  float shadow[2][KV_HRTF_CHANNELS][3];     /* current b0, b1, a1 */
  float shadow_mem[2][KV_HRTF_CHANNELS][2]; /* x1, y1 */
  FractdelState fractdel[2][KV_HRTF_CHANNELS];
  VardelState vardel[2][KV_HRTF_CHANNELS];
  float* scratch; /* 4 blocks of floats */
  float rear_weight[KV_HRTF_CHANNELS][4];
  float up_weight[KV_HRTF_CHANNELS][5];
  float down_weight[KV_HRTF_CHANNELS][4];
  BiquadState rear_mem[KV_HRTF_CHANNELS][4];
  BiquadState up_mem[KV_HRTF_CHANNELS][5];
  BiquadState down_mem[KV_HRTF_CHANNELS][4];
  BiquadState headphone_eq_mem[2][2]; /* per ear: low shelf, high shelf */
  RirConvFilter rir_filter[KV_HRTF_CHANNELS][2];
  RirConvWork rir_work[KV_HRTF_CHANNELS][2];
  int32_t rir_resting[KV_HRTF_CHANNELS][2]; /* muted: the convolver waits for a reset */
  BiquadState woofer_lp_mem[2][4];
  Gd1State delay[3]; /* left ear, subwoofer alignment, right ear */
  DynState dyn[2];
  /* The right-ear signals' memories of the cue stages run per ear
   * (kv_hrtf_process_cues); the left ear's are the ones above. */
  BiquadState rear_mem_right[KV_HRTF_CHANNELS][4];
  BiquadState up_mem_right[KV_HRTF_CHANNELS][5];
  BiquadState down_mem_right[KV_HRTF_CHANNELS][4];
} HrtfState;

/* A direction as the geometry update shapes it: turned by the head
 * orientation of the parameters, then warped for the interaural delay
 * (delay_az, delay_el) and for the head shadow and the cues (cue_az,
 * cue_el); degrees. The sine of a lateral angle is sin(az) cos(el). */
typedef struct HrtfShapedDirection {
  float delay_az, delay_el;
  float cue_az, cue_el;
} HrtfShapedDirection;

/* Writes the defaults; every other field becomes 0 or null. */
void kv_hrtf_default_params(HrtfParams* p);

/* Sets up an instance on zero-filled records. Returns 0; -2 when the scratch
 * buffer cannot be allocated; a delay-line initialiser's result (-7 for a
 * sample rate of 0 or less); -1 when a room convolver cannot be set up. What
 * was allocated before a failure is released by kv_hrtf_free.
 * Tests: Hrtf.* */
int32_t kv_hrtf_init(HrtfConfig* c, HrtfState* s, const HrtfParams* p);

/* Loads the room responses p points to (when p->rir_len equals the set-up's
 * non-zero length) and measures their energies above 5 kHz. */
void kv_hrtf_set_rirs(const HrtfParams* p, HrtfConfig* c, HrtfState* s);

/* Releases every buffer and nulls the pointers; harmless when repeated. */
void kv_hrtf_free(HrtfConfig* c, HrtfState* s);

/* Recomputes the targets (directions under the head orientation, delays,
 * head shadow, cue weights, headphone equaliser, subwoofer settings) for the
 * first `channels` channels; processing glides to them. */
void kv_hrtf_update_geometry(const HrtfParams* p, HrtfConfig* c);

/* Shapes one direction (degrees) exactly as kv_hrtf_update_geometry does.
 * Real-time safe. */
HrtfShapedDirection kv_hrtf_shape_direction(const HrtfParams* p, float az, float el);
/* Change of the rear, up and down cue weights from the reference direction to
 * (az, el), degrees. rear may be null; up and down are written only when both
 * are given. */
void kv_hrtf_angle_weights(float* rear, float* up, float* down, float az_ref, float el_ref, float az,
                           float el);

/* Renders one block: `channels` inputs of `block` samples (filtered in place
 * by the cue stages; a muted channel's buffer is cleared) added into out[0]
 * (left) and out[1] (right); subwoofer outputs in out[2] and out[3].
 * Real-time safe. */
void kv_hrtf_process(HrtfConfig* c, HrtfState* s, float** in, float** out);

/* The cue stages of kv_hrtf_process alone: channel k's stages filter in[k]
 * in place, or with per_ear != 0 both in[2k] and in[2k + 1] with the same
 * weights and a filter memory per ear, so that a channel already split into
 * its two ears (kv_hrtf_process_core with per_ear) gets its cues too.
 * Real-time safe. */
void kv_hrtf_process_cues(HrtfConfig* c, HrtfState* s, float** in, int32_t per_ear);
/* As kv_hrtf_process without the cue stages; with per_ear != 0 the left ear
 * reads in[2k] and the right ear in[2k + 1]. Real-time safe. */
void kv_hrtf_process_core(HrtfConfig* c, HrtfState* s, float** in, float** out, int32_t per_ear);

#ifdef __cplusplus
}
#endif
