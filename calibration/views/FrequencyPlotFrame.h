#pragma once
// The plot frame of a frequency view (Overview, Detail): its GraphDisplay on
// a logarithmic frequency axis, the curve records the display points to,
// the tick lists and the level range. The view adds the display as its
// child, fills the records and hands them over with show().

#include <vector>

#include "AxisTransformation.h"
#include "GraphDisplay.h"
#include "frequency_curves.h"
#include "plot_frame.h"

class FrequencyPlotFrame {
 public:
  // kind: the GraphDisplay kind (0 Overview, 1 Detail); records: the fixed
  // number of curve records; detailStyles: the Detail view's style table.
  FrequencyPlotFrame(CALDelegate& delegate, int kind, int records, bool detailStyles);

  // The display's place in a view of this size: (8, 88) to the view's
  // right and 8 pixels above its bottom.
  static juce::Rectangle<int> plotBounds(int viewWidth, int viewHeight);

  // The level grid of the range, the level title ("SPL [dB]" with spl on)
  // and the frequency ticks with their labels for the view's width.
  void computeYGrid(int viewWidth, bool spl);

  // Fills the records from the computed curves, styled kind by kind; x is
  // the curves' kHz array (the marker frequencies for kind 2). Returns
  // the number of records filled.
  int fillRecords(const FrequencyCurves& curves);
  GraphCurve& record(int i) { return records[static_cast<size_t>(i)]; }
  int recordCount() const { return static_cast<int>(records.size()); }

  // Hands the first n records to the display with the level range [top -
  // range, top], the grid, the frequency range of the first non-marker
  // record and the legend, and repaints it.
  void show(int n, float top_dB, float range_dB, int legend, int viewWidth, bool spl);
  // Shows no curves.
  void clear();

  GraphDisplay plot;
  float yMax = 0.0f, yMin = -30.0f;
  int curveCount = 0;

 private:
  bool detailStyles;
  std::vector<GraphCurve> records;
  double yTicks[PLOT_TICKS_MAX] = {};
  bool xTickLabels[PLOT_FREQUENCY_TICKS] = {};
  LogTransformation frequencyAxis;
};
