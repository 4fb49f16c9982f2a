/*
 * Delays a channel, runs it through a Schroeder allpass and adds the result to an output.
 * Allocation fixes the length of two circular lines; setting parameters afterwards only moves the
 * read distances within those lengths, so it needs no new memory. Each frame starts from the
 * stored write positions and derives the read positions from them. Units sharing a pre-delay line
 * keep their own write position, which stays in step with the owner's only if all are reset
 * together and process equal frames.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "allpass_internal.h"
#include "levels_internal.h"
#include "m2n.h"

using namespace m2n;

void m2n_allpass_defaults(M2nAllpassConfig* config, M2nAllpassParams* params) {
  if (config) {
    config->frame = 512;
    config->fs = 48000.0f;
    config->shared_line = nullptr;
    config->extra = 0;
    config->pre_line_min = 0.0f;
    config->loop_line_min = 0.0f;
  }
  if (params) *params = M2nAllpassParams{10.0f, 13.0f, 0.7f, 0.0f};
}

int m2n_allpass_alloc(const M2nAllpassConfig* config, const M2nAllpassParams* params, M2nAllpassUnit* unit,
                      M2nAllpassLines* lines) {
  const int extraFrame = config->extra ? config->frame : 0;
  // At 48 kHz, 10 ms is 480 samples; with an extra frame of 512 the line holds 992.
  const int preLength =
      msToSamples(std::max(params->pre_delay, config->pre_line_min), config->fs) + extraFrame;
  const int loopLength = msToSamples(std::max(params->loop, config->loop_line_min), config->fs);
  // A line without a sample would take every position modulo zero.
  if (preLength < 1 || loopLength < 1 || config->stride < 1) return M2N_BAD_PARAMETER;

  unit->fs = config->fs;
  unit->frame = config->frame;
  unit->extra = config->extra;
  unit->stride = config->stride;
  unit->shared = config->shared_line != nullptr;
  unit->pre_length = preLength;
  unit->loop_length = loopLength;
  // Both pointers and unit->shared are set before the first allocation, so m2n_allpass_free can
  // clean up after either one fails.
  lines->pre_line = config->shared_line;
  lines->loop_line = nullptr;
  if (!unit->shared) {
    lines->pre_line = new (std::nothrow) float[preLength]();
    if (!lines->pre_line) return M2N_NO_MEMORY;
  }
  lines->loop_line = new (std::nothrow) float[loopLength]();
  if (!lines->loop_line) return M2N_NO_MEMORY;

  // Needs the lengths and rate stored above, since it clamps against them.
  m2n_allpass_set(params, unit);
  m2n_allpass_reset(unit, lines);
  return M2N_OK;
}

void m2n_allpass_set(const M2nAllpassParams* params, M2nAllpassUnit* unit) {
  // The owner has already written N new samples when the sharers run; the margin keeps their reads
  // off the oldest samples just overwritten. A line of 992 with N 512 allows 479. The outer max
  // still gives 1 if the limit falls below that.
  const int preLimit = unit->pre_length - (unit->extra ? unit->frame + 1 : 0);
  unit->pre_delay = std::max(1, std::min(preLimit, msToSamples(params->pre_delay, unit->fs)));
  unit->loop = std::max(1, std::min(unit->loop_length, msToSamples(params->loop, unit->fs)));
  unit->coefficient = params->coefficient;
  unit->gain = dbToGain(params->gain);
}

void m2n_allpass_reset(const M2nAllpassUnit* unit, M2nAllpassLines* lines) {
  lines->pre_write = 0;
  lines->loop_write = 0;
  if (lines->pre_line) std::memset(lines->pre_line, 0, sizeof(float) * static_cast<size_t>(unit->pre_length));
  if (lines->loop_line)
    std::memset(lines->loop_line, 0, sizeof(float) * static_cast<size_t>(unit->loop_length));
}

void m2n_allpass_free(const M2nAllpassUnit* unit, M2nAllpassLines* lines) {
  delete[] lines->loop_line;
  if (!unit->shared) delete[] lines->pre_line;
  lines->loop_line = nullptr;
  lines->pre_line = nullptr;
}

void m2n_allpass_process(const M2nAllpassUnit* unit, M2nAllpassLines* lines, const float* in, float* out) {
  const int preLength = unit->pre_length;
  const int loopLength = unit->loop_length;
  const int stride = unit->stride;
  const float c = unit->coefficient;
  const float gain = unit->gain;
  float* pre = lines->pre_line;
  float* loop = lines->loop_line;
  const bool writesLine = !unit->shared;

  int write = lines->pre_write;
  int read = write - unit->pre_delay;
  // The delay never exceeds the length, so one addition is enough: write 100, delay 480, length
  // 992 reads from 612.
  if (read < 0) read += preLength;
  int loopWrite = lines->loop_write;
  int loopRead = loopWrite - unit->loop;
  if (loopRead < 0) loopRead += loopLength;

  // Runs between wrap points, so no position needs a modulo per sample.
  int n = 0;
  while (n < unit->frame) {
    // Every position is below its length here, so a run has at least one sample and the loop ends.
    // With write 800 of 992, a run stops after 192 samples at most.
    const int run = std::min({unit->frame - n, preLength - write, preLength - read, loopLength - loopWrite,
                              loopLength - loopRead});
    for (int i = 0; i < run; ++i, ++n) {
      const float delayed = pre[read + i];  // read before the write: D = length works
      if (writesLine) pre[write + i] = in[n];
      const float fedBack = loop[loopRead + i];
      // The line stores v, not the output, so one loop line serves both the feedback and the
      // feedforward path.
      const float v = gain * delayed - c * fedBack;
      loop[loopWrite + i] = v;
      out[static_cast<long>(n) * stride] += c * v + fedBack;
    }
    // Advances for a sharing unit too, although it wrote nothing, to follow the owner's position.
    write += run;
    read += run;
    loopWrite += run;
    loopRead += run;
    if (write == preLength) write = 0;
    if (read == preLength) read = 0;
    if (loopWrite == loopLength) loopWrite = 0;
    if (loopRead == loopLength) loopRead = 0;
  }
  lines->pre_write = write;
  lines->loop_write = loopWrite;
}
