#pragma once
// Geometry and texts of the plot surface, apart from the component so that
// tests check them without drawing: the plot area, the mapping of values to
// pixels and back, which ticks are drawn and how they read, the snapping of
// the pointer, the read-out, the legend layout and the marker colours.

#include <juce_graphics/juce_graphics.h>

#include "AxisTransformation.h"
#include "GraphCurve.h"
#include "KV_StringFormater.h"

namespace plot {

struct Margins {
  int top = 5, left = 24, right = 12, bottom = 24;
};

// The plot area of a component of width by height pixels; margins larger
// than the component shrink to it.
juce::Rectangle<int> plotArea(int width, int height, const Margins& margins);

// One axis: the visible range in data units and its transformation (none
// for a linear axis). Fractions run from 0 at the minimum to 1 at the maximum.
class AxisScale {
 public:
  AxisScale(double minimum, double maximum, const AxisTransformation* transformation);

  double toAxisUnits(double value) const;
  double axisMinimum() const { return axisMin; }
  double axisMaximum() const { return axisMax; }
  // Where a value in data units, or one already in axis units, lies.
  double fractionOf(double value) const { return fractionOfAxisUnits(toAxisUnits(value)); }
  double fractionOfAxisUnits(double axisValue) const { return (axisValue - axisMin) / (axisMax - axisMin); }
  // The data value at a fraction of the axis.
  double valueAt(double fraction) const;

  double minimum, maximum;

 private:
  const AxisTransformation* transformation;
  double axisMin, axisMax;
};

// Pixels of a fraction along the axes of the plot area (y grows downwards).
inline double xPixel(const juce::Rectangle<int>& area, double fraction) {
  return area.getX() + fraction * area.getWidth();
}
inline double yPixel(const juce::Rectangle<int>& area, double fraction) {
  return area.getBottom() - fraction * area.getHeight();
}

// Whether a grid value (in data units, or in axis units when inAxisUnits)
// lies in the visible range, with a tolerance of a millionth of the range in
// the same units; on true, fraction receives its place on the axis.
bool tickVisible(const AxisScale& scale, double gridValue, bool inAxisUnits, double& fraction);

// A tick label: the value in the short form (six significant digits); with
// stripLeadingZero a text beginning "0." loses the 0.
juce::String tickLabel(double value, bool stripLeadingZero);

// The read-out under the x title: the x text, then a blank and the y text
// when there is a y formatter.
juce::String readoutText(const KV_StringFormater* xFormatter, const KV_StringFormater* yFormatter, double x,
                         double y);

// The pointer's frequency (kHz) snapped to a step that grows with the
// frequency, halves away from zero.
double snapFrequencyKHz(double kHz);
// A level rounded to 0.1 dB, halves away from zero.
double roundToTenth(double level);

// ---- Curves ----

// Records of at most this many points are equaliser-marker series.
constexpr int smallCurvePoints = 10;
// Points transformed and drawn per chunk.
constexpr int chunkPoints = 1024;

// The line colour of a curve: in export style curve type 2 is blue and a
// white curve black.
juce::Colour lineColour(const GraphCurve& curve, bool exportStyle);

// A filled circle drawn on the plot.
struct Dot {
  float diameter;
  juce::Colour colour;
};

// The marker of an equaliser cell: larger for the current cell, more opaque
// for a linked one.
Dot eqMarker(bool current, bool linked, bool exportStyle);
// The circle at a dragged handle's starting place, and the one at the pointer.
Dot dragOrigin(bool exportStyle);
Dot dragPointer(bool exportStyle);

// Pixel positions are kept within this distance of the plot so that a far
// outlying point never overflows the rasteriser; the lines keep their course
// inside the plot.
constexpr double pixelLimit = 1.0e6;
double limitPixel(double pixel);

// ---- Legend ----

enum LegendFlags {
  legendTop = 1,
  legendMiddle = 2,
  legendBottom = 4,
  legendLeft = 8,
  legendRight = 16,
  legendCentre = 32
};

struct LegendEntry {
  juce::Line<float> sample;  // the sample line in the curve's colour
  juce::Rectangle<int> textBox;
  juce::Justification justification = juce::Justification::centredLeft;
};

// The place of the legend entry drawn after row earlier ones, among
// records curves of which markerSeries are drawn as markers (no entry).
LegendEntry legendEntry(int flags, const juce::Rectangle<int>& area, int row, int records, int markerSeries,
                        float fontHeight, int lineLength);

// ---- Hover boxes ----

// The grey box under the pointer that shows a handle's text, or the hint.
juce::Rectangle<int> hoverBox(bool handleText, juce::Point<int> pointer);

}  // namespace plot
