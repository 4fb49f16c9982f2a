/*
 * Checks that recordings submitted to a calibration state come back as the right impulse
 * responses, and that cal_invertspectrum produces inverses of the right scale. The fixture sets up
 * a 48 kHz pair with two microphones and two speakers and keeps its own copy of the excitation,
 * which the tests scale, filter or convolve to synthesise recordings. Each result is then read
 * from the ir slot picked by microphone and speaker. Calls within a test share state: an
 * excitation passed to one submission changes the inverse used by the next, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cal_test_support.h"

using caltest::CalPair;
using caltest::initParams;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class CalSubmit : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pair_.init(initParams(48000.0f, 2, 2)), 0);
    len_ = pair_.state.segment_len;
    n1_ = pair_.state.fft_seg.n;
    // Copied out of the pair's buffers, so the tests can derive recordings from it without
    // touching the buffer that the pair itself holds.
    excitation_.assign(pair_.buffers.excitation, pair_.buffers.excitation + len_);
  }

  int submit(const std::vector<float>& recording, int mic = 0, int spk = 0, float gain_db = 0.0f,
             const float* excitation = nullptr, const float* reference = nullptr, int use_miccal = 0) {
    // Passes the return code through unchecked. The length is taken from the vector, so a length
    // that disagrees with the data needs a direct call.
    return cal_submitresponses(&pair_.state, &pair_.buffers, excitation, reference, recording.data(),
                               static_cast<int32_t>(recording.size()), gain_db, mic, spk, use_miccal);
  }

  std::vector<float> response(int mic = 0, int spk = 0) const {
    // Returns a copy, so a response taken before a further submission can be compared with the
    // slot afterwards.
    return {pair_.buffers.ir[mic][spk], pair_.buffers.ir[mic][spk] + n1_};
  }

  static int argmaxAbs(const std::vector<float>& x) {
    // Compares magnitudes, so a negative peak counts too. On a tie the first index wins.
    return static_cast<int>(
        std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
        x.begin());
  }

  CalPair pair_;
  int len_ = 0;
  int n1_ = 0;
  std::vector<float> excitation_;
};

}  // namespace

TEST_F(CalSubmit, ExcitationGivesAUnitImpulseAfter20Ms) {
  ASSERT_EQ(submit(excitation_), 0);
  const std::vector<float> ir = response();
  // 20 ms at 48000 Hz is 0.02 * 48000 = 960 samples, the offset at which zero delay appears in
  // every response here.
  EXPECT_EQ(argmaxAbs(ir), 960);
  EXPECT_NEAR(ir[960], 1.0f, 0.01f);
}

TEST_F(CalSubmit, MatchesAPlainDoublePrecisionDeconvolution) {
  /* A recording with a delay, an echo and a little noise. */
  std::vector<double> room(3000, 0.0);
  room[123] = 0.7;
  room[1500] = -0.2;
  std::vector<float> recording = caltest::convolve(excitation_, room, static_cast<size_t>(len_));
  uint32_t seed = 1;
  for (float& v : recording) {
    // Unsigned arithmetic wraps modulo 2^32, so the noise is the same on every run. The top 24
    // bits fit a float exactly and scale to [0, 1), giving noise within 5e-5 of zero. The first
    // step makes seed 1015568748, hence 3967065 / 16777216 = 0.236 and a noise sample of about
    // -2.6e-5.
    seed = seed * 1664525u + 1013904223u;
    v += 1e-4f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
  }
  ASSERT_EQ(submit(recording, 1, 1), 0);
  const std::vector<float> ir = response(1, 1);
  const std::vector<double> reference = caltest::referenceDeconvolution(excitation_, recording, n1_, 960);
  double worst = 0.0;
  // Takes the worst error over the whole segment, so a stray artefact far from the two peaks also
  // fails the test.
  for (int i = 0; i < n1_; ++i) worst = std::max(worst, std::fabs(ir[i] - reference[i]));
  EXPECT_LT(worst, 1e-3);
  EXPECT_NEAR(ir[960 + 123], 0.7f, 0.01f);
  EXPECT_NEAR(ir[960 + 1500], -0.2f, 0.01f);
}

