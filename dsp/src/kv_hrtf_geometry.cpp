// Parameters to coefficients: head rotation, direction warping, interaural
// delays, head shadow, cue weights, headphone equaliser and subwoofers.

#include <algorithm>
#include <cmath>
#include <iterator>

#include "kv_biquad_internal.h"
#include "kv_hrtf.h"
#include "kv_hrtf_internal.h"
#include "kv_round_internal.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kToRadians = kPi / 180.0f;
constexpr float kToDegrees = 180.0f / kPi;

// Into [-180, 180] (by remainder, so that no value can loop).
float wrapAzimuth(float a) {
  // fmod keeps the sign of its argument, so both corrections are needed: 270 becomes -90 and -190
  // becomes 170.
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a < -180.0f) a += 360.0f;
  return a;
}

float clampElevation(float e) { return std::clamp(e, -90.0f, 90.0f); }

// Stretches azimuths toward (x > 1) or away from the sides, keeping 0, +-90
// and +-180 in place.
float warpAzimuth(float a, float x) {
  a = wrapAzimuth(a);
  // Each quadrant is scaled to 0..1, measured from straight ahead or straight behind, so the power
  // never sees a negative base. With x = 1.2, 45 becomes about 39.2 and 135 about 140.8.
  if (a > 0.0f && a < 90.0f) return 90.0f * std::pow(a / 90.0f, x);
  if (a < 0.0f && a > -90.0f) return -90.0f * std::pow(a / -90.0f, x);
  if (a > 90.0f && a < 180.0f) return 180.0f - 90.0f * std::pow((180.0f - a) / 90.0f, x);
  if (a < -90.0f && a > -180.0f) return 90.0f * std::pow((a + 180.0f) / 90.0f, x) - 180.0f;
  return a;
}

float warpElevation(float e, float x) {
  e = clampElevation(e);
  // Dividing by the pole of the same sign keeps the base of the power nonnegative: with x = 2, 45
  // gives 22.5 and -45 gives -22.5.
  const float pole = e > 0.0f ? 90.0f : -90.0f;
  return pole * std::pow(e / pole, x);
}

struct Direction {
  float az, el;
};

// The source direction as the turned head sees it: v' = Rz(psi) Ry(theta)
// Rx(phi) v with psi = -(yaw_offset + yaw), theta = -pitch, phi = roll.
Direction rotate(const HrtfParams& p, float az, float el) {
  const float a = az * kToRadians, e = el * kToRadians;
  const float vx = std::cos(a) * std::cos(e), vy = std::sin(a) * std::cos(e), vz = std::sin(e);
  // The head's yaw is undone on the source: a source at azimuth 30 with a total yaw of 30 ends up
  // straight ahead.
  const float psi = -(p.yaw_offset + p.yaw) * kToRadians, theta = -p.pitch * kToRadians,
              phi = p.roll * kToRadians;
  const float cps = std::cos(psi), sps = std::sin(psi), cth = std::cos(theta), sth = std::sin(theta);
  const float cph = std::cos(phi), sph = std::sin(phi);
  const float x = cps * cth * vx + (cps * sth * sph - sps * cph) * vy + (cps * sth * cph + sps * sph) * vz;
  const float y = sps * cth * vx + (sps * sth * sph + cps * cph) * vy + (sps * sth * cph - cps * sph) * vz;
  const float z = -sth * vx + cth * sph * vy + cth * cph * vz;
  // Rounding can push z just past 1, where asin would return NaN.
  return {std::atan2(y, x) * kToDegrees, std::asin(std::clamp(z, -1.0f, 1.0f)) * kToDegrees};
}

float rearWeight(float az, float el) {
  // The angle between the source and straight ahead. The front half gets 0; behind, the weight
  // grows linearly, so azimuth 135 at elevation 0 gives 0.5 and 180 gives 1.
  const float t = std::acos(std::cos(az * kToRadians) * std::cos(el * kToRadians)) * kToDegrees;
  return t > 90.0f ? (t - 90.0f) / 90.0f : 0.0f;
}

// Nothing within 10 degrees of the horizon, then linear up to 1 at the poles: 50 degrees gives
// 0.5.
float elevationWeight(float e) { return std::fabs(e) > 10.0f ? (std::fabs(e) - 10.0f) / 80.0f : 0.0f; }

// Samples of a subwoofer alignment delay, within the line; 0 below one.
int alignment(float ms, const Gd1Params& line, float fs) {
  const int samples = std::min(line.max_delay, kv_round_samples(ms * 0.001f * fs));
  return samples < 1 ? 0 : samples;
}

