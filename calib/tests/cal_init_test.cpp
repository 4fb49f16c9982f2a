/*
 * Checks how a pair of calibration records is set up, updated and released. Most tests start from
 * a valid parameter set, change a few values and look at the return code and at the fields and
 * arrays that result. Set-up refuses a bad value before it touches the records, whereas an update
 * stores value by value and stops at the first bad one, so the two are tested for different
 * leftovers. The update and audio-frame calls take no record argument and work on the main pair,
 * which those tests initialise first and free afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "cal_test_support.h"

using caltest::CalPair;
using caltest::initParams;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// One row holds a single change that makes an otherwise valid parameter set invalid, with the code
// and text expected for it.
struct Refusal {
  const char* label;
  std::function<void(CalInitParams&)> change;
  int result;
  const char* message; /* expected on standard error; "" for none */
};

// The counts sit just outside their ranges: 0 and 33 microphones, 0 and 17 loudspeakers, 0 and 23
// cells. The NAN row matters because ordered comparisons with NaN are false, so a plain "too long"
// test would let it through.
const Refusal kRefusals[] = {
    {"rate 88200", [](CalInitParams& p) { p.fs = 88200.0f; }, -3,
     "Error: Invalid sampling frequency 88200.0\n"},
    {"rate 0", [](CalInitParams& p) { p.fs = 0.0f; }, -3, "Error: Invalid sampling frequency 0.0\n"},
    {"no microphone", [](CalInitParams& p) { p.nmic = 0; }, -5, "Error: Invalid number of mic 0\n"},
    {"33 microphones", [](CalInitParams& p) { p.nmic = 33; }, -5, "Error: Invalid number of mic 33\n"},
    {"no loudspeaker", [](CalInitParams& p) { p.nspk = 0; }, -6, "Error: Invalid number of spk 0\n"},
    {"17 loudspeakers", [](CalInitParams& p) { p.nspk = 17; }, -6, "Error: Invalid number of spk 17\n"},
    {"subwoofer on loudspeaker 0", [](CalInitParams& p) { p.lfe_mask = 1; }, -3,
     "Error: Invalid lfe channel index 0\n"},
    {"no EQ cell", [](CalInitParams& p) { p.neq = 0; }, -1, "Error: Invalid number of EQ 0\n"},
    {"23 EQ cells", [](CalInitParams& p) { p.neq = 23; }, -1, "Error: Invalid number of EQ 23\n"},
    {"response longer than the segment", [](CalInitParams& p) { p.ir_len_ms = 2000.0f; }, -3, ""},
    {"response of no sample", [](CalInitParams& p) { p.ir_len_ms = 0.0f; }, -3, ""},
    {"response length not a number", [](CalInitParams& p) { p.ir_len_ms = NAN; }, -3, ""},
    {"silence leaves no sweep", [](CalInitParams& p) { p.pad_len = p.segment_len - 100; }, -3,
     "Error: Invalid sweep segment"},
    {"negative silence", [](CalInitParams& p) { p.pad_len = -1; }, -3, "Error: Invalid sweep segment"},
    {"sweep ending below its start", [](CalInitParams& p) { p.f_end = 10.0f; }, -3,
     "Error: Invalid sweep segment"},
};

}  // namespace

TEST(CalInit, RefusesInvalidValuesAndLeavesTheRecordsAlone) {
  CalPair pair;
  ASSERT_EQ(pair.init(initParams(48000.0f, 2, 3)), 0);
  // The copy and the saved array pointer together show that a refused call changes no value in the
  // state and does not replace this response array.
  const CalState state_before = pair.state;
  float* ir_before = pair.buffers.ir[1][2];

  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.label);
    CalInitParams p = initParams(48000.0f, 2, 3);
    r.change(p);
    // The check alone must give the same code as cal_init. It runs before the capture starts, so
    // the text compared below is that of cal_init.
    EXPECT_EQ(cal_checkparams(&p), r.result);
    CaptureStderr();
    EXPECT_EQ(cal_init(&pair.state, &pair.buffers, &p), r.result);
    const std::string err = GetCapturedStderr();
    if (r.message[0] == '\0') {
      EXPECT_EQ(err, "");
    } else {
      // rfind from position 0 tests for a prefix, so a table entry may hold just the beginning of
      // a longer message.
      EXPECT_EQ(err.rfind(r.message, 0), 0u) << err;
    }
    EXPECT_EQ(std::memcmp(&pair.state, &state_before, sizeof state_before), 0);
    EXPECT_EQ(pair.buffers.ir[1][2], ir_before);
  }
}

