#include "eq_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A project of four loudspeakers with ten cells each.
class EqCells : public testing::Test {
 protected:
  void SetUp() override {
    live.measurement.nchan_spk = 4;
    live.dsp.neq = 10;
    const char* names[] = {"FL", "FR", "SUB", "C"};
    for (int ch = 0; ch < 4; ++ch) std::strcpy(live.measurement.names_spk[ch], names[ch]);
    working = live.dsp;
  }

  void put(int channel, int cell, EqCell value, int32_t group = 0) {
    live.dsp.eq_cells[channel][cell] = value;
    live.dsp.eq_grps[channel][cell] = group;
    working = live.dsp;
  }

  std::unique_ptr<ProjectState> state = std::make_unique<ProjectState>();
  ProjectState& live = *state;
  DspParams working{};
};

std::string title(const ProjectState& state, int channel, int cell, size_t size = 256) {
  std::string buffer(size, 'x');
  return eqCellTitle(state, channel, cell, buffer.data(), size) ? std::string(buffer.c_str()) : "(none)";
}

TEST_F(EqCells, TitleNamesTheTypeAndEveryLinkedLoudspeaker) {
  put(0, 0, {5, 1000, 3, 2}, 7);
  put(1, 4, {5, 1000, 3, 2}, 7);
  put(2, 1, {5, 1000, 3, 2}, 7);
  put(3, 2, {5, 200, 0, 1});
  EXPECT_EQ(title(live, 1, 4), "Bell FL FR SUB");
  EXPECT_EQ(title(live, 3, 2), "Bell C");
  EXPECT_EQ(title(live, 3, 3), "(none)");   // Off
  EXPECT_EQ(title(live, 3, -1), "(none)");  // no cell
  EXPECT_EQ(title(live, -1, 0), "(none)");  // no loudspeaker
  live.dsp.eq_cells[3][2].type = 37;        // not a type
  EXPECT_EQ(title(live, 3, 2), "(none)");
}

TEST_F(EqCells, TitleStopsAtTheEndOfItsBuffer) {
  // Sixteen linked loudspeakers with names of 24 characters and no zero
  // within their slots: 25 characters each after the type name.
  live.measurement.nchan_spk = 16;
  for (int ch = 0; ch < 16; ++ch) {
    std::memset(live.measurement.names_spk[ch], 'A' + ch, PROJECT_NAME_SIZE);
    put(ch, 0, {11, 100, 6, 1}, 3);
  }
  const std::string full = title(live, 5, 0, 1024);
  ASSERT_EQ(full.size(), std::strlen("Low Shelving (24dB/oct)") + 16 * 25);
  EXPECT_EQ(full.substr(full.size() - 25), " PPPPPPPPPPPPPPPPPPPPPPPP");
  const std::string bounded = title(live, 5, 0, 256);
  EXPECT_EQ(bounded, full.substr(0, 255));
  EXPECT_EQ(title(live, 5, 0, 1), "");
}

