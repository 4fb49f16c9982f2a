/*
 * Works out the frame and look of the plots: grid ticks and labels, level range, smoothing,
 * library option bits, decibel conversion and curve colours. Apart from CurveStyler, which counts
 * the measured curves it has styled, the functions keep no state and depend on their arguments
 * alone.
 */
#include "plot_frame.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cal.h"
#include "eq_cells.h"

float levelGridStep(float span) {
  for (float step : {20.0f, 10.0f, 5.0f, 2.0f})
    if (span / step > 7.0f) return step;
  return 1.0f;
}

int levelGridTicks(float yMax, float yMin, double ticks[PLOT_TICKS_MAX]) {
  if (!std::isfinite(yMax) || !std::isfinite(yMin)) return 0;
  const float step = levelGridStep(yMax - yMin);
  // Whole steps, rounded towards zero; kept in double so that no bound
  // overflows an integer.
  const double top = std::trunc(static_cast<double>(yMax / step));
  // The bound by top keeps at least one tick when yMin lies above yMax. For 12 and -38 the step is
  // 5, top is 2 and first is -7, which gives 10 ticks from -35 to 10.
  const double first = std::min(top, std::trunc(static_cast<double>(yMin / step)));
  const int count = static_cast<int>(std::min(top - first + 1.0, static_cast<double>(PLOT_TICKS_MAX)));
  for (int i = 0; i < count; ++i) ticks[i] = static_cast<float>(first + i) * step;
  return count;
}

const double kFrequencyTicksKHz[PLOT_FREQUENCY_TICKS] = {
    0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6,
    0.7,  0.8,  0.9,  1,    2,    3,    4,    5,    6,   7,   8,   9,   10,  20};

bool frequencyTickLabels(int viewWidth, bool labels[PLOT_FREQUENCY_TICKS]) {
  std::fill(labels, labels + PLOT_FREQUENCY_TICKS, true);
  if (viewWidth >= PLOT_ALL_LABELS_WIDTH) return false;
  // Unlabelled from 750 pixels on: 70 and 90 Hz; below 750 also 30, 50,
  // 300, 500, 700 and 900 Hz and 3, 5, 7 and 9 kHz.
  static const double wide[] = {0.07, 0.09};
  static const double narrow[] = {0.03, 0.05, 0.07, 0.09, 0.3, 0.5, 0.7, 0.9, 3, 5, 7, 9};
  const bool isNarrow = viewWidth < 750;
  const double* first = isNarrow ? std::begin(narrow) : std::begin(wide);
  const double* last = isNarrow ? std::end(narrow) : std::end(wide);
  // Exact comparison works because both lists write the frequencies with the same literals.
  for (int i = 0; i < PLOT_FREQUENCY_TICKS; ++i)
    labels[i] = std::find(first, last, kFrequencyTicksKHz[i]) == last;
  return true;
}

const char* levelAxisTitle(bool spl) { return spl ? "SPL [dB]" : "gain [dB]"; }

PlotLevels plotLevels(const MainSettings& main, const MeasurementSettings& measurement) {
  float top = main.max_dB, reference = main.normalize_dB;
  if (main.spl != 0) {
    // Top and reference move together, so their distance stays max_dB - normalize_dB. With a
    // calibrator level of 94, a microphone value of -20, max_dB 10 and normalize_dB 0, the
    // reference is 108 and the top 118.
    const float splOffset = measurement.spl_calibrator - measurement.mic_calibrator[0] - 6.0f;
    top = main.max_dB + (splOffset - main.normalize_dB);
    reference = splOffset;
  }
  return {top, top - main.range_dB, reference};
}

SmoothingPair smoothingPair(int32_t smoothing) {
  switch (smoothing) {
    case 1:
      return {3, 12};
    case 2:
      return {6, 18};
    case 3:
      return {12, 24};
    case 4:
      return {18, 36};
    case 5:
      return {100, 200};
    default:
      return {1, 12};
  }
}

int32_t plotOptions(const DspParams& mixer, const MainSettings& main, int32_t bassBits) {
  int32_t options = bassBits;
  if (mixer.apply_trim) options |= CAL_PLOT_APPLY_TRIM;
  if (mixer.apply_eq) options |= CAL_PLOT_APPLY_EQ;
  if (mixer.apply_tc) options |= CAL_PLOT_APPLY_TONE;
  if (main.apply_bm_xo) options |= CAL_PLOT_PASS_CELLS | CAL_PLOT_APPLY_XO;
  return options;
}

// Stored types lie one above those isFirstSectionEqType takes, with 0 for none.
bool eqCellHasMarker(int32_t type) { return type != 0 && !isFirstSectionEqType(type - 1); }

// Places the overlay so that its peak, taken as at least 4 dB, ends a tenth of the range below the
// top, but never puts its zero line lower than mid-range. Top 10, range 60 and peak 6 give -2; a
// peak of 40 would give -36 and is held at -20.
float eqOverlayOffsetDb(float top_dB, float range_dB, const float* response, int count) {
  float peak = 0.0f;
  for (int i = 0; i < count; ++i) peak = std::max(peak, response[i]);
  const float m = std::max(4.0f, peak);
  return std::max(top_dB - m - 0.1f * range_dB, top_dB - 0.5f * range_dB);
}

void powerToDecibels(float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isnan(values[i])) values[i] = 10.0f * std::log10(std::max(values[i], 1e-20f));
}

const uint32_t kCurvePalette[16] = {0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xff00ffff, 0xffff00ff,
                                    0xffffff00, 0xffff7f7f, 0xff7fff7f, 0xff7f7fff, 0xff007f7f, 0xff7f007f,
                                    0xff7f7f00, 0xffffa500, 0xffa52a2a, 0xffdda0dd};

// Only the last return advances the palette. Kinds with a fixed style leave the count alone, and
// kind 5 repeats the colour of the latest measured curve; with detail set, kinds 7 and 8 are
// coloured like measured ones.
CurveStyle CurveStyler::next(int32_t kind) {
  switch (kind) {
    case 1:
      return {0x800000ff, 6};
    case 2:
      return {0x80ffffff, 6};
    case 3:
      return {0x80ffff00, 8};
    case 4:
      return {0x80ff4500, 8};
    case 5:
      return {kCurvePalette[((measured - 1) % 16 + 16) % 16], 2};
    case 6:
      return {0xccffffff, 4};
    case 7:
      if (!detail) return {0x4cffff00, 8};
      break;
    case 8:
      if (!detail) return {0x4cff4500, 8};
      break;
    default:
      break;
  }
  return {kCurvePalette[measured++ % 16], 2};
}

// The second remainder brings negative numbers into range: -1 gives entry 15.
uint32_t paletteColour(int k) { return kCurvePalette[(k % 16 + 16) % 16]; }