TEST(CalInit, AcceptsTheLimits) {
  const struct {
    const char* label;
    std::function<void(CalInitParams&)> change;
  } accepted[] = {
      {"subwoofer on loudspeaker 1", [](CalInitParams& p) { p.lfe_mask = 2; }},
      {"32 microphones, 16 loudspeakers, 22 cells",
       [](CalInitParams& p) {
         p.nmic = 32;
         p.nspk = 16;
         p.neq = 22;
       }},
      {"response as long as the segment", [](CalInitParams& p) { p.ir_len_ms = 1500.0f; }},
  };
  // These rows start from one microphone and one loudspeaker, so the first mask names a
  // loudspeaker beyond the count and is still accepted.
  for (const auto& a : accepted) {
    SCOPED_TRACE(a.label);
    CalInitParams p = initParams(48000.0f, 1, 1);
    a.change(p);
    CalPair pair;
    EXPECT_EQ(pair.init(p), 0);
  }
}

TEST(CalInit, SizesWindowsAndStartValuesFollowTheSegment) {
  for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(fs);
    CalInitParams p = initParams(fs, 2, 3, 1.0, 0.5, 300.0f);
    p.lfe_mask = 4;
    CalPair pair;
    ASSERT_EQ(pair.init(p), 0);
    const CalState& s = pair.state;
    const CalBuffers& b = pair.buffers;
    const int len = p.segment_len;
    // Together with the next line this pins a power-of-two size to the smallest one that holds the
    // segment. The response transform is checked the same way: 300 ms at 48 kHz are 14400 samples,
    // which need 16384 points and 8193 bins.
    EXPECT_GE(s.fft_seg.n, len);
    EXPECT_LT(s.fft_seg.n / 2, len);
    EXPECT_EQ(s.ir_len, std::lround(0.3 * fs));
    EXPECT_EQ(s.nbins, s.fft_ir.n / 2 + 1);
    EXPECT_GE(s.fft_ir.n, s.ir_len);
    EXPECT_LT(s.fft_ir.n / 2, s.ir_len);
    EXPECT_EQ(s.gain_win_len, std::lround(0.08 * fs));
    EXPECT_EQ(s.delay_win_len, std::lround(0.04 * fs));

    /* Harmonic k of an exponential sweep of m samples from f1 to f2 leads
     * by m ln(k) / ln(f2/f1); the responses start 120 ms after harmonic 7. */
    const CalSweepLayout layout = cal_sweeplayout(len, p.pad_len, fs, 20.0f, 24000.0f);
    for (int k = 0; k < CAL_HARMONICS; ++k) {
      // Index k stands for harmonic k + 2, so index 0 is the second harmonic. It leads by ln(2) /
      // ln(1200) = 9.8 % of the sweep length; one sample is allowed for rounding.
      const double expected = layout.sweep * std::log(k + 2.0) / std::log(24000.0 / 20.0);
      EXPECT_NEAR(b.harmonic_delay[k], expected, 1.0);
      EXPECT_NEAR(b.harmonic_delay_ms[k], b.harmonic_delay[k] * 1000.0 / fs, 1e-3);
    }
    EXPECT_NEAR(s.ir_offset, (b.harmonic_delay_ms[5] + 120.0) * fs / 1000.0, 1.0);
    // Both windows open 10 ms before the response offset, which is 480 samples at 48 kHz.
    EXPECT_EQ(s.gain_win_start, s.ir_offset - std::lround(0.01 * fs));
    EXPECT_EQ(s.delay_win_start, s.gain_win_start);

    EXPECT_EQ(b.delay[1][2], CAL_DELAY_NOT_MEASURED);
    // NaN marks a gain that has no measurement yet; it compares unequal even to itself, hence
    // isnan.
    EXPECT_TRUE(std::isnan(b.gain_ratio[1][2]));
    EXPECT_EQ(b.calibrated, 0);
    EXPECT_EQ(b.max_gain_ratio, 1.0f);
    EXPECT_EQ(b.burst.tone_restart, 1);
    EXPECT_EQ(s.eq_gain, 1.0f);
    EXPECT_EQ(s.eq_cells[2][11].freq, 1000.0f);
    EXPECT_EQ(s.xover[2].order, 2);
    EXPECT_EQ(s.miccal_curve, nullptr);
    EXPECT_GT(s.axis.count, 0);
    EXPECT_LE(s.axis.count, CAL_AXIS_MAX_POINTS);
    for (int i = 0; i < len; ++i) ASSERT_LE(std::fabs(b.excitation[i]), 0.5f);
    // Past the segment the excitation must be exactly zero up to the transform length, or the
    // padding would add signal of its own.
    for (int i = len; i < s.fft_seg.n; ++i) ASSERT_EQ(b.excitation[i], 0.0f);
  }
}

