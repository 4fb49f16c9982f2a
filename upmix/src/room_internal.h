#pragma once
/* Room-signal generator: n decorrelated room signals from a stereo pair.
 *
 * The left input feeds a bank of n/2 delayed allpass units whose outputs are
 * the even room signals, the right input a second bank for the odd ones.
 * Pre-delays are spread between two limits by a power law at allocation and
 * the loop times grow with the same law; within a bank all units read one
 * pre-delay line that only the first unit writes.
 *
 * Line lengths are fixed at allocation; processing allocates nothing. */

#include "allpass_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { M2N_ROOM_MAX_SIGNALS = 16, M2N_BANK_MAX_UNITS = 16 };

typedef struct M2nRoomConfig {
  int channels;                          /* room signals n: even, 0 to M2N_ROOM_MAX_SIGNALS */
  int frame;                             /* samples per frame N */
  float fs;                              /* Hz */
  float pre_line_min;                    /* ms, minimum shared pre-delay line; 0: longest pre-delay */
  float loop_line_min;                   /* ms, minimum allpass line */
  int channel_map[M2N_ROOM_MAX_SIGNALS]; /* output channel of room signal j, or
                                            its sample offset when interleaved */
  int stride;                            /* 1: channel pointers; else one interleaved buffer */
} M2nRoomConfig;

/* Entry j of each table belongs to room signal j: entry 2i to unit i of the
 * left bank, 2i + 1 to unit i of the right bank. */
typedef struct M2nRoomParams {
  float pre_scale;                       /* factor on every pre-delay */
  float loop_scale;                      /* factor on every loop time */
  float pre_delay[M2N_ROOM_MAX_SIGNALS]; /* ms, replaced at allocation */
  float loop[M2N_ROOM_MAX_SIGNALS];      /* ms, replaced at allocation */
  float coefficient[M2N_ROOM_MAX_SIGNALS];
  float gain[M2N_ROOM_MAX_SIGNALS]; /* dB */
} M2nRoomParams;

typedef struct M2nAllpassBankConfig {
  int count; /* units, 0 to M2N_BANK_MAX_UNITS */
  int frame;
  float fs;
  float pre_line_min;  /* ms; 0: the longest pre-delay of the units */
  float loop_line_min; /* ms */
  int stride;
} M2nAllpassBankConfig;

/* A bank's value table: one column per unit. */
typedef struct M2nAllpassBankValues {
  float pre_delay[M2N_BANK_MAX_UNITS]; /* ms */
  float loop[M2N_BANK_MAX_UNITS];      /* ms */
  float coefficient[M2N_BANK_MAX_UNITS];
  float gain[M2N_BANK_MAX_UNITS]; /* dB */
} M2nAllpassBankValues;

typedef struct M2nAllpassBank {
  int count;
  M2nAllpassUnit units[M2N_BANK_MAX_UNITS];
} M2nAllpassBank;

typedef struct M2nAllpassBankLines {
  M2nAllpassLines units[M2N_BANK_MAX_UNITS];
} M2nAllpassBankLines;

typedef struct M2nRoomState {
  int channels;
  int channel_map[M2N_ROOM_MAX_SIGNALS];
  int stride;
  M2nAllpassBank left;
  M2nAllpassBank right;
} M2nRoomState;

/* The generator's buffers, kept by the caller apart from the state. */
typedef struct M2nRoomLines {
  M2nAllpassBankLines left;
  M2nAllpassBankLines right;
} M2nRoomLines;

/* Generator defaults: 2 signals, frame 512, 48000 Hz, no minimum lines,
 * identity channel map, stride 1; pre_scale 0.4, loop_scale 1, the default
 * pre-delay, loop and coefficient tables, gains 0 dB. Either may be null. */
void m2n_room_defaults(M2nRoomConfig* config, M2nRoomParams* params);

/* Spreads the pre-delays from min_ms to max_ms with the power law of exponent
 * (below 1: the tables in params stay), grows the loop times alike, writes
 * both into params, opens both banks, sets the units and resets them.
 * M2N_OK; M2N_BAD_PARAMETER when channels is odd or outside 0 to 16 or a
 * line would be empty (nothing allocated, state untouched); M2N_NO_MEMORY
 * when a line cannot be allocated (what was allocated is released by
 * m2n_room_free). */
int m2n_room_alloc(const M2nRoomConfig* config, M2nRoomParams* params, M2nRoomState* state,
                   M2nRoomLines* lines, float min_ms, float max_ms, float exponent);

/* Sets every unit from the scaled tables; times longer than allocated are cut
 * to the line lengths. Must not overlap a frame. */
void m2n_room_init(const M2nRoomParams* params, M2nRoomState* state);
void m2n_room_reset(const M2nRoomState* state, M2nRoomLines* lines);
void m2n_room_free(const M2nRoomState* state, M2nRoomLines* lines);

/* Adds the room signals of in[0] (left bank) and in[1] (right bank) into the
 * outputs: out[channel_map[j]] with stride 1, else the interleaved buffer
 * out[0] at offset channel_map[j]. Real-time safe. */
void m2n_room_process(const M2nRoomState* state, M2nRoomLines* lines, const float* const* in,
                      float* const* out);

/* Bank defaults: 2 units, frame 512, 48000 Hz, no minimum lines, stride 1;
 * every column 10 ms, 13 ms, 0.7, 0 dB. Either may be null. */
void m2n_bank_defaults(M2nAllpassBankConfig* config, M2nAllpassBankValues* values);

/* Opens unit 0 with its own pre-delay line (one frame longer than the larger
 * of 10 ms and pre_line_min) and the others sharing it, then sets and resets
 * every unit. M2N_OK, M2N_BAD_PARAMETER (count out of range or an empty
 * line) or M2N_NO_MEMORY; after a failure m2n_bank_free releases what was
 * allocated. */
int m2n_bank_alloc(const M2nAllpassBankConfig* config, const M2nAllpassBankValues* values,
                   M2nAllpassBank* bank, M2nAllpassBankLines* lines);
void m2n_bank_set(const M2nAllpassBankValues* values, M2nAllpassBank* bank);
void m2n_bank_reset(const M2nAllpassBank* bank, M2nAllpassBankLines* lines);
void m2n_bank_free(const M2nAllpassBank* bank, M2nAllpassBankLines* lines);
/* Unit i adds into outs[i]; unit 0 runs first. Real-time safe. */
void m2n_bank_process(const M2nAllpassBank* bank, M2nAllpassBankLines* lines, const float* in,
                      float* const* outs);

#ifdef __cplusplus
}
#endif
