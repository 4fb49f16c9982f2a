/*
 * Draws the curve records over the base plot surface, clipped to the plot area. paint sorts each
 * record into a line or a set of marker dots by its number of points and passes it to drawLine or
 * drawMarkers; both run the data through the axis transformations into the shared scratch buffers,
 * then scale to pixels. The records are read afresh at each paint, so the pointers must still be
 * valid then.
 */
#include "GraphDisplay.h"

#include <algorithm>
#include <cmath>

#include "CALDelegate.h"
#include "PlotGeometry.h"
#include "eq_cells.h"

GraphDisplay::GraphDisplay(CALDelegate& delegate_, int kind_)
    : DataDisplay2D(delegate_, kind_), xBuffer(plot::chunkPoints), yBuffer(plot::chunkPoints) {}

void GraphDisplay::paint(juce::Graphics& g) {
  legendTextColour = exportStyle ? juce::Colour(0xff000000u) : juce::Colour(0xffffffffu);
  DataDisplay2D::paint(g);

  const auto area = plotArea();
  juce::Graphics::ScopedSaveState state(g);
  g.reduceClipRegion(area);

  // A null record is not small, so isSmall can be used on entries that the drawing loop later
  // skips.
  const auto isSmall = [](const GraphCurve* curve) {
    return curve != nullptr && curve->count <= plot::smallCurvePoints;
  };
  // Small records are marker series unless the last record is small too;
  // the legend rows count the records drawn as lines.
  const bool markers = !curves.empty() && curves.back() != nullptr && !isSmall(curves.back());
  const int markerSeries =
      markers ? static_cast<int>(std::count_if(curves.begin(), curves.end(), isSmall)) : 0;
  int row = 0;
  // Going backwards leaves the first record on top, and gives legend row 0 to the last line
  // record.
  for (auto it = curves.rbegin(); it != curves.rend(); ++it) {
    const GraphCurve* curve = *it;
    if (curve == nullptr) continue;
    if (markers && isSmall(curve)) {
      drawMarkers(g, *curve, area);
      continue;
    }
    drawLine(g, *curve, area);
    if (legendFlags != 0) drawLegendEntry(g, *curve, area, row++, markerSeries);
  }
}

// The buffer out must hold n values. Without a transformation the data already are in axis units
// and are copied, so the callers read the buffer either way.
void GraphDisplay::transformChunk(const AxisTransformation* transformation, const float* in, float* out,
                                  int n) {
  if (transformation != nullptr)
    transformation->transform(in, out, n);
  else
    std::copy(in, in + n, out);
}

void GraphDisplay::drawLine(juce::Graphics& g, const GraphCurve& curve, const juce::Rectangle<int>& area) {
  if (curve.x == nullptr || curve.y == nullptr) return;
  const auto xs = xScale(), ys = yScale();
  juce::Path path;
  // Kept outside the chunk loop, so that a line running from one chunk into the next stays
  // connected.
  bool lineOpen = false;
  for (int start = 0; start < curve.count; start += plot::chunkPoints) {
    const int n = std::min(plot::chunkPoints, curve.count - start);
    transformChunk(xTransform, curve.x + start, xBuffer.data(), n);
    transformChunk(yTransform, curve.y + start, yBuffer.data(), n);
    for (int i = 0; i < n; ++i) {
      const double px = plot::xPixel(area, xs.fractionOfAxisUnits(xBuffer[static_cast<size_t>(i)]));
      const double py = plot::yPixel(area, ys.fractionOfAxisUnits(yBuffer[static_cast<size_t>(i)]));
      // A point without a place on the plot ends the line; the next starts a new one.
      if (!std::isfinite(px) || !std::isfinite(py)) {
        lineOpen = false;
        continue;
      }
      const juce::Point<float> point(static_cast<float>(plot::limitPixel(px)),
                                     static_cast<float>(plot::limitPixel(py)));
      if (lineOpen)
        path.lineTo(point);
      else
        path.startNewSubPath(point);
      lineOpen = true;
    }
  }
  g.setColour(plot::lineColour(curve, exportStyle));
  g.strokePath(
      path, juce::PathStrokeType(curve.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Transforms the points in one call without chunks, so the count must fit the scratch buffers;
// paint sends only records of at most plot::smallCurvePoints here.
void GraphDisplay::drawMarkers(juce::Graphics& g, const GraphCurve& curve, const juce::Rectangle<int>& area) {
  if (curve.x == nullptr || curve.y == nullptr) return;
  const int n = curve.count;
  transformChunk(xTransform, curve.x, xBuffer.data(), n);
  transformChunk(yTransform, curve.y, yBuffer.data(), n);
  const auto xs = xScale(), ys = yScale();

  // The k-th point marks the k-th cell of the current output that is not
  // Off; points beyond the active cells have no cell and are not drawn.
  const auto cells = activeEqCells(delegate.liveState());
  for (int k = 0; k < std::min(n, cells.count); ++k) {
    const double px = plot::xPixel(area, xs.fractionOfAxisUnits(xBuffer[static_cast<size_t>(k)]));
    const double py = plot::yPixel(area, ys.fractionOfAxisUnits(yBuffer[static_cast<size_t>(k)]));
    // Skipping leaves k in step, so a dot without a place does not shift the colours of those
    // after it.
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    const auto dot = plot::eqMarker(cells.cells[k].current, cells.cells[k].linked, exportStyle);
    g.setColour(dot.colour);
    // The ellipse is given by its corner: half the diameter off centres the dot on the point.
    g.fillEllipse(static_cast<float>(plot::limitPixel(px)) - dot.diameter / 2,
                  static_cast<float>(plot::limitPixel(py)) - dot.diameter / 2, dot.diameter, dot.diameter);
  }
}

void GraphDisplay::drawLegendEntry(juce::Graphics& g, const GraphCurve& curve,
                                   const juce::Rectangle<int>& area, int row, int markerSeries) const {
  // The record total still includes the marker series, so their number goes along separately.
  const auto entry = plot::legendEntry(legendFlags, area, row, static_cast<int>(curves.size()), markerSeries,
                                       legendFontHeight, legendLineLength);
  g.setColour(plot::lineColour(curve, exportStyle));
  g.drawLine(entry.sample, curve.thickness);
  g.setColour(legendTextColour);
  g.setFont(legendFontHeight);
  g.drawText(curve.name, entry.textBox, entry.justification, true);
}