TEST(CalInit, PowerOfTwoSegmentIsItsOwnTransformSize) {
  CalInitParams p = initParams(48000.0f, 1, 1);
  // 65536 is already 2^16; a search for a strictly greater power would double the transform to
  // 131072.
  p.segment_len = 65536;
  p.pad_len = 8000;
  CalPair pair;
  ASSERT_EQ(pair.init(p), 0);
  EXPECT_EQ(pair.state.fft_seg.n, 65536);
}

TEST(CalInit, KeepsASuppliedExcitation) {
  CalInitParams p = initParams(48000.0f, 1, 2);
  std::vector<float> own(static_cast<size_t>(p.segment_len));
  for (size_t i = 0; i < own.size(); ++i) own[i] = 0.25f * std::sin(0.01f * static_cast<float>(i));
  p.excitation = own.data();
  CalPair pair;
  ASSERT_EQ(pair.init(p), 0);
  EXPECT_EQ(std::memcmp(pair.buffers.excitation, own.data(), own.size() * sizeof(float)), 0);
  // The harmonic delays are worked out even though the excitation comes from the caller.
  EXPECT_GT(pair.buffers.harmonic_delay[0], 0);
}

TEST(CalInit, FreeIsSafeOnZeroedAndReleasedRecords) {
  CalState state{};
  CalBuffers buffers{};
  cal_free(&state, &buffers);
  const CalInitParams p = initParams(44100.0f, 2, 2);
  ASSERT_EQ(cal_init(&state, &buffers, &p), 0);
  cal_free(&state, &buffers);
  EXPECT_EQ(buffers.ir[0][0], nullptr);
  EXPECT_EQ(buffers.excitation, nullptr);
  EXPECT_EQ(state.fft_seg.costab, nullptr);
  // The second release meets the null pointers left by the first, and the set-up after it shows
  // that the records can be used again.
  cal_free(&state, &buffers);
  ASSERT_EQ(cal_init(&state, &buffers, &p), 0);
  cal_free(&state, &buffers);
}

TEST(CalInit, MicrophoneCorrectionInterpolatesInDecibels) {
  CalInitParams p = initParams(48000.0f, 1, 1);
  p.segment_len = 65536; /* bins of 48000 / 65536 Hz */
  p.pad_len = 8000;
  const double bin_hz = 48000.0 / 65536.0;
  /* Points on bins 100, 1000 and 10000. */
  const float hz[3] = {static_cast<float>(100 * bin_hz), static_cast<float>(1000 * bin_hz),
                       static_cast<float>(10000 * bin_hz)};
  const float db[3] = {6.0f, 0.0f, -3.0f};
  p.miccal_count = 3;
  p.miccal_hz = hz;
  p.miccal_db = db;
  CalPair pair;
  ASSERT_EQ(pair.init(p), 0);
  const float* curve = pair.state.miccal_curve;
  ASSERT_NE(curve, nullptr);
  // The correction is the inverse of the microphone's deviation: +6 dB becomes a factor of 0.501
  // and -3 dB one of 1.413.
  auto factor = [](double level_db) { return std::pow(10.0, -level_db / 20.0); };
  EXPECT_NEAR(curve[0], factor(6.0), 1e-5); /* below the first point */
  EXPECT_NEAR(curve[100], factor(6.0), 1e-5);
  // Interpolating the decibels gives 3 dB, a factor of 0.708; interpolating the factors themselves
  // would give 0.751 and fail.
  EXPECT_NEAR(curve[550], factor(3.0), 1e-4); /* halfway between 100 and 1000 */
  EXPECT_NEAR(curve[1000], factor(0.0), 1e-5);
  EXPECT_NEAR(curve[5500], factor(-1.5), 1e-4);
  EXPECT_NEAR(curve[10000], factor(-3.0), 1e-5);
  // 32768 is the Nyquist bin and the last of the curve, so the outer points are held to both ends
  // of the spectrum.
  EXPECT_NEAR(curve[32768], factor(-3.0), 1e-5); /* above the last point */
}

class CalUpdateParams : public testing::Test {
 protected:
  void SetUp() override {
    const CalInitParams p = initParams(48000.0f, 1, 3);
    ASSERT_EQ(cal_init(cal_main_state(), cal_main_buffers(), &p), 0);
  }
  void TearDown() override { cal_free(cal_main_state(), cal_main_buffers()); }

