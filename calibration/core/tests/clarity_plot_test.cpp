// What the Clarity view draws of the analysis: band items, the curves in dB
// and linear, and the level grid.

#include "clarity_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

TEST(ClarityPlot, BandItemsCarryTheirLevelToOneDecimal) {
  // Each band name is padded to four characters, so "Low" takes two spaces and the levels line up
  // in the list.
  EXPECT_EQ(clarityBandItem(0, -3.04f), "Bass (st att -3.0 dB)");
  EXPECT_EQ(clarityBandItem(1, 0.0f), "Low  (st att 0.0 dB)");
  EXPECT_EQ(clarityBandItem(2, -12.36f), "Mid  (st att -12.4 dB)");
  // 1.25 is exact in binary and so a true tie. The expected 1.2 is printf rounding to the even
  // digit; rounding halves away from zero would give 1.3.
  EXPECT_EQ(clarityBandItem(3, 1.25f), "High (st att 1.2 dB)");
}

class ClarityPlotCurves : public testing::Test {
 protected:
  ClarityPlotCurves() {
    curves->blocks = 4;
    // One block is 512 samples at 48 samples per millisecond, about 10.67 ms.
    curves->block_ms = 512 / 48.0f;
    const float room[] = {0.0f, -6.0f, -12.0f, -18.0f};
    const float negative[] = {-80.0f, -20.0f, -6.0f, -100.0f};  // 0.0001, 0.1, 0.5, 0.00001
    // Three curves share the room values, while withClarity lies 1 dB lower (-1, -7, -13, -19), so
    // a test can tell the processed response from the others.
    for (int i = 0; i < 4; ++i) {
      curves->roomResponse[i] = curves->schroeder[i] = curves->roomModel[i] = room[i];
      curves->withClarity[i] = room[i] - 1.0f;
      curves->negativeWithClarity[i] = negative[i];
    }
  }
  std::unique_ptr<ClarityCurves> curves = std::make_unique<ClarityCurves>();
  ClarityPlot plot;
};

TEST_F(ClarityPlotCurves, DecibelsShowFiveCurvesDownToTheRange) {
  buildClarityPlot(*curves, false, -60.0f, plot);
  EXPECT_EQ(plot.points, 4);
  EXPECT_EQ(plot.shown, 5);
  EXPECT_EQ(plot.yMax, 0.0f);
  EXPECT_EQ(plot.yMin, -60.0f);
  // Block i is drawn at its start: 0, 10.67, 21.33 and 32 ms.
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(plot.time_ms[i], i * 512 / 48.0f) << "block " << i;
  EXPECT_EQ(plot.values[0], (std::vector<float>{0.0f, -6.0f, -12.0f, -18.0f}));
  // The negative curve is the fifth one and is drawn only in dB; the linear plot shows four and
  // folds it into the processed response.
  EXPECT_EQ(plot.values[4][1], -20.0f);
}

TEST_F(ClarityPlotCurves, LinearDrawsTheProcessedResponseSignedAndSpansAtLeastMinusPointFour) {
  buildClarityPlot(*curves, true, -60.0f, plot);
  EXPECT_EQ(plot.shown, 4);
  EXPECT_EQ(plot.yMax, 1.0f);
  EXPECT_NEAR(plot.values[0][1], std::pow(10.0, -6.0 / 20.0), 1e-6);
  // Where the negative curve exceeds 0.001 the processed response is its
  // negation: blocks 1 and 2; 0.0001 and 0.00001 leave it as it was.
  EXPECT_NEAR(plot.values[3][0], std::pow(10.0, -1.0 / 20.0), 1e-6);
  // -20 dB is 0.1, above 0.001, so -0.1 replaces the 0.447 that withClarity's -7 dB would give.
  EXPECT_NEAR(plot.values[3][1], -0.1, 1e-6);
  EXPECT_NEAR(plot.values[3][2], -std::pow(10.0, -6.0 / 20.0), 1e-6);
  EXPECT_NEAR(plot.values[3][3], std::pow(10.0, -19.0 / 20.0), 1e-6);
  // The lowest drawn value, about -0.501 at block 2, lies below -0.4 and therefore sets the lower
  // end.
  EXPECT_NEAR(plot.yMin, -std::pow(10.0, -6.0 / 20.0), 1e-6);

  // -40 dB is 0.01, still above 0.001, so block 2 stays negative. The lowest value is now block
  // 1's -0.1, and the lower end stops at -0.4.
  curves->negativeWithClarity[2] = -40.0f;
  buildClarityPlot(*curves, true, -60.0f, plot);
  EXPECT_EQ(plot.yMin, -0.4f);
}

TEST_F(ClarityPlotCurves, FewerThanTwoBlocksDrawNothing) {
  // The vectors must be empty as well as the count zero, for code that goes by their size.
  for (int blocks : {0, 1}) {
    curves->blocks = blocks;
    buildClarityPlot(*curves, true, -60.0f, plot);
    EXPECT_EQ(plot.points, 0);
    EXPECT_TRUE(plot.time_ms.empty());
    for (const std::vector<float>& values : plot.values) EXPECT_TRUE(values.empty());
  }
}

TEST(ClarityPlot, LevelGrid) {
  struct Case {
    const char* label;
    float yMax, yMin, step;
    int count;
    double first;
  };
  // Counts include both ends: 60 / 5 + 1 = 13 and 1.4 / 0.2 + 1 = 8. Ticks ascend from yMin to
  // yMax.
  const Case cases[] = {{"dB down to -60: 5 dB steps", 0.0f, -60.0f, 5.0f, 13, -60.0},
                        {"dB down to -40", 0.0f, -40.0f, 5.0f, 9, -40.0},
                        {"linear -0.4 to 1: 0.2 steps", 1.0f, -0.4f, 0.2f, 8, -0.4},
                        {"span of 8: 1 dB steps", 0.0f, -8.0f, 1.0f, 9, -8.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(clarityLevelStep(c.yMax - c.yMin), c.step);
    double ticks[PLOT_TICKS_MAX];
    // This must be an ASSERT, because the count indexes ticks below.
    ASSERT_EQ(clarityLevelTicks(c.yMax, c.yMin, ticks), c.count);
    EXPECT_NEAR(ticks[0], c.first, 1e-5);
    EXPECT_NEAR(ticks[c.count - 1], c.yMax, 1e-5);
  }
  double ticks[PLOT_TICKS_MAX];
  // A huge span must stop at the array's size instead of writing past it.
  EXPECT_EQ(clarityLevelTicks(0.0f, -1e30f, ticks), PLOT_TICKS_MAX);
}

}  // namespace
