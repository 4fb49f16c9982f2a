#pragma once
/* The engine's records and its frame pipeline.
 *
 * M2nSystem holds the channel map and everything derived from the engine
 * parameters (gains, filter coefficients, stage states); M2nBuffers the
 * memory that runs from frame to frame (previous inputs, delay lines, filter
 * states); M2nWorkspace two scratch areas addressed by frame-long slices.
 * Samples run at 1000 times the caller's scale inside the engine.
 *
 * Everything is allocated by m2n_alloc; the frame pipeline allocates
 * nothing, takes no lock and cannot fail. */

#include <stdint.h>

#include "allpass_internal.h"
#include "channel_map_internal.h"
#include "engine_params_internal.h"
#include "room_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  M2N_WORK_A_SLICES = 32,
  M2N_WORK_B_SLICES = 64,
  M2N_EXTRAS_SLICE = 4,           /* A[4..6]: the spectral stage's extra outputs */
  M2N_CENTRE_BAND_SLICE = 7,      /* A[7..8]: scratch of the centre-band powers */
  M2N_MULTIBAND_SCRATCH_SLICE = 4 /* A[4..5], free again when the room section runs */
};

typedef struct M2nFilter {
  BiquadCoeffs coeffs;
  int enabled; /* the gain is at least 0.05 dB in magnitude */
} M2nFilter;

typedef struct M2nSystem {
  M2nChannelMap map;
  int flags; /* engine flags */
  int frame;
  float input_scale, output_scale;
  float balance_left, balance_right;
  float center_input_gain;
  float immersion_gain;
  float room_gain[M2N_MAX_ROOM_TARGETS];
  float depth_gain, rear_share;
  float feed_balance_left, feed_balance_right;
  float feed_center_gain;
  float side_feed_gain;
  M2nFilter extras_shelf, feed_shelf, rear_shelf, feed_peak[M2N_PEAK_FILTERS];
  M2nFilter center_lp, center_hp, room_shelf, room_peak[M2N_PEAK_FILTERS];
  BiquadCoeffs tilt_low, tilt_high;           /* always applied */
  int room_pair[M2N_MAX_SYSTEM_CHANNELS + 1]; /* system channels, alternately left and right; ended by -1 */
  float room_pair_gain[M2N_MAX_SYSTEM_CHANNELS];
  float pair_center_mix, band_center_mix, spectral_mix;
  M2nRoomParams room_params;
  M2nRoomState room;
  int allpass_units; /* 0 or 4 */
  M2nAllpassUnit allpass[M2N_ALLPASS_UNITS];
  M2nSpectralState spectral;
  M2nClarityState* clarity;
  M2nMultiband* multiband;
  M2nExtractorState extractor;
  int extractor_flags[2]; /* depth feed, side-surround feed */
} M2nSystem;

/* Filter memory; every filter has its own states, whether enabled or not. */
typedef struct M2nFilterStates {
  BiquadState extras_shelf[3];
  BiquadState centre_hp_extra, centre_hp_sum, centre_lp_sum;
  BiquadState feed_shelf[2][2]; /* depth feed, side feed; left, right */
  BiquadState feed_peak[2][M2N_PEAK_FILTERS][2];
  BiquadState rear_shelf[2];
  BiquadState room_shelf[2];
  BiquadState room_peak[M2N_PEAK_FILTERS][2];
  BiquadState tilt_low[2], tilt_high[2];
} M2nFilterStates;

typedef struct M2nBuffers {
  int64_t frame_counter;
  float* prev[M2N_MAX_SYSTEM_CHANNELS]; /* each system channel's processed input of the previous frame */
  M2nRoomLines room_lines;
  M2nAllpassLines allpass_lines[M2N_ALLPASS_UNITS];
  M2nFilterStates filters;
  M2nSpectralBuffers spectral;
  M2nExtractorPair extractor_pairs[2]; /* depth feed, side-surround feed */
} M2nBuffers;

typedef struct M2nWorkspace {
  float* a; /* M2N_WORK_A_SLICES frames */
  float* b; /* M2N_WORK_B_SLICES frames: the clarity stage's input and output */
} M2nWorkspace;

/* Allocates buffers and stages for the channel map in system, then
 * initialises and resets. M2N_OK, M2N_NO_MEMORY, M2N_FAILED (the clarity or
 * multiband stage refused) or a stage's code. After a failure
 * m2n_free_buffers releases what was allocated. */
int m2n_alloc(M2nEngineParams* params, M2nSystem* system, M2nBuffers* buffers, M2nWorkspace* workspace);

/* Derives the system record from the parameters and initialises the stages
 * (their parameter records may be rewritten); full also rebuilds the
 * room-input list. Changes no running state. */
void m2n_init(M2nEngineParams* params, M2nSystem* system, int full);

void m2n_reset(M2nSystem* system, M2nBuffers* buffers);

/* Releases every allocation except the records themselves; safe on partly
 * allocated and zeroed records. */
void m2n_free_buffers(M2nSystem* system, M2nBuffers* buffers, M2nWorkspace* workspace);

/* One frame. in: the caller's input channels (read only); out: the caller's
 * output channels extended to 16 entries (entries 14 and 15 hold the extra
 * pair's channels when output_channels is 14). Real-time safe. */
void m2n_process_frame(M2nSystem* system, M2nBuffers* buffers, M2nWorkspace* workspace,
                       const float* const* in, float* const* out);

#ifdef __cplusplus
}
#endif