void updateWoofers(const HrtfParams& p, HrtfConfig* c) {
  c->woofer_gain[0] = std::pow(10.0f, p.woofer_sum_db[0] / 20.0f);
  c->woofer_gain[1] = std::pow(10.0f, p.woofer_sum_db[1] / 20.0f);
  c->woofer_gain[2] = std::pow(10.0f, p.woofer_own_db[0] / 20.0f);
  c->woofer_gain[3] = std::pow(10.0f, p.woofer_own_db[1] / 20.0f);
  for (int k = 0; k < 2; ++k) {
    // Fourth-order Butterworth low-pass; run twice it is an eighth-order
    // Linkwitz-Riley low-pass.
    const double C = 1.0 / kv::prewarped_corner(static_cast<float>(p.woofer_xover_hz[k]), p.fs);
    // The dampings are 2 sin(pi/8) and 2 sin(3 pi/8), one for each pole pair of the fourth-order
    // filter.
    kv::store(&c->woofer_lp[k][0], kv::lowpass_section(C, 0.76537));
    kv::store(&c->woofer_lp[k][1], kv::lowpass_section(C, 1.84776));
    const DynSettings settings = kv_hrtf::wooferDynamics(p, k);
    kv_dyn_set_params(&c->woofer_dyn[k], &settings);
  }
  // A negative woofer delay can't be applied to the woofer, so the ears are delayed instead. With
  // d0 = -5 and d1 = 3 ms, the ears wait 5 ms and woofer 1 gets a further 8 ms. A positive value
  // passed to alignment with its sign turned comes out as 0.
  const float d0 = p.woofer_delay_ms[0], d1 = p.woofer_delay_ms[1];
  if (c->woofer_mode == 1) {
    c->woofer_align = -1;
    c->ear_delay.delay = alignment(-d0, c->ear_delay, p.fs);
  } else if (d1 > d0) {
    c->woofer_align = 1;
    c->ear_delay.delay = alignment(-d0, c->ear_delay, p.fs);
    c->woofer_delay.delay = alignment(d1 - d0, c->woofer_delay, p.fs);
  } else {
    c->woofer_align = 0;
    c->ear_delay.delay = alignment(-d1, c->ear_delay, p.fs);
    c->woofer_delay.delay = alignment(d0 - d1, c->woofer_delay, p.fs);
  }
  c->ear_delay.gain = 1.0f;
  c->woofer_delay.gain = 1.0f;
}

}  // namespace

void kv_hrtf_angle_weights(float* rear, float* up, float* down, float az_ref, float el_ref, float az,
                           float el) {
  az_ref = wrapAzimuth(az_ref);
  az = wrapAzimuth(az);
  el_ref = clampElevation(el_ref);
  el = clampElevation(el);
  if (rear) *rear = rearWeight(az, el) - rearWeight(az_ref, el_ref);
  // A caller that wants only the rear weight may pass null for up and down.
  if (!up || !down) return;
  const bool upper = el >= 0.0f;
  // A reference on the horizon counts as being on the source's side, so it never brings in the
  // opposite cue.
  const bool refUpper = el_ref == 0.0f ? upper : el_ref > 0.0f;
  const float w = elevationWeight(el), wRef = elevationWeight(el_ref);
  // Across the horizon the reference's own cue is taken away and the source's added: a reference
  // at 50 and a source at -30 give up = -0.5 and down = 0.25.
  if (upper == refUpper) {
    *up = upper ? w - wRef : 0.0f;
    *down = upper ? 0.0f : w - wRef;
  } else if (upper) {
    *up = w;
    *down = -wRef;
  } else {
    *up = -wRef;
    *down = w;
  }
}

// The rotated direction is warped twice with separate exponents: one result drives the interaural
// delays, the other the head shadow and the cue weights.
HrtfShapedDirection kv_hrtf_shape_direction(const HrtfParams* p, float az, float el) {
  const Direction turned = rotate(*p, az, el);
  return {warpAzimuth(turned.az, p->itd_az_exp), clampElevation(warpElevation(turned.el, p->itd_el_exp)),
          warpAzimuth(turned.az, p->cue_az_exp), clampElevation(warpElevation(turned.el, p->cue_el_exp))};
}

