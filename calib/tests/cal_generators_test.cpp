/*
 * Drives the test-signal generators and the per-channel filters on the main pair of records and
 * judges the samples they leave. The fixture initialises that pair at 48 kHz with one microphone
 * and two loudspeakers and resets the tone states. A runner then calls a generator block after
 * block and strings together what it writes into the shared testSignalBlock. The collected signal
 * is measured by RMS level, peaks, runs of zeros and a zero-crossing frequency track. Generator
 * and filter states live on between calls, so the order of calls inside a test is part of what it
 * checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cal_internal.h"
#include "cal_test_support.h"

namespace {

/* The main pair set up at a rate, the tone states as at program start. */
class Generators : public testing::Test {
 protected:
  // A failed assertion returns from here before fs_ is set; since SetUp is the caller, GoogleTest
  // then skips the test body.
  void setUpAt(float fs) {
    cal_free(cal_main_state(), cal_main_buffers());
    const CalInitParams p = caltest::initParams(fs, 1, 2);
    ASSERT_EQ(cal_init(cal_main_state(), cal_main_buffers(), &p), 0);
    cal_reset_tone_states();
    fs_ = fs;
  }
  void SetUp() override { setUpAt(48000.0f); }
  void TearDown() override { cal_free(cal_main_state(), cal_main_buffers()); }

  /* Runs a generator over total samples in blocks, collecting its output. */
  template <typename Generator>
  std::vector<float> run(Generator generate, int total, int block = 512) {
    // Whole blocks are collected, so the result can be longer than total: 48000 samples in blocks
    // of 512 take 94 calls and give 48128. The block must fit testSignalBlock, from which it is
    // copied.
    std::vector<float> out;
    while (static_cast<int>(out.size()) < total) {
      // Cleared before each call, so a generator that writes too little shows up as zeros and not
      // as a repeat of the previous block.
      std::fill(testSignalBlock, testSignalBlock + CAL_TEST_SIGNAL_BLOCK_LEN, 0.0f);
      EXPECT_EQ(generate(block), 0);
      out.insert(out.end(), testSignalBlock, testSignalBlock + block);
    }
    return out;
  }

  /* Frequency in windows of `window` samples, from the interpolated zero
   * crossings inside each. */
  std::vector<double> frequencyTrack(const std::vector<float>& x, int window) const {
    std::vector<double> track;
    // The strict comparison keeps one sample beyond the window, because the last step reads x[i +
    // 1]. Exactly 48000 samples in windows of 4800 therefore give 9 windows, while 48128 samples
    // give 10.
    for (size_t start = 0; start + window < x.size(); start += static_cast<size_t>(window)) {
      double first = -1.0, last = -1.0;
      int crossings = 0;
      for (size_t i = start; i < start + static_cast<size_t>(window); ++i) {
        if ((x[i] < 0.0f) != (x[i + 1] < 0.0f)) {
          // Linear interpolation between the two samples around the sign change: 0.3 followed by
          // -0.1 puts the crossing at i + 0.75.
          const double t = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
          if (crossings++ == 0) first = t;
          last = t;
        }
      }
      // n crossings span n - 1 half periods. At 1 kHz and 48 kHz, 20 crossings lie 456 samples
      // apart, and 19 * 48000 / (2 * 456) = 1000 Hz. Fewer than two crossings give 0.
      track.push_back(crossings > 1 ? (crossings - 1) * fs_ / (2.0 * (last - first)) : 0.0);
    }
    return track;
  }

  static double rms(const float* x, size_t n) {
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(n));
  }

  float fs_ = 0.0f;
};

}  // namespace

TEST_F(Generators, WhiteNoiseLevelAndEmptyBlocks) {
  const std::vector<float> noise =
      run([](int n) { return cal_noisegenerator(0, n, 1000.0f, 100.0f, 1.0f); }, 480000, 2048);
  // Evenly distributed noise with RMS 0.1 has its peak at 0.1 * sqrt(3) = 0.173, so the level and
  // the two bounds below belong together.
  EXPECT_NEAR(rms(noise.data(), noise.size()), 0.1, 0.001);
  const auto [lo, hi] = std::minmax_element(noise.begin(), noise.end());
  EXPECT_GE(*lo, -0.1f * std::sqrt(3.0f));
  EXPECT_LE(*hi, 0.1f * std::sqrt(3.0f));

  // 5.0 lies far outside the range of the noise, so finding it again proves that an empty block
  // was accepted without writing.
  std::fill(testSignalBlock, testSignalBlock + CAL_TEST_SIGNAL_BLOCK_LEN, 5.0f);
  EXPECT_EQ(cal_noisegenerator(0, 0, 1000.0f, 100.0f, 1.0f), 0);
  EXPECT_EQ(cal_noisegenerator(6, 0, 1000.0f, 100.0f, 1.0f), 0);
  EXPECT_EQ(testSignalBlock[0], 5.0f);
}

