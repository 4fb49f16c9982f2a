/*
 * Turns measured delays and gain ratios into trims of opposite sign, limited to 50 ms and 20 dB
 * either way and rounded to tenths. Nothing is written unless a calibration, a positive sample
 * rate and a valid microphone position exist.
 */
#include "gain_delay_trims.h"

#include <algorithm>
#include <cmath>

#include "cal.h"

namespace {

float roundedToTenth(float x) { return std::round(x * 10.0f) / 10.0f; }

}  // namespace

float delayTrimMs(int32_t delaySamples, float fs) {
  // 480 samples at 48000 Hz give -10 ms.
  const float ms = -static_cast<float>(delaySamples) * 1000.0f / fs;
  return roundedToTenth(std::clamp(ms, -50.0f, 50.0f));
}

float gainTrimDb(float gainRatio) {
  // The tiny addend keeps a ratio of 0 finite: 400 dB, then limited to 20. A ratio of 2 gives
  // -6.0.
  const float dB = -20.0f * std::log10(gainRatio + 1e-20f);
  return roundedToTenth(std::clamp(dB, -20.0f, 20.0f));
}

bool applyMeasuredGainDelayTrims(DspParams& dsp, uint64_t subs, int position) {
  const CalState& state = *cal_main_state();
  const CalBuffers& buffers = *cal_main_buffers();
  if (buffers.calibrated == 0 || !(state.fs > 0.0f)) return false;
  if (position < 0 || position >= std::min<int>(state.nmic, CAL_MAX_MIC)) return false;
  const int speakers = std::clamp<int>(state.nspk, 0, std::min<int>(CAL_MAX_SPK, DSP_MAX_CHANNELS));
  for (int j = 0; j < speakers; ++j) {
    if ((subs >> j) & 1u) continue;
    const int32_t delay = buffers.delay[position][j];
    const float ratio = buffers.gain_ratio[position][j];
    // An unmeasured delay or a NaN ratio leaves that trim as it was.
    if (delay != CAL_DELAY_NOT_MEASURED) dsp.delay_trim[j] = delayTrimMs(delay, state.fs);
    if (!std::isnan(ratio)) dsp.gain_trim[j] = gainTrimDb(ratio);
  }
  return true;
}