TEST_F(EqCells, UnlinkingDissolvesGroupsLeftWithOneMemberWhateverTheirNumber) {
  struct Case {
    int32_t group;
  } cases[] = {{1}, {99}, {100}, {150}, {100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    put(0, 0, {5, 1000, 3, 2}, c.group);
    put(2, 5, {5, 1000, 3, 2}, c.group);
    put(1, 1, {5, 500, 3, 2}, 4);  // another group of two stays
    put(3, 1, {5, 500, 3, 2}, 4);
    ASSERT_TRUE(unlinkEqCell(live, working, 0, 0));
    for (const DspParams* record : {&live.dsp, &working}) {
      EXPECT_EQ(record->eq_grps[0][0], 0);
      EXPECT_EQ(record->eq_grps[2][5], 0);
      EXPECT_EQ(record->eq_grps[1][1], 4);
      EXPECT_EQ(record->eq_grps[3][1], 4);
    }
  }
}

TEST_F(EqCells, NewGroupNumbersAreTheSmallestUnusedOnesEvenBeyondNinetyNine) {
  // Numbers 1 to 100 in use (two cells each): the next group takes 101, not
  // the 100 of another group.
  live.measurement.nchan_spk = 16;
  live.dsp.neq = 20;
  for (int n = 0; n < 100; ++n) {
    put(n % 16, n / 16, {5, 1000, 0, 1}, n + 1);
    put((n + 1) % 16, 10 + n / 16, {5, 1000, 0, 1}, n + 1);
  }
  put(15, 19, {5, 300, 1, 1});
  EXPECT_EQ(unusedEqGroupNumber(live), 101);
  const int target = 14;
  ASSERT_TRUE(copyEqCellToChannel(live, working, 15, 19, target));
  EXPECT_EQ(working.eq_grps[15][19], 101);
}

TEST_F(EqCells, IndicesOutsideTheRecordAreRefused) {
  put(0, 0, {5, 1000, 3, 2}, 1);
  const DspParams before = working;
  const struct {
    int channel, cell;
  } outside[] = {{-1, 0}, {0, -1}, {4, 0}, {16, 0}, {0, 10}, {0, 22}, {1000, 1000}};
  for (const auto& at : outside) {
    SCOPED_TRACE(testing::Message() << at.channel << "," << at.cell);
    EXPECT_FALSE(moveEqCell(live, working, at.channel, at.cell, 100, 1));
    EXPECT_FALSE(setEqCellQ(live, working, at.channel, at.cell, 1));
    EXPECT_FALSE(changeEqCellType(live, working, at.channel, at.cell, 9));
    EXPECT_FALSE(deleteEqCell(live, working, at.channel, at.cell));
    EXPECT_FALSE(copyEqCellToChannel(live, working, at.channel, at.cell, 1));
    EXPECT_FALSE(unlinkEqCell(live, working, at.channel, at.cell));
    EXPECT_FALSE(unlinkEqCellGroup(live, working, at.channel, at.cell));
    EXPECT_EQ(eqCellLinkedTo(live, at.channel, at.cell, 1), 0);
    EXPECT_EQ(eqHandleLevel(live, false, at.channel, at.cell, 0), 0.0f);
  }
  EXPECT_FALSE(copyEqCellToChannel(live, working, 0, 0, 0));  // not into its own channel
  EXPECT_FALSE(copyEqCellToChannel(live, working, 0, 0, 4));  // nor beyond the loudspeakers
  EXPECT_EQ(addEqCell(live, working, 0, 0, 1.0f), -1);        // Off is no type to add
  EXPECT_EQ(addEqCell(live, working, 0, 37, 1.0f), -1);
  EXPECT_FALSE(changeEqCellType(live, working, 0, 0, 37));
  EXPECT_EQ(std::memcmp(&before, &working, sizeof before), 0);
}

TEST_F(EqCells, AChangeToATwoSectionTypeNeedsRoomInEveryMembersChannel) {
  put(0, 0, {5, 1000, 3, 2}, 2);
  put(1, 0, {5, 1000, 3, 2}, 2);
  for (int k = 1; k < 10; ++k) put(1, k, {5, 100.0f * k, 0, 1});
  const DspParams before = working;
  EXPECT_FALSE(changeEqCellType(live, working, 0, 0, 22));
  EXPECT_EQ(std::memcmp(&before, &working, sizeof before), 0);
}

TEST_F(EqCells, AutoLinkTargetsAreTheOtherLoudspeakersOfTheActiveTable) {
  live.main.spk_auto_link_on = 2;
  live.main.spk_auto_link[1][0] = 1;
  live.main.spk_auto_link[1][1] = 1;
  live.main.spk_auto_link[1][2] = 2;
  live.main.spk_auto_link[1][3] = 1;
  live.main.spk_auto_link[1][5] = 1;  // beyond the loudspeakers in use
  EXPECT_EQ(eqAutoLinkTargets(live, 0), 0b1010u);
  EXPECT_EQ(eqAutoLinkTargets(live, 2), 0u);
  live.main.spk_auto_link_on = 0;
  EXPECT_EQ(eqAutoLinkTargets(live, 0), 0u);
  live.main.spk_auto_link_on = 11;
  EXPECT_EQ(eqAutoLinkTargets(live, 0), 0u);
}

// ==== The equaliser curve ====

// The magnitude of a Bell boost (gain dB > 0) at f: the analog prototype
// (s^2 + s V/Q + 1) / (s^2 + s/Q + 1) at the frequency the bilinear
// transform with the corner prewarped maps f to.
double bellPowerDb(double f, double f0, double gainDb, double q, double fs) {
  const double w = std::tan(M_PI * f / fs) / std::tan(M_PI * f0 / fs);
  const double v = std::pow(10.0, gainDb / 20.0);
  const std::complex<double> s(0.0, w);
  return 20.0 * std::log10(std::abs((s * s + s * v / q + 1.0) / (s * s + s / q + 1.0)));
}

// The library's main state holds the same cells as the project.
class EqCurve : public EqCells {
 protected:
  void SetUp() override {
    EqCells::SetUp();
    saved = *cal_main_state();
    CalState& s = *cal_main_state();
    s.fs = 48000;
    s.nspk = 4;
    s.neq = 10;
    s.subsonic_hz = 0;
    std::memset(s.eq_cells, 0, sizeof s.eq_cells);
    live.overview.eq_show = 1;
    live.main.spk_select = 1;
  }
  void TearDown() override { *cal_main_state() = saved; }

  void putBoth(int channel, int cell, EqCell value) {
    put(channel, cell, value);
    cal_main_state()->eq_cells[channel][cell] = value;
  }

  CalState saved;
};

TEST_F(EqCurve, HandleLevelIsTheGainLessTheCurveAtTheCellPlusTheOffset) {
  putBoth(1, 2, {5, 1000, 4.0f, 1.5f});
  putBoth(1, 6, {5, 1400, 9.0f, 0.7f});
  const double curveAt1000 = bellPowerDb(1000, 1000, 4, 1.5, 48000) + bellPowerDb(1000, 1400, 9, 0.7, 48000);
  for (float offset : {0.0f, -7.5f, 3.04f}) {
    const double exact = 4.0 - curveAt1000 + offset;
    // Away from a rounding boundary, so single precision cannot flip it.
    ASSERT_GT(std::fabs(std::fmod(std::fabs(exact * 10), 1.0) - 0.5), 0.01);
    EXPECT_NEAR(eqHandleLevel(live, false, 1, 2, offset), std::round(exact * 10) / 10, 1e-5) << offset;
  }
  EXPECT_EQ(eqHandleLevel(live, true, 1, 2, 0), 0.0f);  // during a comparison
}

TEST_F(EqCurve, HandleHitsTheNearestCellWithinATenthOfThePointerFrequency) {
  putBoth(1, 0, {5, 100, 3.0f, 4.0f});
  putBoth(1, 3, {5, 110, 2.0f, 4.0f});
  const double curveDb = bellPowerDb(104, 100, 3, 4, 48000) + bellPowerDb(104, 110, 2, 4, 48000);
  float handle = 0, curve = 0;
  EXPECT_EQ(findEqHandleAt(live, overviewEqView, &handle, &curve, 0.104f, static_cast<float>(curveDb + 0.25)),
            1);
  EXPECT_FLOAT_EQ(handle, 0.1f);
  EXPECT_NEAR(curve, curveDb, 0.02);  // single-precision sections at a low frequency
  EXPECT_EQ(
      findEqHandleAt(live, overviewEqView, nullptr, nullptr, 0.104f, static_cast<float>(curveDb + 0.35)), 0);
  // 200 Hz: the 110 Hz cell lies 0.45 of the pointer frequency away.
  EXPECT_EQ(findEqHandleAt(live, overviewEqView, &handle, nullptr, 0.2f, 0.0f), 0);
  EXPECT_FLOAT_EQ(handle, 0.11f);
  // Off in the overview: nothing is hit; a view number without a switch is not tested.
  live.overview.eq_show = 0;
  EXPECT_EQ(findEqHandleAt(live, overviewEqView, nullptr, nullptr, 0.104f, static_cast<float>(curveDb)), 0);
  EXPECT_EQ(
      findEqHandleAt(live, static_cast<EqView>(5), nullptr, nullptr, 0.104f, static_cast<float>(curveDb)), 1);
}

TEST_F(EqCurve, PointsOnTheCurveLieWithinATenthOfADecibelThreeOfIt) {
  putBoth(1, 0, {5, 1000, 6.0f, 2.0f});
  const double at = bellPowerDb(700, 1000, 6, 2, 48000);
  EXPECT_TRUE(isOnEqCurveAt(live, false, overviewEqView, 0.7f, static_cast<float>(at - 0.29)));
  EXPECT_FALSE(isOnEqCurveAt(live, false, overviewEqView, 0.7f, static_cast<float>(at + 0.31)));
  EXPECT_FALSE(isOnEqCurveAt(live, true, overviewEqView, 0.7f, static_cast<float>(at)));  // comparison
  // Below 20 Hz the curve is read at 20 Hz; without a pointer nothing is on it.
  EXPECT_TRUE(isOnEqCurveAt(live, false, overviewEqView, 0.001f,
                            static_cast<float>(bellPowerDb(20, 1000, 6, 2, 48000))));
  EXPECT_FALSE(isOnEqCurveAt(live, false, overviewEqView, INFINITY, 0));
  EXPECT_FALSE(isOnEqCurveAt(live, false, overviewEqView, NAN, 0));
  live.main.spk_select = -1;
  EXPECT_FALSE(isOnEqCurveAt(live, false, overviewEqView, 0.7f, static_cast<float>(at)));
}

TEST_F(EqCurve, ALibraryRefusalIsReportedAndHitsNothing) {
  putBoth(1, 0, {5, 1000, 6.0f, 2.0f});
  cal_main_state()->nspk = 1;  // loudspeaker 1 unknown to the library
  testing::internal::CaptureStderr();
  EXPECT_EQ(findEqHandleAt(live, overviewEqView, nullptr, nullptr, 1.0f, 6.0f), 0);
  EXPECT_EQ(eqHandleLevel(live, false, 1, 0, 0), 0.0f);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in cal_freqplotspkeq (err = -3)!"),
            std::string::npos);
}

}  // namespace
