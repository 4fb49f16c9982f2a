#pragma once
/* playrec: plays an interleaved float buffer to a run of sound-card outputs
 * and records a run of inputs into an interleaved float buffer, after an
 * optional pre-roll of silence, in one full-duplex stream or in separate
 * input and output streams started together by a handshake. It can play the
 * buffer twice and measure and compensate the drift between the input and
 * output clocks from such a recording. It also lists the sound card's devices.
 *
 * Positions count samples (frames times channels), not frames.
 *
 * Threads: set-up, start and stop run while no stream of the state runs (the
 * message thread or a task); the callbacks own the positions, counters,
 * `handshake`, `done` and `callback_error` while streams run; workers poll
 * `done` and the positions. Those fields are atomic. The callbacks allocate
 * nothing, lock nothing and do no I/O.
 *
 * Results: 0 success, -1 a stream is open or a device lacks channels or
 * information, -2 no memory, -3 invalid set-up, or PortAudio's own code. */

#include <stdint.h>

#include <atomic>

#include "playrec_backend.h"

#define PLAYREC_MAX_DEVICES 32
#define PLAYREC_ERROR_TEXT_SIZE 128

/* Values of PlayrecState::callback_error. */
#define PLAYREC_CALLBACK_OK 0
#define PLAYREC_CALLBACK_NO_INPUT 1 /* recording, but the stream gave no input buffer */

/* Flags of playrec_setup_recording. */
#define PLAYREC_SPLIT_STREAMS 1 /* separate input and output streams */
#define PLAYREC_REPEAT 2        /* play twice, record twice the length */

/* One set of sound-card streams. Zeroed on construction; the main state is
 * set up by playrec_init. */
typedef struct PlayrecState {
  int64_t preroll_frames{};             /* silence before playing and recording begin */
  std::atomic<int64_t> preroll_count{}; /* pre-roll frames elapsed (compared as unsigned) */
  int32_t output_device{};              /* PortAudio index; -1 the default output */
  int32_t play_channels{};
  int64_t play_frames{};
  std::atomic<int64_t> play_pos{};  /* samples delivered, silence past the end included */
  float* play_buffer{};             /* play_frames x play_channels, owned by the record */
  int32_t output_offset{};          /* silent output channels ahead of the playback */
  int32_t input_offset{};           /* input channels skipped ahead of the recording */
  int32_t split_streams{};          /* 1: separate input and output streams */
  std::atomic<int32_t> handshake{}; /* start handshake of split streams, 0..3 */
  PaStream* input_stream{};
  PaStream* output_stream{};
  int32_t repeat{};                      /* 1: the playback buffer is played twice */
  std::atomic<int32_t> repeat_pending{}; /* 1 while the second pass has not begun */
  int32_t input_device{};                /* PortAudio index; -1 the default input */
  int32_t rec_channels{};
  int64_t rec_frames{};
  std::atomic<int64_t> rec_pos{};        /* samples received, also those past the buffer's end */
  float* rec_buffer{};                   /* rec_frames x rec_channels, owned by the record */
  float sample_rate{};                   /* Hz */
  std::atomic<int32_t> done{};           /* 1 once played and recorded, or stopped */
  PaStream* stream{};                    /* the full-duplex stream */
  PaStreamCallback* callback{};          /* callback of the full-duplex stream; user data = the record */
  std::atomic<int32_t> callback_error{}; /* PLAYREC_CALLBACK_*, raised by a callback, reported by stop */
  char start_problem[PLAYREC_ERROR_TEXT_SIZE]{}; /* why the last start refused, as printed; "" otherwise */
} PlayrecState;

typedef struct PlayrecDeviceEntry {
  int32_t device;           /* PortAudio index, -1 when empty */
  const PaDeviceInfo* info; /* valid until PortAudio is terminated; null when empty */
  int32_t host_api_type;    /* PaHostApiTypeId of the device's host API, -1 when empty */
} PlayrecDeviceEntry;

typedef struct PlayrecDeviceList {
  int32_t count;
  int32_t default_device; /* PortAudio index of the default device if listed, else -1 */
  PlayrecDeviceEntry entries[PLAYREC_MAX_DEVICES];
} PlayrecDeviceList;

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Life cycle ==== */

/* Initialises PortAudio once per process and sets up the main state (zeroed,
 * both devices -1, callback playrec_callback). On failure prints the error and
 * "ERROR (%d) in playrec_init!" to stderr and ends the process with -1.
 * @test PlayrecLifeCycle.InitFailureEndsTheProcess */
void playrec_init(void);

/* Terminates PortAudio and clears the initialised mark. */
void playrec_terminate(void);

/* Terminates and initialises PortAudio again (the device rescan); sets the
 * initialised mark only on success. Returns 0 or PortAudio's code. */
