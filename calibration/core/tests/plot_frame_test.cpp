// The frame of the frequency views: grids, tick labels, levels, smoothing,
// options, the overlay's level, dB conversion and curve styles.

#include "plot_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cal.h"

namespace {

// One row of the level grid table. The step is expected from the range yMax - yMin, while the
// ticks also depend on where the two bounds lie.
struct GridCase {
  const char* label;
  float yMax, yMin;
  float step;
  std::vector<double> ticks;  // all of them, or the first and last when more
  int count;
};

// Builds the expected ticks by repeated addition. The slack of 1e-9 keeps the last value when
// rounding has carried the sum slightly past it; steps(2, 36, 2) gives 18 values. The step has to
// be positive or the loop does not end.
std::vector<double> steps(double first, double last, double step) {
  std::vector<double> v;
  for (double t = first; t <= last + 1e-9; t += step) v.push_back(t);
  return v;
}

// A step qualifies when range / step is strictly above seven. 14 dB in steps of 2 gives exactly 7,
// so the step falls to 1; 15 dB gives 7.5 and keeps 2. Bounds are rounded towards zero to a
// multiple of the step, so 37 to 3 runs from 2 to 36, which is (36 - 2) / 2 + 1 = 18 ticks.
TEST(PlotFrame, LevelGridTakesTheLargestStepThatLeavesMoreThanSevenAndStartsNearZero) {
  const GridCase cases[] = {
      {"60 dB", 0, -60, 5, steps(-60, 0, 5), 13},
      {"0 to -30", 0, -30, 2, steps(-30, 0, 2), 16},
      {"37 to 3, rounded towards zero", 37, 3, 2, steps(2, 36, 2), 18},
      {"150 dB", 10, -140, 20, steps(-140, 0, 20), 8},
      {"14 dB", 88, 74, 1, steps(74, 88, 1), 15},
      {"15 dB, 73 rounded towards zero to 72", 88, 73, 2, steps(72, 88, 2), 9},
      {"a range below zero starts at its top's step", -10, -40, 2, steps(-40, -10, 2), 16},
      {"inverted bounds give one tick", -30, 0, 1, {-30}, 1},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(levelGridStep(c.yMax - c.yMin), c.step);
    double ticks[PLOT_TICKS_MAX];
    const int count = levelGridTicks(c.yMax, c.yMin, ticks);
    // Both sizes are asserted, not just expected, because the loop below indexes the filled part
    // of ticks and the row's vector with the same i. A row therefore has to list as many ticks as
    // its count says.
    ASSERT_EQ(count, c.count);
    ASSERT_EQ(c.ticks.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_DOUBLE_EQ(ticks[i], c.ticks[static_cast<size_t>(i)]);
  }
}

TEST(PlotFrame, LevelGridStopsAtOneHundredTicksAndDrawsNoneForBoundsThatAreNotNumbers) {
  // The extra element past the limit holds a known value; if it still reads 12345 afterwards, the
  // function stopped writing at PLOT_TICKS_MAX.
  double ticks[PLOT_TICKS_MAX + 1];
  ticks[PLOT_TICKS_MAX] = 12345.0;
  // 5000 dB in 20 dB steps would be 251 ticks: the first hundred are kept.
  EXPECT_EQ(levelGridTicks(0.0f, -5000.0f, ticks), PLOT_TICKS_MAX);
  EXPECT_EQ(ticks[0], -5000.0);
  EXPECT_EQ(ticks[99], -5000.0 + 99 * 20.0);
  EXPECT_EQ(ticks[PLOT_TICKS_MAX], 12345.0);
  // Each bound is a finite float, but their difference of 6e38 is above the largest float, about
  // 3.4e38. The grid still has to end at the limit instead of looping on or returning nothing.
  EXPECT_EQ(levelGridTicks(3e38f, -3e38f, ticks), PLOT_TICKS_MAX);
  EXPECT_EQ(levelGridTicks(std::numeric_limits<float>::quiet_NaN(), -30.0f, ticks), 0);
  EXPECT_EQ(levelGridTicks(0.0f, -std::numeric_limits<float>::infinity(), ticks), 0);
}

TEST(PlotFrame, FrequencyTickLabelsFollowTheViewWidth) {
  bool labels[PLOT_FREQUENCY_TICKS];
  // False means that no label had to be dropped; the array is filled in that case too.
  EXPECT_FALSE(frequencyTickLabels(1000, labels));
  for (bool label : labels) EXPECT_TRUE(label);

  // Collects the frequencies whose label is switched off at a given width. It reuses the labels
  // array of the test, so each call has to overwrite every element, including those cleared by the
  // call before.
  auto unlabelled = [&](int width) {
    std::vector<double> kHz;
    EXPECT_TRUE(frequencyTickLabels(width, labels));
    for (int i = 0; i < PLOT_FREQUENCY_TICKS; ++i)
      if (!labels[i]) kHz.push_back(kFrequencyTicksKHz[i]);
    return kHz;
  };
  EXPECT_EQ(unlabelled(999), (std::vector<double>{0.07, 0.09}));
  EXPECT_EQ(unlabelled(800), (std::vector<double>{0.07, 0.09}));
  EXPECT_EQ(unlabelled(750), (std::vector<double>{0.07, 0.09}));
  // Between 750 and 700 the set grows from two dropped labels to twelve. Width 0 below stays at
  // the same twelve, so the narrowest view still has labels.
  EXPECT_EQ(unlabelled(700), (std::vector<double>{0.03, 0.05, 0.07, 0.09, 0.3, 0.5, 0.7, 0.9, 3, 5, 7, 9}));
  EXPECT_EQ(unlabelled(0).size(), 12u);
  EXPECT_EQ(kFrequencyTicksKHz[0], 0.02);
  EXPECT_EQ(kFrequencyTicksKHz[PLOT_FREQUENCY_TICKS - 1], 20.0);
}

TEST(PlotFrame, LevelsMoveToTheSplOffsetWithSplOn) {
  MainSettings main{};
  MeasurementSettings measurement{};
  main.max_dB = 0;
  main.range_dB = 40;
  main.normalize_dB = 0;
  measurement.spl_calibrator = 94;
  measurement.mic_calibrator[0] = 0;
  measurement.mic_calibrator[1] = 50;  // only the first position counts

  PlotLevels levels = plotLevels(main, measurement);
  EXPECT_EQ(levels.top_dB, 0);
  EXPECT_EQ(levels.bottom_dB, -40);
  EXPECT_EQ(levels.reference_dB, 0);

  main.spl = 1;
  levels = plotLevels(main, measurement);
  // The offset is 94 - 0 - 6 = 88. With normalize_dB at 0 the top becomes 0 + 88 and the bottom
  // lies range_dB below it, 88 - 40 = 48.
  EXPECT_EQ(levels.top_dB, 88);
  EXPECT_EQ(levels.reference_dB, 88);
  EXPECT_EQ(levels.bottom_dB, 48);

  main.max_dB = 5;
  main.normalize_dB = -10;
  measurement.mic_calibrator[0] = 2;
  levels = plotLevels(main, measurement);
  EXPECT_EQ(levels.reference_dB, 86);     // 94 - 2 - 6
  EXPECT_EQ(levels.top_dB, 5 + 86 + 10);  // max + (offset - normalize)
  EXPECT_STREQ(levelAxisTitle(true), "SPL [dB]");
  EXPECT_STREQ(levelAxisTitle(false), "gain [dB]");
}

// Smoothing values outside 0 to 5, here 6 and -1, fall back to the pair of 0. The option flags are
// combined by OR with the bits the caller passes for bass management: 0x600 | 0xA00 is 0xE00,
// since both contain 0x200, where an addition would give 0x1000.
TEST(PlotFrame, SmoothingPairsAndOptionFlags) {
  const struct {
    int32_t smoothing;
    float fraction, points;
  } pairs[] = {{0, 1, 12},  {1, 3, 12},    {2, 6, 18}, {3, 12, 24},
               {4, 18, 36}, {5, 100, 200}, {6, 1, 12}, {-1, 1, 12}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.smoothing);
    EXPECT_EQ(smoothingPair(p.smoothing).fraction, p.fraction);
    EXPECT_EQ(smoothingPair(p.smoothing).pointsPerOctave, p.points);
  }

  const struct {
    const char* label;
    int trim, eq, tc, bmxo;
    int32_t bassBits, options;
  } flags[] = {
      {"nothing", 0, 0, 0, 0, 0, 0},
      {"trims", 1, 0, 0, 0, 0, 0x100},
      {"equaliser", 0, 1, 0, 0, 0, 0x40},
      {"tone control", 0, 0, 1, 0, 0, 0x80},
      {"crossovers in plots", 0, 0, 0, 1, 0, 0xA00},
      {"the Detail view's bass management", 1, 1, 1, 0, 0x200, 0x3C0},
      {"the Overview's bass management", 0, 0, 0, 1, 0x600, 0xE00},
  };
  for (const auto& f : flags) {
    SCOPED_TRACE(f.label);
    // Fresh zeroed records for each row, so a flag set by one row cannot leak into the next.
    DspParams mixer{};
    MainSettings main{};
    mixer.apply_trim = f.trim;
    mixer.apply_eq = f.eq;
    mixer.apply_tc = f.tc;
    main.apply_bm_xo = f.bmxo;
    EXPECT_EQ(plotOptions(mixer, main, f.bassBits), f.options);
  }
  EXPECT_EQ(CAL_PLOT_APPLY_TRIM | CAL_PLOT_APPLY_EQ | CAL_PLOT_APPLY_TONE, 0x1C0);
}

// The offset is the larger of top - max(peak, 4) - range / 10 and top - range / 2. With top 0,
// range 30 and a peak of 20 the first term is -23, so the second, -15, decides and the overlay
// does not sink below the middle of the plot.
TEST(PlotFrame, OverlayOffsetTakesAtLeastFourAsThePeak) {
  const struct {
    const char* label;
    float top, range;
    std::vector<float> response;
    float offset;
  } cases[] = {
      {"peak below 4", 0, 30, {0.5f, 2.0f, 1.0f}, -7},  // max(0 - 4 - 3, 0 - 15)
      {"no values", 10, 40, {}, 2},                     // max(10 - 4 - 4, 10 - 20)
      {"a larger peak", 0, 30, {0.5f, 9.0f}, -12},      // max(0 - 9 - 3, -15)
      {"a peak that reaches the half range", 0, 30, {20.0f}, -15},
      {"negative gains count as 0", 0, 100, {-3.0f}, -14},  // max(0 - 4 - 10, -50)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FLOAT_EQ(eqOverlayOffsetDb(c.top, c.range, c.response.data(), static_cast<int>(c.response.size())),
                    c.offset);
  }
}

