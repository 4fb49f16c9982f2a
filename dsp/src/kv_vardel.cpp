#include "kv_vardel.h"

#include <algorithm>
#include <cmath>

namespace {

enum class Move { Within, Older, Newer };

/* B-spline smoothing of s around its neighbours a and b. */
inline float bspline(float a, float s, float b) { return (a + b) / 6.0f + (2.0f / 3.0f) * s; }

/* ==== Linear and cubic B-spline interpolation ====
 * Position p glides linearly from `from` toward `to` over the chunk; the
 * output blends the B-spline-smoothed and the linearly interpolated signal,
 * B-spline weight 2|p -/+ 0.5|: full at whole samples, none half-way.
 * Cubic B-spline kernel: M. Unser, "Splines: a perfect fit for signal and
 * image processing", IEEE Signal Processing Magazine 16(6), 1999, pp. 22-38.
 * hist holds the four samples before the chunk, newest first, and is left
 * holding what the next chunk's line output follows on from. */
void interpolateChunk(float* x, int n, float* hist, float from, float to, Move move) {
  const float step = (to - from) / static_cast<float>(n);
  float p = from;
  // s[k] is the input k samples back from the current one.
  float s[5] = {hist[0], hist[1], hist[2], hist[3], 0.0f};
  for (int i = 0; i < n; ++i) {
    s[4] = s[3];
    s[3] = s[2];
    s[2] = s[1];
    s[1] = s[0];
    s[0] = x[i];
    const float b2 = bspline(s[1], s[2], s[3]);
    float y;
    if (p > 0.0f) {
      const float w = 2.0f * std::fabs(p - 0.5f);
      const float b3 = bspline(s[2], s[3], s[4]);
      y = w * ((1.0f - p) * b2 + p * b3) + (1.0f - w) * ((1.0f - p) * s[2] + p * s[3]);
    } else if (p < 0.0f) {
      const float w = 2.0f * std::fabs(p + 0.5f);
      const float b1 = bspline(s[0], s[1], s[2]);
      y = w * ((1.0f + p) * b2 - p * b1) + (1.0f - w) * ((1.0f + p) * s[2] - p * s[1]);
    } else {
      y = b2;
    }
    x[i] = y;
    p += step;
  }
  switch (move) {
    case Move::Older:  // the line delivers the newest sample again
      hist[0] = s[1], hist[1] = s[2], hist[2] = s[3], hist[3] = s[4];
      break;
    case Move::Newer:  // the caller puts the skipped sample in front
      hist[0] = 0.0f, hist[1] = s[0], hist[2] = s[1], hist[3] = s[2];
      break;
    case Move::Within:
      hist[0] = s[0], hist[1] = s[1], hist[2] = s[2], hist[3] = s[3];
      break;
  }
}

/* The sample `back` positions before the line's next write slot. */
float ringSample(const Gd1Params& line, const Gd1State& state, int back) {
  const int size = line.block + line.max_delay;
  int r = state.write_pos - back;
  if (r < 0) r += size;
  return state.ring[r];
}

}  // namespace

int kv_vardel_init(VardelParams* params, VardelState* state, int block, int chunk, float fs) {
  if (!(fs > 0.0f)) return -7;
  params->block = block;
  params->chunk = std::max(1, chunk);
  params->fs = fs;
  *state = VardelState{};
  const int rc = kv_gd1_init(&params->line, &state->line, params->chunk, 2.0f, fs);
  if (rc != 0) return rc;
  kv_biquad_highshelf1(&params->shelf, std::min(18000.0f, fs / 2.0f), 10.0f, fs);
  params->target = 0.0f;
  params->interpolate = 1;
  params->line.delay = 0;
  return 0;
}

void kv_vardel_process(VardelParams* params, VardelState* state, const float* in, float* out) {
  Gd1Params& line = params->line;
  const int chunk = std::max(1, params->chunk);
  const int max_delay = line.max_delay;
  for (int start = 0; start < params->block; start += chunk) {
    const int n = std::min(chunk, params->block - start);
    if (!params->interpolate) {
      line.delay = std::clamp(static_cast<int>(params->target), 0, max_delay);
      kv_gd1_process_n(&line, &state->line, in + start, out + start, n);
      continue;
    }
    const int d = std::clamp(line.delay, 0, max_delay);
    line.delay = d;
    kv_gd1_process_n(&line, &state->line, in + start, out + start, n);
    const float target = params->target;
    const float whole = static_cast<float>(d);
    if (target >= whole + 1.0f && d < max_delay) {
      interpolateChunk(out + start, n, state->hist, state->frac, 1.0f, Move::Older);
      line.delay = d + 1;
      state->frac = 0.0f;
    } else if (target <= whole - 1.0f && d > 0) {
      interpolateChunk(out + start, n, state->hist, state->frac, -1.0f, Move::Newer);
      line.delay = d - 1;
      // The sample the shorter delay skips: d places back in the stream,
      // which may lie before this chunk, so it comes from the line's ring.
      state->hist[0] = ringSample(line, state->line, d);
      state->frac = 0.0f;
    } else {
      const float to = std::clamp(target - whole, -1.0f, 1.0f);
      interpolateChunk(out + start, n, state->hist, state->frac, to, Move::Within);
      state->frac = to;
    }
  }
  if (params->interpolate) {
    kv_biquad_run(&params->shelf, &state->shelf, out, out, params->block);
  }
}

void kv_vardel_free(VardelState* state) { kv_gd1_free(&state->line); }