TEST_F(CalSubmit, ExcitationWithGainAndReference) {
  /* The given excitation times its gain becomes the new inverse: a
   * recording of that level deconvolves to a unit impulse. */
  std::vector<float> loud(excitation_);
  for (float& v : loud) v *= 2.0f;
  // The gain matches the factor applied above: 20 log10(2) is about 6.02 dB. Without it the peak
  // would come out near 2 instead of 1.
  ASSERT_EQ(submit(loud, 0, 1, 20.0f * std::log10(2.0f), excitation_.data()), 0);
  EXPECT_NEAR(response(0, 1)[960], 1.0f, 0.01f);
  ASSERT_EQ(submit(loud, 0, 0), 0); /* the stored inverse stays replaced */
  EXPECT_NEAR(response(0, 0)[960], 1.0f, 0.01f);

  /* With a reference the recording is deconvolved by the reference: here
   * the excitation through a low cut near 76 Hz (y = x - x1 + 0.99 y1). */
  std::vector<double> lowcut(4000);
  lowcut[0] = 1.0;
  // Impulse response of that recursion: h[0] = 1, h[1] = -1 + 0.99 = -0.01, and each later tap is
  // 0.99 times the one before. After 4000 taps the tail is around 1e-18, so cutting it off does
  // not matter.
  for (size_t i = 1; i < lowcut.size(); ++i) lowcut[i] = -0.01 * std::pow(0.99, static_cast<double>(i - 1));
  const std::vector<float> filtered = caltest::convolve(excitation_, lowcut, static_cast<size_t>(len_));
  // The same signal serves as recording and reference, so the low cut must cancel and leave the
  // unit impulse at 960.
  ASSERT_EQ(submit(filtered, 1, 0, 0.0f, excitation_.data(), filtered.data()), 0);
  const std::vector<float> ir = response(1, 0);
  EXPECT_EQ(argmaxAbs(ir), 960);
  EXPECT_NEAR(ir[960], 1.0f, 0.02f);
}

TEST_F(CalSubmit, RefusesBadLengthsAndIndices) {
  ASSERT_EQ(submit(excitation_), 0);
  const std::vector<float> before = response();
  // The expected messages spell out 72000, so they hold only while the segment at 48 kHz is 1.5 s
  // long. Indices are zero-based and "max 2" is the count, which makes 2 the first index refused.
  const struct {
    int length, mic, spk, result;
    const char* message;
  } cases[] = {
      {len_ + 1, 0, 0, -4, "Error: Invalid buffer size 72001, max 72000\n"},
      {-1, 0, 0, -4, "Error: Invalid buffer size -1, max 72000\n"},
      {len_, 2, 0, -3, "Error: Invalid mic index 2, max 2\n"},
      {len_, -1, 0, -3, "Error: Invalid mic index -1, max 2\n"},
      {len_, 0, 2, -3, "Error: Invalid spk index 2, max 2\n"},
  };
  // One sample longer than allowed, so even the oversized case points at storage that really
  // exists.
  std::vector<float> long_recording(static_cast<size_t>(len_ + 1), 0.1f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CaptureStderr();
    // Called directly because submit() could not express a length of -1.
    EXPECT_EQ(cal_submitresponses(&pair_.state, &pair_.buffers, nullptr, nullptr, long_recording.data(),
                                  c.length, 0.0f, c.mic, c.spk, 0),
              c.result);
    EXPECT_EQ(GetCapturedStderr(), c.message);
    // Exact comparison: a refused call must leave the earlier response bit for bit as it was.
    EXPECT_EQ(response(), before);
  }
}

