/* Delay, polarity and gain of every (position, loudspeaker) pair against
 * loudspeaker 0 at the reference position, read from the A-weighted
 * responses in windows around ir_offset. */

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cal_internal.h"

namespace {

/* A window of a response, clipped to the buffer. */
struct Window {
  int32_t start;
  int32_t length;
};

Window clipWindow(int32_t start, int32_t length, int32_t n) {
  const int32_t begin = std::clamp(start, 0, n);
  const int32_t end =
      static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(start) + length, begin, n));
  return Window{begin, end - begin};
}

/* The response weighted from a cleared state over its first count samples. */
void weight(const IirSosCoeffs& filter, const float* response, float* out, int32_t count) {
  IirSosState state{};
  kv_iir_filterNf(&state, response, out, count, filter);
}

/* Onset and polarity of a weighted response: the earlier of its largest
 * and smallest values in the window. */
struct Extremes {
  int32_t first;
  bool max_first;
};

Extremes extremes(const float* x, Window w) {
  int32_t imax = 0, imin = 0;
  float vmax = 0.0f, vmin = 0.0f;
  for (int32_t k = 0; k < w.length; ++k) {
    const float v = x[w.start + k];
    if (v > vmax) {
      vmax = v;
      imax = k;
    }
    if (v < vmin) {
      vmin = v;
      imin = k;
    }
  }
  return Extremes{std::min(imax, imin), imax < imin};
}

double energy(const float* x, Window w) {
  double sum = 0.0;
  for (int32_t k = 0; k < w.length; ++k) sum += static_cast<double>(x[w.start + k]) * x[w.start + k];
  return sum;
}

bool isSubwoofer(const CalState& s, int32_t spk) { return ((s.lfe_mask >> spk) & 1u) != 0; }

}  // namespace

int cal_calibrate(CalState* state, CalBuffers* buffers, int32_t mode) {
  if (state->nmic < 1) {
    buffers->min_delay = 0;
    buffers->max_gain_ratio = 1.0f;
    buffers->calibrated = 1;
    return CAL_OK;
  }
  const CalFixedFilters* filters = cal_fixed_filters(state->fs);
  const int32_t n1 = state->fft_seg.n;
  /* Windows are clipped to the response: a short segment may put them past its end. */
  const Window delay_win = clipWindow(state->delay_win_start, state->delay_win_len, n1);
  const Window gain_win = clipWindow(state->gain_win_start, state->gain_win_len, n1);
  const CalWorkBuffer ref = CAL_WORK_BUFFER(n1);
  const CalWorkBuffer pair = CAL_WORK_BUFFER(n1);
  if (!ref || !pair) return CAL_ERR_ALLOC;

  /* Filtering is causal: one pass up to the later window end serves both. */
  const int32_t weighted_len = std::max(delay_win.start + delay_win.length, gain_win.start + gain_win.length);
  int32_t weighted_ref = -1;
  int32_t min_delay = 0;
  float max_ratio = 1.0f;
  for (int32_t i = 0; i < state->nmic; ++i) {
    const int32_t e = mode == 1 ? i : 0;
    for (int32_t j = 0; j < state->nspk; ++j) {
      if ((i == e && j == 0) || isSubwoofer(*state, j) || mode == 2) {
        buffers->delay[i][j] = 0;
        buffers->inverted[i][j] = 0;
        buffers->gain_ratio[i][j] = 1.0f;
        continue;
      }
      if (filters == nullptr) {
        fprintf(stderr, "abc_weighting() error: %d\n", CAL_ERR_INVALID);
        return CAL_ERR_INVALID;
      }
      if (weighted_ref != e) {
        weight(filters->a_weighting, buffers->ir[e][0], ref.get(), weighted_len);
        weighted_ref = e;
      }
      weight(filters->a_weighting, buffers->ir[i][j], pair.get(), weighted_len);
      const Extremes a = extremes(ref.get(), delay_win);
      const Extremes b = extremes(pair.get(), delay_win);
      buffers->delay[i][j] = b.first - a.first;
      buffers->inverted[i][j] = a.max_first != b.max_first ? 1 : 0;
      min_delay = std::min(min_delay, buffers->delay[i][j]);

      float ratio = 1.0f;
      if (gain_win.length > 0) {
        const double r = (1e-20 + energy(pair.get(), gain_win)) / (1e-20 + energy(ref.get(), gain_win));
        ratio = std::clamp(static_cast<float>(std::sqrt(r)), 0.1f, 10.0f);
      }
      buffers->gain_ratio[i][j] = ratio;
      max_ratio = std::max(max_ratio, ratio);
    }
  }
  buffers->min_delay = min_delay;
  buffers->max_gain_ratio = max_ratio;
  buffers->calibrated = 1;
  return CAL_OK;
}
