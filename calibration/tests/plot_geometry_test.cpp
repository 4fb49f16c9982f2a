/*
 * Pins down the arithmetic behind a plot: the area inside the margins, the mapping between values,
 * axis fractions and pixels, and which ticks, labels, read-outs, colours and legend places follow
 * from it. A value first becomes a fraction of its axis through AxisScale, with or without a
 * LogTransformation, and xPixel or yPixel then places that fraction in the area. The functions
 * under test are called directly with plain values, without a window or a drawing. Many tests run
 * a table of cases whose expected numbers are worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PlotGeometry.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(PlotGeometry, PlotAreaLeavesTheMarginsAndShrinksThemToTheComponent) {
  // The default margins are 5 at the top, 24 left, 12 right and 24 below: 400 - 24 - 12 = 364 and
  // 300 - 5 - 24 = 271. The next line shows the field order, top, left, right, bottom.
  EXPECT_EQ(plot::plotArea(400, 300, {}), juce::Rectangle<int>(24, 5, 364, 271));
  EXPECT_EQ(plot::plotArea(400, 300, {10, 50, 30, 40}), juce::Rectangle<int>(50, 10, 320, 250));
  // Narrower than the left margin: the area starts at the right edge with no width.
  EXPECT_EQ(plot::plotArea(20, 10, {}), juce::Rectangle<int>(20, 5, 0, 0));
  // The right margin is cut to what the left one leaves.
  EXPECT_EQ(plot::plotArea(30, 300, {}), juce::Rectangle<int>(24, 5, 0, 271));
}

TEST(PlotGeometry, LinearAndLogarithmicAxesMapValuesToPixelsAndBack) {
  const juce::Rectangle<int> area(24, 5, 364, 271);
  const plot::AxisScale linear(-30.0, 10.0, nullptr);
  // 0 lies 30 of 40 units up the axis, a fraction of 0.75. Pixels count downwards, so the fraction
  // is taken off the bottom edge, 5 + 271 = 276, which gives 72.75.
  EXPECT_DOUBLE_EQ(plot::yPixel(area, linear.fractionOf(0.0)), 276.0 - 0.75 * 271.0);
  EXPECT_DOUBLE_EQ(plot::yPixel(area, linear.fractionOf(-30.0)), 276.0);
  EXPECT_DOUBLE_EQ(linear.valueAt(0.25), -20.0);

  const LogTransformation log;
  // Frequencies are in kHz here, so the axis runs from 20 Hz to 20 kHz.
  const plot::AxisScale frequency(0.02, 20.0, &log);
  // 2 kHz lies two decades above 20 Hz of three.
  EXPECT_NEAR(plot::xPixel(area, frequency.fractionOf(2.0)), 24.0 + 364.0 * 2.0 / 3.0, 1e-9);
  EXPECT_NEAR(frequency.valueAt(1.0 / 3.0), 0.2, 1e-12);
  // Axis units are natural logarithms. The value is already transformed and must not go through
  // the logarithm a second time.
  EXPECT_NEAR(frequency.fractionOfAxisUnits(std::log(0.2)), 1.0 / 3.0, 1e-12);
}

TEST(PlotGeometry, LogTransformationMapsFloatsAndDoublesInPlace) {
  const LogTransformation log;
  float f[3] = {1.0f, std::exp(2.0f), 0.5f};
  // Source and destination are the same array, so each element has to be read before it is
  // overwritten.
  log.transform(f, f, 3);
  EXPECT_FLOAT_EQ(f[1], 2.0f);
  log.inverseTransform(f, f, 3);
  EXPECT_FLOAT_EQ(f[2], 0.5f);
  double d[2] = {10.0, 100.0};
  log.transform(d, d, 0);  // nothing for n = 0
  EXPECT_EQ(d[0], 10.0);
  log.transform(d, d, 2);
  EXPECT_DOUBLE_EQ(d[1] - d[0], std::log(10.0));
}

// One tick and the axis it is tested on. With inAxisUnits set, value is already a logarithm;
// otherwise it is in the units of minimum and maximum.
struct TickCase {
  const char* label;
  double minimum, maximum;
  bool logarithmic, inAxisUnits;
  double value;
  bool visible;
};

TEST(PlotGeometry, TicksOutsideTheRangeBeyondAMillionthOfItAreLeftOut) {
  // The tolerance is a millionth of the range in the units of the tick. From 0 to 10 that is 1e-5,
  // so 0.9e-5 above the top still shows and 1.1e-5 does not. In axis units the range is ln 1000,
  // about 6.91, so the limit is about 6.9e-6. The value 10 taken as axis units lies far above the
  // top, ln 20, about 3.0.
  const double logTop = std::log(20.0), logSpan = std::log(20.0) - std::log(0.02);
  const TickCase cases[] = {
      {"inside", 0.02, 20, true, false, 1.0, true},
      {"just above, within the tolerance", 0, 10, false, false, 10.0 + 0.9e-5, true},
      {"just above, beyond the tolerance", 0, 10, false, false, 10.0 + 1.1e-5, false},
      {"below in data units", 0.02, 20, true, false, 0.0199, false},
      {"data tolerance from the data range", 0.02, 20, true, false, 20.0 + 0.9 * 19.98e-6, true},
      {"axis units within", 0.02, 20, true, true, logTop + 0.9e-6 * logSpan, true},
      {"axis units beyond", 0.02, 20, true, true, logTop + 1.1e-6 * logSpan, false},
      {"a data value taken as axis units", 0.02, 20, true, true, 10.0, false},
      {"not a number", 0, 10, false, false, std::nan(""), false},
      {"an axis without extent", 0, 0, false, false, 0.0, false},
  };
  const LogTransformation log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const plot::AxisScale scale(c.minimum, c.maximum, c.logarithmic ? &log : nullptr);
    double fraction = -1;
    EXPECT_EQ(plot::tickVisible(scale, c.value, c.inAxisUnits, fraction), c.visible);
  }
  // A tick in axis units is placed directly, one in data units through the transform.
  const plot::AxisScale scale(0.02, 20, &log);
  double direct = 0, transformed = 0;
  ASSERT_TRUE(plot::tickVisible(scale, std::log(2.0), true, direct));
  ASSERT_TRUE(plot::tickVisible(scale, 2.0, false, transformed));
  // 2 is two decades above 0.02 on an axis of three, so both ways must give the same fraction.
  EXPECT_NEAR(direct, 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(transformed, 2.0 / 3.0, 1e-12);
}

TEST(PlotGeometry, TickLabelsUseTheShortFormAndMayDropTheLeadingZero) {
  // Only a zero that opens the text right before the point is dropped: 0.5 becomes .5, while 0
  // stays whole and -0.5 keeps its zero because the sign comes first. Numbers have six significant
  // digits, so 123456789 turns to the exponent form.
  struct Case {
    double value;
    bool strip;
    const char* text;
  } cases[] = {
      {0.5, true, ".5"},
      {1.5, true, "1.5"},
      {0.0, true, "0"},
      {0.02, true, ".02"},
      {1.0, true, "1"},
      {20.0, true, "20"},
      {0.5, false, "0.5"},
      {-0.5, true, "-0.5"},
      {10000, true, "10000"},
      {123456789.0, false, "1.23457e+08"},
      {0.1234567, false, "0.123457"},
  };
  for (const auto& c : cases) EXPECT_EQ(plot::tickLabel(c.value, c.strip), c.text) << c.value;
}

TEST(PlotGeometry, ReadOutShowsWhatItsFormattersGive) {
  // The second argument is a factor applied before printing, so 1.5 kHz reads as 1500 Hz. The
  // blank between the two parts comes with the second formatter, even when the first is missing: "
  // " and the padded " -3.0" make two blanks.
  const KV_StringFormater hz("%7.0f [Hz]", 1000);
  const KV_StringFormater db("%+5.1f [dB]", 1);
  EXPECT_EQ(plot::readoutText(nullptr, nullptr, 1.5, -3.0), "");
  EXPECT_EQ(plot::readoutText(nullptr, &db, 1.5, -3.0), "  -3.0 [dB]");
  EXPECT_EQ(plot::readoutText(&hz, &db, 1.5, -3.0), "   1500 [Hz]  -3.0 [dB]");
  // Outside the plot both values are infinite: nothing but the separating blank.
  EXPECT_EQ(plot::readoutText(&hz, &db, inf, inf), " ");
  EXPECT_EQ(plot::readoutText(&hz, nullptr, inf, inf), "");
}

TEST(PlotGeometry, StringFormaterGivesNothingForInfiniteOrMissingValues) {
  // The number is padded to seven places, so 12.34 becomes three blanks and 12.3. Values that are
  // not finite give an empty text, not "inf" or "nan".
  const KV_StringFormater ms("%7.1f [ms]", 1);
  EXPECT_EQ(ms.format(12.34f), "   12.3 [ms]");
  EXPECT_EQ(ms.format(std::numeric_limits<float>::infinity()), "");
  EXPECT_EQ(ms.format(-std::numeric_limits<float>::infinity()), "");
  EXPECT_EQ(ms.format(std::numeric_limits<float>::quiet_NaN()), "");
}

TEST(PlotGeometry, PointerFrequencySnapsToStepsThatGrowWithTheFrequency) {
  // The step is chosen from the frequency before rounding, and the result is the nearest multiple
  // of that step. For 201 Hz the step is 2 Hz: 100.5 steps round up to 101, giving 202. For 2060
  // Hz it is 50 Hz: 41.2 steps round to 41, giving 2050.
  struct Case {
    double hz, snappedHz;
    const char* why;
  } cases[] = {
      {62.5, 63, "1 Hz steps, halves away from zero"},
      {200.4, 200, "200 Hz itself and below: 1 Hz"},
      {201, 202, "above 200 Hz: 2 Hz steps"},
      {250, 250, "250 Hz on a 2 Hz step"},
      {251, 252, "251 Hz is half a 2 Hz step"},
      {301, 300, "above 300 Hz: 5 Hz steps"},
      {507, 510, "above 500 Hz: 10 Hz"},
      {1010, 1020, "above 1000 Hz: 20 Hz, halves up"},
      {2060, 2050, "above 2000 Hz: 50 Hz"},
      {4960, 4950, "up to 5000 Hz: 50 Hz"},
      {5000, 5000, "5000 Hz itself: 50 Hz"},
      {5040, 5000, "above 5000 Hz: 100 Hz"},
      {23960, 24000, "100 Hz steps at the top"},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(plot::snapFrequencyKHz(c.hz / 1000), c.snappedHz / 1000, 1e-12) << c.why;
}

TEST(PlotGeometry, LevelsRoundToATenthHalvesAwayFromZero) {
  // -0.25 is -2.5 tenths, which rounds to -3 and not to -2. An infinite level stays infinite, so a
  // read-out of it still comes out blank.
  EXPECT_DOUBLE_EQ(plot::roundToTenth(-0.25), -0.3);
  EXPECT_DOUBLE_EQ(plot::roundToTenth(0.25), 0.3);
  EXPECT_DOUBLE_EQ(plot::roundToTenth(-12.34), -12.3);
  EXPECT_TRUE(std::isinf(plot::roundToTenth(inf)));
}

TEST(PlotGeometry, ExportStyleDrawsWhiteCurvesBlackAndTypeTwoBlue) {
  GraphCurve curve;
  curve.colour = juce::Colours::white;
  EXPECT_EQ(plot::lineColour(curve, false), juce::Colours::white);
  // Only white changes to black in the export style; other colours pass through unchanged. Type 2
  // overrides the curve's own colour, but again only for export.
  EXPECT_EQ(plot::lineColour(curve, true), juce::Colour(0xff000000u));
  curve.colour = juce::Colour(0xffff8000u);
  EXPECT_EQ(plot::lineColour(curve, true), juce::Colour(0xffff8000u));
  curve.type = 2;
  EXPECT_EQ(plot::lineColour(curve, true), juce::Colour(0xb20000ffu));
  EXPECT_EQ(plot::lineColour(curve, false), juce::Colour(0xffff8000u));
}

TEST(PlotGeometry, EqualiserMarkersShowTheCurrentAndLinkedCells) {
  // The current cell decides the size, 18 against 12, and the link decides the opacity: 0xcc
  // against 0x80 on screen, 0xe6 against 0xb2 in the export style.
  struct Case {
    bool current, linked, exportStyle;
    float diameter;
    juce::uint32 argb;
  } cases[] = {
      {true, true, false, 18, 0xccffffff},   {false, true, false, 12, 0xccffffff},
      {false, false, false, 12, 0x80ffffff}, {true, false, false, 18, 0x80ffffff},
      {false, true, true, 12, 0xe60000ff},   {true, false, true, 18, 0xb20000ff},
  };
  for (const auto& c : cases) {
    const auto dot = plot::eqMarker(c.current, c.linked, c.exportStyle);
    EXPECT_EQ(dot.diameter, c.diameter);
    EXPECT_EQ(dot.colour, juce::Colour(c.argb)) << c.current << c.linked << c.exportStyle;
  }
  // In both styles the place where a drag began is fainter than the pointer: alpha 0x4c against
  // 0x80 on screen, 0x80 against 0xb2 for export.
  EXPECT_EQ(plot::dragOrigin(false).colour, juce::Colour(0x4cffffffu));
  EXPECT_EQ(plot::dragOrigin(true).colour, juce::Colour(0x800000ffu));
  EXPECT_EQ(plot::dragPointer(false).colour, juce::Colour(0x80ffffffu));
  EXPECT_EQ(plot::dragPointer(true).colour, juce::Colour(0xb20000ffu));
}

// Plot area (24, 5, 364, 271), bottom edge 276; three records, one of them a
// marker series; legend font 12 and sample lines of 20 pixels.
const juce::Rectangle<int> legendArea(24, 5, 364, 271);

TEST(PlotGeometry, LegendEntriesSitWhereTheFlagsPutThem) {
  // The flags add a vertical place (1 top, 2 middle, 4 bottom) to a horizontal one (8 left, 16
  // right, 32 centre), so 20 is bottom right. There row 0 has its box at 276 - 5 - 12 = 259 and
  // its line at half the text height, 265. The line ends 5 pixels inside the right edge, 388, and
  // the text stops 3 pixels before the line.
  struct Case {
    int flags, row;
    juce::Rectangle<int> textBox;
    float lineStart, lineEnd, lineY;
    bool rightAligned;
  } cases[] = {
      // bottom right (the default): upwards from 5 pixels above the bottom edge
      {20, 0, {24, 259, 336, 12}, 363, 383, 265, true},
      {20, 1, {24, 247, 336, 12}, 363, 383, 253, true},
      // top left: the last record lowest, the first at top + 3
      {9, 0, {52, 20, 336, 12}, 29, 49, 26, false},
      {9, 1, {52, 8, 336, 12}, 29, 49, 14, false},
      // middle centre: 0.35 of the bottom edge lower, beside 0.8 of the plot's middle
      {34, 0, {164, 116, 336, 12}, 139.8f, 159.8f, 122, false},
      // middle left and bottom centre
      {10, 1, {52, 104, 336, 12}, 29, 49, 110, false},
      {36, 0, {164, 259, 336, 12}, 139.8f, 159.8f, 265, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " row " << c.row);
    // Three records less one marker series leave two legend rows. At the top left, row 1 sits at 5
    // + 3 = 8 and row 0 one text height lower, at 20.
    const auto entry = plot::legendEntry(c.flags, legendArea, c.row, 3, 1, 12.0f, 20);
    EXPECT_EQ(entry.textBox, c.textBox);
    EXPECT_NEAR(entry.sample.getStartX(), c.lineStart, 1e-4);
    EXPECT_NEAR(entry.sample.getEndX(), c.lineEnd, 1e-4);
    EXPECT_EQ(entry.sample.getStartY(), c.lineY);
    EXPECT_EQ(entry.sample.getEndY(), c.lineY);
    EXPECT_EQ(entry.justification.testFlags(juce::Justification::right), c.rightAligned);
  }
}

TEST(PlotGeometry, LegendListsTheRecordsInListOrderFromTopToBottom) {
  // Rows count from the last record, so each further row is one text height higher.
  for (int flags : {9, 17, 33, 10, 18, 34, 12, 20, 36}) {
    for (int row = 0; row < 4; ++row) {
      // Six records with one marker series give rows 0 to 4, so row + 1 stays within the legend. A
      // font of 12.5 takes whole rows of 13 pixels, which keeps neighbouring boxes from
      // overlapping.
      const auto lower = plot::legendEntry(flags, legendArea, row, 6, 1, 12.5f, 20);
      const auto upper = plot::legendEntry(flags, legendArea, row + 1, 6, 1, 12.5f, 20);
      EXPECT_EQ(lower.textBox.getY() - upper.textBox.getY(), 13) << flags;
      EXPECT_EQ(upper.textBox.getHeight(), 13);
    }
  }
}

}  // namespace
