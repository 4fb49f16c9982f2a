/*
 * Tests single calibration setters by the bytes they send and by what they refuse, then the
 * clamping functions and the default speaker angles. The writer tests run a table of calls, each
 * against a freshly opened simulated box, and compare the one write each must cause. The refusal
 * tests check that no request at all went out. The clamp and angle tests need no box and work on
 * plain records.
 */
#include <functional>
#include <string>
#include <vector>

#include "access_fixture.h"

namespace {

using namespace devicetest;

// ==== Writers against the write log

struct WriteCase {
  const char* label;
  Firmware firmware;
  std::function<int(voq_device*)> write;
  int group, index;
  Bytes payload;  // hand-worked from the wire rules
};

class CalibrationCommandWrites : public AccessTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(CalibrationCommandWrites, SendOneValue) {
  const WriteCase& c = GetParam();
  open(c.firmware);
  // None of the table's calls may print a warning, not even the one whose value is raised on 2.6.
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(c.write(&device), VOQ_OK); }), "");
  EXPECT_EQ(writtenAddresses(), (Addresses{{c.group, c.index}}));
  EXPECT_EQ(written(c.group, c.index, c.payload.size()), c.payload);
  expectNoViolations();
}

// 2.6 and 3.0 lie on either side of a change in sub overhead: -15 dB goes out as -10 dB, code
// 1720, on the first and as 1620 on the second.
const Firmware k206{2, 6, 0};
const Firmware k300{3, 0, 0};

// A clarity payload is a sub-index and one value byte. In these cases the sub-index is 0 for
// tuning, 1 + band for er, 5 + band for rgain and 9 + band for rtime. With factors of 0.2, -10 and
// 0.02, 20 ms gives 4, -3 dB gives 30 and 600 ms gives 12; +3 dB gives -30, which wraps to 226.
// The on/off arguments differ: tuning takes 5 as on, while the session flag takes 2 as off.
INSTANTIATE_TEST_SUITE_P(
    Table, CalibrationCommandWrites,
    testing::Values(
        // clarity: sub-index, then round(value * factor)
        WriteCase{"RgainMinus3dB",
                  k300,
                  [](voq_device* d) { return voq_set_clarity_rgain(d, 0, -3.0f); },
                  2,
                  19,
                  {5, 30}},
        WriteCase{"RgainPlus3dBWraps",
                  k300,
                  [](voq_device* d) { return voq_set_clarity_rgain(d, 1, 3.0f); },
                  2,
                  19,
                  {6, 256 - 30}},
        WriteCase{
            "Er20ms", k300, [](voq_device* d) { return voq_set_clarity_er(d, 1, 20.0f); }, 2, 19, {2, 4}},
        WriteCase{"Rt600ms",
                  k300,
                  [](voq_device* d) { return voq_set_clarity_rtime(d, 3, 600.0f); },
                  2,
                  19,
                  {12, 12}},
        WriteCase{
            "TuningOn", k300, [](voq_device* d) { return voq_set_clarity_tuning_on(d, 5); }, 2, 19, {0, 1}},
        // gain codes: round(dB * 20 + 1920), low byte first
        WriteCase{"SubOverheadRaisedOn206",
                  k206,
                  [](voq_device* d) { return voq_set_sub_overhead(d, -15.0f); },
                  5,
                  4,
                  {1720 & 0xFF, 1720 >> 8}},
        WriteCase{"SubOverheadOn300",
                  k300,
                  [](voq_device* d) { return voq_set_sub_overhead(d, -15.0f); },
                  5,
                  4,
                  {1620 & 0xFF, 1620 >> 8}},
        WriteCase{"SubOverheadAboveMinus10On206",
                  k206,
                  [](voq_device* d) { return voq_set_sub_overhead(d, -4.0f); },
                  5,
                  4,
                  {1840 & 0xFF, 1840 >> 8}},
        WriteCase{"BassTrim",
                  k206,
                  [](voq_device* d) { return voq_set_bass_gain(d, -2.5f); },
                  5,
                  6,
                  {1870 & 0xFF, 1870 >> 8}},
        WriteCase{"SubsonicRoundsHalfUp",
                  k206,
                  [](voq_device* d) { return voq_set_bass_hp_freq(d, 25.5f); },
                  4,
                  6,
                  {26, 0}},
        WriteCase{"LimiterAll", k206, [](voq_device* d) { return voq_set_limiter(d, 2); }, 4, 2, {2}},
        WriteCase{"MeasurementModeOutput5",
                  k206,
                  [](voq_device* d) { return voq_set_measurement_mode(d, 2 + 5, 0); },
                  0,
                  4,
                  {7, 0}},
        WriteCase{
            "SessionFlagOn", k300, [](voq_device* d) { return voq_set_session_flag(d, 1); }, 2, 20, {1}},
        WriteCase{"SessionFlagTwoIsOff",
                  k300,
                  [](voq_device* d) { return voq_set_session_flag(d, 2); },
                  2,
                  20,
                  {0}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.label); });

