/*
 * Prepares a GraphDisplay for time plots by lending it pointers to this object's own tick arrays
 * and curve records, so the frame must stay at its address while the display is in use.
 */
#include "TimePlotFrame.h"

#include "time_domain_frame.h"

namespace {

enum { kindTimeViews = 3 };

}  // namespace

TimePlotFrame::TimePlotFrame(CALDelegate& delegate, int recordCount)
    : plot(delegate, kindTimeViews), records(static_cast<size_t>(recordCount)) {
  for (GraphCurve& r : records) r.colour = juce::Colour(0xff000000u);
  plot.marginTop = 10;
  plot.marginLeft = 50;
  plot.marginRight = 10;
  plot.marginBottom = 30;
  plot.xLabel = "time [ms]";
}

void TimePlotFrame::setTicks(double start_ms, double stop_ms, int viewWidth, int levelTickCount) {
  plot.yGrid = levelTicks;
  plot.yGridCount = levelTickCount;
  plot.yGridLabels = nullptr;
  timeTicks(start_ms, stop_ms, viewWidth, timeTickList);
  plot.xGrid = timeTickList;
  plot.xGridCount = PLOT_TICKS_MAX;
  plot.xGridLabels = nullptr;
}

void TimePlotFrame::show(int n, double start_ms, double stop_ms, double yMin, double yMax, int legend) {
  plot.xMin = start_ms;
  plot.xMax = stop_ms;
  plot.yMin = yMin;
  plot.yMax = yMax;
  plot.gridColour = juce::Colour(0xff808080u);
  plot.curves.clear();
  // The pointers stay valid because records is sized once, in the constructor; the limit of
  // recordCount() keeps a larger n from reading past its end.
  for (int k = 0; k < std::min(n, recordCount()); ++k) plot.curves.push_back(&record(k));
  plot.legendFlags = legend;
  plot.repaint();
}