  // Puts the arguments the tests vary first and fixes the others: 1.5 dB level offset, 30 Hz
  // subsonic frequency and 6 dB EQ gain.
  static int update(int spk, int cell, EqCell eq, CalXover xo, float gain_db, float delay_ms, int polarity) {
    return cal_updateparams(spk, cell, eq, polarity, gain_db, delay_ms, 1.5f, 30.0f, 6.0f, xo);
  }
  const EqCell bell_{5, 2000.0f, -4.0f, 2.0f};
  const CalXover xover_{2, 4, 80.0f, 0, 1, 0, 7};
};

TEST_F(CalUpdateParams, StoresACompleteSet) {
  ASSERT_EQ(update(2, 11, bell_, xover_, -3.0f, 4.5f, 1), 0);
  const CalState* s = cal_main_state();
  EXPECT_EQ(s->eq_cells[2][11].type, 5);
  EXPECT_EQ(s->eq_cells[2][11].qfct, 2.0f);
  EXPECT_EQ(s->xover[2].f_Hz, 80.0f);
  EXPECT_EQ(s->xover[2].hp_off, 1); /* flags stored as 0 or 1 */
  EXPECT_EQ(s->gain_db[2], -3.0f);
  EXPECT_EQ(s->delay_ms[2], 4.5f);
  EXPECT_EQ(s->polarity[2], 1);
  EXPECT_EQ(s->level_db[2], 1.5f);
  EXPECT_EQ(s->subsonic_hz, 30.0f);
  // The EQ gain is kept as a linear factor, 6 dB being 1.995, while the loudspeaker gain and level
  // above stay in decibels.
  EXPECT_NEAR(s->eq_gain, std::pow(10.0, 6.0 / 20.0), 1e-6);
}

TEST_F(CalUpdateParams, StopsAtTheFirstValueOutOfRange) {
  /* A delay of 60 ms is refused after the cell, the crossover and the gain were stored. */
  EXPECT_EQ(update(1, 0, bell_, xover_, -2.0f, 60.0f, 1), -3);
  const CalState* s = cal_main_state();
  EXPECT_EQ(s->eq_cells[1][0].freq, 2000.0f);
  EXPECT_EQ(s->xover[1].kind, 2);
  EXPECT_EQ(s->gain_db[1], -2.0f);
  // The refused delay and the polarity, which comes after it, keep their start values.
  EXPECT_EQ(s->delay_ms[1], 0.0f);
  EXPECT_EQ(s->polarity[1], 0);

  /* A frequency out of range stores the type only. */
  EXPECT_EQ(update(0, 1, EqCell{3, 10.0f, 0.0f, 1.0f}, xover_, 0.0f, 0.0f, 0), -3);
  EXPECT_EQ(s->eq_cells[0][1].type, 3);
  // 1000 Hz is the start value from cal_init, so the cell now combines a new type with its old
  // frequency.
  EXPECT_EQ(s->eq_cells[0][1].freq, 1000.0f);

  /* Out-of-range indices and types store nothing. */
  for (auto [spk, cell, type] :
       {std::tuple{3, 0, 5}, std::tuple{-1, 0, 5}, std::tuple{0, 12, 5}, std::tuple{0, 0, 37}}) {
    // With three loudspeakers and twelve cells, index 3 and cell 12 are the first ones past the
    // end; type 37 is one above the highest type accepted below.
    EXPECT_EQ(update(spk, cell, EqCell{type, 500.0f, 0.0f, 1.0f}, xover_, 0.0f, 0.0f, 0), -3);
  }
  EXPECT_EQ(s->eq_cells[0][0].type, 0);
  /* The ends of every range are accepted; the gain has no lower bound. */
  EXPECT_EQ(
      update(0, 0, EqCell{36, 24000.0f, -20.0f, 0.1f}, CalXover{0, 2, 20.0f, 0, 0, 0, 0}, -120.0f, -50.0f, 0),
      0);
  EXPECT_EQ(update(0, 0, bell_, xover_, 20.5f, 0.0f, 0), -3);
}

TEST(CalAudioCalibrateFrame, RefusesRatesAbove48k) {
  for (auto [fs, result] : {std::pair{48000.0f, 0}, std::pair{96000.0f, -3}}) {
    const CalInitParams p = initParams(fs, 1, 1);
    ASSERT_EQ(cal_init(cal_main_state(), cal_main_buffers(), &p), 0);
    // Set-up accepts 96 kHz, so the -3 is the frame call's own refusal.
    EXPECT_EQ(cal_audiocalibrate_frame(), result);
    cal_free(cal_main_state(), cal_main_buffers());
  }
}
