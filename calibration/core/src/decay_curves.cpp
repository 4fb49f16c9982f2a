/*
 * Computes how one loudspeaker's spectrum changes as the sound decays: the direct sound, then
 * slices that start later and later. computeDecay fills a FrequencyCurves in a fixed order, with
 * an optional EQ overlay first, then the direct spectrum, then the slices, and normaliseDecay
 * depends on that order. Failures come back in the DecayResult. The library's main state is used
 * and its frequency axis changed, so other plots must set their own.
 */
#include "decay_curves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "project_bits.h"

// Each row belongs to the name at the same index below, and its last start equals the named range.
// The starts count from the start of the direct sound, not from the start of the response.
const int32_t kDecaySliceStartMs[DECAY_RANGES][DECAY_SLICES] = {
    {0, 10, 20, 40, 60, 80, 100},     {0, 20, 40, 80, 120, 160, 200},    {0, 20, 50, 100, 150, 200, 300},
    {0, 50, 100, 150, 200, 300, 400}, {0, 100, 200, 300, 400, 500, 600}, {0, 100, 200, 400, 600, 800, 1000}};

const char* const kDecayRangeNames[DECAY_RANGES] = {"100 ms", "200 ms", "300 ms",
                                                    "400 ms", "600 ms", "1000 ms"};

int32_t decayRangeIndex(int32_t stored) { return std::clamp<int32_t>(stored, 0, DECAY_RANGES - 1); }

namespace {

// Truncated towards zero; values beyond an int are held to it.
int truncated(float ms) { return static_cast<int>(std::clamp(ms, -2e9f, 2e9f)); }

}  // namespace

std::string directSoundLegend(float start_ms, float stop_ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%d - %d ms (direct)", truncated(start_ms), truncated(stop_ms));
  return text;
}

std::string decaySliceLegend(float start_ms, float length_ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%d - %d ms", truncated(start_ms), truncated(length_ms));
  return text;
}

PlotLevels decayLevels(const ProjectState& live) {
  // Works on a copy, so the waterfall's own limits apply here without changing the main settings.
  MainSettings main = live.main;
  main.max_dB = live.waterfall.max_dB;
  main.range_dB = live.waterfall.range_dB;
  return plotLevels(main, live.measurement);
}

DecayResult computeDecay(const ProjectState& live, FrequencyCurves& curves) {
  const MainSettings& main = live.main;
  const WaterfallSettings& view = live.waterfall;
  CalState* cal = cal_main_state();
  DecayResult result;
  result.levels = decayLevels(live);
  curves.clear();
  const int32_t speakers =
      std::clamp<int32_t>(std::min(live.measurement.nchan_spk, cal->nspk), 0, PROJECT_MAX_SPEAKERS);
  const int32_t speaker = main.spk_select;
  // An index equal to the microphone count stands for the included microphones together.
  const uint64_t mics = view.mic == cal->nmic ? main.mic_include : bitOf(view.mic);
  // Without a valid loudspeaker or microphone the result has levels but no curves and no failure.
  if (speaker < 0 || speaker >= speakers || mics == 0) return result;

  const bool bassManagement = live.dsp.apply_bm != 0;
  const int32_t options = plotOptions(live.dsp, main, bassManagement ? CAL_PLOT_APPLY_XO : 0);
  if (view.eq != 0) {
    result.failure =
        addEqOverlay(curves, live, speaker, bassManagement, result.levels, "EQ", &result.overlayOffset_dB);
    if (result.failure) return result;
    result.overlay = true;
  }
  // Marks where the spectra begin, since the overlay may have added curves before them.
  result.firstSpectrum = curves.size();

  const SmoothingPair smoothing = smoothingPair(main.smoothing);
  // Must come before the plots, because the point count is read from the axis it sets.
  cal_setfreqaxis(cal, smoothing.fraction, smoothing.pointsPerOctave, main.f_min_Hz, main.f_max_Hz);
  const int32_t points = std::clamp<int32_t>(cal->axis.count, 0, CAL_AXIS_MAX_POINTS);
  auto plot = [&](std::string name, float start_ms, float length_ms) -> int32_t {
    FrequencyCurve* curve = curves.add(CURVE_MEASURED, std::move(name), points);
    // Without a curve to write into, the plot is skipped and not treated as an error.
    if (curve == nullptr) return 0;
    return cal_plot(cal, cal_main_buffers(), options, uint64_t{1} << speaker, mics, cal->lfe_mask, length_ms,
                    start_ms, result.levels.reference_dB, 0.0f, 0.0f, 0.0f, -1, CAL_PLOT_FREQ, curve->values);
  };
  // The library takes a length, not an end: a direct sound from 2 to 7 ms is passed as 5 ms from 2
  // ms.
  int32_t code = plot(directSoundLegend(view.ds_start_ms, view.ds_stop_ms), view.ds_start_ms,
                      view.ds_stop_ms - view.ds_start_ms);
  const int32_t* starts = kDecaySliceStartMs[decayRangeIndex(view.range_idx)];
  // Stops at the first error, so the code reported is that of the plot that failed.
  for (int m = 0; m < DECAY_SLICES && code == 0; ++m)
    code = plot(decaySliceLegend(static_cast<float>(starts[m]), main.ir_len_max_ms),
                view.ds_start_ms + static_cast<float>(starts[m]), main.ir_len_max_ms);
  if (code != 0) {
    result.failure = frequencyPlotFailure(code);
    return result;
  }
  // Has to come before normalising, which subtracts and so forms a ratio only between decibel
  // values.
  curves.convertToDecibels();
  if (view.normalize != 0) normaliseDecay(curves, result.firstSpectrum, view.eq != 0);
  curves.takeAxis(cal->axis);
  return result;
}

// Shows the spectra relative to one of them: the direct sound, or the first slice when the EQ is
// shown. With the reference at -10 dB, a value of -25 dB becomes -15 dB.
void normaliseDecay(FrequencyCurves& curves, int32_t first, bool eqShown) {
  const int32_t last = std::min(first + DECAY_SLICES, curves.size() - 1);
  const int32_t referenceIndex = eqShown ? first + 1 : first;
  // Covers an empty set and one that ends before the reference.
  if (first < 0 || referenceIndex > last) return;
  FrequencyCurve& reference = curves[referenceIndex];
  for (int32_t c = first; c <= last; ++c) {
    if (c == referenceIndex) continue;
    FrequencyCurve& curve = curves[c];
    const int32_t n = std::min(curve.count, reference.count);
    for (int32_t i = 0; i < n; ++i) curve.values[i] -= reference.values[i];
  }
  // Flattened after the loop, because the other curves still need its values.
  std::fill(reference.values, reference.values + reference.count, 0.0f);
}
