#pragma once

#include <vector>

#include "DataDisplay2D.h"
#include "GraphCurve.h"

// The plot surface with curves: the view's curve records drawn as lines, or
// as the current output's equaliser-cell markers, and a legend of the lines.
class GraphDisplay : public DataDisplay2D {
 public:
  GraphDisplay(CALDelegate& delegate, int kind);

  int legendFlags = 20;  // plot::LegendFlags; 0 no legend, 20 bottom right
  int legendLineLength = 20;
  float legendFontHeight = 12;
  // Drawn from the last to the first; the records belong to the view.
  std::vector<const GraphCurve*> curves;

  void paint(juce::Graphics& g) override;
  void resized() override {}

 private:
  // Moves up to plot::chunkPoints values into a scratch buffer through the
  // transformation (or as they are).
  static void transformChunk(const AxisTransformation* transformation, const float* in, float* out, int n);
  void drawLine(juce::Graphics& g, const GraphCurve& curve, const juce::Rectangle<int>& area);
  void drawMarkers(juce::Graphics& g, const GraphCurve& curve, const juce::Rectangle<int>& area);
  void drawLegendEntry(juce::Graphics& g, const GraphCurve& curve, const juce::Rectangle<int>& area, int row,
                       int markerSeries) const;

  std::vector<float> xBuffer, yBuffer;
  juce::Colour legendTextColour;
};
