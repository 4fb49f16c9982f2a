/*
 * Keeps a fixed number of plot curves over one shared block of values, and adds the equaliser
 * response with its cell markers to them. Curves are filled as power, shifted by a common gain to
 * fit the plot's levels, and can be turned into decibels afterwards. The calibration state's
 * frequency axis must be set before its point count is read.
 */
#include "frequency_curves.h"

#include <algorithm>
#include <cmath>

#include "eq_cells.h"

FrequencyCurves::FrequencyCurves(int slots)
    : storage(static_cast<size_t>(std::max(slots, 0)) * CAL_AXIS_MAX_POINTS),
      curves(static_cast<size_t>(std::max(slots, 0))) {
  // Slot i owns the values from i * CAL_AXIS_MAX_POINTS on; neither vector is resized in the code
  // here, which keeps these pointers valid.
  for (size_t i = 0; i < curves.size(); ++i) curves[i].values = storage.data() + i * CAL_AXIS_MAX_POINTS;
}

FrequencyCurve* FrequencyCurves::add(int32_t kind, std::string name, int32_t count) {
  if (used >= capacity()) return nullptr;
  FrequencyCurve& curve = curves[static_cast<size_t>(used++)];
  curve.kind = kind;
  curve.name = std::move(name);
  curve.count = std::clamp<int32_t>(count, 0, CAL_AXIS_MAX_POINTS);
  return &curve;
}

void FrequencyCurves::removeFirst(int n) {
  n = std::clamp(n, 0, used);
  // Moves the removed entries behind the kept ones instead of erasing them. Their value pointers
  // travel along, so each block still belongs to one entry and no samples are copied.
  std::rotate(curves.begin(), curves.begin() + n, curves.begin() + used);
  used -= n;
}

void FrequencyCurves::convertToDecibels() {
  for (int i = 0; i < used; ++i)
    powerToDecibels(curves[static_cast<size_t>(i)].values, curves[static_cast<size_t>(i)].count);
}

void FrequencyCurves::takeAxis(const CalPlotAxis& axis) {
  kHzCount = std::clamp<int32_t>(axis.count, 0, CAL_AXIS_MAX_POINTS);
  for (int32_t i = 0; i < kHzCount; ++i) kHz[i] = axis.freq[i] * 0.001f;
}

PlotFailure frequencyPlotFailure(int32_t code) { return {code, "Error in cal_freq_plot!"}; }

PlotFailure addEqOverlay(FrequencyCurves& curves, const ProjectState& live, int32_t speaker,
                         bool bassManagement, const PlotLevels& levels, const std::string& name,
                         float* offset_dB) {
  const MainSettings& main = live.main;
  const SmoothingPair smoothing = smoothingPair(main.smoothing);
  CalState* cal = cal_main_state();
  cal_setfreqaxis(cal, smoothing.pointsPerOctave, smoothing.pointsPerOctave, main.f_min_Hz, main.f_max_Hz);
  const int32_t points = std::clamp<int32_t>(cal->axis.count, 0, CAL_AXIS_MAX_POINTS);
  const int32_t xover = bassManagement ? 1 : 0;

  FrequencyCurve* markers = curves.add(CURVE_EQ_MARKERS, std::string(), 0);
  if (markers != nullptr) {
    const EqCell* cells = live.dsp.eq_cells[speaker];
    for (int c = 0; c < eqCellsInUse(live.dsp); ++c) {
      if (!eqCellHasMarker(cells[c].type)) continue;
      // Grids 0 and 1 would ask for a whole curve: a cell below 2 Hz is
      // read at 2 Hz.
      const int32_t hz = std::max(2, static_cast<int32_t>(std::clamp(cells[c].freq, -1e9f, 1e9f)));
      if (const int32_t result = cal_freqplotspkeq(speaker, hz, xover, &markers->values[markers->count]))
        return {result, "Error in cal_freqplotspkeq (err = " + std::to_string(result) + ")!"};
      // The response is read at whole hertz but the marker keeps the exact frequency: a cell at
      // 99.7 Hz is read at 99 and placed at 0.0997 kHz.
      curves.markerKHz[markers->count++] = cells[c].freq * 0.001f;
    }
    // Gives the slot back before the response asks for one, so a single free slot is enough when
    // there are no markers.
    if (markers->count == 0) curves.removeLast();
  }

  FrequencyCurve* response = curves.add(CURVE_EQ_RESPONSE, name, points);
  // With all slots taken, offset_dB is left unwritten.
  if (response == nullptr) return {};
  if (const int32_t result = cal_freqplotspkeq(speaker, 0, xover, response->values))
    return {result, "Error in cal_freqplotspkeq!"};

  *offset_dB =
      eqOverlayOffsetDb(levels.top_dB, levels.top_dB - levels.bottom_dB, response->values, response->count);
  // Divided by 10, not 20, because the values are power: an offset of -10 dB multiplies them by
  // 0.1.
  const float gain = std::pow(10.0f, *offset_dB / 10.0f);
  for (int i = 0; i < curves.size(); ++i) {
    FrequencyCurve& curve = curves[i];
    // Markers move with the new response so that they stay on its line; other curves, including
    // earlier responses, keep their level.
    if (curve.kind != CURVE_EQ_MARKERS && &curve != response) continue;
    for (int32_t k = 0; k < curve.count; ++k) curve.values[k] *= gain;
  }
  return {};
}
