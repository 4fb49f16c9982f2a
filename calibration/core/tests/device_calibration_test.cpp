// The box's records as the mixer record, and the repair of two-section cells.

#include "device_calibration.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLowShelf24A = 11;  // "Low Shelving (24dB/oct)"
constexpr int kLowShelf24B = 12;

// Three loudspeakers are routed out of order, 0 to output 5, 1 to output 0 and 2 to output 15, so
// a copy that confused loudspeaker and output numbers would fail.
class DeviceRecords : public ::testing::Test {
 protected:
  DeviceRecords() {
    voq_calibration_defaults(&calibration, VOQ_MODEL_VOQ16A);
    measurement.nchan_spk = 3;
    measurement.chmap_spk[0] = 5;
    measurement.chmap_spk[1] = 0;
    measurement.chmap_spk[2] = 15;
    dsp.neq = 10;
  }
  voq_calibration calibration{};
  MeasurementSettings measurement{};
  DspParams dsp{};
};

TEST_F(DeviceRecords, LoudspeakersTakeTheirOutputsTrimsAndCells) {
  calibration.outputs[5] = voq_output{-3.5f, 1.25f, 1, 0, {}};
  // This has to follow the assignment of the whole output above, which resets its cells.
  calibration.outputs[5].eq[9] = voq_eq_cell{25, 120.0f, 0.0f, 0.7f};
  // Just below -20 dB counts as off and becomes -120; exactly -20 dB, on output 15, is kept.
  calibration.outputs[0].gain_dB = -20.1f;
  calibration.outputs[15].gain_dB = -20.0f;
  calibration.eq_on_gain_dB = -4.0f;
  // Set beforehand so that the check at the end shows the copy clearing it.
  dsp.ch2_uses_ch1_del = 1;
  // -1 means that every box type was found in the table; otherwise the unknown type number is
  // returned.
  ASSERT_EQ(copyDeviceOutputs(dsp, measurement, calibration), -1);
  EXPECT_EQ(dsp.gain_trim[0], -3.5f);
  EXPECT_EQ(dsp.delay_trim[0], 1.25f);
  EXPECT_EQ(dsp.polarity[0], 1);
  // Box type numbers differ from the mixer's: the box's 25 becomes 27 here.
  EXPECT_EQ(dsp.eq_cells[0][9].type, 27);  // "High Pass Lw-R (12dB/oct)"
  EXPECT_EQ(dsp.eq_cells[0][9].freq, 120.0f);
  EXPECT_EQ(dsp.eq_cells[0][9].qfct, 0.7f);
  EXPECT_EQ(dsp.gain_trim[1], -120.0f);  // the box's off value
  EXPECT_EQ(dsp.gain_trim[2], -20.0f);
  EXPECT_EQ(dsp.apply_eq_gain, -4.0f);
  EXPECT_EQ(dsp.ch2_uses_ch1_del, 0);
}

TEST_F(DeviceRecords, LoudspeakersWithoutABoxOutputAndCellsBeyondTheBoxsTen) {
  // Outputs run from 0 to 15, so 16 has none and loudspeaker 1 must keep its earlier trim of 7.
  measurement.chmap_spk[1] = 16;
  dsp.gain_trim[1] = 7.0f;
  // With neq at 12, cells 0 to 11 are in use but the box supplies only 0 to 9. Cell 11 is
  // therefore turned off, while cell 12 lies outside the range and keeps its type.
  dsp.neq = 12;
  dsp.eq_cells[0][11] = EqCell{5, 100.0f, 3.0f, 1.0f};
  dsp.eq_cells[0][12] = EqCell{5, 100.0f, 3.0f, 1.0f};  // beyond neq
  ASSERT_EQ(copyDeviceOutputs(dsp, measurement, calibration), -1);
  EXPECT_EQ(dsp.gain_trim[1], 7.0f);
  EXPECT_EQ(dsp.eq_cells[0][11].type, 0);
  EXPECT_EQ(dsp.eq_cells[0][12].type, 5);
}

TEST_F(DeviceRecords, ABoxTypeOutsideTheTableIsReported) {
  // Output 0 feeds loudspeaker 1, so the bad type is met during the copy and handed back as 40.
  calibration.outputs[0].eq[3].type = 40;
  EXPECT_EQ(copyDeviceOutputs(dsp, measurement, calibration), 40);
}

