#pragma once
// The frame the frequency views of the Tuning page share: the dB grid and
// the frequency ticks with their labels by view width, the plot levels, the
// smoothing pair, the option word of cal_plot, the level at which the
// equaliser overlay is drawn, the conversion of power values to dB and the
// colours and widths of the curve kinds.

#include <stdint.h>

#include "project_state.h"

enum {
  PLOT_TICKS_MAX = 100,         // ticks per axis
  PLOT_FREQUENCY_TICKS = 28,    // 20 Hz .. 20 kHz
  PLOT_ALL_LABELS_WIDTH = 1000  // views this wide label every frequency tick
};

// ---- Grid ----

// The dB step of a level span: the largest of 20, 10, 5 and 2 that leaves
// more than 7 steps, else 1.
float levelGridStep(float span);

// The level ticks of [yMin, yMax]: multiples of the step from the bound
// nearer to zero (each bound rounded towards zero in steps) up to yMax,
// computed in single precision. At most PLOT_TICKS_MAX ticks (the first
// ones); none for bounds that are not finite. Returns the count.
int levelGridTicks(float yMax, float yMin, double ticks[PLOT_TICKS_MAX]);

// The frequency ticks in kHz.
extern const double kFrequencyTicksKHz[PLOT_FREQUENCY_TICKS];

// Which frequency ticks a view of this width labels: every one from
// PLOT_ALL_LABELS_WIDTH pixels on (returns false: no flags needed), from 750
// all but 70 and 90 Hz, below that 20, 40, 60, 80 Hz and their multiples of
// ten and a hundred (and 20 kHz). Returns true when the flags apply.
bool frequencyTickLabels(int viewWidth, bool labels[PLOT_FREQUENCY_TICKS]);

// "SPL [dB]" or "gain [dB]".
const char* levelAxisTitle(bool spl);

// ---- Levels, smoothing, options ----

// The level range of a frequency plot: [top - range_dB, top], and the
// normalisation level handed to cal_plot. With `spl` on, top and reference
// move to the project's SPL offset (spl_calibrator - the first position's
// mic_calibrator - 6 dB).
struct PlotLevels {
  float top_dB;
  float bottom_dB;
  float reference_dB;
};
PlotLevels plotLevels(const MainSettings& main, const MeasurementSettings& measurement);

// cal_setfreqaxis' resolution (smoothing over 1/fraction octave) and
// density (points per octave) for the `smoothing` setting (0 "1 Oct" to 5
// "Max Res"; other values as 0).
struct SmoothingPair {
  float fraction;
  float pointsPerOctave;
};
SmoothingPair smoothingPair(int32_t smoothing);

// cal_plot's option word from the apply switches: trims 0x100, equaliser
// 0x40, tone control 0x80, the bass-management bits the view passes (0,
// 0x200 or 0x600), and 0xA00 for crossovers in plots (apply_bm_xo).
int32_t plotOptions(const DspParams& mixer, const MainSettings& main, int32_t bassBits);

// ---- Equaliser overlay ----

// Whether an equaliser cell gets a marker: neither Off nor a second section.
bool eqCellHasMarker(int32_t type);

// The level (dB) by which the overlay of an equaliser response (power gains,
// count values) is raised: m = max(4, largest gain, 0) taken as a level,
// then max(top - m - range/10, top - range/2).
float eqOverlayOffsetDb(float top_dB, float range_dB, const float* response, int count);

// ---- Curves ----

// Power values to dB in place: 10 log10(max(v, 1e-20)); NaN stays.
void powerToDecibels(float* values, int count);

// The colour (ARGB) and line width of the curves of a view, kind by kind:
// kind 0 (and unknown kinds) take the palette in turn; the Detail view's
// table draws kinds 7 and 8 like kind 0.
struct CurveStyle {
  uint32_t argb;
  float width;
};
class CurveStyler {
 public:
  explicit CurveStyler(bool detailTable = false) : detail(detailTable) {}
  CurveStyle next(int32_t kind);

 private:
  bool detail;
  int measured = 0;  // kind-0 curves styled so far
};

extern const uint32_t kCurvePalette[16];
// The palette taken in turn: entry k mod 16.
uint32_t paletteColour(int k);