TEST_F(CalSubmit, MicrophoneCorrectionOnlyWhenLoaded) {
  ASSERT_EQ(submit(excitation_, 0, 0, 0.0f, nullptr, nullptr, 0), 0);
  ASSERT_EQ(submit(excitation_, 0, 1, 0.0f, nullptr, nullptr, 1), 0);
  // Equal without tolerance: with no curve loaded, asking for the correction must change nothing
  // at all.
  EXPECT_EQ(response(0, 0), response(0, 1));

  /* A microphone 6 dB too sensitive everywhere halves the response. */
  CalPair corrected;
  CalInitParams p = initParams(48000.0f, 1, 1);
  // Two points of equal level describe a flat curve. The arrays stay in scope until the submission
  // is done, as the parameters hold pointers to them.
  const float hz[2] = {10.0f, 20000.0f};
  const float db[2] = {6.0f, 6.0f};
  p.miccal_count = 2;
  p.miccal_hz = hz;
  p.miccal_db = db;
  ASSERT_EQ(corrected.init(p), 0);
  ASSERT_EQ(cal_submitresponses(&corrected.state, &corrected.buffers, nullptr, nullptr, excitation_.data(),
                                len_, 0.0f, 0, 0, 1),
            0);
  // 10^(-6/20) is about 0.501.
  EXPECT_NEAR(corrected.buffers.ir[0][0][960], std::pow(10.0, -6.0 / 20.0), 0.01);
}

TEST(CalInvertSpectrum, InverseTimesSpectrumIsOneOverN) {
  CalPair pair;
  ASSERT_EQ(pair.init(initParams(44100.0f, 1, 1)), 0);
  const FftSetup* fft = &pair.state.fft_seg;
  const int n = fft->n;
  std::vector<float> x(pair.buffers.excitation, pair.buffers.excitation + n);
  std::vector<float> spectrum(static_cast<size_t>(n)), inverse(static_cast<size_t>(n));
  kv_fft_complex(x.data(), spectrum.data(), n, fft->costab, fft->bitrev);
  ASSERT_EQ(cal_invertspectrum(inverse.data(), x.data(), nullptr, fft), 0);
  /* Bins inside the sweep's band: 100 Hz to 10 kHz. */
  const int lo = static_cast<int>(100.0 * n / 44100.0), hi = static_cast<int>(10000.0 * n / 44100.0);
  for (int k = lo; k < hi; ++k) {
    const double re = static_cast<double>(spectrum[2 * k]) * inverse[2 * k] -
                      static_cast<double>(spectrum[2 * k + 1]) * inverse[2 * k + 1];
    const double im = static_cast<double>(spectrum[2 * k]) * inverse[2 * k + 1] +
                      static_cast<double>(spectrum[2 * k + 1]) * inverse[2 * k];
    // The inverse already carries the factor 1/n, so the complex product is multiplied by n before
    // it is compared with 1 + 0j.
    ASSERT_NEAR(re * n, 1.0, 1e-3) << k;
    ASSERT_NEAR(im * n, 0.0, 1e-3) << k;
  }
  /* Regularised by a louder second signal, whose floor 0.04 |Y|^2 takes over. */
  std::vector<float> y(x);
  for (float& v : y) v *= 100.0f;
  ASSERT_EQ(cal_invertspectrum(inverse.data(), x.data(), y.data(), fft), 0);
  for (int k = lo; k < hi; ++k) {
    const double mag = std::hypot(inverse[2 * k], inverse[2 * k + 1]);
    // The transform is linear, so |Y| is 100 |X| and needs no second transform.
    const double y_mag = 100.0 * std::hypot(spectrum[2 * k], spectrum[2 * k + 1]);
    // The floor is 0.04 * 100^2 = 400 times |X|^2. The tolerance also tells replacing from adding:
    // a denominator of |X|^2 plus the floor would give 400 / 401 = 0.9975 and fail.
    ASSERT_NEAR(mag * n * 0.04 * y_mag * y_mag / std::hypot(spectrum[2 * k], spectrum[2 * k + 1]), 1.0, 1e-3);
  }
}
