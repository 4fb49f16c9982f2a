// Clock drift between two recorded passes of the same playback: the lag
// between the passes, the residual error at that lag, and a compensation of
// the first pass by each segment's share of the drift.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "playrec.h"

namespace {

constexpr int32_t kMaxLagFrames = 480;

struct LagSearch {
  int32_t best = -1;
  int32_t earlier[2] = {-1, -1};  // the two lags that were best before `best`, newest first
};

// Sum over k < length of first[max(c*i, 0) + k] * second[max(-c*i, 0) + k],
// in single precision like the search it ranks.
float correlation(const float* first, const float* second, int64_t channels, int32_t lag, int64_t length) {
  const float* a = first + std::max<int64_t>(channels * lag, 0);
  const float* b = second + std::max<int64_t>(-channels * lag, 0);
  float sum = 0.0f;
  for (int64_t k = 0; k < length; ++k) sum += a[k] * b[k];
  return sum;
}

// Ties keep the earlier lag and a sum that is not positive never wins.
LagSearch searchLag(const float* first, const float* second, int64_t channels, int64_t length) {
  LagSearch result;
  if (length <= 0) return result;
  float bestSum = 0.0f;
  for (int32_t lag = -kMaxLagFrames; lag < kMaxLagFrames; ++lag) {
    const float sum = correlation(first, second, channels, lag, length);
    if (sum > bestSum) {
      result.earlier[1] = result.earlier[0];
      result.earlier[0] = result.best;
      result.best = lag;
      bestSum = sum;
    }
  }
  return result;
}

// Residual energy over signal energy at the lag; not a number without a window.
float residualRatio(const float* first, const float* second, int64_t channels, int32_t lag, int64_t length) {
  const float* a = first + std::max<int64_t>(channels * lag, 0);
  const float* b = second + std::max<int64_t>(-channels * lag, 0);
  float residual = 0.0f;
  float energy = 0.0f;
  for (int64_t k = 0; k < length; ++k) {
    const float d = a[k] - b[k];
    residual += d * d;
    energy += a[k] * a[k];
  }
  return length > 0 ? residual / energy : NAN;
}

// Moves the first pass into the second half, then fills the first half
// segment by segment from it, segment i delayed by its share of the lag.
void compensate(float* first, float* second, int64_t channels, int64_t total, int64_t segment, int32_t lag) {
  const int64_t half = total / 2;
  if (half <= 0) return;
  std::memcpy(second, first, sizeof(float) * half);
  std::memset(first, 0, sizeof(float) * half);
  const int64_t segments = total / segment;
  if (segments < 2) return;
  for (int64_t i = 0; i < segments / 2; ++i) {
    const float share =
        2.0f * static_cast<float>(i) * static_cast<float>(segment) / static_cast<float>(total);
    const int64_t delay = channels * static_cast<int64_t>(std::roundf(share * static_cast<float>(lag)));
    std::printf("measurement %d, delayed by %d samples\n", static_cast<int>(i), static_cast<int>(delay));
    for (int64_t j = i * segment; j < (i + 1) * segment; ++j) {
      const int64_t k = j - delay;
      if (k >= 0 && k < half) first[j] = second[k];
    }
  }
}

}  // namespace

extern "C" int32_t playrec_measure_lag(int32_t segment_samples, float* error_db, float* drift_ppm,
                                       float* lag_ms) {
  PlayrecState& s = *playrec_main_state();
  if (!s.split_streams || !s.repeat) return -1;
  const int64_t channels = s.rec_channels;
  const int64_t total = channels * s.rec_frames;
  const int64_t half = total / 2;
  if (segment_samples <= 0 || half % segment_samples != 0) return -4;

  float* first = s.rec_buffer;
  float* second = s.rec_buffer + half;
  const int64_t window = half - kMaxLagFrames * channels;
  const LagSearch search = searchLag(first, second, channels, window);
  if (search.best == -kMaxLagFrames) return -2;

  const float errorDb = 10.0f * std::log10(residualRatio(first, second, channels, search.best, window));
  std::printf("Error = %f dB\n", static_cast<double>(errorDb));
  if (error_db) *error_db = std::roundf(errorDb);
  std::printf("lag %d, %d, %d\n", search.best, search.earlier[0], search.earlier[1]);

  const float lag = static_cast<float>(search.best);
  if (drift_ppm)
    *drift_ppm = std::roundf(static_cast<float>(channels) * 2.0f * lag / static_cast<float>(total) * 1e6f);
  if (lag_ms) *lag_ms = std::roundf(lag / s.sample_rate * 1000.0f * 10.0f) * 0.1f;

  compensate(first, second, channels, total, segment_samples, search.best);
  return 0;
}
