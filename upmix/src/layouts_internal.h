#pragma once
/* Loudspeaker layouts of the engine: the speaker codes, the channel order of
 * each layout, the downmix rules for input loudspeakers an output lacks and
 * the frame size rule. */

#include "m2n.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Speaker codes; -1 marks an empty position. The engine's code space is 0
 * to 31. */
enum {
  M2N_SPK_NONE = -1,
  M2N_SPK_FRONT_LEFT = 0,
  M2N_SPK_CENTER = 1,
  M2N_SPK_FRONT_RIGHT = 2,
  M2N_SPK_LFE = 3,
  M2N_SPK_WIDE_LEFT = 4,
  M2N_SPK_WIDE_RIGHT = 5,
  M2N_SPK_SIDE_LEFT = 6,
  M2N_SPK_SIDE_RIGHT = 7,
  M2N_SPK_REAR_LEFT = 8,
  M2N_SPK_REAR_RIGHT = 9,
  M2N_SPK_TOP_FRONT_LEFT = 15,
  M2N_SPK_TOP_FRONT_RIGHT = 16,
  M2N_SPK_TOP_MIDDLE_LEFT = 17,
  M2N_SPK_TOP_MIDDLE_RIGHT = 18,
  M2N_SPK_TOP_REAR_LEFT = 19,
  M2N_SPK_TOP_REAR_RIGHT = 20,
  M2N_SPK_CODES = 32
};

enum { M2N_LAYOUT_MAX_CHANNELS = 16 };

/* Channel order of each layout, padded with -1. In the output rows an inner
 * -1 is an output channel the engine only zeroes. */
extern const int kM2nInputFormats[M2N_LAYOUT_COUNT][M2N_LAYOUT_MAX_CHANNELS];
extern const int kM2nOutputFormats[M2N_LAYOUT_COUNT][M2N_LAYOUT_MAX_CHANNELS];
/* Channel counts per layout (row lengths up to the last code). */
extern const int kM2nInputChannels[M2N_LAYOUT_COUNT];
extern const int kM2nOutputChannels[M2N_LAYOUT_COUNT];

/* Downmix rule: an input loudspeaker goes to the first target (and the
 * second, when present in the output) at gain_dB. */
typedef struct M2nDownmixRule {
  int input_code;
  int first_target;
  int second_target; /* or -1 */
  int gain_dB;
} M2nDownmixRule;

/* Rules grouped by input code, tried in order; ended by a row of -1. */
extern const M2nDownmixRule kM2nDownmix[];

/* Frame size at fs: the smallest power of two of at least 10 ms (512 at
 * 44100 and 48000 Hz, 1024 at 96000 Hz); 0 for fs outside 100 Hz to 1 MHz. */
int m2n_block_size(float fs);

#ifdef __cplusplus
}
#endif
