#pragma once
/* m2n: the block-based M-to-N channel upmix engine.
 *
 * An engine is opened for one input and one output loudspeaker layout and a
 * sample rate, processes one frame of frame_size samples per channel per
 * call, takes new parameters at any time and is closed when done:
 *
 *   M2nOpenConfig config; M2nParams params;
 *   m2n_default_params(&config, &params);
 *   config.input_format = M2N_LAYOUT_2_0; config.output_format = M2N_LAYOUT_2_0;
 *   M2nHandle* engine; if (m2n_open(&engine, &config, &params) != M2N_OK) ...
 *   m2n_process(engine, inputs, outputs);       // audio thread, once per frame
 *   m2n_post_params(engine, &params);           // any other thread
 *   m2n_close(engine);
 *
 * Every function of the library returns one of these result codes (or has no
 * result). Stages pass their own negative codes on unchanged. */

#ifdef __cplusplus
extern "C" {
#endif

enum m2n_result {
  M2N_OK = 0,
  M2N_FAILED = -1,         /* generic failure, or a stage refused to set up */
  M2N_NO_MEMORY = -2,      /* an allocation failed */
  M2N_BAD_PARAMETER = -3,  /* a count, length or size out of range */
  M2N_TOO_LARGE = -4,      /* a table or buffer would exceed its capacity */
  M2N_BAD_SAMPLE_RATE = -7 /* sample rate outside what the stage supports */
};

/* Loudspeaker layouts (input_format, output_format). The channel order of
 * each layout is listed in layouts_internal.h; every layout starts with front
 * left and front right. */
enum m2n_layout {
  M2N_LAYOUT_2_0 = 0,
  M2N_LAYOUT_4_0 = 1,
  M2N_LAYOUT_3_0 = 2,
  M2N_LAYOUT_5_1 = 3,
  M2N_LAYOUT_7_1 = 4,
  M2N_LAYOUT_5_1_2 = 5,
  M2N_LAYOUT_5_1_4 = 6,
  M2N_LAYOUT_7_1_2 = 7,
  M2N_LAYOUT_7_1_4 = 8,
  M2N_LAYOUT_7_1_6 = 9,
  M2N_LAYOUT_9_1 = 10,
  M2N_LAYOUT_9_1_2 = 11,
  M2N_LAYOUT_9_1_4 = 12,
  M2N_LAYOUT_9_1_6 = 13,
  M2N_LAYOUT_COUNT = 14
};

enum {
  M2N_MAX_OUTPUTS = 16, /* output channel pointers m2n_process takes at most */
  M2N_MAX_FRAME = 512,  /* samples per frame at most */
  M2N_ROOM_BANDS = 4    /* bands of the clarity tuning */
};

/* Open configuration, owned by the caller. */
typedef struct M2nOpenConfig {
  int input_format;    /* M2N_LAYOUT_* of the input */
  int output_format;   /* M2N_LAYOUT_* of the output */
  int output_count;    /* output channels the caller provides: 0 = the layout's
                          count; else at least that and at most 16 */
  int reserved[3];     /* not read */
  float sample_rate;   /* Hz, 44100 to 96000; written back on success */
  int input_channels;  /* written by m2n_open: input pointers m2n_process reads */
  int output_channels; /* written: output pointers m2n_process writes */
  int frame_size;      /* written: samples per frame (512 at 44.1 and 48 kHz) */
} M2nOpenConfig;

/* Parameters, owned by the caller. Amounts run from 0 to 1 and are applied
 * in steps of 1/255 (0.5 acts as 127/255). Gains in dB, times in ms. */
typedef struct M2nParams {
  int enable;                      /* 0: clarity bypassed, front pair passed dry, generated
                                      feeds silent, output_gain_dB ignored */
  float center;                    /* amount of front upmix into the centre */
  float depth;                     /* level of the decorrelated depth feed; 0 switches it off */
  float immersion;                 /* level of the room signals; 0 switches them off */
  float immersion_high;            /* tilt of the room signals: 0.5 flat */
  float immersion_size;            /* room size: 0.5 nominal */
  float clarity;                   /* late-reverberation suppression; 0 bypasses it */
  int stereo_upmix;                /* nonzero: centre cut for stereo material */
  int rear_emphasis;               /* nonzero: depth feed favours the rear surrounds */
  float center_gain_dB;            /* gain of the centre input and the upmixed centre */
  float lfe_gain_dB;               /* gain of the LFE output */
  int clarity_tuning;              /* nonzero: the three tables below apply */
  float er_ms[M2N_ROOM_BANDS];     /* early-reflection window, steps of 5 ms */
  float r_gain_dB[M2N_ROOM_BANDS]; /* level of the late part, steps of 0.1 dB */
  float r_rt60_ms[M2N_ROOM_BANDS]; /* reverberation time, steps of 50 ms */
  int direct_off;                  /* nonzero: only the generated feeds are heard */
  float output_gain_dB;
  float depth_trim_dB;
  float immersion_trim_dB;
  float front_room_gain_dB;    /* room signals towards the front pair */
  float aux_room_gain_dB;      /* kept; nothing depends on it */
  float height_room_gain_dB;   /* room signals towards the height loudspeakers */
  float spectral_mix_dB;       /* extra pair of 14-channel outputs */
  float pair_extra_gain_dB[5]; /* extra pair into output pairs 4/5 .. 12/13 */
  float pair_gain_dB[5];       /* output pairs 4/5 .. 12/13 */
  int pair_mute[7];            /* output pairs 0/1 .. 12/13 */
  int clarity_lr2;             /* nonzero: Linkwitz-Riley crossovers in the clarity stage */
  int spectral_option;         /* kept; nothing depends on it */
  int spectral_split_mode;     /* bass path of the front upmix, 0 to 4 */
  float spectral_split_Hz;     /* its crossover */
  int spectral_flag;           /* nonzero: centre level and equaliser on the centre */
  int trm_on;                  /* nonzero: transient limiters of the room feed */
  int decay_override;          /* nonzero: the four tables below replace the clarity
                                  stage's decay shape */
  float decay_exponent_a[M2N_ROOM_BANDS];
  float decay_exponent_b[M2N_ROOM_BANDS];
  float decay_floor_dB[M2N_ROOM_BANDS];
  float decay_suppression_dB[M2N_ROOM_BANDS];
} M2nParams;

typedef struct M2nHandle M2nHandle;

/* Fills params with the defaults and, when config is not null, sets its
 * input_format 2.0, output_format 7.1.6, output_count 0, reserved[1] and
 * reserved[2] 0 and sample_rate 48000 (the written-back fields and
 * reserved[0] are left alone). */
void m2n_default_params(M2nOpenConfig* config, M2nParams* params);

/* Creates an engine for the configuration and applies params. On M2N_OK,
 * *handle holds the engine and config's sample_rate, input_channels,
 * output_channels and frame_size are written. Otherwise *handle is null and
 * nothing stays allocated:
 *   M2N_FAILED        a layout code outside 0..13, an output_count below the
 *                     layout's count or above 16, a sample rate outside 44100
 *                     to 96000 Hz, a stage refused to set up, or the handle
 *                     could not be allocated;
 *   M2N_NO_MEMORY     a record or buffer could not be allocated;
 *   M2N_BAD_PARAMETER the frame would exceed 512 samples (96000 Hz);
 *   other negative codes of the room-signal generator and allpass units. */
int m2n_open(M2nHandle** handle, M2nOpenConfig* config, const M2nParams* params);

/* Applies a complete parameter record at once; delay lines, filter states
 * and detectors keep running. Allocates nothing. Must not run while
 * m2n_process runs on the same engine: from another thread use
 * m2n_post_params. Returns M2N_OK. */
int m2n_set_params(M2nHandle* handle, const M2nParams* params);

/* Hands a parameter record to the thread that runs m2n_process: it is copied
 * into the engine's pending slot and applied by the next m2n_process before
 * its frame (a later post replaces one not yet applied). Never blocks
 * either thread and allocates nothing. One posting thread at a time.
 * Returns M2N_OK. */
int m2n_post_params(M2nHandle* handle, const M2nParams* params);

/* Processes one frame: in holds input_channels pointers in the input
 * layout's order, out output_channels pointers in the output layout's order
 * (positions a layout leaves empty are zeroed), each frame_size samples.
 * Outputs may be the same memory as inputs; the inputs are not modified.
 * Real-time safe: no allocation, no lock, no I/O; flush-to-zero is set for
 * the call and restored. */
void m2n_process(M2nHandle* handle, const float* const* in, float* const* out);

/* Releases the engine; null is ignored. */
void m2n_close(M2nHandle* handle);

#ifdef __cplusplus
}
#endif
