/*
 * Turns a stream of block powers into a gain that lowers late reverberation. The design step
 * convolves a truncated room response with the inverse of the full one; the resulting kernel and
 * its sum set the knees and the hold threshold. For each block the gain step predicts the power
 * without the tail, takes the square root of its share as a ratio, then applies hold, knee and
 * smoothing in that order. The model is only read there; what changes from block to block lives in
 * the history, which must be initialised first.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "decay_internal.h"
#include "levels_internal.h"

using namespace m2n;

void m2n_decay_model_init(M2nDecayModel* model, M2nDecayHistory* history, const M2nDecayParams* params,
                          int frame, float fs) {
  model->fs = fs;
  model->frame = frame;
  // Must be cleared before the design call, or values left in the record could match and an old
  // kernel would be kept.
  model->kernel_fs = 0.0f;
  m2n_decay_model_design(model, params);
  m2n_decay_history_init(history);
}

namespace {

bool kernelDesignedFrom(const M2nDecayModel* model, const M2nDecayParams* params) {
  return model->kernel_fs == model->fs && model->kernel_frame == model->frame &&
         model->kernel_er_ms == params->er_ms && model->kernel_r_gain_dB == params->r_gain_dB &&
         model->kernel_r_rt60_ms == params->r_rt60_ms;
}

/* Designs the kernel unless it was designed from the same values; returns
 * the sum of its taps. */
double kernelSum(M2nDecayModel* model, const M2nDecayParams* params) {
  if (kernelDesignedFrom(model, params)) return model->kernel_sum;
  const double samplesPerMs = 0.001 * model->fs;
  const double frame = model->frame;
  // Room model h1: the direct block, then the tail inside the early window
  // only. Inverse h2 of the full (untruncated) model 1 + g*r*z^-1/(1 - r*z^-1).
  // Their convolution is 1 at lag 0, zero inside the window and the negated
  // late tail after it.
  const long window = std::min(std::lround(params->er_ms * samplesPerMs / frame), long{M2N_DECAY_TAPS});
  const double g = std::min(std::pow(10.0, params->r_gain_dB / 10.0), 1.0);
  // Power decay per block: at 48000 Hz, 512 samples and 800 ms, r is 10^-0.08, about 0.83, which
  // reaches -60 dB after 75 blocks.
  const double r = std::pow(10.0, -6.0 * frame / (samplesPerMs * params->r_rt60_ms));
  double h1[M2N_DECAY_TAPS];
  double h2[M2N_DECAY_TAPS];
  h1[0] = 1.0;
  double tail = g;
  for (int j = 1; j < M2N_DECAY_TAPS; ++j) {
    tail *= r;
    h1[j] = j < window ? tail : 0.0;
  }
  h2[0] = 1.0;
  h2[1] = -g * r;
  for (int j = 2; j < M2N_DECAY_TAPS; ++j) h2[j] = h2[j - 1] * (1.0 - g) * r;

  // The sum is the share of a stationary signal's power that the prediction keeps. With 40 ms, -3
  // dB and the r above, the window is 4 blocks, tap 4 is about -0.24 and the sum about 0.59.
  double steady = 0.0;
  for (int i = 0; i < M2N_DECAY_TAPS; ++i) {
    double c = 0.0;
    for (int m = 0; m <= i; ++m) c += h1[m] * h2[i - m];
    model->kernel[i] = static_cast<float>(c);
    steady += c;
  }

  model->kernel_fs = model->fs;
  model->kernel_frame = model->frame;
  model->kernel_er_ms = params->er_ms;
  model->kernel_r_gain_dB = params->r_gain_dB;
  model->kernel_r_rt60_ms = params->r_rt60_ms;
  model->kernel_sum = steady;
  return steady;
}

}  // namespace

