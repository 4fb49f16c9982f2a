/*
 * Tests the stage that splits a stereo signal into up to four bands, extracts ambience in them and
 * sums them again. A fixture fills the default records, lets a test edit them, and then allocates
 * the stage. From there the tests compare it with simpler references: a computed crossover
 * response, a plain copy of the input, or a single extractor run beside it. Process changes its
 * input buffers, so signals are copied frame by frame before each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alloc_watch.h"
#include "m2n.h"
#include "multiband_internal.h"
#include "signals.h"
#include "testsupport/signals.h"

namespace {

using upmix_test::kFrame;

// The constructor only fills the records, so flags, band count and rate can be edited before
// alloc; run needs a successful alloc first.
struct Multiband {
  M2nMultibandConfig config{};
  M2nMultibandParams params{};
  // Handed to alloc as a bare pointer, so it must not be resized afterwards. The destructor body
  // frees the stage before this member is destroyed.
  std::vector<float> scratch = std::vector<float>(2 * kFrame);
  M2nMultiband* stage = nullptr;

  Multiband() {
    m2n_multiband_defaults(&config, &params);
    config.frame = kFrame;
  }
  int alloc() { return m2n_multiband_alloc(&stage, scratch.data(), &config, &params); }
  // After a refused alloc the stage pointer is still null and is passed on as such.
  ~Multiband() { m2n_multiband_free(stage); }

  // Runs the signals frame by frame (the inputs are copied first: the stage
  // changes its input channels).
  std::vector<std::vector<float>> run(const std::vector<float>& l, const std::vector<float>& r) {
    std::vector<std::vector<float>> out(2, std::vector<float>(l.size()));
    std::vector<float> inL(kFrame), inR(kFrame);
    // Whole frames only; a shorter rest would stay zero in the output.
    for (size_t start = 0; start + kFrame <= l.size(); start += kFrame) {
      std::copy(l.begin() + static_cast<long>(start), l.begin() + static_cast<long>(start) + kFrame,
                inL.begin());
      std::copy(r.begin() + static_cast<long>(start), r.begin() + static_cast<long>(start) + kFrame,
                inR.begin());
      float* in[2] = {inL.data(), inR.data()};
      float* o[2] = {out[0].data() + start, out[1].data() + start};
      m2n_multiband_process(stage, in, o);
    }
    return out;
  }
};

}  // namespace

TEST(MultibandExtractor, RefusesWhatItCannotHold) {
  struct Case {
    const char* label;
    int band_count;
    float fs;
    int expected;
  } cases[] = {
      {"no band", 0, 48000, M2N_BAD_PARAMETER},          {"five bands", 5, 48000, M2N_BAD_PARAMETER},
      {"negative bands", -1, 48000, M2N_BAD_PARAMETER},  {"rate too low", 4, 32000, M2N_BAD_SAMPLE_RATE},
      {"rate too high", 4, 192000, M2N_BAD_SAMPLE_RATE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Multiband m;
    m.params.band_count = k.band_count;
    m.config.fs = k.fs;
    // A refusal must come before the first allocation, so the count may not change and there is
    // nothing to give back.
    const std::size_t before = upmix_test::allocationCount();
    EXPECT_EQ(m.alloc(), k.expected);
    EXPECT_EQ(upmix_test::allocationCount(), before);
    EXPECT_EQ(m.stage, nullptr);
  }
  Multiband m;
  {
    // Makes allocations fail from the first one on. The inner scope ends this before the same
    // fixture allocates again below.
    upmix_test::FailAllocationsFrom fail(0);
    EXPECT_EQ(m.alloc(), M2N_NO_MEMORY);
  }
  EXPECT_EQ(m.stage, nullptr);

  // A later parameter change cannot raise the band count either.
  ASSERT_EQ(m.alloc(), M2N_OK);
  // Four bands were allocated, so accepting five would run past them. The refused call must leave
  // the running band count as it was; a null stage is accepted and reports success.
  m.params.band_count = 5;
  EXPECT_EQ(m2n_multiband_init(m.stage, &m.params), M2N_BAD_PARAMETER);
  EXPECT_EQ(m.stage->band_count, 4);
  EXPECT_EQ(m2n_multiband_init(nullptr, &m.params), M2N_OK);
}

TEST(MultibandExtractor, SideChainLimitersAt48kHz) {
  Multiband m;
  ASSERT_EQ(m.alloc(), M2N_OK);
  EXPECT_EQ(m.config.channels, 2);
  // Frame length in milliseconds, 512 / 48 = 10.67. A 30 ms rise then gives 1 - exp(-10.67 / 30) =
  // 0.2992, and the 0.1629 of the low-frequency limiter corresponds to 60 ms.
  const double perFrame = kFrame / 48.0;
  EXPECT_NEAR(m.stage->hf_limiter.k_slow_rise, 1.0 - std::exp(-perFrame / 30.0), 1e-6);
  EXPECT_NEAR(m.stage->hf_limiter.k_slow_rise, 0.2992, 1e-4);
  EXPECT_NEAR(m.stage->hf_limiter.k_slow_fall, 0.02111, 1e-5);
  EXPECT_NEAR(m.stage->lf_limiter.k_slow_rise, 0.1629, 1e-4);
  EXPECT_NEAR(m.stage->lf_limiter.k_slow_fall, 0.01061, 1e-5);
  EXPECT_EQ(m.stage->hf_limiter.subblock, 512);
  // Gain timing comes from the extractor record.
  EXPECT_EQ(m.stage->hf_limiter.k_attack, m.stage->extractor.limiter.k_attack);
  EXPECT_EQ(m.stage->lf_limiter.k_release, m.stage->extractor.limiter.k_release);
  // 3 dB expressed as an amplitude factor, about 1.413.
  EXPECT_NEAR(m.stage->lf_limiter.hysteresis, std::pow(10.0, 3.0 / 20.0), 1e-6);
}

TEST(MultibandExtractor, BandsSumToTheCrossoverTree) {
  for (int lr2 : {1, 0}) {
    for (int bands = 1; bands <= 4; ++bands) {
      // -1 mutes nothing. Band 0 and band 2 are muted only where the band count includes them; the
      // check below skips the rest.
      for (int mutedBand : {-1, 0, 2}) {
        if (mutedBand >= bands) continue;
        SCOPED_TRACE(testing::Message()
                     << (lr2 ? "LR2" : "Butterworth") << ", " << bands << " bands, muted " << mutedBand);
        Multiband m;
        // Bypass alone would copy the input, as a later test shows; the sum-always bit keeps the
        // crossover running, so the output is the sum of the unmuted bands without extraction.
        m.params.flags =
            M2N_MULTIBAND_BYPASS | M2N_MULTIBAND_SUM_ALWAYS | (lr2 ? M2N_MULTIBAND_LINKWITZ_RILEY : 0);
        m.params.band_count = bands;
        if (mutedBand >= 0) m.params.band_mute[mutedBand] = 1;
        ASSERT_EQ(m.alloc(), M2N_OK);
        // 64 frames, about 0.68 s, give the low crossover sections time to ring out, since a
        // response cut short would distort the transform at 20 Hz.
        std::vector<float> l(kFrame * 64, 0.0f), r(kFrame * 64, 0.0f);
        // The transform of a unit impulse response is the transfer function itself, so the left
        // output can be compared with the expected value directly.
        l[0] = 1.0f;
        // Different delay, sign and size on the right, so swapped channels or a mix of the two
        // would show.
        r[3] = -0.5f;
        const auto out = m.run(l, r);
        for (double f : {20.0, 95.0, 160.0, 420.0, 800.0, 2000.0, 4000.0, 9000.0, 21000.0}) {
          // Computed from the coefficients the stage holds, so this checks the filtering and
          // summing, not the choice of corner frequencies.
          const std::complex<double> expected =
              upmix_test::crossoverSum(m.stage->crossover, bands, m.params.band_mute, f, 48000.0);
          // Single-precision sections: about -70 dB of error at low corners.
          EXPECT_LT(std::abs(upmix_test::dftAt(out[0], f, 48000.0) - expected), 1e-3) << f << " Hz";
          // A delay of 3 samples turns the phase by 2 pi f 3 / fs: at 4000 Hz that is a quarter
          // turn.
          const std::complex<double> delay =
              std::polar(1.0, -2.0 * 3.14159265358979323846 * f * 3.0 / 48000.0);
          EXPECT_LT(std::abs(upmix_test::dftAt(out[1], f, 48000.0) - (-0.5) * delay * expected), 1e-3)
              << f << " Hz";
        }
      }
    }
  }
}

TEST(MultibandExtractor, WithoutExtractionTheInputPasses) {
  const std::vector<float> l = testsupport::gaussianNoise(11, kFrame * 8, 300.0f);
  const std::vector<float> r = testsupport::gaussianNoise(12, kFrame * 8, 300.0f);
  {
    SCOPED_TRACE("bypass: an exact copy");
    Multiband m;
    // Decay and level bits are set as well, to show that bypass overrides them.
    m.params.flags = M2N_MULTIBAND_BYPASS | M2N_MULTIBAND_DECAY | M2N_MULTIBAND_LEVEL;
    m.params.output_gain = -6.0f;  // not applied in bypass
    ASSERT_EQ(m.alloc(), M2N_OK);
    const auto out = m.run(l, r);
    EXPECT_EQ(out[0], l);
    EXPECT_EQ(out[1], r);
  }
  {
    SCOPED_TRACE("no extraction bits: input times the output gain");
    Multiband m;
    // Only the crossover type is chosen, so no band has work to do, yet unlike bypass the output
    // gain still applies: -6 dB is a factor of about 0.501.
    m.params.flags = M2N_MULTIBAND_LINKWITZ_RILEY;
    m.params.output_gain = -6.0f;
    ASSERT_EQ(m.alloc(), M2N_OK);
    const auto out = m.run(l, r);
    const float gain = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    for (size_t n = 0; n < l.size(); ++n) ASSERT_FLOAT_EQ(out[0][n], l[n] * gain);
  }
  {
    SCOPED_TRACE("mono: both channels become 0.71 (l + r)");
    Multiband m;
    m.params.flags = M2N_MULTIBAND_BYPASS | M2N_MULTIBAND_MONO;
    ASSERT_EQ(m.alloc(), M2N_OK);
    const auto out = m.run(l, r);
    for (size_t n = 0; n < l.size(); ++n) {
      ASSERT_FLOAT_EQ(out[0][n], 0.71f * (l[n] + r[n]));
      // Exact equality, because both outputs must carry the same mono value and not two separately
      // rounded ones.
      ASSERT_EQ(out[0][n], out[1][n]);
    }
  }
}

TEST(MultibandExtractor, OneBandIsOneExtractor) {
  Multiband m;
  m.params.band_count = 1;
  // The side-chain limiters belong to the multiband stage and have no counterpart in a lone
  // extractor, so they must be off for the outputs to agree.
  m.params.flags &= ~(M2N_MULTIBAND_HF_LIMITER | M2N_MULTIBAND_LF_LIMITER);
  ASSERT_EQ(m.alloc(), M2N_OK);
  // The same extractor on its own, from the record the stage rewrote.
  M2nExtractorState state{};
  M2nExtractorPair pair{};
  // This has to follow alloc, because the stage changes the extractor record and the reference
  // must start from the changed one.
  m2n_extractor_init(&m.params.extractor, kFrame, &state, &pair, 48000.0f);
  // The stage uses a threshold per band in place of the one init derived, so the reference takes
  // over that of band 0.
  state.limiter.threshold = m.params.band_threshold[0];

  std::vector<float> l = testsupport::gaussianNoise(13, kFrame * 30, 400.0f);
  std::vector<float> r = testsupport::gaussianNoise(14, kFrame * 30, 100.0f);
  // Partly correlated channels make the matrix adapt, which tests more than a pass-through would.
  for (size_t n = 0; n < l.size(); ++n) r[n] += 0.8f * l[n];
  const auto out = m.run(l, r);
  std::vector<float> eL(kFrame), eR(kFrame);
  for (size_t start = 0; start < l.size(); start += kFrame) {
    const float* in[2] = {l.data() + start, r.data() + start};
    float* o[2] = {eL.data(), eR.data()};
    // The flags are passed explicitly because a band runs with its own set, which may differ from
    // the record's.
    m2n_extractor_process(&state, &pair, in, o, m.stage->band_flags[0]);
    for (size_t n = 0; n < static_cast<size_t>(kFrame); ++n) {
      ASSERT_EQ(out[0][start + n], eL[n]);
      ASSERT_EQ(out[1][start + n], eR[n]);
    }
  }
}

TEST(MultibandExtractor, LevelMatchUsesTheFirstBand) {
  Multiband m;
  ASSERT_EQ(m.alloc(), M2N_OK);
  // A copy taken before the call, since the level match moves the gain in the stage's own pair;
  // both runs must start from the same gain.
  M2nExtractorPair expected = m.stage->pairs[0];
  std::vector<float> l(kFrame, 2.0f), r(kFrame, -1.0f), el(kFrame, 2.0f), er(kFrame, -1.0f);
  float* io[2] = {l.data(), r.data()};
  float* reference[2] = {el.data(), er.data()};
  m2n_multiband_level_match(m.stage, io, 3.0f, 7.0f);
  // The reference shares the stage's extractor coefficients, so a difference can only come from
  // the pair used or the way the powers are passed on.
  m2n_extractor_level_match(&m.stage->extractor, &expected, reference, 3.0f, 7.0f);
  EXPECT_EQ(l, el);
  EXPECT_EQ(r, er);
  EXPECT_EQ(m.stage->pairs[0].level_gain, expected.level_gain);
}

TEST(MultibandExtractor, ProcessingIsDeterministicAndAllocatesNothing) {
  Multiband a, b;
  ASSERT_EQ(a.alloc(), M2N_OK);
  ASSERT_EQ(b.alloc(), M2N_OK);
  const std::vector<float> l = testsupport::gaussianNoise(15, kFrame * 30, 500.0f);
  const std::vector<float> r = testsupport::gaussianNoise(16, kFrame * 30, 500.0f);
  std::vector<float> inL(kFrame), inR(kFrame), outL(kFrame), outR(kFrame);
  // Counted over the whole loop with all buffers already made. The run helper allocates its own
  // vectors and is therefore used only after the check.
  const std::size_t before = upmix_test::allocationCount();
  for (size_t start = 0; start < l.size(); start += kFrame) {
    std::copy(l.begin() + static_cast<long>(start), l.begin() + static_cast<long>(start) + kFrame,
              inL.begin());
    std::copy(r.begin() + static_cast<long>(start), r.begin() + static_cast<long>(start) + kFrame,
              inR.begin());
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    m2n_multiband_process(a.stage, in, out);
    for (float v : outL) ASSERT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(upmix_test::allocationCount(), before);
  const auto first = b.run(l, r);
  // Without the reset, filter memories and smoothed gains from the first pass would carry over,
  // and the second pass over the same signal would differ.
  m2n_multiband_reset(b.stage);
  EXPECT_EQ(b.run(l, r), first);
}
