// The Detail view's curves from responses written into the calibration
// library: one per ticked position, the power mean over the included ones,
// the overlay, and nothing without a current loudspeaker.

#include "detail_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "view_pair.h"

namespace {

// Loudspeaker 1 at position m sounds at gain (m + 1) / 4.
class DetailCurves : public testing::Test {
 protected:
  DetailCurves() : pair(3, 2) {
    for (int m = 0; m < 3; ++m) pair.addImpulse(m, 1, 24 * m, (m + 1) / 4.0f);
    pair.project.main.spk_select = 1;
  }
  viewtest::ViewPair pair;
  FrequencyCurves curves{DETAIL_CURVES_MAX};
};

TEST_F(DetailCurves, OneCurvePerTickedPositionAndThePowerMeanOverTheIncludedOnes) {
  ProjectState& p = pair.project;
  p.detail.mic_plot = 0b111;
  ASSERT_FALSE(computeDetail(p, curves).failure);
  ASSERT_EQ(curves.size(), 3);
  std::vector<std::vector<float>> positions;
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(curves[m].name, "P" + std::to_string(m));
    EXPECT_EQ(curves[m].kind, CURVE_MEASURED);
    positions.emplace_back(curves[m].values, curves[m].values + curves[m].count);
  }

  // Positions 0 and 2 drawn, position 1 excluded on the Tuning page but
  // ticked before: "Mic Power Mean" is still over mic_include.
  p.detail.mic_plot = 0b101;
  p.detail.mic_mean_plot = 1;
  p.main.mic_include = 0b011;
  ASSERT_FALSE(computeDetail(p, curves).failure);
  ASSERT_EQ(curves.size(), 3);
  EXPECT_EQ(curves[0].name, "P0");
  EXPECT_EQ(curves[1].name, "P2");
  EXPECT_EQ(curves[2].name, "Mic Power Mean");
  EXPECT_EQ(curves[2].kind, CURVE_MEAN);
  for (int i = 0; i < curves[2].count; ++i) {
    const double mean = (std::pow(10.0, positions[0][i] / 10.0) + std::pow(10.0, positions[1][i] / 10.0)) / 2;
    ASSERT_NEAR(curves[2].values[i], 10.0 * std::log10(mean), 1e-3) << i;
  }
}

TEST_F(DetailCurves, NothingWithoutACurrentLoudspeakerTheLibraryHolds) {
  ProjectState& p = pair.project;
  p.detail.mic_plot = 0b111;
  p.detail.mic_mean_plot = p.detail.eq_plot = 1;
  for (int32_t speaker : {-1, 2, 16, 64}) {
    p.main.spk_select = speaker;
    curves.add(CURVE_MEASURED, "left over", 10);
    const DetailResult result = computeDetail(p, curves);
    EXPECT_FALSE(result.failure);
    EXPECT_FALSE(result.overlay);
    EXPECT_EQ(curves.size(), 0) << speaker;
  }
  // Positions the library does not hold are left out.
  p.main.spk_select = 1;
  p.detail.mic_plot = (uint64_t{1} << 40) | 0b10;
  p.detail.mic_mean_plot = p.detail.eq_plot = 0;
  ASSERT_FALSE(computeDetail(p, curves).failure);
  ASSERT_EQ(curves.size(), 1);
  EXPECT_EQ(curves[0].name, "P1");
}

TEST(DetailCurvesAll, ThirtyTwoPositionsTheMeanAndTheOverlayFitTheRecords) {
  viewtest::ViewPair pair(CAL_MAX_MIC, 1, 0, 48000.0f, 0.7f, 100.0f);
  for (int m = 0; m < CAL_MAX_MIC; ++m) pair.addImpulse(m, 0, m, 0.5f);
  ProjectState& p = pair.project;
  p.main.spk_select = 0;
  p.detail.mic_plot = ~uint64_t{0};
  p.detail.mic_mean_plot = p.detail.eq_plot = 1;
  p.dsp.eq_cells[0][0] = {5, 1000.0f, 3.0f, 1.0f};
  ASSERT_EQ(
      cal_updateparams(0, 0, p.dsp.eq_cells[0][0], 0, 0, 0, 0, 0, 0, CalXover{0, 2, 100.0f, 0, 0, 0, 0}),
      CAL_OK);
  FrequencyCurves curves(DETAIL_CURVES_MAX);
  const DetailResult result = computeDetail(p, curves);
  ASSERT_FALSE(result.failure);
  ASSERT_EQ(curves.size(), 35);
  EXPECT_EQ(curves[0].kind, CURVE_EQ_MARKERS);
  EXPECT_EQ(curves[1].name, "EQ");
  EXPECT_EQ(curves[2].name, "P0");
  EXPECT_EQ(curves[33].name, "P31");
  EXPECT_EQ(curves[34].name, "Mic Power Mean");
}

}  // namespace