TEST_F(DeviceRecords, TheSixteenthOutputIsAlwaysLarge) {
  calibration.outputs[5].spk_size = 1;
  // Loudspeaker 2 plays on output 15, so this 2 must arrive as 0.
  calibration.outputs[15].spk_size = 2;
  // Loudspeaker 3 has no output; its size must come out as 0 without -1 being used as an index.
  measurement.chmap_spk[3] = -1;
  // The box counts crossovers from 0, so entry 1 arrives in cross_over_2.
  calibration.xover[1] = voq_xover{3, 120.0f, 1, 0, 1, 0};
  calibration.limiter = 1;
  calibration.bass_trim_dB = 2.5f;
  calibration.subsonic_freq_Hz = 25.0f;
  calibration.sub_overhead_dB = -12.0f;
  copyDeviceBassManagement(dsp, measurement, calibration);
  EXPECT_EQ(dsp.spk_size[0], 1);
  EXPECT_EQ(dsp.spk_size[2], 0);
  EXPECT_EQ(dsp.spk_size[3], 0);
  EXPECT_EQ(dsp.cross_over_2.order, 3);
  EXPECT_EQ(dsp.cross_over_2.f_Hz, 120.0f);
  EXPECT_EQ(dsp.cross_over_2.lp_inv, 1);
  EXPECT_EQ(dsp.cross_over_2.lp_off, 1);
  EXPECT_EQ(dsp.limiter, 1);
  EXPECT_EQ(dsp.bass_gain_dB, 2.5f);
  EXPECT_EQ(dsp.bass_hp_Hz, 25.0f);
  EXPECT_EQ(dsp.sub_overhead_dB, -12.0f);
}

TEST(LoneEqSections, SectionsWithoutTheirPartnerTurnOff) {
  DspParams dsp{};
  dsp.neq = 10;
  EqCell* spk0 = dsp.eq_cells[0];
  spk0[0] = EqCell{kLowShelf24A, 200.0f, 3.0f, 1.0f};  // lone first section
  spk0[1] = EqCell{kLowShelf24B, 200.0f, 2.0f, 1.0f};  // other gain: no partner either
  spk0[2] = EqCell{20, 1000.0f, 0.0f, 1.0f};           // "Low Pass (18dB/oct)" with its B section
  // Partners need not be neighbours, and this pair survives although its Q values differ, 1 and 2.
  spk0[7] = EqCell{21, 1000.0f, 0.0f, 2.0f};
  spk0[3] = EqCell{1, 80.0f, 0.0f, 1.0f};                         // single-section types stay
  dsp.eq_cells[1][0] = EqCell{kLowShelf24B, 200.0f, 3.0f, 1.0f};  // the partner of spk0[0], but elsewhere
  dsp.eq_cells[2][0] = EqCell{kLowShelf24A, 200.0f, 3.0f, 1.0f};  // beyond the loudspeakers in use

  // The three are cells 0 and 1 of the first loudspeaker, whose gains differ, and cell 0 of the
  // second. Partners are sought only within one loudspeaker, and the third lies beyond the count
  // of 2.
  EXPECT_EQ(removeLoneEqSections(dsp, 2), 3);
  EXPECT_EQ(spk0[0].type, 0);
  EXPECT_EQ(spk0[1].type, 0);
  EXPECT_EQ(spk0[2].type, 20);
  EXPECT_EQ(spk0[7].type, 21);
  EXPECT_EQ(spk0[3].type, 1);
  EXPECT_EQ(dsp.eq_cells[1][0].type, 0);
  EXPECT_EQ(dsp.eq_cells[2][0].type, kLowShelf24A);
  // A second pass finds nothing left to remove.
  EXPECT_EQ(removeLoneEqSections(dsp, 2), 0);
}

TEST(LoneEqSections, OnlyCellsInUseArePartners) {
  DspParams dsp{};
  dsp.neq = 2;
  dsp.eq_cells[0][1] = EqCell{kLowShelf24A, 200.0f, 3.0f, 1.0f};
  // A full match for cell 1, but with neq at 2 only cells 0 and 1 are in use, so it does not count
  // as a partner.
  dsp.eq_cells[0][2] = EqCell{kLowShelf24B, 200.0f, 3.0f, 1.0f};
  EXPECT_EQ(removeLoneEqSections(dsp, 1), 1);
  EXPECT_EQ(dsp.eq_cells[0][1].type, 0);
}

}  // namespace
