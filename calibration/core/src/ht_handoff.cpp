/* What crosses threads around the head-tracking record: the target rotation
 * from its writers to the audio thread, and relative and the measured sensor
 * rate from the audio thread to displays. The record itself belongs to the
 * audio thread while it is active. */

#include <atomic>
#include <cmath>

#include "base/seqlock_snapshot.h"
#include "ht_internal.h"

namespace ht {
namespace {

SeqlockSnapshot<ht_quat> g_target{kIdentity};
SeqlockSnapshot<ht_quat> g_relative{kIdentity};
SeqlockSnapshot<ht_config> g_parameters;
std::atomic<int32_t> g_gyro_frame_rate{0};
/* Set while a record is active that takes its target from the writers. */
std::atomic<bool> g_external_target{false};
/* Version of g_target the audio thread saw last; only it and the (not
 * concurrent) open touch it. */
uint32_t g_target_seen = 0;
/* Likewise for g_parameters. */
uint32_t g_parameters_seen = 0;

constexpr double kRadiansPerDegree = M_PI / 180.0;

}  // namespace

ht_state* activeRecord() { return __atomic_load_n(&ht_global_config()->state, __ATOMIC_ACQUIRE); }
void setActiveRecord(ht_state* state) {
  __atomic_store_n(&ht_global_config()->state, state, __ATOMIC_RELEASE);
}

void setExternalTarget(bool external_target) {
  g_external_target.store(external_target, std::memory_order_release);
}

void resetHandoffs() {
  g_target.publish(kIdentity);
  discardPublishedTarget();
  ht_config published;
  g_parameters.tryRead(&published, &g_parameters_seen);
  g_relative.publish(kIdentity);
  g_gyro_frame_rate.store(0, std::memory_order_relaxed);
}

bool takePublishedTarget(ht_quat* target) {
  ht_quat published;
  uint32_t version = 0;
  if (!g_target.tryRead(&published, &version) || version == g_target_seen) return false;
  g_target_seen = version;
  *target = published;
  return true;
}

void discardPublishedTarget() {
  ht_quat published;
  g_target.tryRead(&published, &g_target_seen);
}

void takeRefreshedParameters(ht_state* state) {
  ht_config published;
  uint32_t version = 0;
  if (!g_parameters.tryRead(&published, &version) || version == g_parameters_seen) return;
  g_parameters_seen = version;
  copyParameters(published, state);
}

void publishRelative(const ht_quat& relative) { g_relative.publish(relative); }
void publishGyroFrameRate(int32_t rate) { g_gyro_frame_rate.store(rate, std::memory_order_relaxed); }

}  // namespace ht

/* ==== Writers of the target ==== */

/* Yaw about z, pitch about y, roll about x, composed z-y-x; yaw and pitch
 * enter negated (half angles c = -yaw/2, b = -pitch/2, a = roll/2). */
ht_quat ht_quat_from_head_angles(float yaw_deg, float pitch_deg, float roll_deg) {
  const double a = 0.5 * roll_deg * ht::kRadiansPerDegree;
  const double b = -0.5 * pitch_deg * ht::kRadiansPerDegree;
  const double c = -0.5 * yaw_deg * ht::kRadiansPerDegree;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  const double cc = std::cos(c), sc = std::sin(c);
  return ht::toRecord({cb * ca * cc + sb * sa * sc, cb * sa * cc - sc * sb * ca, sb * ca * cc + cb * sa * sc,
                       cb * ca * sc - cc * sb * sa});
}

/* The writer tests only the hand-off's own flag: the config it would test
 * otherwise is filled by the message thread while a tracker may be writing. */
void ht_write_head_angles(float yaw_deg, float pitch_deg, float roll_deg) {
  if (!ht::g_external_target.load(std::memory_order_acquire)) return;
  ht::g_target.publish(ht_quat_from_head_angles(yaw_deg, pitch_deg, roll_deg));
}

void ht_refresh_params(void) { ht::g_parameters.publish(*ht_global_config()); }

/* ==== Read-outs for displays ==== */

ht_quat ht_read_relative(void) { return ht::g_relative.read(); }
int32_t ht_read_gyro_frame_rate(void) { return ht::g_gyro_frame_rate.load(std::memory_order_relaxed); }