// Base for tests in which nothing may reach the box, whether the call fails or only warns and
// returns VOQ_OK.
class CalibrationCommandRefusals : public AccessTest {
 protected:
  // Runs the write; checks its result, what it printed and that nothing
  // reached the box.
  void expectNothingSent(const std::function<int(voq_device*)>& write, int result,
                         const std::string& printed) {
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(write(&device), result); }), printed);
    EXPECT_TRUE(box.requestLog().empty());
    EXPECT_TRUE(box.violationLog().empty());
  }
};

// A mode that measures one output is 2 + output, so output 15 has mode 17 and 18 is the first
// value past the end. The result is VOQ_FAILED here, not VOQ_BAD_ARGUMENT.
TEST_F(CalibrationCommandRefusals, MeasurementModeOutsideTheBoxsModes) {
  open(k300);
  for (int mode : {18, -1}) {
    SCOPED_TRACE(mode);
    expectNothingSent([mode](voq_device* d) { return voq_set_measurement_mode(d, mode, 0); }, VOQ_FAILED,
                      "Error: invalid measurement mode (" + std::to_string(mode) + ").\n");
  }
}

// Bands run from 0 to 3, and the band is checked before the firmware: band 4 on 2.6 gives
// VOQ_BAD_ARGUMENT without a warning, where a valid band would warn and return VOQ_OK.
TEST_F(CalibrationCommandRefusals, ClarityBandAboveThreeOnEveryFirmware) {
  for (Firmware firmware : {k206, k300}) {
    SCOPED_TRACE(firmware.text());
    open(firmware);
    expectNothingSent([](voq_device* d) { return voq_set_clarity_er(d, 4, 20.0f); }, VOQ_BAD_ARGUMENT, "");
    expectNothingSent([](voq_device* d) { return voq_set_clarity_rgain(d, 7, -3.0f); }, VOQ_BAD_ARGUMENT, "");
    expectNothingSent([](voq_device* d) { return voq_set_clarity_rtime(d, 4, 600.0f); }, VOQ_BAD_ARGUMENT,
                      "");
    voq_close(&device);
  }
}

// On 2.99, just below 3.0, the result does not tell the caller that nothing was sent; only the
// warning on standard error does.
TEST_F(CalibrationCommandRefusals, ClarityOnOlderFirmwareWarnsAndSucceeds) {
  open(Firmware{2, 99, 0});
  expectNothingSent([](voq_device* d) { return voq_set_clarity_tuning_on(d, 1); }, VOQ_OK,
                    outdated("clarity tuning on/off."));
  expectNothingSent([](voq_device* d) { return voq_set_clarity_er(d, 0, 20.0f); }, VOQ_OK,
                    outdated("clarity er."));
  expectNothingSent([](voq_device* d) { return voq_set_clarity_rgain(d, 3, -3.0f); }, VOQ_OK,
                    outdated("clarity rgain."));
  expectNothingSent([](voq_device* d) { return voq_set_clarity_rtime(d, 2, 600.0f); }, VOQ_OK,
                    outdated("clarity rtime."));
}

TEST_F(CalibrationCommandRefusals, SessionFlagWriteFailureIsPassedOn) {
  open(k300);
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 2, 20));
  // The setter must hand on the transport's own code and not turn it into VOQ_FAILED; the box
  // keeps its old value 0.
  EXPECT_EQ(voq_set_session_flag(&device, 1), VOQ_HID_IO);
  EXPECT_EQ(box.value(2, 20), Bytes{0});
}

// ==== Validators

TEST(CalibrationCommandClamps, EqCell) {
  // A type out of range falls to 0, not to the nearest limit 32, while the other fields move to
  // their nearest limit: 10 to 20, 25 to 20 and 0.1 to 0.2. The result 1 tells that something
  // changed.
  voq_eq_cell cell{40, 10.0f, 25.0f, 0.1f};
  EXPECT_EQ(voq_clamp_eq_cell(&cell, &cell), 1);  // in place
  EXPECT_TRUE(sameBytes(cell, voq_eq_cell{0, 20.0f, 20.0f, 0.2f}));

  // These values sit exactly on limits, which are allowed, so the result is 0; the record is still
  // copied to out.
  const voq_eq_cell valid{32, 20000.0f, -20.0f, 20.0f};
  voq_eq_cell out{};
  EXPECT_EQ(voq_clamp_eq_cell(&out, &valid), 0);
  EXPECT_TRUE(sameBytes(out, valid));
}

TEST(CalibrationCommandClamps, Crossover) {
  // An order outside 1 to 5 becomes 1, so 7 does not become 5. The cutoff is cut to 300, and flags
  // move to the nearer of 0 and 1: 2 becomes 1 and -1 becomes 0.
  const voq_xover in{7, 500.0f, 2, -1, 0, 1};
  voq_xover out{};
  EXPECT_EQ(voq_clamp_xover(&out, &in), 1);
  EXPECT_TRUE(sameBytes(out, voq_xover{1, 300.0f, 1, 0, 0, 1}));

  const voq_xover valid{5, 20.0f, 1, 1, 0, 0};
  EXPECT_EQ(voq_clamp_xover(&out, &valid), 0);
  EXPECT_TRUE(sameBytes(out, valid));
  voq_xover negativeOrder{-1, 80.0f, 0, 0, 0, 0};
  EXPECT_EQ(voq_clamp_xover(&negativeOrder, &negativeOrder), 1);
  EXPECT_EQ(negativeOrder.order, 1);
}

