#pragma once
/* Shared inside the head-tracking sources: quaternion arithmetic in double
 * precision, the port read, the frame parser and the thread hand-offs. */

#include <cstddef>
#include <cstdint>

#include "ht.h"

namespace ht {

struct Quat {
  double w, x, y, z;
};

inline Quat fromRecord(const ht_quat& q) { return {q.w, q.x, q.y, q.z}; }
inline ht_quat toRecord(const Quat& q) {
  return {q.w, static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
}
constexpr ht_quat kIdentity = {1.0, 0.0f, 0.0f, 0.0f};

/* Hamilton product a ⊗ b. */
Quat multiply(const Quat& a, const Quat& b);
/* Conjugate over the squared norm. */
Quat inverse(const Quat& q);
Quat normalised(const Quat& q);

/* The parameter fields of the config into the record: enable, rotation
 * inversion, the rate and range values, the centring step and band, the
 * mirror switches. */
void copyParameters(const ht_config& config, ht_state* state);

/* A non-blocking read of at most `bytes`; an empty port (EAGAIN) gives 0. */
long readPort(int fd, uint8_t* buffer, size_t bytes);

/* Parses the frames at the front of ht_rx_buffer into the record's slots,
 * keeps the unparsed tail (at most 10 bytes) and returns the number of
 * angular-rate frames. */
int parseFrames(ht_state* state);

/* The config's state field, read and written atomically: writers on other
 * threads test it while the message thread sets and clears it. */
ht_state* activeRecord();
void setActiveRecord(ht_state* state);

/* Hand-offs around the record (ht_handoff.cpp). */
/* Whether the writers' rotations count (an active record with skip_hardware). */
void setExternalTarget(bool external_target);
/* Identity for the target and relative, 0 for the measured rate. */
void resetHandoffs();
/* The audio side: the newest target published since the last call, if any. */
bool takePublishedTarget(ht_quat* target);
/* Forgets what the writers published so far (blocks with enable 0). */
void discardPublishedTarget();
/* The audio side: the parameters ht_refresh_params published last, into the
 * record, when they are newer than those it took. */
void takeRefreshedParameters(ht_state* state);
void publishRelative(const ht_quat& relative);
void publishGyroFrameRate(int32_t rate);

}  // namespace ht