TEST_F(Generators, RefusesUnknownTypesLongBlocksAndRatesWithoutFilters) {
  std::fill(testSignalBlock, testSignalBlock + CAL_TEST_SIGNAL_BLOCK_LEN, 5.0f);
  EXPECT_EQ(cal_noisegenerator(8, 64, 1000.0f, 100.0f, 1.0f), -3);
  EXPECT_EQ(cal_noisegenerator(-1, 64, 1000.0f, 100.0f, 1.0f), -3);
  EXPECT_EQ(cal_burstgenerator(6, 64, 1000.0f, 100.0f, 1.0f), -3);
  // The block limit is inclusive: one sample more than the buffer holds is refused here, while the
  // full length is accepted at the end of this group.
  EXPECT_EQ(cal_noisegenerator(0, CAL_TEST_SIGNAL_BLOCK_LEN + 1, 1000.0f, 100.0f, 1.0f), -3);
  EXPECT_EQ(cal_burstgenerator(1, CAL_TEST_SIGNAL_BLOCK_LEN + 1, 1000.0f, 100.0f, 1.0f), -3);
  EXPECT_EQ(testSignalBlock[0], 5.0f);
  EXPECT_EQ(cal_noisegenerator(0, CAL_TEST_SIGNAL_BLOCK_LEN, 1000.0f, 100.0f, 1.0f), 0);

  /* A rate without filter tables: the filtered types fail and leave the
   * unfiltered noise; white noise, the tone and the tone burst still work. */
  cal_main_state()->fs = 88200.0f;
  for (int type = 1; type <= 6; ++type) {
    EXPECT_EQ(cal_noisegenerator(type, 8192, 1000.0f, 100.0f, 1.0f), -3) << type;
  }
  // The refused call has already written its noise, so the buffer holds what the loop's last pass
  // left there.
  EXPECT_NEAR(rms(testSignalBlock, 8192), 1.3031667, 0.05); /* type 6's level */
  for (int type = 0; type <= 4; ++type) EXPECT_EQ(cal_burstgenerator(type, 512, 1000.0f, 100.0f, 1.0f), -3);
  EXPECT_EQ(cal_noisegenerator(0, 512, 1000.0f, 100.0f, 1.0f), 0);
  EXPECT_EQ(cal_noisegenerator(7, 512, 1000.0f, 100.0f, 1.0f), 0);
  EXPECT_EQ(cal_burstgenerator(5, 512, 1000.0f, 100.0f, 1.0f), 0);
}

TEST_F(Generators, BurstsOfTheSetLengthAndSilence) {
  /* 1000 ms at 48 kHz: 48000 samples of noise, 14401 of silence per cycle;
   * the pink filter decays into the silence. */
  const int cycle = 48000 + 14401;
  // A cycle of 62401 samples is no multiple of the 2048-sample block, so the edges of the bursts
  // fall inside blocks and the generator must carry its position from call to call.
  const std::vector<float> out =
      run([](int n) { return cal_burstgenerator(0, n, 1000.0f, 1000.0f, 1.0f); }, 3 * cycle, 2048);
  auto peak = [&](int from, int to) {
    float p = 0.0f;
    for (int i = from; i < to; ++i) p = std::max(p, std::fabs(out[static_cast<size_t>(i)]));
    return p;
  };
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const int start = k * cycle;
    if (k > 0) {
      EXPECT_LT(std::fabs(out[static_cast<size_t>(start - 1)]), 1e-6f);
    }
    EXPECT_GT(peak(start, start + 3), 1e-3f); /* starts at once */
    EXPECT_GT(peak(start + 47900, start + 48000), 0.01f);
    // The check starts 5000 samples after the noise ends, which leaves the filter time to decay
    // below 1e-6.
    EXPECT_LT(peak(start + 53000, start + cycle), 1e-6f);
  }
}

TEST_F(Generators, ToneStaysOnItsFrequencyWithoutBandwidth) {
  const std::vector<float> out =
      run([](int n) { return cal_noisegenerator(7, n, 1000.0f, 1000.0f, 0.0f); }, 48000);
  for (double f : frequencyTrack(out, 4800)) EXPECT_NEAR(f, 1000.0, 11.0);
  const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
  // 0.39810717 is 10^(-8/20), a peak of -8 dB.
  EXPECT_NEAR(*hi, 0.39810717f, 1e-3f);
  EXPECT_NEAR(*lo, -0.39810717f, 1e-3f);
}

