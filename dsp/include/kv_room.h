#pragma once
/* Room-decay analysis for the clarity model: four bands, each with an
 * early-reflection length, a reverberation gain and a reverberation time.
 *
 * room_response and room_block_energy are module-level buffers shared with
 * the clarity view, used from one thread at a time. */

#ifdef __cplusplus
extern "C" {
#endif

#define KV_ROOM_BLOCK 512           /* samples per energy block */
#define KV_ROOM_ENVELOPE_BLOCKS 14  /* blocks of the room-model curve */
#define KV_ROOM_RESPONSE_MAX 192000 /* samples of room_response (2 s at 96 kHz) */
#define KV_ROOM_BLOCKS_MAX 375      /* KV_ROOM_RESPONSE_MAX / KV_ROOM_BLOCK */
#define KV_ROOM_BANDS 4             /* 20-90, 90-600, 600-4000, 4000-16000 Hz */

/* A measured time response, filled by the caller and band-filtered in place. */
extern float room_response[KV_ROOM_RESPONSE_MAX];
/* Energy per block of room_response. */
extern float room_block_energy[KV_ROOM_BLOCKS_MAX];

/* The room-model curve of one band: 1, then zeros for the early blocks
 * round(er_ms fs / 1000 / 512) (1..14, the direct block included), then the
 * decay of the reverberation that a room of gain gain_db (at most 0 dB) and
 * decay time rt60_ms leaves after the early part: the early part convolved
 * with the inverse of the full room model. fs_hz in Hz. */
void kv_room_envelope(float out[KV_ROOM_ENVELOPE_BLOCKS], float fs_hz, float er_ms, float gain_db,
                      float rt60_ms);

/* Filters the first count samples of room_response to the band (0..3) in
 * place with second-order Linkwitz-Riley low- and high-passes, and writes
 * max(nblocks, 1) block energies (1e-20 plus the sum of squares; blocks past
 * count get 1e-20) to room_block_energy. count is limited to
 * KV_ROOM_RESPONSE_MAX, nblocks to KV_ROOM_BLOCKS_MAX and band to 0..3. */
void kv_band_block_energy(int count, int band, int nblocks, float fs_hz);

/* Shifts the first nblocks (at most KV_ROOM_BLOCKS_MAX) energies so that the
 * first block within 6 dB of the largest becomes block 0; the blocks freed
 * at the end repeat the last value. */
void kv_align_to_onset(int nblocks);

/* qsort comparator of floats for descending order: -1 if *a > *b, 1 if
 * *a < *b, 0 otherwise. */
int kv_compare_float(const void* a, const void* b);

#ifdef __cplusplus
}
#endif
