/*
 * Connects computed frequency curves to the display that draws them. fillRecords writes the curves
 * into a fixed number of records, then show sets the ranges and hands the display pointers to the
 * records, not copies. The records point on into the curve arrays, so those must outlive the
 * display's use of them.
 */
#include "FrequencyPlotFrame.h"

#include <cmath>

#include "ui/text.h"

FrequencyPlotFrame::FrequencyPlotFrame(CALDelegate& delegate, int kind, int recordCount, bool detailStyles_)
    : plot(delegate, kind), detailStyles(detailStyles_), records(static_cast<size_t>(recordCount)) {
  plot.marginTop = 10;
  plot.marginLeft = 40;
  plot.marginRight = 10;
  plot.marginBottom = 30;
  // The display keeps the address of this frame's own axis, so the frame must not move while the
  // display is used.
  plot.xTransform = &frequencyAxis;
  plot.stripXZero = true;
  plot.xFormatter = std::make_unique<KV_StringFormater>("%7.0f [Hz]", 1000.0f);
  plot.yFormatter = std::make_unique<KV_StringFormater>("%+5.1f [dB]", 1.0f);
  for (GraphCurve& r : records) r.colour = juce::Colour(0xff000000u);
}

juce::Rectangle<int> FrequencyPlotFrame::plotBounds(int viewWidth, int viewHeight) {
  return {8, 88, viewWidth - 8, viewHeight - 96};
}

void FrequencyPlotFrame::computeYGrid(int viewWidth, bool spl) {
  plot.yGrid = yTicks;
  plot.yGridCount = levelGridTicks(yMax, yMin, yTicks);
  plot.yGridLabels = nullptr;
  plot.yLabel = levelAxisTitle(spl);
  plot.xGrid = kFrequencyTicksKHz;
  plot.xGridCount = PLOT_FREQUENCY_TICKS;
  plot.xGridLabels = frequencyTickLabels(viewWidth, xTickLabels) ? xTickLabels : nullptr;
}

int FrequencyPlotFrame::fillRecords(const FrequencyCurves& curves) {
  CurveStyler styler(detailStyles);
  const int n = std::min(curves.size(), recordCount());
  for (int i = 0; i < n; ++i) {
    const FrequencyCurve& curve = curves[i];
    GraphCurve& r = record(i);
    const CurveStyle style = styler.next(curve.kind);
    r.type = curve.kind;
    r.x = curve.kind == CURVE_EQ_MARKERS ? curves.markerKHz : curves.kHz;
    r.y = curve.values;
    r.count = curve.count;
    r.colour = juce::Colour(style.argb);
    r.thickness = style.width;
    r.name = ui::textFromBytes(curve.name);
  }
  return n;
}

void FrequencyPlotFrame::show(int n, float top_dB, float range_dB, int legend, int viewWidth, bool spl) {
  curveCount = n;
  yMax = top_dB;
  yMin = top_dB - range_dB;
  computeYGrid(viewWidth, spl);
  plot.xLabel = "frequency [kHz]";
  for (int i = 0; i < n; ++i) {
    const GraphCurve& r = record(i);
    // Marker and empty records cannot give the frequency range; the first and last point of the
    // first other record do, so its x values must ascend. Without such a record the old range
    // stays.
    if (r.type == CURVE_EQ_MARKERS || r.count <= 0 || r.x == nullptr) continue;
    plot.xMin = r.x[0];
    plot.xMax = r.x[r.count - 1];
    break;
  }
  // The plot limits widen to whole decibels: top 82.4 with range 30 gives 52 to 83, while the grid
  // was computed from 52.4 to 82.4.
  plot.yMin = std::floor(yMin);
  plot.yMax = std::ceil(yMax);
  plot.gridColour = juce::Colour(0xff808080u);
  plot.curves.clear();
  for (int i = 0; i < n; ++i) plot.curves.push_back(&record(i));
  plot.legendFlags = legend;
  plot.repaint();
}

void FrequencyPlotFrame::clear() {
  curveCount = 0;
  plot.curves.clear();
  plot.repaint();
}
