// The verification measurement's arithmetic: which loudspeakers sound and
// the axis smoothing.

#include "verification_curves.h"

#include <gtest/gtest.h>

namespace {

// Loudspeaker 2 is in its own copy mask but is also the source, so it keeps sounding. Loudspeaker
// 3 is only a copy and 4 is a subwoofer, so both get gain 0, but only with bass management on.
TEST(VerificationCurves, BassManagementSilencesSubwoofersAndCopies) {
  MeasurementSettings m{};
  m.nchan_spk = 5;
  m.subs = 1u << 4;
  m.ch_cp_src[2] = 2;
  m.ch_cp[2] = (1u << 2) | (1u << 3);
  const float managed[] = {1, 1, 1, 0, 0};
  for (int s = 0; s < 5; ++s) {
    EXPECT_EQ(verificationExcitationGain(m, s, false), 1.0f) << s;
    EXPECT_EQ(verificationExcitationGain(m, s, true), managed[s]) << s;
  }
}

// Values outside 1 to 5, negative ones included, give the same axis as 0.
TEST(VerificationCurves, SmoothingChoosesTheAxis) {
  const struct {
    int32_t smoothing;
    float resolution, density;
  } rows[] = {{0, 1, 12},    {1, 3, 12}, {2, 6, 18}, {3, 12, 24}, {4, 18, 36},
              {5, 100, 200}, {6, 1, 12}, {7, 1, 12}, {-1, 1, 12}};
  for (const auto& row : rows) {
    const AxisSmoothing axis = verificationAxisSmoothing(row.smoothing);
    EXPECT_EQ(axis.resolution, row.resolution) << row.smoothing;
    EXPECT_EQ(axis.density, row.density) << row.smoothing;
  }
}

}  // namespace
