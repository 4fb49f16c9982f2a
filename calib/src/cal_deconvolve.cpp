/* Deconvolution of recorded sweeps into impulse responses.
 *
 * ==== Regularised inverse filter ====
 * O. Kirkeby, P. A. Nelson, H. Hamada, F. Orduna-Bustamante, "Fast
 * deconvolution of multichannel systems using regularization", IEEE Trans.
 * Speech and Audio Processing 6(2), 1998: H^-1 = conj(H) / (|H|^2 + beta).
 * Here the floor replaces |H|^2 where the spectrum is weaker than it
 * (max instead of sum), so the inverse is exact wherever the excitation
 * carries energy. */

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cal_internal.h"

namespace {

/* One real value (DC or Nyquist) of the packed form inverted on its own. */
float invertReal(float v, double scale, double floor) {
  const double power = static_cast<double>(v) * v;
  return static_cast<float>(v * scale / std::max(power, floor));
}

}  // namespace

int cal_invertspectrum(float* X, const float* x, const float* y, const FftSetup* fft) {
  const int32_t n = fft->n;
  const double scale = 1.0 / n;
  kv_fft_complex(x, X, n, fft->costab, fft->bitrev);

  CalWorkBuffer Y;
  double flat_floor = 0.0;
  if (y != nullptr) {
    Y = CAL_WORK_BUFFER(n);
    if (!Y) return CAL_ERR_ALLOC;
    kv_fft_complex(y, Y.get(), n, fft->costab, fft->bitrev);
  } else if (n >= 2) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) sum += static_cast<double>(X[i]) * X[i];
    flat_floor = 1e-6 * sum / (n / 2);
  }
  auto floorAt = [&](int32_t i) {
    if (!Y) return flat_floor;
    return 0.04 * (static_cast<double>(Y[i]) * Y[i] + static_cast<double>(Y[i + 1]) * Y[i + 1]) + 1e-20;
  };
  auto realFloor = [&](int32_t i) {
    if (!Y) return flat_floor;
    return 0.04 * static_cast<double>(Y[i]) * Y[i] + 1e-20;
  };

  X[0] = invertReal(X[0], scale, realFloor(0));
  X[1] = invertReal(X[1], scale, realFloor(1));
  for (int32_t i = 2; i < n; i += 2) {
    const double re = X[i];
    const double im = X[i + 1];
    const double g = scale / std::max(re * re + im * im, floorAt(i));
    X[i] = static_cast<float>(re * g);
    X[i + 1] = static_cast<float>(-im * g);
  }
  return CAL_OK;
}

namespace {

/* Rebuilds the stored inverse spectrum from the excitation scaled by
 * gain_db, or with a reference the inverse of the reference regularised by
 * it into reference_inverse (N1 values). */
int rebuildInverse(CalState* state, CalBuffers* buffers, const float* excitation, const float* reference,
                   float gain_db, CalWorkBuffer& reference_inverse) {
  const FftSetup* fft = &state->fft_seg;
  const int32_t len = state->segment_len, n1 = fft->n;
  CalWorkBuffer a = CAL_WORK_BUFFER(n1);
  if (!a) return CAL_ERR_ALLOC;
  const float g = powf(10.0f, gain_db / 20.0f);
  for (int32_t i = 0; i < len; ++i) a[i] = excitation[i] * g;
  std::fill(a.get() + len, a.get() + n1, 0.0f);
  if (reference == nullptr) return cal_invertspectrum(buffers->excitation_inv, a.get(), nullptr, fft);
  CalWorkBuffer b = CAL_WORK_BUFFER(n1);
  reference_inverse = CAL_WORK_BUFFER(n1);
  if (!b || !reference_inverse) return CAL_ERR_ALLOC;
  std::copy(reference, reference + len, b.get());
  std::fill(b.get() + len, b.get() + n1, 0.0f);
  return cal_invertspectrum(reference_inverse.get(), b.get(), a.get(), fft);
}

}  // namespace

int cal_submitresponses(CalState* state, CalBuffers* buffers, const float* excitation, const float* reference,
                        const float* recording, int32_t length, float gain_db, int32_t mic, int32_t spk,
                        int32_t use_miccal) {
  const int32_t len = state->segment_len;
  if (length < 0 || length > len) {
    fprintf(stderr, "Error: Invalid buffer size %d, max %d\n", length, len);
    return CAL_ERR_TOO_LARGE;
  }
  if (mic < 0 || mic >= state->nmic) {
    fprintf(stderr, "Error: Invalid mic index %d, max %d\n", mic, state->nmic);
    return CAL_ERR_INVALID;
  }
  if (spk < 0 || spk >= state->nspk) {
    fprintf(stderr, "Error: Invalid spk index %d, max %d\n", spk, state->nspk);
    return CAL_ERR_INVALID;
  }

  const FftSetup* fft = &state->fft_seg;
  const int32_t n1 = fft->n;
  const float* inverse = buffers->excitation_inv;
  CalWorkBuffer reference_inverse;
  if (excitation != nullptr) {
    const int result = rebuildInverse(state, buffers, excitation, reference, gain_db, reference_inverse);
    if (result != CAL_OK) return result;
    if (reference_inverse) inverse = reference_inverse.get();
  }

  /* The recording is transformed from the response buffer and the response
   * transformed back into it. The response starts 20 ms in, so that the
   * direct sound of a loudspeaker that plays a little early is not wrapped
   * to the end. */
  float* ir = buffers->ir[mic][spk];
  float* s = buffers->spectrum;
  const int32_t lead = std::min(static_cast<int32_t>(state->fs * 20 * 0.001), n1);
  const int32_t copied = std::min(length, n1 - lead);
  std::fill(ir, ir + lead, 0.0f);
  std::copy(recording, recording + copied, ir + lead);
  std::fill(ir + lead + copied, ir + n1, 0.0f);
  kv_fft_complex(ir, s, n1, fft->costab, fft->bitrev);

  /* The product with the inverse, times N1 to undo the scaling of the
   * inverse transform (a power of two, so no value rounds differently). */
  const float scale = static_cast<float>(n1);
  s[0] *= inverse[0] * scale;
  s[1] *= inverse[1] * scale;
  for (int32_t i = 2; i < n1; i += 2) {
    const float re = s[i] * inverse[i] - s[i + 1] * inverse[i + 1];
    const float im = s[i] * inverse[i + 1] + s[i + 1] * inverse[i];
    s[i] = re * scale;
    s[i + 1] = im * scale;
  }
  const float* correction = state->miccal_curve;
  if (use_miccal != 0 && correction != nullptr) {
    s[0] *= correction[0];
    s[1] *= correction[n1 / 2];
    for (int32_t k = 1; k < n1 / 2; ++k) {
      s[2 * k] *= correction[k];
      s[2 * k + 1] *= correction[k];
    }
  }
  kv_fft_realpack(s, ir, n1, fft->costab, fft->bitrev);
  return CAL_OK;
}
