#pragma once
/* Channel map of an engine: which caller input feeds which engine (system)
 * channel, where each output loudspeaker sits in the caller's output array,
 * which inputs go straight to the output (including the downmix of input
 * loudspeakers the output lacks) and which outputs receive room signals. */

#include "engine_params_internal.h"
#include "layouts_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  M2N_MAX_SYSTEM_CHANNELS = 32, /* NINMAX */
  M2N_MAX_POSITIONS = 32,       /* NOUTMAX */
  M2N_MAX_OUTPUT_CHANNELS = 32, /* NSYSTEMMAX */
  M2N_MAX_DIRECT_PATHS = 64,
  M2N_MAX_ROOM_TARGETS = 32
};

/* Kinds of direct path. */
enum {
  M2N_DIRECT_OWN = 0,       /* to the same or a downmix loudspeaker */
  M2N_DIRECT_SPLIT_OWN = 1, /* side surround to its own position, split with the rear */
  M2N_DIRECT_SPLIT_REAR = 2 /* side surround to the rear position */
};

/* Room-signal classes. */
enum {
  M2N_ROOM_FRONT = 0x1, /* front_room_gain_dB */
  M2N_ROOM_PLAIN = 0x4,
  M2N_ROOM_HEIGHT = 0x8,  /* height_room_gain_dB */
  M2N_ROOM_PRESENT = 0x40 /* the input carries this loudspeaker: present_room_cut_dB */
};

typedef struct M2nDirectPath {
  int source;   /* system channel, or -1 at the end of the list */
  int position; /* output position */
  float gain;
  int kind; /* M2N_DIRECT_* */
} M2nDirectPath;

typedef struct M2nChannelMap {
  int system_inputs;   /* engine input channels */
  int positions;       /* output loudspeakers */
  int input_channels;  /* caller input pointers */
  int output_channels; /* caller output pointers */
  int room_signals;
  int system_code[M2N_MAX_SYSTEM_CHANNELS];
  int system_source[M2N_MAX_SYSTEM_CHANNELS];                    /* caller input index, -1 when absent */
  int position_channel[M2N_MAX_POSITIONS];                       /* caller output index of each position */
  int position_of_code[M2N_SPK_CODES];                           /* output position of each code, -1 */
  int out_front_left, out_front_right, out_center;               /* positions, -1 when absent */
  int feed_a_left, feed_a_right;                                 /* positions fed by allpass units 0 and 1 */
  int feed_b_left, feed_b_right;                                 /* positions fed by allpass units 2 and 3 */
  int in_left, in_right, in_center, in_side_left, in_side_right; /* system channels, -1 */
  int input_has_surround_pair;
  int output_has_side;
  int output_has_wide;
  M2nDirectPath direct[M2N_MAX_DIRECT_PATHS + 1]; /* ended by a source of -1 */
  int room_position[M2N_MAX_ROOM_TARGETS];
  int room_class[M2N_MAX_ROOM_TARGETS];
} M2nChannelMap;

/* Builds the map from the input row (input_count codes) and the output row
 * (output_count entries) and resets params to the engine defaults with fs,
 * the block size and the flags adjusted to the input. Tables that break the
 * map's capacities or consistency print a message and end the process. */
void m2n_setup_channel_map(int input_count, const int* input_row, int output_count, const int* output_row,
                           float fs, M2nEngineParams* params, M2nChannelMap* map);

/* The system channel that carries code, or -1. */
int m2n_system_channel_of(const M2nChannelMap* map, int code);

#ifdef __cplusplus
}
#endif
