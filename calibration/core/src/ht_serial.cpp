/* The serial link to the inertial sensor: opening and configuring the port,
 * waiting for the sensor, setting its output rate, closing. */

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/clock.h"
#include "ht_internal.h"

namespace {

constexpr size_t kWaitReadBytes = 2048;
// The first read comes without a pause, so a silent sensor costs three pauses, about 3 s.
constexpr int kWaitReads = 4;
constexpr uint32_t kWaitBetweenReadsMs = 1000;
constexpr uint32_t kPauseBetweenCommandsMs = 200;

struct RateCode {
  int32_t rate_hz;
  uint8_t code;
};
constexpr RateCode kRateCodes[] = {{1, 0x03},  {2, 0x04},  {5, 0x05},   {10, 0x06},
                                   {20, 0x07}, {50, 0x08}, {100, 0x09}, {200, 0x0B}};
constexpr int32_t kFallbackRateHz = 10;
constexpr uint8_t kFallbackRateCode = 0x06;

/* 115200 baud, 8N1, no flow control, raw in and out, reads return at once. */
void configurePort(int fd) {
  termios tty{};
  if (tcgetattr(fd, &tty) != 0) {
    fprintf(stderr, "Error from tcgetattr: %s\n", strerror(errno));
    return;
  }
  cfsetispeed(&tty, B115200);
  cfsetospeed(&tty, B115200);
  // CSIZE is the mask of all character size bits and must be cleared before CS8 is set, or old
  // size bits could remain.
  tty.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tty.c_cflag |= CS8 | CREAD | CLOCAL;
  tty.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY);
  tty.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
  tty.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  tty.c_cc[VMIN] = 0;
  tty.c_cc[VTIME] = 0;
  // Drops input that arrived under the previous settings, so that it is not taken for sensor data.
  tcflush(fd, TCIFLUSH);
  if (tcsetattr(fd, TCSANOW, &tty) != 0) fprintf(stderr, "Error from tcsetattr: %s\n", strerror(errno));
}

/* Up to four reads 1 s apart until one brings bytes; the last result. */
long waitForSensor(int fd) {
  uint8_t scratch[kWaitReadBytes];
  long got = ht::readPort(fd, scratch, sizeof scratch);
  // A negative result ends the loop as well, so a read error is not retried. The bytes only show
  // that the sensor is sending; they are not handed to the frame parser.
  for (int read = 1; got == 0 && read < kWaitReads; ++read) {
    base_sleep_ms(kWaitBetweenReadsMs);
    got = ht::readPort(fd, scratch, sizeof scratch);
  }
  return got;
}

/* Opens and configures the port; its descriptor, or -1. */
int openSensorPort() {
  const char* path = ht_serial_path();
  // O_NONBLOCK keeps later reads from stalling the audio callback, and O_NOCTTY keeps the port
  // from becoming the controlling terminal of the process.
  const int fd = open(path, O_RDWR | O_NONBLOCK | O_SYNC | O_NOCTTY);
  if (fd < 0) {
    fprintf(stderr, "Error opening %s: %s\n", path, strerror(errno));
    return -1;
  }
  fprintf(stderr, "\nestablish serial connection ...\n\n");
  configurePort(fd);
  const long got = waitForSensor(fd);
  fprintf(stderr, "read %ld bytes from device ...\n\n", got);
  if (got < 1) {
    fprintf(stderr, "\nunable to connect to device\n\n");
    // The descriptor is closed here because the caller gets only -1 and could not release it.
    close(fd);
    return -1;
  }
  return fd;
}

// Taking the array by reference keeps its size, so sizeof gives all 5 bytes and not the size of a
// pointer. A short or failed write is reported but does not stop the caller.
void sendCommand(int fd, const uint8_t (&command)[5]) {
  const ssize_t written = write(fd, command, sizeof command);
  if (written < static_cast<ssize_t>(sizeof command)) {
    fprintf(stderr, "Error from write: %d, %d\n", static_cast<int>(written), errno);
  }
  // Waits until the bytes have left the port, so that a pause after this call starts at the end of
  // the transmission.
  tcdrain(fd);
}