PaError playrec_reinitialize(void);

/* The main state: the one the measurement, test sweep and test signals use. */
PlayrecState* playrec_main_state(void);

/* Frees both buffers of a state that runs no stream and sets their frame and
 * channel counts to 0. */
void playrec_free_buffers(PlayrecState* state);

/* ==== Devices ==== */

/* Fills both device lists from the first 32 PortAudio devices, in order.
 * @test PlayrecDevices.ScanListsTheFirst32 */
void playrec_scan_devices(void);

const PlayrecDeviceList* playrec_input_devices(void);
const PlayrecDeviceList* playrec_output_devices(void);

/* PortAudio's information on a device; null when there is none. */
const PaDeviceInfo* playrec_device_info(int32_t device);

/* ==== Set-up, start and stop ==== */

/* Copies frames x channels samples scaled by gain_db into a new zeroed
 * playback buffer (none when samples is null or frames <= 0), sets the
 * channel count, length, sample rate (Hz), play_pos 0, done 0, output_offset 0.
 * Returns 0; -1 a stream is open (record unchanged); -2 no memory (counts 0);
 * -3 negative channels.
 * @test PlayrecSetup.* */
int32_t playrec_setup_playback_from_buffer(PlayrecState* state, const float* samples, int64_t frames,
                                           int32_t channels, float sample_rate, float gain_db);

/* Sets up the main state's recording: length < 0 records as long as the
 * playback, length >= 0 switches recording off; channels < 0 records as many
 * channels as are played; input_offset input channels are skipped; flags
 * PLAYREC_SPLIT_STREAMS and PLAYREC_REPEAT (doubles the length). Returns 0;
 * -1 a stream is open; -2 no memory (counts 0); -3 no playback length, another
 * sample rate than the playback's, or a negative input offset.
 * @test PlayrecSetup.* */
int32_t playrec_setup_recording(int64_t length, int32_t channels, int32_t input_offset, int32_t flags,
                                float sample_rate);

/* Opens the stream or streams on the state's devices (-1: the defaults,
 * stored back) and starts them, after preroll_frames of silence. Returns 0;
 * -1 a stream is open or a device lacks information or channels (nothing
 * opened; start_problem says which); PortAudio's code when an open or start
 * fails (streams opened before stay open until playrec_stop).
 * @test PlayrecStart.* */
int32_t playrec_start(PlayrecState* state, uint32_t frames_per_buffer, int32_t preroll_frames);

/* Why a start failed with `code`: the reason the start found itself (a
 * stream still open, a device without information or with too few channels),
 * as it printed it, or else PortAudio's text for the code.
 * @test PlayrecOnSimulatedCard.StartRefusalsSayWhy */
const char* playrec_start_error_text(const PlayrecState* state, int32_t code);

/* Closes the open streams (discarding what is pending) and sets done. A
 * failed close prints the error and returns, the failed stream staying in the
 * record. Reports a raised callback_error on stderr; the mark stays for the
 * caller until the next start.
 * @test PlayrecStart.StopAfterFailedCloseKeepsTheStream */
void playrec_stop(PlayrecState* state);

/* Prints PortAudio's error text for a code to stderr. */
void playrec_print_error(PaError code);

/* ==== Two-pass drift measurement ==== */

/* On the main state after a run with both flags: finds the lag between the
 * two recorded passes within -480..479 frames, reports the residual error
 * (dB), the drift (ppm) and the lag (ms, 0.1 ms steps) through the pointers
 * that are not null, moves the first pass into the second half and rewrites
 * the first half segment by segment (segment_samples long) with the drift
 * compensated. Returns 0; -1 the run lacked a flag; -2 the best lag is at
 * -480 frames (nothing written); -4 the pass is not a multiple of the segment.
 * @test PlayrecLag.* */
int32_t playrec_measure_lag(int32_t segment_samples, float* error_db, float* drift_ppm, float* lag_ms);

/* ==== Stream callbacks (user data: the PlayrecState) ==== */

/* Full duplex: pre-roll, record, play (twice with repeat), done, offsets.
 * Returns 0 (continue).
 * @test PlayrecCallback.* */
int playrec_callback(const void* input, void* output, unsigned long frames,
                     const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags status_flags,
                     void* user_data);

/* The two callbacks of split streams, started together by the handshake.
 * @test PlayrecHandshake.* */
int playrec_callback_input(const void* input, void* output, unsigned long frames,
                           const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags status_flags,
                           void* user_data);
int playrec_callback_output(const void* input, void* output, unsigned long frames,
                            const PaStreamCallbackTimeInfo* time_info, PaStreamCallbackFlags status_flags,
                            void* user_data);

#ifdef __cplusplus
}
#endif
