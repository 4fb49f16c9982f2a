/* The excitation segment: a faded-in tone at the start frequency, an
 * exponential sine sweep, a tone at the end frequency and silence.
 *
 * ==== Exponential sweep and harmonic delays ====
 * A. Farina, "Simultaneous measurement of impulse response and distortion
 * with a swept-sine technique", 108th AES Convention, 2000, preprint 5093:
 * x(t) = sin(K (e^(t/L) - 1)), K = 2 pi f1 T / ln(f2/f1); harmonic n of the
 * response arrives T ln(n) / ln(f2/f1) before the linear response. */

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cal_internal.h"

CalSweepLayout cal_sweeplayout(int32_t len, int32_t pad, float fs, float f_start, float f_end) {
  CalSweepLayout layout{};
  layout.fade = static_cast<int32_t>(lroundf(0.0012f * fs));
  if (len <= 0 || pad < 0 || !(fs > 0.0f) || !std::isfinite(fs) || !std::isfinite(f_start) ||
      !(f_end > 0.0f) || !std::isfinite(f_end)) {
    return layout;
  }
  const float f1 = std::max(f_start, fs / static_cast<float>(len));
  const float len_f = static_cast<float>(len);
  layout.f_start_hz = f1;
  layout.lead_in = static_cast<int32_t>(std::ceil(std::clamp(fs / f1, 0.005f * len_f, 0.1f * len_f)));
  layout.tail = static_cast<int32_t>(std::ceil(std::clamp(fs / f_end, 0.005f * len_f, 0.1f * len_f)));
  layout.sweep = static_cast<int32_t>(static_cast<int64_t>(len) - layout.lead_in - layout.tail - pad);
  /* The fade-out reaches fade samples back into the sweep; a sweep that does
   * not reach the end frequency above the start frequency cannot be inverted. */
  layout.valid = layout.sweep > layout.fade && f_end > f1 ? 1 : 0;
  return layout;
}

void cal_generatesweep(float* out, int32_t len, int32_t* harmonic_delay, int32_t pad, float fs, float f_start,
                       float f_end) {
  const CalSweepLayout layout = cal_sweeplayout(len, pad, fs, f_start, f_end);
  if (!layout.valid) {
    if (out != nullptr && len > 0) std::memset(out, 0, sizeof(float) * static_cast<size_t>(len));
    if (harmonic_delay != nullptr) std::fill(harmonic_delay, harmonic_delay + CAL_HARMONICS, 0);
    return;
  }
  const int32_t a = layout.lead_in;
  const int32_t b = layout.tail;
  const int32_t m = layout.sweep;
  const float f1 = static_cast<float>(layout.f_start_hz);
  const double two_pi = 2.0 * M_PI;

  if (out != nullptr) {
    for (int32_t j = 0; j < a; ++j) {
      out[j] = 0.5f * sinf(static_cast<float>(two_pi) * f1 * static_cast<float>(j - a) / fs);
    }
    const double ratio = static_cast<double>(f_end) / f1;
    const double k = two_pi * f1 * (static_cast<double>(m) / fs) / std::log(ratio);
    double phase = 0.0;
    for (int32_t j = 0; j < m; ++j) {
      phase = k * (std::pow(ratio, static_cast<double>(j) / m) - 1.0);
      out[a + j] = static_cast<float>(0.5 * std::sin(phase));
    }
    for (int32_t j = 1; j <= b; ++j) {
      out[a + m + j - 1] = static_cast<float>(0.5 * std::sin(two_pi * f_end * j / fs + phase));
    }
    std::fill(out + (len - pad), out + len, 0.0f);

    /* About -80 dB at the end of the tail. */
    const int32_t g = layout.fade;
    const int32_t fade_len = b + g;
    for (int32_t i = 0; i < fade_len; ++i) {
      out[a + m - g + i] *=
          expf(-160.0f * (static_cast<float>(i) + 0.5f) / (2.0f * static_cast<float>(fade_len) * 8.69f));
    }
    for (int32_t i = 0; i < a; ++i) {
      out[i] *=
          0.5f *
          (1.0f - cosf(static_cast<float>(two_pi) * static_cast<float>(i) / static_cast<float>(2 * a - 1)));
    }
    for (int32_t i = 0; i < b; ++i) {
      out[a + m + i] *= 0.5f * (1.0f - cosf(static_cast<float>(two_pi) * static_cast<float>(i + b) /
                                            static_cast<float>(2 * b - 1)));
    }
  }

  if (harmonic_delay != nullptr) {
    const float u = logf(f_end / f1);
    for (int k = 0; k < CAL_HARMONICS; ++k) {
      harmonic_delay[k] =
          static_cast<int32_t>(lroundf(logf(static_cast<float>(k + 2)) / u * static_cast<float>(m)));
    }
  }
}
