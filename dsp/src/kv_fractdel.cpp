/*
 * Delays one channel by a moving, possibly fractional number of samples through a ring buffer. At
 * the start of a segment the current delay takes a limited step toward the target; the input then
 * joins the ring and is read back at the old read position and, where the two differ, also at the
 * new one, with a cross-fade between them. Both read positions, the fade position and the write
 * position live in the state, so a fade can run on into the next block. Init must come first, as
 * it sizes the ring that process wraps around.
 */
#include "kv_fractdel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kv_alloc_internal.h"
#include "kv_round_internal.h"

namespace {

constexpr int kTaps = 6;
constexpr int kRows = 11;
constexpr int kHistory = kTaps - 1;

/* ==== Lagrange fractional delay ====
 * Six-point Lagrange interpolator for the delay 2 + row/10: tap j is
 * prod_{i != j} (D - i) / (j - i). T. I. Laakso et al., "Splitting the unit
 * delay", IEEE Signal Processing Magazine 13(1), 1996, pp. 30-60, eq. 42. */
using TapTable = std::array<std::array<float, kTaps>, kRows>;

// Row 0 (D = 2) gives tap 2 the value 1 and the others 0, because their products contain the
// factor D - 2. Row 10 (D = 3) does the same for tap 3.
constexpr TapTable makeTaps() {
  TapTable table{};
  for (int row = 0; row < kRows; ++row) {
    const double d = 2.0 + row / 10.0;
    for (int j = 0; j < kTaps; ++j) {
      double c = 1.0;
      for (int i = 0; i < kTaps; ++i) {
        if (i != j) c *= (d - i) / (j - i);
      }
      table[row][j] = static_cast<float>(c);
    }
  }
  return table;
}

constexpr TapTable kTapTable = makeTaps();

struct Split {
  int whole;
  int row;
};

/* Whole part and interpolation row of a delay held within 0..max_delay, so
 * the read stays inside the ring and the row inside the table. */
Split splitDelay(float delay, bool interpolate, int max_delay) {
  delay = std::clamp(delay, 0.0f, static_cast<float>(max_delay));
  if (!interpolate) {
    return {kv_round_samples(delay), 0};
  }
  const float whole = std::floor(delay);
  // Rounding can yield row 10, which reads the same as row 0 one sample further back, so no carry
  // into the whole part is needed: 12.34 gives {12, 3}, 12.97 gives {12, 10}.
  return {static_cast<int>(whole), kv_round_samples((delay - whole) * 10.0f)};
}

/* Reads `count` samples delayed by `whole` (plus the interpolation row) from
 * the ring, whose newest written sample sits before write_pos + count. */
void readDelayed(const float* ring, int size, int write_pos, int whole, int row, bool interpolate, float* out,
                 int count) {
  // One correction is enough: whole is at most max_delay, so r can't fall below -size.
  int r = write_pos - whole - kHistory;
  if (r < 0) r += size;
  float window[kTaps] = {};
  for (int j = kTaps - 1; j >= 1; --j) {  // window[j]: the sample j places back
    window[j] = ring[r];
    if (++r == size) r = 0;
  }
  // The window goes unused here, but filling it has moved r on to the sample `whole` places back.
  // The interpolated path adds two samples to that delay, since its rows start at D = 2.
  if (!interpolate) {
    for (int i = 0; i < count; ++i) {
      out[i] = ring[r];
      if (++r == size) r = 0;
    }
    return;
  }
  const auto& c = kTapTable[static_cast<size_t>(row)];
  for (int i = 0; i < count; ++i) {
    window[0] = ring[r];
    if (++r == size) r = 0;
    float y = 0.0f;
    for (int j = 0; j < kTaps; ++j) y += c[static_cast<size_t>(j)] * window[j];
    out[i] = y;
    for (int j = kTaps - 1; j >= 1; --j) window[j] = window[j - 1];
  }
}

}  // namespace

