#pragma once
// The plot frame of the time views (Time Domain, Clarity): a GraphDisplay of
// kind 3 on linear axes with time in ms across, the curve records the
// display points to and the tick lists. The view adds the display as its
// child, fills the records and hands them over with show().

#include <vector>

#include "GraphDisplay.h"
#include "plot_frame.h"

class TimePlotFrame {
 public:
  TimePlotFrame(CALDelegate& delegate, int records);

  GraphCurve& record(int i) { return records[static_cast<size_t>(i)]; }
  int recordCount() const { return static_cast<int>(records.size()); }

  // The time ticks of the window on a view this wide (timeTicks), and the
  // level ticks the view wrote into levelTicks.
  void setTicks(double start_ms, double stop_ms, int viewWidth, int levelTickCount);

  // Hands the first n records to the display with the ranges, the grid
  // colour and the legend, and repaints it.
  void show(int n, double start_ms, double stop_ms, double yMin, double yMax, int legend);

  GraphDisplay plot;
  double levelTicks[PLOT_TICKS_MAX] = {};

 private:
  std::vector<GraphCurve> records;
  double timeTickList[PLOT_TICKS_MAX] = {};
};
