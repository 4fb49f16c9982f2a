#pragma once
/* Head tracking: the program-wide head-tracking record and its set-up record,
 * the serial inertial sensor (open, configure, set its output rate), the
 * 11-byte frame parser and the per-block orientation step of the auralization
 * callback.
 *
 * The orientation comes either from the serial sensor, whose angular rates
 * ht_process_block integrates, or, with skip_hardware set, from other writers
 * (the MIDI head tracker, the in-car page, the controller) through
 * ht_write_head_angles. Those writers run on other threads: they publish the
 * target rotation as one snapshot that ht_process_block takes whole at the
 * start of the next block; they never store into the record.
 *
 * Threads: ht_serial_open, ht_serial_set_rate and ht_serial_close run on the
 * message thread or a task thread while no block runs; ht_process_block,
 * ht_reset_orientation and ht_applied_rotation on the audio thread (or the
 * thread that renders the auralization into a file); ht_write_head_angles,
 * ht_read_relative and ht_read_gyro_frame_rate on any thread. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HT_RX_BUFFER_BYTES 2000
#define HT_FRAME_BYTES 11
#define HT_FRAME_START 0x55
#define HT_FRAME_TYPE_FIRST 0x50
#define HT_FRAME_TYPE_LAST 0x58
#define HT_FRAME_TYPE_GYRO 0x52
#define HT_SERIAL_PATH_MAX 256
#define HT_DEFAULT_SERIAL_PATH "/dev/rfcomm0"

/* A rotation quaternion; identity (1, 0, 0, 0). */
typedef struct ht_quat {
  double w;
  float x;
  float y;
  float z;
} ht_quat;

/* Latest 8 data bytes of each frame type: narrow[t - 0x50] for 0x50..0x55,
 * wide[t - 0x56] for 0x56..0x58 (only the first 8 bytes written). */
typedef struct ht_frame_slots {
  uint8_t narrow[6][8];
  uint8_t wide[3][16];
} ht_frame_slots;

/* The head-tracking record, zeroed by ht_serial_open. */
typedef struct ht_state {
  int32_t skip_hardware; /* nonzero: no serial port; the target comes from the writers */
  int32_t fd;            /* serial port while skip_hardware is 0, else 0 */
  ht_frame_slots frames;
  uint64_t block_count;       /* blocks since the last reset */
  int32_t second_blocks;      /* blocks counted in the current second */
  int32_t blocks_per_second;  /* round(sample_rate / block_frames) */
  int32_t second_gyro_frames; /* angular-rate frames in the current second */
  int32_t gyro_frame_rate;    /* angular-rate frames in the last complete second */
  float sample_rate;          /* Hz */
  int32_t block_frames;
  int32_t enable;          /* nonzero: orientation processing runs */
  int32_t rate_hz;         /* output rate last sent to the sensor, 0 when none */
  int32_t invert_rotation; /* nonzero: sources turn by the inverse of relative */
  float gyro_scale;
  float rate_limit_dps;     /* above it the rate vector is rescaled to 180 deg/s */
  float dead_band_dps;      /* below it the rate counts as zero */
  float tracking_range_deg; /* largest turn away from the centre */
  float centering_deg;      /* centring step per block */
  float centering_min_deg;  /* centring acts between min and max deviation */
  float centering_max_deg;
  int32_t mirror_azimuth;   /* nonzero: source azimuths negated */
  int32_t mirror_elevation; /* nonzero: source elevations negated */
  float block_seconds;      /* block_frames / sample_rate */
  ht_quat relative;         /* head orientation relative to the centre */
  ht_quat target;           /* absolute head orientation */
  ht_quat center;           /* centre (rest) orientation */
} ht_state;

/* The set-up record the test-signal start fills before ht_serial_open. */
typedef struct ht_config {
  ht_state* state; /* the record while head tracking is active, else null */
  float sample_rate;
  int32_t block_frames;
  int32_t skip_hardware;
  int32_t os_major; /* kept for the record; Linux always takes the one-port path */
  int32_t enable;
  int32_t invert_rotation;
  int32_t rate_hz;
  float gyro_scale;
  float rate_limit_dps;
  float dead_band_dps;
  float tracking_range_deg;
  float centering_dps;
  float centering_min_deg;
  float centering_max_deg;
  int32_t mirror_azimuth;
  int32_t mirror_elevation;
} ht_config;

/* The program-wide instances. */
ht_config* ht_global_config(void);
ht_state* ht_global_state(void);

/* Receive accumulator, kept from one playback to the next. */
extern uint8_t ht_rx_buffer[HT_RX_BUFFER_BYTES];
extern uint16_t ht_rx_count;

/* The slot of frame type 0x50..0x58, or null for other types. */
uint8_t* ht_frame_slot(ht_state* state, int type);

/* The serial port path (copied, at most HT_SERIAL_PATH_MAX - 1 bytes; null
 * restores HT_DEFAULT_SERIAL_PATH). */
void ht_set_serial_path(const char* path);
const char* ht_serial_path(void);

/* Zeroes and fills the global record from the global config; with
 * skip_hardware 0 opens and configures the port, waits up to 3 s (project
 * clock) for data and sends the configured rate. 0: record active (the
 * config's state points to it); -1: the port cannot be used (state null). */
int ht_serial_open(void);

/* Sends unlock and set-rate for the config's rate_hz on the record's port; a
 * rate outside 1, 2, 5, 10, 20, 50, 100, 200 sets the config's rate_hz to 10.
 * Blocks 200 ms (project clock) between the commands. */
void ht_serial_set_rate(ht_state* state);

/* Ends head tracking: clears the config's state, and when the record has a
 * port prints "close serial connection" and closes it. */
void ht_serial_close(void);

/* Hands the parameter fields of the config (enable, rotation inversion, the
 * rate and range values, the centring step and band, the mirror switches)
 * to the active record, which takes them at its next block. Any thread. */
void ht_refresh_params(void);

/* One audio block of the active record: reads and parses the port, integrates
 * the angular rate, lets the centre follow and derives relative. Real-time:
 * no allocation, lock, blocking or I/O beyond one non-blocking read. */
void ht_process_block(void);

/* block_count, second_blocks and second_gyro_frames 0; relative and center
 * copies of target. Audio thread only. */
void ht_reset_orientation(void);

/* Target rotation of head angles in degrees as the controller stores them. */
ht_quat ht_quat_from_head_angles(float yaw_deg, float pitch_deg, float roll_deg);

/* A writer of the target, any thread: with an active record opened with
 * skip_hardware set, publishes the rotation of the angles for the next block;
 * otherwise does nothing. Blocks with enable 0 drop what was published and
 * reset the orientation instead. */
void ht_write_head_angles(float yaw_deg, float pitch_deg, float roll_deg);

/* The rotation the renderer applies: relative (inverted when
 * invert_rotation), normalised, and the azimuth and elevation signs; the
 * identity and 1, 1 without a record. Audio thread. */
void ht_applied_rotation(ht_quat* rotation, float* azimuth_sign, float* elevation_sign);

/* For displays on other threads: relative as of the last block (identity
 * before the first), and gyro_frame_rate. */
ht_quat ht_read_relative(void);
int32_t ht_read_gyro_frame_rate(void);

#ifdef __cplusplus
}
#endif