int kv_fractdel_init(FractdelParams* params, FractdelState* state, int block, float fs) {
  if (!(fs > 0.0f)) return -7;
  params->block = block;
  params->fs = fs;
  params->max_delay = kv_round_samples(fs / 1000.0f + 0.5f);
  params->segment = std::max(1, kv_round_samples(fs / 1000.0f));
  params->segment_inv = 1.0f / static_cast<float>(params->segment);
  params->target = 0.0f;
  params->max_step = 0.001f * static_cast<float>(block);
  params->step_limit = 0.0004f * static_cast<float>(block);
  params->flags = KV_FRACTDEL_INTERPOLATE;
  *state = FractdelState{};
  // A read reaches back max_delay + kHistory samples before the block, so with this size a full
  // block can be written without overwriting anything still to be read.
  state->ring = kv_alloc_floats(static_cast<long>(block) + params->max_delay + kHistory);
  if (!state->ring) {
    kv_report_alloc_failure("kv_fractdel.cpp", __LINE__);
    return -2;
  }
  state->xfade = kv_alloc_floats(block);
  if (!state->xfade) {
    kv_report_alloc_failure("kv_fractdel.cpp", __LINE__);
    kv_free_ptr(state->ring);
    return -2;
  }
  return 0;
}

void kv_fractdel_process(const FractdelParams* params, FractdelState* state, const float* in, float* out) {
  const int block = params->block;
  const int max_delay = params->max_delay;
  const int size = block + max_delay + kHistory;
  const bool interpolate = (params->flags & KV_FRACTDEL_INTERPOLATE) != 0;
  const bool xfade = (params->flags & KV_FRACTDEL_XFADE) != 0;
  const int segment = std::max(1, params->segment);
  const float segment_inv = params->segment >= 1 ? params->segment_inv : 1.0f;
  float* ring = state->ring;

  // A segment shortened while a cross-fade ran: that fade is over.
  if (state->xfade_pos >= segment) state->xfade_pos = 0;

  for (int done = 0; done < block;) {
    const int left = block - done;
    int chunk;
    // The delay moves only between fades. If old and new positions coincide, xfade_pos stays 0 and
    // the next chunk steps again, so steps too small to change the row add up in state->delay.
    if (state->xfade_pos == 0) {
      const float from = std::clamp(state->delay, 0.0f, static_cast<float>(max_delay));
      const float target = std::clamp(params->target, 0.0f, static_cast<float>(max_delay));
      const float distance = target - from;
      // The smaller limit wins: with the values from init and a block of 512, max_step is 0.512
      // and step_limit 0.2048 samples.
      float step = std::min(std::fabs(distance), params->max_step);
      if (step > params->step_limit) step = params->step_limit;
      const float to = distance >= 0.0f ? from + step : from - step;
      state->delay = to;
      const Split incoming = splitDelay(to, interpolate, max_delay);
      const Split outgoing = xfade ? splitDelay(from, interpolate, max_delay) : incoming;
      state->new_int = incoming.whole;
      state->new_frac = incoming.row;
      state->old_int = outgoing.whole;
      state->old_frac = outgoing.row;
      chunk = std::min(segment, left);
    } else {
      chunk = std::min(segment - state->xfade_pos, left);
    }

    int w = state->write_pos;
    // Writing the chunk before reading lets a delay of 0 work, and lets in and out be the same
    // buffer.
    for (int i = 0; i < chunk; ++i) {
      ring[w] = in[done + i];
      if (++w == size) w = 0;
    }
    float* y = out + done;
    readDelayed(ring, size, state->write_pos, state->old_int, state->old_frac, interpolate, y, chunk);
    if (state->old_int != state->new_int || state->old_frac != state->new_frac) {
      float* incoming = state->xfade;
      readDelayed(ring, size, state->write_pos, state->new_int, state->new_frac, interpolate, incoming,
                  chunk);
      // Weights end exactly on the new position: a segment of 4 uses 0.25, 0.5, 0.75, 1. A fade
      // resumed at xfade_pos 2 starts at 0.75.
      float o = static_cast<float>(state->xfade_pos + 1) * segment_inv;
      for (int i = 0; i < chunk; ++i) {
        y[i] = (1.0f - o) * y[i] + o * incoming[i];
        o += segment_inv;
      }
      state->xfade_pos += chunk;
      if (state->xfade_pos >= segment) state->xfade_pos = 0;
    }
    // Advances only after both reads, which count back from the chunk's first index.
    state->write_pos = w;
    done += chunk;
  }
}

void kv_fractdel_free(FractdelState* state) {
  kv_free_ptr(state->ring);
  kv_free_ptr(state->xfade);
}