void copySettings(const ht_config& config, ht_state* state) {
  state->skip_hardware = config.skip_hardware;
  state->sample_rate = config.sample_rate;
  state->block_frames = config.block_frames;
  // Rounded to a whole number because readSensor counts blocks and compares the count with this
  // for equality.
  state->blocks_per_second = static_cast<int32_t>(std::lround(config.sample_rate / config.block_frames));
  state->block_seconds = static_cast<float>(config.block_frames) / config.sample_rate;
  ht::copyParameters(config, state);
  // With target, centre and relative all at the identity, the first block starts from no rotation.
  state->target = ht::kIdentity;
  state->relative = state->target;
  state->center = state->target;
}

}  // namespace

namespace ht {

// Takes only the parameters, leaving the descriptor, orientation, counters and block timing of the
// record untouched.
void copyParameters(const ht_config& config, ht_state* state) {
  state->enable = config.enable;
  state->invert_rotation = config.invert_rotation;
  state->gyro_scale = config.gyro_scale;
  state->rate_limit_dps = config.rate_limit_dps;
  state->dead_band_dps = config.dead_band_dps;
  state->tracking_range_deg = config.tracking_range_deg;
  state->centering_min_deg = config.centering_min_deg;
  state->centering_max_deg = config.centering_max_deg;
  state->mirror_azimuth = config.mirror_azimuth;
  state->mirror_elevation = config.mirror_elevation;
  // Converts degrees per second to degrees per block: 480 frames at 48000 Hz and 30 deg/s give 480
  // * 30 / 48000 = 0.3. followedDeviation takes this step off once per block.
  state->centering_deg = static_cast<float>(config.block_frames) * config.centering_dps / config.sample_rate;
}

long readPort(int fd, uint8_t* buffer, size_t bytes) {
  const ssize_t got = read(fd, buffer, bytes);
  // On a non-blocking port an empty input is reported as an error; it becomes 0 here, so that a
  // negative result means a real failure.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return static_cast<long>(got);
}

}  // namespace ht

int ht_serial_open(void) {
  const ht_config& config = *ht_global_config();
  ht_state* state = ht_global_state();
  ht::setExternalTarget(false);
  // The record is withdrawn before it is cleared and made active again only once it is complete,
  // so blocks processed in between find none. When the port cannot be opened, it stays withdrawn.
  ht::setActiveRecord(nullptr);
  std::memset(state, 0, sizeof *state);
  if (config.skip_hardware == 0) {
    const int fd = openSensorPort();
    if (fd < 0) return -1;
    state->fd = fd;
  }
  copySettings(config, state);
  if (config.skip_hardware == 0 && config.rate_hz != 0) {
    ht_serial_set_rate(state);
    // Read after the call, because ht_serial_set_rate may have changed the configured rate.
    state->rate_hz = ht_global_config()->rate_hz;
    printf("tracker rate = %d\n", state->rate_hz);
  }
  ht::resetHandoffs();
  ht::setActiveRecord(state);
  ht::setExternalTarget(config.skip_hardware != 0);
  return 0;
}

// Needs an open descriptor in the record. A rate that is not in the table is replaced in the
// global configuration too: 30 Hz becomes 10 Hz, sent as code 0x06.
void ht_serial_set_rate(ht_state* state) {
  if (state == nullptr || state->skip_hardware != 0) return;  // no port to send on
  ht_config* config = ht_global_config();
  uint8_t code = kFallbackRateCode;
  bool listed = false;
  for (const RateCode& entry : kRateCodes) {
    if (entry.rate_hz == config->rate_hz) {
      code = entry.code;
      listed = true;
    }
  }
  if (!listed) config->rate_hz = kFallbackRateHz;

  fprintf(stderr, "start set rate ...\n");
  fprintf(stderr, "send unlock ...\n");
  sendCommand(state->fd, {0xFF, 0xAA, 0x69, 0x88, 0xB5});
  // Leaves the sensor time to handle the unlock command before the rate command follows.
  base_sleep_ms(kPauseBetweenCommandsMs);
  fprintf(stderr, "send set rate ...\n");
  sendCommand(state->fd, {0xFF, 0xAA, 0x03, code, 0x00});
  fprintf(stderr, "finish set rate ...\n");
}

void ht_serial_close(void) {
  ht_state* state = ht::activeRecord();
  if (state == nullptr) return;
  ht::setExternalTarget(false);
  // The record is withdrawn before the port is closed, so that later blocks do not read from a
  // closed descriptor. A second close finds no active record and returns.
  ht::setActiveRecord(nullptr);
  if (state->skip_hardware == 0) {
    fprintf(stderr, "\nclose serial connection ...\n\n");
    close(state->fd);
    state->fd = 0;
  }
}
