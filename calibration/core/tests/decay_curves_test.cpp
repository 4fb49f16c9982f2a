// The Decay view's slice table, legends and normalisation.

#include "decay_curves.h"

#include <gtest/gtest.h>

namespace {

TEST(DecayCurves, SliceStartsAndLegends) {
  // Row 2 is the 500 ms range; its seven starts are 0, 20, 50, 100, 150, 200 and 300 ms.
  const int32_t* starts = kDecaySliceStartMs[decayRangeIndex(2)];
  const char* legends[] = {"0 - 500 ms",   "20 - 500 ms",  "50 - 500 ms", "100 - 500 ms",
                           "150 - 500 ms", "200 - 500 ms", "300 - 500 ms"};
  for (int m = 0; m < DECAY_SLICES; ++m)
    EXPECT_EQ(decaySliceLegend(0.0f + static_cast<float>(starts[m]), 500.0f), legends[m]) << m;
  EXPECT_EQ(directSoundLegend(0.0f, 3.0f), "0 - 3 ms (direct)");
  // Times are cut towards zero, not rounded: 2.7 gives 2, and -0.5 gives 0 without a minus sign.
  EXPECT_EQ(directSoundLegend(-0.5f, 2.7f), "0 - 2 ms (direct)");
  // 1e12 does not fit a 32-bit integer, and converting such a float is undefined in C++, so the
  // legend holds it at 2000000000.
  EXPECT_EQ(directSoundLegend(-1.5f, 1e12f), "-1 - 2000000000 ms (direct)");
  EXPECT_EQ(kDecaySliceStartMs[5][6], 1000);
  EXPECT_STREQ(kDecayRangeNames[5], "1000 ms");
}

TEST(DecayCurves, RangeIndexFromAFileIsHeldToTheTable) {
  EXPECT_EQ(decayRangeIndex(-1), 0);
  EXPECT_EQ(decayRangeIndex(3), 3);
  // The table has rows 0 to 5, so 6 is the first index past its end.
  EXPECT_EQ(decayRangeIndex(6), 5);
  EXPECT_EQ(decayRangeIndex(1 << 30), 5);
}

TEST(DecayCurves, LevelsTakeTheBlocksTopAndSpan) {
  ProjectState live{};
  // The main block's values would give 10 and -50; the expected 2 and 2 - 50 = -48 can come only
  // from the waterfall block.
  live.main.max_dB = 10.0f;
  live.main.range_dB = 60.0f;
  live.waterfall.max_dB = 2.0f;
  live.waterfall.range_dB = 50.0f;
  const PlotLevels levels = decayLevels(live);
  EXPECT_EQ(levels.top_dB, 2.0f);
  EXPECT_EQ(levels.bottom_dB, -48.0f);
}

class DecayNormalisation : public testing::Test {
 protected:
  // Markers, the equaliser response, the direct sound and seven slices of
  // two points each: curve c holds (c, 10 c).
  DecayNormalisation() {
    // The order of these calls fixes the indices the tests use: 0 markers, 1 response, 2 direct
    // sound, 3 to 9 the slices.
    curves.add(CURVE_EQ_MARKERS, "", 2);
    curves.add(CURVE_EQ_RESPONSE, "EQ", 2);
    // The <= is deliberate: one pass for the direct sound and one for each slice.
    for (int m = 0; m <= DECAY_SLICES; ++m) curves.add(CURVE_MEASURED, "", 2);
    for (int c = 0; c < curves.size(); ++c) {
      curves[c].values[0] = static_cast<float>(c);
      curves[c].values[1] = static_cast<float>(10 * c);
    }
  }
  FrequencyCurves curves{DECAY_CURVES_MAX};
};

TEST_F(DecayNormalisation, WithTheEqualiserTheFirstSliceIsTheReference) {
  normaliseDecay(curves, 2, true);
  EXPECT_EQ(curves[0].values[1], 0.0f);  // markers and response untouched
  EXPECT_EQ(curves[1].values[1], 10.0f);
  EXPECT_EQ(curves[2].values[0], -1.0f);  // direct sound against slice 1
  EXPECT_EQ(curves[3].values[0], 0.0f);
  EXPECT_EQ(curves[3].values[1], 0.0f);
  // Curve 9 less curve 3 is 9 - 3 = 6, and 90 - 30 = 60 at the second point. Were the reference
  // zeroed before the later slices were done, they would keep their 9 and 90.
  EXPECT_EQ(curves[9].values[0], 6.0f);
  EXPECT_EQ(curves[9].values[1], 60.0f);
}

TEST_F(DecayNormalisation, WithoutItTheDirectSoundIsTheReference) {
  normaliseDecay(curves, 2, false);
  // Curve 2 is now the reference, so the first slice keeps a difference: 30 - 20 = 10 at its
  // second point.
  EXPECT_EQ(curves[2].values[0], 0.0f);
  EXPECT_EQ(curves[2].values[1], 0.0f);
  EXPECT_EQ(curves[3].values[1], 10.0f);
  EXPECT_EQ(curves[9].values[0], 7.0f);
  // The equaliser response stays as it was in this mode too.
  EXPECT_EQ(curves[1].values[1], 10.0f);
}

}  // namespace
