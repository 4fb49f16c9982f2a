/*
 * Turns component sizes into a plot area, data values into axis fractions and back, and values
 * into texts, colours and legend places. A tick goes through an AxisScale and tickVisible to a
 * fraction, which xPixel or yPixel make a position. Only AxisScale holds state: the ends of its
 * range in axis units and a borrowed transformation, which must outlive it.
 */
#include "PlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plot {

// Each far margin is limited to what the near one leaves, so a small component gives an empty plot
// and not a negative size: width 30 with margins 24 and 12 gives left 24 and plot width 6 - 6 = 0.
juce::Rectangle<int> plotArea(int width, int height, const Margins& margins) {
  const int left = std::min(margins.left, width);
  const int top = std::min(margins.top, height);
  const int plotWidth = (width - left) - std::min(margins.right, width - left);
  const int plotHeight = (height - top) - std::min(margins.bottom, height - top);
  return {left, top, plotWidth, plotHeight};
}

// toAxisUnits already reads transformation here, which works because the class declares that
// member before axisMin and axisMax; members are initialised in declaration order.
AxisScale::AxisScale(double minimum_, double maximum_, const AxisTransformation* transformation_)
    : minimum(minimum_),
      maximum(maximum_),
      transformation(transformation_),
      axisMin(toAxisUnits(minimum_)),
      axisMax(toAxisUnits(maximum_)) {}

double AxisScale::toAxisUnits(double value) const {
  if (transformation != nullptr) transformation->transform(&value, &value, 1);
  return value;
}

double AxisScale::valueAt(double fraction) const {
  double value = axisMin + fraction * (axisMax - axisMin);
  if (transformation != nullptr) transformation->inverseTransform(&value, &value, 1);
  return value;
}

// The range test is negated so that a NaN grid value is rejected too. On a range of 0 to 100 the
// tolerance is 0.0001, which keeps an end tick that rounding pushed just outside.
bool tickVisible(const AxisScale& scale, double gridValue, bool inAxisUnits, double& fraction) {
  const double low = inAxisUnits ? scale.axisMinimum() : scale.minimum;
  const double high = inAxisUnits ? scale.axisMaximum() : scale.maximum;
  const double tolerance = (high - low) * 1e-6;
  if (!(gridValue >= low - tolerance && gridValue <= high + tolerance)) return false;
  fraction = inAxisUnits ? scale.fractionOfAxisUnits(gridValue) : scale.fractionOf(gridValue);
  // An axis without extent places no tick.
  return std::isfinite(fraction);
}

juce::String tickLabel(double value, bool stripLeadingZero) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  const juce::String label(text);
  return stripLeadingZero && label.startsWith("0.") ? label.substring(1) : label;
}

juce::String readoutText(const KV_StringFormater* xFormatter, const KV_StringFormater* yFormatter, double x,
                         double y) {
  juce::String text;
  if (xFormatter != nullptr) text = xFormatter->format(static_cast<float>(x));
  if (yFormatter != nullptr) text << " " << yFormatter->format(static_cast<float>(y));
  return text;
}

double snapFrequencyKHz(double kHz) {
  const double hz = 1000.0 * kHz;
  const double step = hz > 5000   ? 100
                      : hz > 2000 ? 50
                      : hz > 1000 ? 20
                      : hz > 500  ? 10
                      : hz > 300  ? 5
                      : hz > 200  ? 2
                                  : 1;
  return std::round(hz / step) * step / 1000.0;
}

double roundToTenth(double level) { return std::round(10.0 * level) / 10.0; }

// Type 2 is tested first, so a white curve of that type is exported blue, not black.
juce::Colour lineColour(const GraphCurve& curve, bool exportStyle) {
  if (exportStyle) {
    if (curve.type == 2) return juce::Colour(0xb20000ffu);
    if (curve.colour == juce::Colour(0xffffffffu)) return juce::Colour(0xff000000u);
  }
  return curve.colour;
}

namespace {

// White on the dark plot, blue on the white export.
juce::Colour handleColour(bool exportStyle, juce::uint8 alpha) {
  return (exportStyle ? juce::Colour(0xff0000ffu) : juce::Colour(0xffffffffu)).withAlpha(alpha);
}

}  // namespace

Dot eqMarker(bool current, bool linked, bool exportStyle) {
  const juce::uint8 alpha = linked ? (exportStyle ? 0xe6 : 0xcc) : (exportStyle ? 0xb2 : 0x80);
  return {current ? 18.0f : 12.0f, handleColour(exportStyle, alpha)};
}

Dot dragOrigin(bool exportStyle) { return {20.0f, handleColour(exportStyle, exportStyle ? 0x80 : 0x4c)}; }

Dot dragPointer(bool exportStyle) { return {12.0f, handleColour(exportStyle, exportStyle ? 0xb2 : 0x80)}; }

double limitPixel(double pixel) { return std::clamp(pixel, -pixelLimit, pixelLimit); }

LegendEntry legendEntry(int flags, const juce::Rectangle<int>& area, int row, int records, int markerSeries,
                        float fontHeight, int lineLength) {
  const int left = area.getX(), top = area.getY(), width = area.getWidth(), bottom = area.getBottom();
  const int rowHeight = static_cast<int>(std::ceil(fontHeight));
  // Counts the entries still to come, so the first one drawn sits lowest and later ones stack
  // upwards. With legendTop, 3 curves, no markers, top 5 and rows of 14 pixels, row 0 lands at 5 +
  // 28 + 3 = 36 and row 2 at 8.
  const int rowsBelow = records - markerSeries - 1 - row;
  int y;
  if ((flags & legendTop) != 0)
    y = top + rowsBelow * rowHeight + 3;
  else if ((flags & legendBottom) != 0)
    y = (bottom - 5) - (row + 1) * rowHeight;
  else
    y = static_cast<int>(top + rowsBelow * rowHeight + 0.35 * bottom + 3);

  const float lineY = static_cast<float>(y) + fontHeight / 2;
  const int textWidth = width - 8 - lineLength;
  float lineEnd;
  LegendEntry entry;
  // Right wins over centre, and left is the fallback. On the right the text box ends 3 pixels
  // before the sample line; on the left it starts 3 pixels after it.
  if ((flags & legendRight) != 0) {
    lineEnd = static_cast<float>(left + width - 5);
    entry.textBox = {left, y, textWidth, rowHeight};
    entry.justification = juce::Justification::centredRight;
  } else if ((flags & legendCentre) != 0) {
    const double middle = 0.8 * (left + width / 2);
    lineEnd = static_cast<float>(middle - 5);
    entry.textBox = {static_cast<int>(middle), y, textWidth, rowHeight};
    entry.justification = juce::Justification::centredLeft;
  } else {
    lineEnd = static_cast<float>(left + 5 + lineLength);
    entry.textBox = {left + 8 + lineLength, y, textWidth, rowHeight};
    entry.justification = juce::Justification::centredLeft;
  }
  entry.sample = {lineEnd - static_cast<float>(lineLength), lineY, lineEnd, lineY};
  return entry;
}

juce::Rectangle<int> hoverBox(bool handleText, juce::Point<int> pointer) {
  return handleText ? juce::Rectangle<int>(pointer.x - 70, pointer.y + 20, 180, 16)
                    : juce::Rectangle<int>(pointer.x - 50, pointer.y + 20, 140, 16);
}

}  // namespace plot