void kv_hrtf_update_geometry(const HrtfParams* p, HrtfConfig* c) {
  // ==== Head-shadow model ====
  // H(s) = (alpha s + h) / (s + h) with its pole at h = 2c/(r 2.5) for a head
  // of size r: C. P. Brown, R. O. Duda, "A structural model for binaural
  // sound synthesis", IEEE Trans. Speech Audio Proc. 6(5), 1998, eq. 3;
  // bilinear transform prewarped at the pole.
  const float h = 2.0f * 680.0f / (std::max(10.0f, p->shadow_size) * 0.001f * 2.5f);
  const float m = h / std::tan(h / (2.0f * p->fs));
  const float o = h + m;
  const float a1 = (h - m) / o;
  const float strength = p->cue_strength / 150.0f;

  for (int j = 0; j < c->channels; ++j) {
    c->azimuth[j] = p->azimuth[j];
    const float gain = std::pow(10.0f, p->gain_db[j] / 20.0f);
    const HrtfShapedDirection shaped = kv_hrtf_shape_direction(p, p->azimuth[j], p->elevation[j]);
    const float g1 = shaped.delay_az, e1 = shaped.delay_el, g2 = shaped.cue_az, e2 = shaped.cue_el;

    // Interaural delays, ms.
    const float s1 = std::sin(g1 * kToRadians) * std::cos(e1 * kToRadians);
    // The sum of the two delays stays fixed while the difference follows the angle. A width of 240
    // gives 0.353 ms at each ear straight ahead, and 0 and 0.706 ms with the source fully to ear
    // 0's side.
    float delay[2] = {p->head_width * (1.0f - s1) / 680.0f, p->head_width * (1.0f + s1) / 680.0f};
    if (p->flags & KV_HRTF_REF_HEAD) {
      if (p->ref_head_width > 0.0001f) {
        // Only the difference from the reference head is applied, around a base of 1 ms that
        // leaves room for one ear to lead. Widths 240 and 200 with s1 = 1 give about 0.94 and 1.06
        // ms.
        const float extra = s1 * (p->head_width - p->ref_head_width) / 680.0f;
        delay[0] = std::max(0.0f, 1.0f - extra);
        delay[1] = std::max(0.0f, 1.0f + extra);
      } else {
        delay[0] = delay[1] = 0.0f;
      }
    }

    // Head shadow: high frequencies rise at the near ear, fall at the far one.
    const float s2 = std::sin(g2 * kToRadians) * std::cos(e2 * kToRadians);
    float alpha[2] = {std::clamp(1.0f + s2, 0.1f, 10.0f), std::clamp(1.0f - s2, 0.1f, 10.0f)};
    // Scales the pair so that its squares add up to 2 at any angle: 2 and 0.1 become about 1.41
    // and 0.07.
    const float norm = std::sqrt(2.0f / (alpha[0] * alpha[0] + alpha[1] * alpha[1]));
    alpha[0] *= norm;
    alpha[1] *= norm;
    // With alpha 1 the numerator is the denominator times the gain, so the filter passes a flat
    // gain.
    if (p->flags & KV_HRTF_NO_SHADOW) alpha[0] = alpha[1] = 1.0f;

    for (int ear = 0; ear < 2; ++ear) {
      float* shadow = c->shadow[ear][j];
      // The gain at DC is `gain` whatever alpha is; at the Nyquist frequency it is alpha times
      // that.
      shadow[0] = (alpha[ear] * m + h) * gain / o;
      shadow[1] = (h - alpha[ear] * m) * gain / o;
      shadow[2] = a1;

      const float target = delay[ear] * 0.001f * p->fs;
      FractdelParams& fd = c->fractdel[ear][j];
      // The sum works as a bit field only while both parameters are 0 or 1.
      fd.flags = p->delay_interp + 2 * p->delay_xfade;
      // At least one sample, or the line would never get through a block.
      fd.segment = std::max(1, kv_round_samples(p->delay_segment_ms * 0.001f * p->fs));
      fd.segment_inv = 1.0f / static_cast<float>(fd.segment);
      fd.target = target;
      fd.max_step = p->delay_max_rate * 0.001f * static_cast<float>(p->block);
      fd.step_limit = p->delay_step_limit * 0.001f * static_cast<float>(p->block);
      VardelParams& vd = c->vardel[ear][j];
      vd.interpolate = p->delay_interp;
      vd.target = target;
    }

    float rear = 0.0f, up = 0.0f, down = 0.0f;
    // The reference is straight ahead, so none of the three weights can be negative; the
    // fractional powers below would give NaN otherwise.
    kv_hrtf_angle_weights(&rear, &up, &down, 0.0f, 0.0f, g2, e2);
    // Exponents below 1 bring a cue in early and those above 1 late: a weight of 0.5 becomes 0.62
    // at 0.7, 0.81 at 0.3 and 0.38 at 1.4, before strength is applied.
    const float r7 = std::pow(rear, 0.7f) * strength, u7 = std::pow(up, 0.7f) * strength;
    const float d7 = std::pow(down, 0.7f) * strength;
    c->rear_target[j][0] = r7;
    c->rear_target[j][1] = std::pow(rear, 0.3f) * strength;
    c->rear_target[j][2] = r7;
    c->rear_target[j][3] = r7;
    std::fill(std::begin(c->up_target[j]), std::end(c->up_target[j]), u7);
    c->down_target[j][0] = d7;
    c->down_target[j][1] = d7;
    c->down_target[j][2] = std::pow(down, 1.4f) * strength;
    c->down_target[j][3] = d7;
    c->mute[j] = p->mute[j];
  }

  kv_biquad_lowshelf(&c->headphone_eq[0], p->eq_low_hz, p->eq_low_db, p->fs);
  kv_biquad_highshelf(&c->headphone_eq[1], p->eq_high_hz, p->eq_high_db, p->fs);
  // In mode 0 the woofer lines and dynamics were not initialised, so they must be left alone. The
  // mode itself is not updated here from p->flags.
  if (c->woofer_mode != 0) updateWoofers(*p, c);
  c->flags = p->flags;
  c->delay_mode = p->delay_interp;
}