// ==== Default angles

struct AngleCase {
  const char* label;
  int format;
  int model;
  unsigned output;
  int azimuth, elevation;
  int sub = 0;
  // Outputs added to the maps after normalising (copies the box would not
  // take are fine: the functions read any record).
  uint32_t fl = 0, fr = 0, fc = 0, rl = 0, rr = 0, subs = 0;
};

class DefaultAngles : public testing::TestWithParam<AngleCase> {};

TEST_P(DefaultAngles, OfOutput) {
  const AngleCase& c = GetParam();
  voq_speaker_format f{};
  f.speaker_fmt = c.format;
  f.sub = c.sub;
  voq_speaker_format_validate(&f, &f, c.model);
  // Bit n of a map stands for output n, so 1u << 4 in fr marks output 4 as a copy of the front
  // right speaker.
  f.fl_map |= c.fl;
  f.fr_map |= c.fr;
  f.fc_map |= c.fc;
  f.rl_map |= c.rl;
  f.rr_map |= c.rr;
  f.sub_map |= c.subs;
  EXPECT_EQ(voq_get_output_azimuth(&f, c.model, c.output), c.azimuth);
  EXPECT_EQ(voq_get_output_elevation(&f, c.model, c.output), c.elevation);
}

constexpr int k16 = VOQ_MODEL_VOQ16A;

// Azimuth is positive on the left and negative on the right: front left is 30, front right -30.
// Height speakers have elevation 30 and the top speaker 90. An output past the last one, or one
// without a channel, gets VOQ_NO_ANGLE. Where two maps hold the same output the earlier one
// counts: output 9 in both fr and rr gets front right's -30. In stereo, a bit in fc_map gives
// output 5 an azimuth of 30, not a centre's 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultAngles,
    testing::Values(AngleCase{"OutputSixteen", 83, k16, 16, VOQ_NO_ANGLE, VOQ_NO_ANGLE},
                    AngleCase{"UnusedByStereo", 0, k16, 5, VOQ_NO_ANGLE, VOQ_NO_ANGLE},
                    AngleCase{"FrontLeft", 0, k16, 0, 30, 0},
                    AngleCase{"FrontRightHeight", 1, k16, 10, -30, 30},
                    AngleCase{"SubOfStereoWithSub", 0, k16, 15, 0, 0, 1},
                    // "4-I + 4H + T" puts the top speaker on the RRC slot, output 6
                    AngleCase{"TopSpeaker", 7, k16, 6, 0, 90},
                    // row 0 of the rear centres ("6-I + 6H", "7-I")
                    AngleCase{"RearLeftCentreHeightRow0", 28, k16, 13, 140, 30},
                    AngleCase{"RearRightCentreRow0", 42, k16, 6, -140, 0},
                    // row 1: "5-III + 5H" (5/6), "4-II + 4H" (13/14)
                    AngleCase{"RearCentreRow1", 22, k16, 5, 180, 0},
                    AngleCase{"RearCentreHeightRow1", 22, k16, 6, 180, 30},
                    AngleCase{"FrontWideHeightLeftRow1", 10, k16, 13, 70, 30},
                    AngleCase{"FrontWideHeightRightRow1", 10, k16, 14, -70, 30},
                    // "8-I + 6H" and "9 + 6H" name channels 13/14 in row 2: the angles of row 1
                    AngleCase{"EightISixHeightRow2", 68, k16, 13, 70, 30},
                    AngleCase{"NineSixHeightRow2", 83, k16, 14, -70, 30},
                    // copies and outputs outside the format's channels
                    AngleCase{"CopyOfFrontRight", 0, k16, 4, -30, 0, 0, 0, 1u << 4},
                    AngleCase{"CopyOfRearLeft", 4, k16, 8, 110, 0, 0, 0, 0, 0, 1u << 8},
                    AngleCase{"LowestMatchingMapWins", 4, k16, 9, -30, 0, 0, 0, 1u << 9, 0, 0, 1u << 9},
                    AngleCase{"MapOfAChannelOutsideTheFormat", 0, k16, 5, 30, 0, 0, 0, 0, 1u << 5},
                    AngleCase{"CopyOfSub", 0, k16, 9, 0, 0, 1, 0, 0, 0, 0, 0, 1u << 9},
                    // VOQ04A with two sub outputs: both are copies of SUB, row 0
                    AngleCase{"Voq04TwoSubs", 0, VOQ_MODEL_VOQ04A, 3, 0, 0, 1, 0, 0, 0, 0, 0, 1u << 2}),
    [](const testing::TestParamInfo<AngleCase>& info) { return std::string(info.param.label); });

}  // namespace
