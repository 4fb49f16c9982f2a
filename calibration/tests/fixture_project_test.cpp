// The fixture project the build measured: it opens, and what the
// calibration library finds in it is the truth of the room it was measured
// in.

#include <cmath>

#include "cal.h"
#include "project_rig.h"

namespace {

class FixtureProject : public ProjectRig {};

TEST_F(FixtureProject, OpensWithTheRoomsDelaysGainsAndPolarities) {
  connectProgram();
  openFixture();
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  const CALProgramState& state = programState();
  const MeasurementSettings& m = state.live.measurement;
  ASSERT_EQ(m.nchan_mic, fixture::kPositions);
  ASSERT_EQ(m.nchan_spk, fixture::kLoudspeakers);
  EXPECT_EQ(m.sfreq_Hz, 48000.0f);
  EXPECT_EQ(state.measurementData.size(),
            size_t{fixture::kPositions} * fixture::kLoudspeakers * fixture::kSegment);

  const CalBuffers* buffers = cal_main_buffers();
  ASSERT_TRUE(buffers->calibrated);
  const sim::SceneTruth& truth = fixture::responses().truth;
  for (int d = 0; d < fixture::kPositions; ++d) {
    for (int s = 1; s < fixture::kLoudspeakers; ++s) {
      if (s == fixture::kSubwoofer) continue;
      SCOPED_TRACE(testing::Message() << "position " << d << ", loudspeaker " << s);
      const sim::PathTruth expected = truth.relative(d, s, d, 0);
      EXPECT_NEAR(buffers->delay[d][s] * 1000.0 / 48000.0, expected.delay_ms, 0.05);
      EXPECT_NEAR(20.0 * std::log10(buffers->gain_ratio[d][s]), expected.gain_db, 0.5);
      EXPECT_EQ(buffers->inverted[d][s] != 0, expected.inverted);
    }
  }
}

}  // namespace