void m2n_decay_model_design(M2nDecayModel* model, const M2nDecayParams* params) {
  const double frame = model->frame;

  model->flags = params->flags;
  model->alpha = dbToPower(params->suppression);
  model->floor = dbToGain(params->floor);
  model->rise_coefficient = timeCoefficient(params->rise, frame, model->fs);
  model->fall_coefficient = timeCoefficient(params->fall, frame, model->fs);

  double steady = kernelSum(model, params);
  // The cap on alpha keeps the result at 0.01 or more, so the logarithm stays finite; a sum of
  // exactly 1 is skipped because it would divide by zero.
  if ((params->flags & M2N_DECAY_SUPPRESSED_STEADY) && steady != 1.0)
    steady = std::max(0.0, 1.0 + (steady - 1.0) * std::min<double>(model->alpha, -0.99 / (steady - 1.0)));
  const double steadyDb = 10.0 * std::log10(steady);

  // A knee control of 1 gives 1 / sqrt(steady), about 1.30 for 0.59, which lifts the stationary
  // ratio of 0.77 to 1. The lower bound of 1 keeps the knee from falling below the ratio.
  model->knee_factor2 = static_cast<float>(std::max(1.0, std::pow(10.0, -params->knee2 * steadyDb / 20.0)));
  model->knee_factor1 = static_cast<float>(std::max(1.0, std::pow(10.0, -params->knee1 * steadyDb / 20.0)));
  model->hold_threshold = static_cast<float>(std::pow(10.0, params->knee1 * steadyDb / 20.0));
  model->exponent_a = params->exponent_a;
  model->exponent_b = params->exponent_b;
  model->makeup = (params->flags & M2N_DECAY_FIXED_GAIN) ? 1.0f : dbToGain(params->makeup);
}

void m2n_decay_history_init(M2nDecayHistory* history) {
  std::memset(history, 0, sizeof *history);
  // A gain of 1 avoids a fade-in, and the empty ring predicts no tail for the first block.
  history->gain = 1.0f;
  history->previous_ratio = 1.0f;
}

float m2n_decay_gain(const M2nDecayModel* model, M2nDecayHistory* history, float block_power) {
  if (model->flags & M2N_DECAY_FIXED_GAIN) {
    history->gain = 1.0f;
    return model->makeup;
  }

  // Predicted power: kernel over this block and the 139 before it.
  double prediction = static_cast<double>(model->kernel[0]) * block_power;
  // Reading starts at the newest power and goes back once round the ring. The current block is
  // stored only afterwards, over the oldest entry; stored earlier, it would also count as its own
  // predecessor.
  int back = history->write_index;
  for (int m = 1; m < M2N_DECAY_TAPS; ++m) {
    prediction += static_cast<double>(model->kernel[m]) * history->ring[back];
    back = back == 0 ? M2N_DECAY_RING - 1 : back - 1;
  }
  history->write_index = history->write_index == M2N_DECAY_RING - 1 ? 0 : history->write_index + 1;
  history->ring[history->write_index] = block_power;

  // The first tap is 1, so the difference is minus the predicted tail, scaled by alpha; a tail
  // larger than the block gives 0.
  const double direct = std::max(0.0, block_power + model->alpha * (prediction - block_power));
  float ratio = static_cast<float>(std::sqrt(direct / (block_power + kPowerGuard)));
  // The lower limit keeps ratio / knee from becoming 0 / 0 below.
  ratio = std::max(std::min(ratio, 1.0f), 1e-10f);

  if (!(model->flags & M2N_DECAY_NO_HOLD)) {
    const float previous = history->hold ? history->previous_ratio : 0.0f;
    // Stores the ratio before the maximum is taken, so a high value lasts just one extra block:
    // with a threshold of 0.77, ratios 0.9, 0.3, 0.3 become 0.9, 0.9, 0.3.
    history->previous_ratio = ratio;
    history->hold = ratio > model->hold_threshold;
    ratio = std::max(previous, ratio);
  }

  float knee;
  if (model->flags & M2N_DECAY_FIXED_KNEE) {
    knee = std::min(model->knee_factor1 * ratio, 1.0f);
  } else if (history->knee_mode == 1) {
    // Knee 1 stays in use until it reaches 1, and knee 2 until it drops below 0.99; a switch takes
    // effect on the next block.
    knee = std::min(model->knee_factor1 * ratio, 1.0f);
    if (knee == 1.0f) history->knee_mode = 0;
  } else {
    knee = std::min(model->knee_factor2 * ratio, 1.0f);
    if (knee < 0.99f) history->knee_mode = 1;
  }
  const float gain = static_cast<float>(std::pow(static_cast<double>(knee), model->exponent_b) *
                                        std::pow(static_cast<double>(ratio) / knee, model->exponent_a));

  const float k = gain > history->gain ? model->rise_coefficient : model->fall_coefficient;
  history->gain = smoothToward(history->gain, gain, k);
  // The floor limits only the returned value, so the stored gain may lie below it; makeup is
  // applied after the floor.
  return std::max(model->floor, history->gain) * model->makeup;
}
