/* Alignment of the stored responses: circular shifts that put the direct
 * sound at ir_offset. */

#include <algorithm>
#include <cmath>

#include "cal_internal.h"

namespace {

/* new[i] = old[i + shift] around the buffer, for any shift. */
void rotate(float* response, float* work, int32_t n, int32_t shift) {
  // The copy is needed because the loop overwrites samples it still has to read. With n = 8 and
  // shift 3, new[0] is old[3] and new[7] wraps to old[2].
  std::copy(response, response + n, work);
  for (int32_t i = 0; i < n; ++i) response[i] = work[cal_wrap(static_cast<int64_t>(i) + shift, n)];
}

}  // namespace

// Finds the peak of each masked response and takes a start 1 ms ahead of it. Mode 0 uses one shift
// for all, mode 1 one per microphone and mode 2 one per response. peak_pos keeps the position
// before the shift.
int cal_truncaterirs(CalState* state, int32_t mode, uint64_t spk_mask, int32_t group, int32_t first,
                     CalBuffers* buffers) {
  const int32_t n1 = state->fft_seg.n;
  const int32_t m = state->ir_len;
  const CalWorkBuffer filtered = CAL_WORK_BUFFER(n1);
  const CalWorkBuffer work = CAL_WORK_BUFFER(n1);
  if (!filtered || !work) return CAL_ERR_ALLOC;

  /* The peak is searched below 4 kHz, where the direct sound dominates. */
  BiquadCoeffs lowpass;
  kv_biquad_lp_butter(&lowpass, std::min(state->fs / 2.0f, 4000.0f), state->fs);

  int32_t mic_begin = 0;
  int32_t mic_end = state->nmic;
  if (group >= 2) {
    mic_begin = std::clamp(first, 0, state->nmic);
    mic_end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(mic_begin) + group, state->nmic));
  }
  const int32_t nspk = std::min(state->nspk, static_cast<int32_t>(CAL_MAX_SPK));
  auto masked = [&](int32_t s) { return ((spk_mask >> s) & 1u) != 0; };
  // Rotating by start - ir_offset puts start at ir_offset. The cap at n1 - m keeps the first
  // ir_len samples from wrapping round the end of the buffer.
  auto shiftFor = [&](int32_t start) { return std::min(start - state->ir_offset, n1 - m); };

  const int32_t ms1 = static_cast<int32_t>(lroundf(0.001f * state->fs));
  // n1 lies beyond any possible start, so the first response is always taken.
  int32_t earliest = n1;
  float level = 0.0f;
  for (int32_t mic = mic_begin; mic < mic_end; ++mic) {
    if (mode == 1) {
      earliest = n1;
      level = 0.0f;
    }
    for (int32_t s = 0; s < nspk; ++s) {
      if (!masked(s)) continue;
      float* response = buffers->ir[mic][s];
      BiquadState filter_state{};
      kv_biquad_run(&lowpass, &filter_state, response, filtered.get(), n1);
      int32_t peak = 0;
      float peak_level = std::fabs(filtered[0]);
      for (int32_t i = 1; i < n1; ++i) {
        const float v = std::fabs(filtered[i]);
        if (v > peak_level) {
          // Only a larger value moves the peak, so the first of equals wins.
          peak_level = v;
          peak = i;
        }
      }
      buffers->peak_pos[mic][s] = peak;
      const int32_t start = std::max(0, peak - ms1);
      /* A much louder response takes over even when it starts later. */
      if (start < earliest || peak_level > 10.0f * level) {
        // With level 0.01, a peak of 0.2 exceeds 0.1 and takes over, so faint early noise does not
        // set the shift.
        earliest = start;
        level = peak_level;
      }
      if (mode == 2) rotate(response, work.get(), n1, shiftFor(start));
    }
    if (mode == 1) {
      for (int32_t s = 0; s < nspk; ++s) {
        if (masked(s)) rotate(buffers->ir[mic][s], work.get(), n1, shiftFor(earliest));
      }
    }
  }
  if (mode == 0) {
    for (int32_t mic = mic_begin; mic < mic_end; ++mic) {
      for (int32_t s = 0; s < nspk; ++s) {
        if (masked(s)) rotate(buffers->ir[mic][s], work.get(), n1, shiftFor(earliest));
      }
    }
  }
  return CAL_OK;
}
