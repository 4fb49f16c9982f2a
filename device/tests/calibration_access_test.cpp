/*
 * Tests setting and reading calibrations on a simulated box, down to the bytes on the wire. A test
 * opens a box with a chosen model and firmware, calls the library, then checks the result code,
 * the text on standard error and the box's logs. Expected gain bytes follow dB * 20 + 1920, low
 * byte first. Opening empties the logs, so log checks cover only what came after the last open or
 * clearLogs.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "access_fixture.h"

namespace {

using namespace devicetest;
using sim::Fault;
using sim::FaultKind;

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

constexpr int kOutputs = 8;  // VOQ08A
constexpr int kCells = 2;

// A calibration of VOQ08A far from the defaults, in values that survive the
// wire exactly and that every firmware takes.
voq_calibration sampleCalibration() {
  voq_calibration c{};
  voq_calibration_defaults(&c, 2113);
  c.num_eq = kCells;
  c.limiter = 1;
  c.eq_on_gain_dB = 1.5f;
  // Gains run from -6 to +1 dB and delays from -3 to 5.75 ms in steps of 1.25, which are whole
  // hundredths and so come back unchanged. Sizes cycle through 0, 1 and 2, because 3 is refused on
  // reading.
  for (int o = 0; o < kOutputs; ++o) {
    voq_output& out = c.outputs[o];
    out.gain_dB = -6.0f + o;
    out.delay_ms = o * 1.25f - 3.0f;
    out.polarity = o % 2;
    out.spk_size = o % 3;
    out.eq[0] = {1, 100.0f + o * 10, -3.0f, 1.41f};
    out.eq[1] = {8, 5000.0f, 4.5f, 0.7f};
  }
  c.xover[0] = {3, 90.0f, 1, 0, 0, 1};
  c.xover[1] = {2, 120.0f, 0, 1, 0, 0};
  c.subsonic_freq_Hz = 25;
  c.sub_overhead_dB = -5;
  c.lfe_gain_dB = -4;
  c.bass_trim_dB = 2;
  return c;
}

struct CalibrationCase {
  Firmware firmware;
  std::string warnings;
};

class CalibrationAccess : public AccessTest, public testing::WithParamInterface<CalibrationCase> {};

// The box must get the writes in this exact order, then give back the same record. Only two cells
// per output are sent but ten are read, so the match also needs the box's untouched cells to equal
// the library's defaults.
TEST_P(CalibrationAccess, RoundTrip) {
  const CalibrationCase& c = GetParam();
  const int v = c.firmware.major * 100 + c.firmware.minor;
  open(c.firmware, 2113);
  const voq_calibration calibration = sampleCalibration();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_calibration(&device, &calibration), VOQ_OK); }), c.warnings);

  Addresses expected;
  for (int o = 0; o < kOutputs; ++o) expected.insert(expected.end(), {{4, 0}, {4, 1}, {4, 5}});
  expected.insert(expected.end(), {{4, 2}, {4, 6}, {5, 4}, {5, 5}, {5, 6}});
  for (int o = 0; o < kOutputs; ++o) expected.push_back({5, 0});
  expected.insert(expected.end(), {{5, 1}, {5, 2}, {5, 1}, {5, 2}});
  if (v > 203) expected.push_back({6, 3});
  for (int i = 0; i < kOutputs * kCells; ++i) expected.push_back({6, 0});
  EXPECT_EQ(writtenAddresses(), expected);
  // The last argument picks the occurrence, counted from 0: 7 is the eighth write to (4, 0), that
  // of output 7 with -6 + 7 = 1 dB.
  EXPECT_EQ(written(4, 0, 3, 7), (Bytes{7, 0x94, 0x07}));  // +1 dB: 1940
  EXPECT_EQ(written(4, 1, 3, 0), (Bytes{0, 0xD4, 0xFE}));  // -3 ms: -300
  // The byte is order + 5 * lp_inv + 10 * f_overlap + 20 * lp_off + 40 * hp_off: 3 + 5 + 40 = 48
  // here and 2 + 10 = 12 below.
  EXPECT_EQ(written(5, 1, 2, 0), (Bytes{0, 48}));          // order 4, low-pass inverted, high-pass off
  EXPECT_EQ(written(5, 1, 2, 1), (Bytes{1, 12}));          // order 3 with overlap
  EXPECT_EQ(written(5, 5, 2), (Bytes{0x30, 0x07}));        // -4 dB: 1840
  // Occurrence 15 is the last of 16 cells, output 7 cell 1: 5000 Hz is 0x1388, 0.7 is sent as 70
  // and 4.5 dB as 2010, or 0x07DA, with the type last.
  EXPECT_EQ(written(6, 0, 9, 15), (Bytes{7, 1, 0x88, 0x13, 70, 0, 0xDA, 0x07, 8}));
  expectNoViolations();

  voq_calibration expectedRead = calibration;
  expectedRead.num_eq = 10;  // what the box reports
  // Outputs the box does not have stay clear.
  std::memset(&expectedRead.outputs[kOutputs], 0, sizeof(voq_output) * (VOQ_MAX_OUTPUTS - kOutputs));
  // The gain was never sent to this firmware, so it reads as 0 and not as the sample's 1.5 dB.
  if (v <= 203) expectedRead.eq_on_gain_dB = 0;
  voq_calibration read;
  // The fill makes bytes that the getter does not write show up in the comparison, which covers
  // the whole record.
  std::memset(&read, 0x5A, sizeof read);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_calibration(&device, &read), VOQ_OK); }), "");
  EXPECT_TRUE(sameBytes(read, expectedRead));
}

// One line for each of the 16 cells, although their -3 and 4.5 dB lie inside [-18, 6]: the warning
// depends on the firmware, not on the value.
const std::string kCellWarnings =
    repeated(outdated("eq gain beyond [-18, 6] dB (gain limited)."), kOutputs* kCells);

INSTANTIATE_TEST_SUITE_P(
    Firmware, CalibrationAccess,
    testing::Values(
        CalibrationCase{{2, 3, 0},
                        repeated(outdated("gain beyond [-10, 10] dB (gain limited)."), kOutputs) +
                            outdated("eq on gain (not sent).") + kCellWarnings},
        CalibrationCase{
            {2, 5, 0},
            repeated(outdated("gain beyond [-12.1, 12] dB (gain limited)."), kOutputs) + kCellWarnings},
        CalibrationCase{
            {2, 7, 0},
            repeated(outdated("gain beyond [-12.1, 12] dB (gain limited)."), kOutputs) + kCellWarnings},
        CalibrationCase{{3, 0, 0}, ""}, CalibrationCase{{4, 0, 0}, ""}),
    [](const testing::TestParamInfo<CalibrationCase>& info) {
      return "v" + std::to_string(info.param.firmware.major) + std::to_string(info.param.firmware.minor);
    });

// The sample describes eight outputs and model 1089 has four. The call is refused as a whole
// before the first request, so the box is not left with half a calibration.
TEST_F(AccessTest, CalibrationForMoreOutputsThanTheBoxHas) {
  open(Firmware{4, 0, 0}, 1089);
  const voq_calibration calibration = sampleCalibration();
  EXPECT_EQ(voq_set_calibration(&device, &calibration), VOQ_BAD_ARGUMENT);
  EXPECT_TRUE(box.requestLog().empty());
}

struct GainCase {
  Firmware firmware;
  float gain_dB;
  int result;
  Bytes code;  // empty: nothing sent
  std::string stderrText;
};

class OutputGain : public AccessTest, public testing::WithParamInterface<GainCase> {};

TEST_P(OutputGain, LimitedByFirmware) {
  const GainCase& c = GetParam();
  open(c.firmware);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_output_gain(&device, 5, c.gain_dB), c.result); }), c.stderrText);
  if (c.code.empty()) {
    EXPECT_TRUE(box.writeLog().empty());
  } else {
    Bytes expected = {5};
    expected.insert(expected.end(), c.code.begin(), c.code.end());
    EXPECT_EQ(written(4, 0, 3), expected);
  }
  expectNoViolations();
}

const std::string kLimited10 = outdated("gain beyond [-10, 10] dB (gain limited).");
const std::string kLimited12 = outdated("gain beyond [-12.1, 12] dB (gain limited).");

// At 2.5 there are two floors: -25 dB goes out as -20.1, but -15 dB as -12.1. At 2.3 the -8 dB
// lies within the limits and goes out unchanged as 1760, yet still warns. NaN needs its own case
// because it compares false with both limits, so a plain "too low or too high" test would let it
// pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputGain,
    testing::Values(
        GainCase{{2, 5, 0}, 15.0f, VOQ_OK, {0x70, 0x08}, kLimited12},   // +12 dB: 2160
        GainCase{{2, 5, 0}, -25.0f, VOQ_OK, {0xEE, 0x05}, kLimited12},  // -20.1 dB: 1518
        GainCase{{2, 5, 0}, -15.0f, VOQ_OK, {0x8E, 0x06}, kLimited12},  // -12.1 dB: 1678
        GainCase{{3, 0, 0}, 15.0f, VOQ_OK, {0xAC, 0x08}, ""},           // 2220
        GainCase{{2, 3, 0}, -8.0f, VOQ_OK, {0xE0, 0x06}, kLimited10},   // 1760
        GainCase{{2, 3, 0}, 14.0f, VOQ_OK, {0x48, 0x08}, kLimited10},   // +10 dB: 2120
        GainCase{{3, 0, 0}, -20.1f, VOQ_OK, {0xEE, 0x05}, ""},
        GainCase{{3, 0, 0}, 20.05f, VOQ_BAD_ARGUMENT, {}, "Error: invalid gain (20.05) for output 5.\n"},
        GainCase{
            {4, 0, 0}, std::nanf(""), VOQ_BAD_ARGUMENT, {}, "Error: invalid gain (nan) for output 5.\n"}),
    [](const testing::TestParamInfo<GainCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(AccessTest, SingleOutputValues) {
  open(Firmware{4, 0, 0});
  EXPECT_EQ(voq_set_output(&device, 1, 2, 3, -4.0f, 12.34f), VOQ_OK);
  EXPECT_EQ(writtenAddresses(), (Addresses{{4, 0}, {4, 1}, {4, 5}, {5, 0}}));
  EXPECT_EQ(written(4, 1, 3), (Bytes{3, 0xD2, 0x04}));  // 1234
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_output(&device, 0, 0, 3, 0.0f, 50.5f), VOQ_BAD_ARGUMENT); }),
            "Error: invalid delay (50.50) for output 3.\n");
  EXPECT_EQ(voq_set_output_gain(&device, 16, 0.0f), VOQ_BAD_ARGUMENT);
  expectNoViolations();
}

// Below firmware 3.00 the sub overhead goes no lower than -10 dB.
TEST_F(AccessTest, SubOverheadOnOldFirmware) {
  for (const auto& [firmware, code] : {std::make_pair(Firmware{2, 99, 0}, Bytes{0xB8, 0x06}),
                                       std::make_pair(Firmware{3, 0, 0}, Bytes{0x54, 0x06})}) {
    voq_close(&device);
    open(firmware);
    // Raising -15 to -10 dB (1720, 0x06B8) on 2.99 happens without a warning, unlike the limits on
    // output gain. Firmware 3.0 gets the full -15 dB as 1620, 0x0654.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_bass_management(&device, 2, 0, -15.0f, -96.0f, 0), VOQ_OK); }),
              "");
    EXPECT_EQ(written(5, 4, 2), code);
    // The gain formula itself gives 0 here: -96 * 20 + 1920.
    EXPECT_EQ(written(5, 5, 2), (Bytes{0, 0}));  // -96 dB: off
    expectNoViolations();
  }
}

TEST_F(AccessTest, Crossovers) {
  open(Firmware{4, 0, 0});
  const voq_xover xover{3, 85.0f, 1, 0, 0, 1};
  ASSERT_EQ(voq_set_xover(&device, &xover, 1), VOQ_OK);
  EXPECT_EQ(written(5, 1, 2), (Bytes{1, 48}));
  voq_xover read{};
  read.cutoff_Hz = 33.0f;
  ASSERT_EQ(voq_get_xover(&device, &read, 1), VOQ_OK);
  const voq_xover expected{3, 33.0f, 1, 0, 0, 1};  // the cutoff is not read here
  EXPECT_TRUE(sameBytes(read, expected));

  const voq_xover off{0, 85.0f, 0, 0, 0, 0};
  box.clearLogs();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_xover(&device, &off, 0), VOQ_BAD_ARGUMENT); }),
            "Error: invalid xover order (0: 0).\n");
  EXPECT_EQ(voq_set_xover(&device, &xover, 2), VOQ_BAD_ARGUMENT);
  EXPECT_TRUE(box.requestLog().empty());

  // Every byte decodes into fields that encode to it again.
  for (int byte = 1; byte <= 80; ++byte) {
    // Order runs from 1 to 5 and the flags weigh 5, 10, 20 and 40, so each byte has one reading: 5
    // is order 5 without flags, 6 is order 1 with lp_inv, 80 is order 5 with all four flags.
    box.setValue(5, 1, {0}, {static_cast<uint8_t>(byte)});
    ASSERT_EQ(voq_get_xover(&device, &read, 0), VOQ_OK);
    EXPECT_EQ(read.order + 5 * read.lp_inv + 10 * read.f_overlap + 20 * read.lp_off + 40 * read.hp_off, byte);
  }
}

TEST_F(AccessTest, LfeGainBelowMinus10ReadsAsOff) {
  open(Firmware{4, 0, 0});
  box.setValue(5, 5, {}, {0xA4, 0x06});  // 1700: -11 dB
  voq_calibration read;
  ASSERT_EQ(voq_get_calibration(&device, &read), VOQ_OK);
  EXPECT_EQ(read.lfe_gain_dB, -96.0f);
}

TEST_F(AccessTest, EqualiserCells) {
  open(Firmware{2, 10, 0});
  // Type 31 is too new for firmware 2.10: the setter warns twice, sends nothing and still returns
  // VOQ_OK.
  const voq_eq_cell shelf{31, 200.0f, 3.0f, 0.7f};
  EXPECT_EQ(
      stderrOf([&] { EXPECT_EQ(voq_set_eq_cell(&device, &shelf, 0, 0), VOQ_OK); }),
      outdated("eq gain beyond [-18, 6] dB (gain limited).") + "Warning: new eq type not sent to VOQ!\n");
  EXPECT_TRUE(box.requestLog().empty());
  const voq_eq_cell deep{1, 200.0f, -19.0f, 0.7f};
  stderrOf([&] { EXPECT_EQ(voq_set_eq_cell(&device, &deep, 4, 9), VOQ_OK); });
  EXPECT_EQ(written(6, 0, 9), (Bytes{4, 9, 200, 0, 70, 0, 0x18, 0x06, 1}));  // -18 dB: 1560
  expectNoViolations();

  voq_close(&device);
  open(Firmware{4, 0, 0});
  // The cells are wrong in one field each: 19 Hz, 0.1, 20.5 dB and type 33, past the limits 20,
  // 0.2, 20 and 32 that voq_clamp_eq_cell also keeps.
  const voq_eq_cell invalid[] = {{1, 19.0f, 0, 1}, {1, 100, 0, 0.1f}, {1, 100, 20.5f, 1}, {33, 100, 0, 1}};
  for (const voq_eq_cell& cell : invalid) EXPECT_EQ(voq_set_eq_cell(&device, &cell, 0, 0), VOQ_BAD_ARGUMENT);
  EXPECT_EQ(voq_set_eq_cell(&device, &shelf, 16, 0), VOQ_BAD_ARGUMENT);
  EXPECT_EQ(voq_set_eq_cell(&device, &shelf, 0, 10), VOQ_BAD_ARGUMENT);
  EXPECT_TRUE(box.requestLog().empty());
  ASSERT_EQ(voq_set_eq_cell(&device, &shelf, 15, 9), VOQ_OK);
  voq_eq_cell read{};
  ASSERT_EQ(voq_get_eq_cell(&device, &read, 15, 9), VOQ_OK);
  EXPECT_TRUE(sameBytes(read, shelf));
  expectNoViolations();
}

// One bad value planted in the box: arguments select the entry, such as channel and cell, value is
// what the box then replies, and error is the expected text, empty where the read fails silently.
struct InvalidCalibrationValue {
  const char* label;
  int group, index;
  Bytes arguments, value;
  const char* error;
};

class InvalidCalibrationReply : public AccessTest,
                                public testing::WithParamInterface<InvalidCalibrationValue> {};

TEST_P(InvalidCalibrationReply, FailsAndLeavesTheRecord) {
  const InvalidCalibrationValue& c = GetParam();
  open(Firmware{4, 0, 0}, 2113);
  box.setValue(c.group, c.index, c.arguments, c.value);
  voq_calibration calibration = sampleCalibration();
  const voq_calibration before = calibration;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_calibration(&device, &calibration), VOQ_FAILED); }), c.error);
  EXPECT_TRUE(sameBytes(calibration, before));
}

// The eqType33 reply is valid up to its last byte: its gain code 0x0780 is 1920, or 0 dB, and only
// type 33 is out of range. Eleven cells are one more than the ten the setters accept.
INSTANTIATE_TEST_SUITE_P(
    Values, InvalidCalibrationReply,
    testing::Values(InvalidCalibrationValue{"eqType33",
                                            6,
                                            0,
                                            {3, 7},
                                            {100, 0, 100, 0, 0x80, 0x07, 33},
                                            "Error: invalid EQ type (33) at chan 3, cell 7.\n"},
                    InvalidCalibrationValue{
                        "xoverOrder81", 5, 1, {1}, {81}, "Error: invalid xover order (1: 81).\n"},
                    InvalidCalibrationValue{
                        "size3", 5, 0, {6}, {3}, "Error: invalid loudspeaker size (3) for speaker 6.\n"},
                    InvalidCalibrationValue{"elevenCells", 6, 2, {}, {11}, ""}),
    [](const testing::TestParamInfo<InvalidCalibrationValue>& info) {
      return std::string(info.param.label);
    });

TEST_F(AccessTest, CalibrationReadStopsAtAShortReply) {
  open(Firmware{4, 0, 0}, 2113);
  // Ten cells on each of eight outputs make 80 to read, so a fault starting at 25 strikes midway.
  // What was read before it must not reach the caller's record.
  Fault lost = Fault::onAddress(FaultKind::NoReply, 6, 0);
  lost.from = 25;
  box.injectFault(lost);
  voq_calibration calibration = sampleCalibration();
  const voq_calibration before = calibration;
  EXPECT_EQ(voq_get_calibration(&device, &calibration), VOQ_FAILED);
  EXPECT_TRUE(sameBytes(calibration, before));
}

// 2.4 is the first firmware that takes this value; on 2.3 the setter warns, sends nothing and
// still returns VOQ_OK. 2 dB is 2 * 20 + 1920 = 1960.
TEST_F(AccessTest, EqOnGain) {
  open(Firmware{2, 3, 0});
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_eq_on_gain(&device, 2.0f), VOQ_OK); }),
            outdated("eq on gain (not sent)."));
  EXPECT_TRUE(box.requestLog().empty());
  voq_close(&device);
  open(Firmware{2, 4, 0});
  EXPECT_EQ(voq_set_eq_on_gain(&device, 2.0f), VOQ_OK);
  EXPECT_EQ(written(6, 3, 2), (Bytes{0xA8, 0x07}));  // 1960
  expectNoViolations();
}

}  // namespace
