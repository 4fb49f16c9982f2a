/*
 * Delays a signal by a whole number of samples and scales it, using a ring that holds one block
 * plus the longest delay. Each call writes its input first and then reads the delayed output, so a
 * delay of 0 returns the current input. Init resets gain and delay to 1 and 0, so the caller sets
 * them afterwards.
 */
#include "kv_gd1.h"

#include <algorithm>
#include <cstring>

#include "kv_alloc_internal.h"
#include "kv_round_internal.h"

int kv_gd1_init(Gd1Params* params, Gd1State* state, int block, float max_delay_ms, float fs) {
  if (!(fs > 0.0f)) return -7;
  params->block = block;
  params->fs = fs;
  params->max_delay = kv_round_samples(fs * max_delay_ms / 1000.0f + 0.5f);
  params->gain = 1.0f;
  params->delay = 0;
  state->write_pos = 0;
  state->ring = kv_alloc_floats(static_cast<long>(block) + params->max_delay);
  if (!state->ring) {
    kv_report_alloc_failure("kv_gd1.cpp", __LINE__);
    return -2;
  }
  return 0;
}

// The count must not exceed params->block, or the write could overwrite samples that the longest
// delay still needs.
void kv_gd1_process_n(const Gd1Params* params, Gd1State* state, const float* in, float* out, int count) {
  const int size = params->block + params->max_delay;
  if (count <= 0 || size <= 0) return;
  float* ring = state->ring;
  const float gain = params->gain;
  const int delay = std::clamp(params->delay, 0, params->max_delay);

  // The block joins the ring, then the delayed block is read out of it, each
  // in at most two runs around the ring's end.
  const int w = state->write_pos;
  // With size 10, w = 8 and count 4, two samples go to 8 and 9 and two to 0 and 1. A delay of 3
  // then reads from 5, and write_pos becomes 2.
  const int first_in = std::min(count, size - w);
  std::memcpy(ring + w, in, sizeof(float) * static_cast<size_t>(first_in));
  std::memcpy(ring, in + first_in, sizeof(float) * static_cast<size_t>(count - first_in));
  int r = w - delay;
  if (r < 0) r += size;
  const int first_out = std::min(count, size - r);
  for (int i = 0; i < first_out; ++i) out[i] = ring[r + i] * gain;
  for (int i = first_out; i < count; ++i) out[i] = ring[i - first_out] * gain;
  state->write_pos = (w + count) % size;
}

int kv_gd1_process(const Gd1Params* params, Gd1State* state, const float* in, float* out) {
  kv_gd1_process_n(params, state, in, out, params->block);
  return 0;
}

void kv_gd1_clear(const Gd1Params* params, Gd1State* state) {
  if (state->ring) {
    std::memset(state->ring, 0, sizeof(float) * static_cast<size_t>(params->block + params->max_delay));
  }
  state->write_pos = 0;
}

void kv_gd1_free(Gd1State* state) { kv_free_ptr(state->ring); }