TEST_F(Generators, ToneGlidesOverTheBandEachWayInTheSetTime) {
  const std::vector<float> out =
      run([](int n) { return cal_noisegenerator(7, n, 1000.0f, 1000.0f, 1.0f); }, 5 * 48000);
  const std::vector<double> track = frequencyTrack(out, 480); /* 10 ms windows */
  // The band is one octave around 1000 Hz, from 1000 / sqrt(2) to 1000 * sqrt(2). The first 100
  // windows, 1 s, are left out.
  const auto [lo, hi] = std::minmax_element(track.begin() + 100, track.end());
  EXPECT_NEAR(*lo, 707.0, 707.0 * 0.03);
  EXPECT_NEAR(*hi, 1414.0, 1414.0 * 0.03);
  /* From the top to the next bottom in about 1 s. */
  const auto top = std::max_element(track.begin() + 100, track.begin() + 300);
  const auto bottom = std::min_element(top, top + 150);
  EXPECT_NEAR(static_cast<double>(bottom - top), 100.0, 8.0);

  /* Capped at 0.45 fs. */
  const std::vector<float> high =
      run([](int n) { return cal_noisegenerator(7, n, 18000.0f, 200.0f, 2.0f); }, 48000);
  // Two octaves around 18 kHz would reach 36 kHz; the cap holds the tone at 21600 Hz, and 1 % is
  // allowed for the measurement.
  for (double f : frequencyTrack(high, 960)) EXPECT_LE(f, 0.45 * fs_ * 1.01);
}

TEST_F(Generators, ToneBurstSweepsUpThenPauses) {
  const std::vector<float> out =
      run([](int n) { return cal_burstgenerator(5, n, 1000.0f, 1000.0f, 1.0f); }, 3 * 48000);
  /* The first silence: a run of exact zeros of 0.3 s (plus the zero of phase 0). */
  size_t end = 0;
  size_t run_length = 0;
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] == 0.0f) {
      // The 101st zero in a row marks the silence and sets end to the run's first index: zeros
      // from 47000 on are recognised at 47100. Shorter runs, such as a single zero at a crossing,
      // are dropped.
      if (++run_length > 100 && end == 0) end = i - run_length + 1;
    } else if (end != 0) {
      break;
    } else {
      run_length = 0;
    }
  }
  ASSERT_GT(end, 0u);
  EXPECT_NEAR(static_cast<double>(run_length), 14401.0, 1.0);
  EXPECT_NEAR(static_cast<double>(end) / fs_, 1.0, 0.1);

  const std::vector<float> burst(out.begin(), out.begin() + static_cast<long>(end));
  const std::vector<double> track = frequencyTrack(burst, 960);
  EXPECT_NEAR(track.front(), 707.0, 707.0 * 0.03);
  EXPECT_NEAR(track.back(), 1414.0, 1414.0 * 0.03);
  EXPECT_TRUE(std::is_sorted(track.begin(), track.end()));
  /* The next burst starts from phase 0. */
  const size_t restart = end + run_length;
  EXPECT_GT(out[restart], 0.0f);
  EXPECT_LT(out[restart], 0.1f);
}

TEST_F(Generators, ChannelFiltersKeepTheirOwnStates) {
  std::vector<float> x(4096), y(4096);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = std::sin(0.05f * static_cast<float>(i)) + 0.3f * std::sin(1.3f * static_cast<float>(i));
    y[i] = std::cos(0.11f * static_cast<float>(i));
  }
  std::vector<float> untouched(x);
  cal_signalfilter(untouched.data(), 0, 4096, 0, 1000.0f, 1.0f);
  cal_signalfilter(untouched.data(), 1, 4096, 16, 1000.0f, 1.0f);
  EXPECT_EQ(untouched, x);

  /* Channel 0 in two calls with channel 1 between them ... */
  std::vector<float> x_split(x), y_split(y);
  cal_signalfilter(x_split.data(), 3, 1000, 0, 1000.0f, 2.0f);
  cal_signalfilter(y_split.data(), 3, 4096, 1, 1000.0f, 2.0f);
  cal_signalfilter(x_split.data() + 1000, 3, 3096, 0, 1000.0f, 2.0f);
  /* ... equals channel 0 in one call from cleared states. */
  cal_resetgenerators(cal_main_buffers());
  std::vector<float> x_whole(x);
  cal_signalfilter(x_whole.data(), 3, 4096, 0, 1000.0f, 2.0f);
  // Exact equality holds only if the split calls resume channel 0 from its full state and channel
  // 1 leaves that state alone.
  EXPECT_EQ(x_split, x_whole);
}

TEST_F(Generators, ChannelLowPassHasTheButterworthResponse) {
  for (double f : {500.0, 1000.0, 4000.0}) {
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2.0 * M_PI * f * static_cast<double>(i) / fs_);
    cal_resetgenerators(cal_main_buffers());
    cal_signalfilter(x.data(), 1, 48000, 2, 1000.0f, 1.0f);
    // The cutoff is exact on the tangent-warped axis: 4 kHz gives a ratio of 4.09 and an expected
    // gain of 0.060, and 1 kHz gives 0.707.
    const double ratio = std::tan(M_PI * f / fs_) / std::tan(M_PI * 1000.0 / fs_);
    const double expected = 1.0 / std::sqrt(1.0 + std::pow(ratio, 4.0));
    // The second half second is measured, after the start transient; sqrt(2) turns the RMS of a
    // sine into its amplitude.
    EXPECT_NEAR(rms(x.data() + 24000, 24000) * std::sqrt(2.0), expected, 0.002) << f;
  }
}
