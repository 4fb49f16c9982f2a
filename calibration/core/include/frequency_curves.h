#pragma once
// The curves a frequency view computes with the calibration library's main
// pair, in storage allocated once: one slot of CAL_AXIS_MAX_POINTS values
// per curve, the plot frequencies in kHz that every curve but the marker
// series shares, and the marker frequencies. Also the equaliser overlay of
// one loudspeaker that the Overview and Detail views draw.

#include <stdint.h>

#include <string>
#include <vector>

#include "cal.h"
#include "plot_frame.h"
#include "project_state.h"

// The curve kinds these views produce.
enum { CURVE_MEASURED = 0, CURVE_EQ_RESPONSE = 1, CURVE_EQ_MARKERS = 2, CURVE_MEAN = 3, CURVE_NOISE = 4 };

struct FrequencyCurve {
  int32_t kind = CURVE_MEASURED;
  std::string name;
  int32_t count = 0;
  float* values = nullptr;  // the curve's slot
};

class FrequencyCurves {
 public:
  explicit FrequencyCurves(int slots);

  int capacity() const { return static_cast<int>(curves.size()); }
  int size() const { return used; }
  void clear() { used = 0; }
  // The next slot with its kind, name and count; null when all are used.
  FrequencyCurve* add(int32_t kind, std::string name, int32_t count);
  void removeLast() { used = used > 0 ? used - 1 : 0; }
  // Drops the first n curves; the others move up in order.
  void removeFirst(int n);
  FrequencyCurve& operator[](int i) { return curves[static_cast<size_t>(i)]; }
  const FrequencyCurve& operator[](int i) const { return curves[static_cast<size_t>(i)]; }

  // Every value of every curve to dB (powerToDecibels).
  void convertToDecibels();
  // The plot frequencies of the library's axis in kHz.
  void takeAxis(const CalPlotAxis& axis);

  float kHz[CAL_AXIS_MAX_POINTS] = {};
  int32_t kHzCount = 0;
  float markerKHz[DSP_MAX_EQ_CELLS] = {};

 private:
  std::vector<float> storage;
  std::vector<FrequencyCurve> curves;
  int used = 0;
};

// A failed library call: its code and the line the program prints before
// it ends with that code.
struct PlotFailure {
  int32_t code = 0;
  std::string message;
  explicit operator bool() const { return code != 0; }
};

// The equaliser overlay of loudspeaker `speaker` of the live project on the
// plot axis of the smoothing pair's density: a marker series (kind 2, kept
// only with at least one marker) with the chain's power gain at each cell
// that eqCellHasMarker, then the chain's response (kind 1, named `name`);
// bassManagement is cal_freqplotspkeq's crossover flag. Both are raised by
// the offset eqOverlayOffsetDb gives, which `offset_dB` receives.
PlotFailure addEqOverlay(FrequencyCurves& curves, const ProjectState& live, int32_t speaker,
                         bool bassManagement, const PlotLevels& levels, const std::string& name,
                         float* offset_dB);

// The line a failing frequency curve of cal_plot prints.
PlotFailure frequencyPlotFailure(int32_t code);