TEST(PlotFrame, MarkersSkipOffAndSecondSections) {
  // Holds the types for which eqCellHasMarker returns false, gathered over every type from 0 to
  // 36, so a change to any one of them alters the list.
  std::vector<int32_t> marked;
  for (int32_t type = 0; type <= 36; ++type)
    if (!eqCellHasMarker(type)) marked.push_back(type);
  EXPECT_EQ(marked, (std::vector<int32_t>{0, 10, 12, 15, 17, 21, 23, 25, 29, 31, 33}));
}

// The conversion works in place as 10 * log10(v): 100 becomes 20 and 0.001 becomes -30. Zero,
// negative values and 1e-30, which would be -300, all end at the floor of -200. NaN has to stay
// NaN, so a clamp that turns it into the floor would fail here.
TEST(PlotFrame, DecibelsOfPowerValuesWithAFloor) {
  std::vector<float> v = {1.0f, 100.0f, 0.001f, 0.0f, -5.0f, 1e-30f, std::nanf("")};
  powerToDecibels(v.data(), static_cast<int>(v.size()));
  EXPECT_FLOAT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], 20.0f);
  EXPECT_FLOAT_EQ(v[2], -30.0f);
  EXPECT_FLOAT_EQ(v[3], -200.0f);
  EXPECT_FLOAT_EQ(v[4], -200.0f);
  EXPECT_FLOAT_EQ(v[5], -200.0f);
  EXPECT_TRUE(std::isnan(v[6]));
}

TEST(PlotFrame, CurveStylesByKind) {
  CurveStyler overview;
  // The order matters because the styler keeps a position in the palette. Kind 0 advances it:
  // white, red, then green. Kind 5 repeats the colour of the latest kind 0 curve, red, without
  // advancing, so the kind 0 that follows still gets green.
  const int32_t kinds[] = {2, 1, 0, 0, 5, 3, 0, 4, 6, 7, 8, 9};
  const CurveStyle expected[] = {{0x80ffffff, 6}, {0x800000ff, 6}, {0xffffffff, 2}, {0xffff0000, 2},
                                 {0xffff0000, 2}, {0x80ffff00, 8}, {0xff00ff00, 2}, {0x80ff4500, 8},
                                 {0xccffffff, 4}, {0x4cffff00, 8}, {0x4cff4500, 8}, {0xff0000ff, 2}};
  for (size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(i);
    const CurveStyle style = overview.next(kinds[i]);
    EXPECT_EQ(style.argb, expected[i].argb);
    EXPECT_EQ(style.width, expected[i].width);
  }

  // The palette repeats after sixteen measured curves; the Detail table
  // styles kinds 7 and 8 like them.
  CurveStyler detail(true);
  // Kinds 0 and 7 alternate and both have to advance the same position. After these sixteen calls
  // the next one, with kind 8, wraps round to the first entry, white.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(detail.next(i % 2 ? 7 : 0).argb, kCurvePalette[i]);
  EXPECT_EQ(detail.next(8).argb, 0xffffffffu);
  EXPECT_EQ(CurveStyler().next(5).argb, kCurvePalette[15]);  // before any measured curve
}

}  // namespace
