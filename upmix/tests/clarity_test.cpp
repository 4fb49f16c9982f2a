/*
 * Exercises the clarity stage from parameter checks to processed audio. A fixture fills in the
 * default records, lets a test change them, allocates the stage from them and feeds it whole
 * frames; changes made after allocation do not reach the state unless it is initialised again.
 * Results are compared with hand-worked knees and gains, with the frequency response of the
 * crossover tree, or with a second run of the same input. The level mapping test works on a single
 * band directly, without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alloc_watch.h"
#include "clarity_internal.h"
#include "m2n.h"
#include "signals.h"
#include "testsupport/signals.h"

namespace {

using upmix_test::kFrame;

// Owns the stage: the destructor frees whatever alloc() left in state, which is still null after a
// refused setup. It must not be copied, because both copies would free the same state.
struct Clarity {
  M2nClarityConfig config{};
  M2nClarityParams params{};
  M2nClarityState* state = nullptr;

  explicit Clarity(int channels = 2) {
    m2n_clarity_defaults(&config, &params);
    config.channels = channels;
  }
  // The parameter record is passed for writing too: with the automatic setting, the computed knees
  // can be read back from params afterwards.
  int alloc() { return m2n_clarity_alloc(&state, &config, &params); }
  ~Clarity() { m2n_clarity_free(state); }

  // Runs whole frames of every channel (inputs copied: the stage scales them).
  std::vector<std::vector<float>> run(const std::vector<std::vector<float>>& x) {
    // The process call takes no channel count, so x must hold as many channels as were configured,
    // all as long as the first.
    const size_t channels = x.size();
    std::vector<std::vector<float>> out(channels, std::vector<float>(x[0].size()));
    // Input, work and output frames are separate buffers. They are never resized, so the pointers
    // collected below stay valid for the whole run.
    std::vector<std::vector<float>> in(channels, std::vector<float>(kFrame)), work = in, frameOut = in;
    std::vector<float*> inP(channels), workP(channels), outP(channels);
    for (size_t c = 0; c < channels; ++c) {
      inP[c] = in[c].data();
      workP[c] = work[c].data();
      outP[c] = frameOut[c].data();
    }
    // A remainder shorter than a frame is not processed and stays zero in the result, so tests
    // that compare complete signals use multiples of kFrame.
    for (size_t start = 0; start + kFrame <= x[0].size(); start += kFrame) {
      for (size_t c = 0; c < channels; ++c)
        std::copy(x[c].begin() + static_cast<long>(start), x[c].begin() + static_cast<long>(start) + kFrame,
                  in[c].begin());
      m2n_clarity_process(state, inP.data(), outP.data(), workP.data());
      for (size_t c = 0; c < channels; ++c)
        std::copy(frameOut[c].begin(), frameOut[c].end(), out[c].begin() + static_cast<long>(start));
    }
    return out;
  }
};

// The stage as the engine configures it: no level detection, the automatic
// setting at amount 1, one gain per channel, decay gain while clarity > 0.
void engineSetting(M2nClarityParams* p, float clarity) {
  // Detection and decay are cleared first, since the defaults have them switched on. With clarity
  // 0 decay stays off, and the stage then reports itself as bypassed.
  p->flags = (p->flags & ~(M2N_CLARITY_DETECT | M2N_CLARITY_DECAY)) | M2N_CLARITY_AUTOMATIC |
             M2N_CLARITY_PER_CHANNEL_GAIN;
  p->amount = 1.0f;
  if (clarity > 0.0f) {
    p->flags |= M2N_CLARITY_DECAY;
    p->knee_control = clarity;
  }
}

}  // namespace

TEST(ClarityStage, RefusesWhatItsStateCannotHold) {
  struct Case {
    const char* label;
    int channels, band_count;
    float fs;
    int expected;
  } cases[] = {
      {"no channel", 0, 4, 48000, M2N_BAD_PARAMETER},
      {"17 channels", 17, 4, 48000, M2N_BAD_PARAMETER},
      {"negative channels", -2, 4, 48000, M2N_BAD_PARAMETER},
      {"no band", 2, 0, 48000, M2N_BAD_PARAMETER},
      {"five bands", 2, 5, 48000, M2N_BAD_PARAMETER},
      {"rate too low", 2, 4, 22050, M2N_BAD_SAMPLE_RATE},
      {"rate too high", 2, 4, 96001, M2N_BAD_SAMPLE_RATE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Clarity s(k.channels);
    s.params.band_count = k.band_count;
    s.config.fs = k.fs;
    // Counted after the fixture is built, so that the comparison covers alloc() alone: a bad
    // setting must be refused before any memory is requested.
    const std::size_t before = upmix_test::allocationCount();
    EXPECT_EQ(s.alloc(), k.expected);
    EXPECT_EQ(upmix_test::allocationCount(), before);
    EXPECT_EQ(s.state, nullptr);
  }
  // Sixteen channels is the largest count accepted here, one below the refused 17. A failed
  // allocation must leave state null, so that the same fixture can try again.
  Clarity s(16);
  {
    upmix_test::FailAllocationsFrom fail(0);
    EXPECT_EQ(s.alloc(), M2N_NO_MEMORY);
  }
  EXPECT_EQ(s.state, nullptr);
  ASSERT_EQ(s.alloc(), M2N_OK);
  s.params.band_count = 7;
  // A refused init must leave the running state as it was, here with its four default bands.
  EXPECT_EQ(m2n_clarity_init(s.state, &s.params), M2N_BAD_PARAMETER);
  EXPECT_EQ(s.state->band_count, 4);
}

TEST(ClarityStage, AutomaticSettingPlacesTheKnees) {
  // Both knees move towards -39.745, the midpoint of -48.39 and -31.1, by the weight x, and are
  // then scaled by 0.5833333. By default knee_in = (-48.39 * 0.8151 - 39.745 * 0.1849) * 0.5833 =
  // -27.295. At amount 1 the weight is 1 and the knees coincide. At amount 0 the base is -0.5,
  // which is used without the power, so the knees move apart beyond their starting values. With
  // the fixed input knee, knee_in stays at -48.39 * 0.5833 and the output knee moves towards it
  // instead.
  struct Case {
    const char* label;
    float amount;
    int extra_flags;
    double knee_in, knee_out;
  } cases[] = {
      // x = (1.5 * 0.5 - 0.5)^1.2176 = 0.1849
      {"defaults", 0.5f, 0, -27.295, -19.074},
      {"amount 1: the knees meet", 1.0f, 0, -39.745 * 0.5833333, -39.745 * 0.5833333},
      {"fixed input knee", 0.5f, M2N_CLARITY_AUTOMATIC_FIXED_KNEE, -28.2275,
       (-31.1 * (1 - 0.18489) - 48.39 * 0.18489) * 0.5833333},
      {"amount 0", 0.0f, 0, (-48.39 * 1.5 - 39.745 * -0.5) * 0.5833333,
       (-31.1 * 1.5 - 39.745 * -0.5) * 0.5833333},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Clarity s;
    s.params.amount = k.amount;
    s.params.flags |= k.extra_flags;
    ASSERT_EQ(s.alloc(), M2N_OK);
    for (int b = 0; b < 4; ++b) {
      EXPECT_NEAR(s.params.band[b].knee_in, k.knee_in, 2e-3);
      EXPECT_NEAR(s.params.band[b].knee_out, k.knee_out, 2e-3);
      // Every band is configured from band record 0 with floor -43.17 dB.
      EXPECT_NEAR(s.state->bands[b].knee_in, k.knee_in, 2e-3);
      EXPECT_FLOAT_EQ(s.state->bands[b].floor, -43.166668f);
      EXPECT_FLOAT_EQ(s.state->bands[b].band_gain, 1.0f);
    }
    EXPECT_EQ(s.params.output_gain, 0.0f);
    // The offset is held as a power ratio, so 20 dB becomes 10^(20/10).
    EXPECT_NEAR(s.state->detect_offset, 100.0, 1e-3);  // 20 dB
  }
}

TEST(ClarityStage, BypassIsAnExactIdentity) {
  const std::vector<std::vector<float>> x = {testsupport::gaussianNoise(21, kFrame * 12, 700.0f),
                                             testsupport::gaussianNoise(22, kFrame * 12, 50.0f)};
  Clarity s;
  engineSetting(&s.params, 0.0f);
  ASSERT_EQ(s.alloc(), M2N_OK);
  EXPECT_TRUE(s.state->flags & M2N_CLARITY_BYPASS);
  // Compared bit for bit, so bypass may not even round a sample.
  EXPECT_EQ(s.run(x), x);

  // Bypassed with gains: the output is the input times the bypass gain.
  Clarity g;
  engineSetting(&g.params, 0.0f);
  // 6 dB is a factor of 1.995. The input gain is set as well but must not show in the bypassed
  // output.
  g.params.bypass_gain = 6.0f;
  g.params.input_gain = 2.0f;
  ASSERT_EQ(g.alloc(), M2N_OK);
  const auto out = g.run(x);
  for (size_t n = 0; n < x[0].size(); n += 13)
    EXPECT_NEAR(out[0][n], x[0][n] * std::pow(10.0, 6.0 / 20.0), 1e-3);
}

TEST(ClarityStage, UnityBandsSumToTheCrossoverTree) {
  for (int lr2 : {1, 0}) {
    for (int bands = 1; bands <= 4; ++bands) {
      for (int mutedBand : {-1, 1}) {
        // Muting band 1 needs at least two bands.
        if (mutedBand >= bands) continue;
        SCOPED_TRACE(testing::Message()
                     << (lr2 ? "LR2" : "LR4") << ", " << bands << " bands, muted " << mutedBand);
        Clarity s(3);
        // Assigned rather than added, which drops the default detection, automatic setting and
        // decay gain and leaves the bands at unity.
        s.params.flags = M2N_CLARITY_PROCESS_ALWAYS | M2N_CLARITY_PER_CHANNEL_GAIN |
                         (lr2 ? M2N_CLARITY_LINKWITZ_RILEY : 0);
        s.params.output_gain = 0.0f;
        s.params.band_count = bands;
        if (mutedBand >= 0) s.params.band_mute[mutedBand] = 1;
        ASSERT_EQ(s.alloc(), M2N_OK);
        // The impulses sit at the very start, so the filters have almost 64 frames to ring out
        // before the transform is taken over the finite output.
        std::vector<std::vector<float>> x(3, std::vector<float>(kFrame * 64, 0.0f));
        x[0][0] = 1.0f;
        x[2][5] = 2.0f;
        const auto out = s.run(x);
        if (bands == 1 && mutedBand < 0) {
          EXPECT_EQ(out, x);
        }
        // The response to a unit impulse transforms directly into the transfer function, so each
        // frequency can be compared with the crossover formula, muted bands included.
        for (double f : {20.0, 90.0, 300.0, 600.0, 1500.0, 4000.0, 12000.0, 23000.0}) {
          const std::complex<double> expected =
              upmix_test::crossoverSum(s.state->crossover, bands, s.params.band_mute, f, 48000.0);
          // Single-precision sections: about -70 dB of error at low corners.
          EXPECT_LT(std::abs(upmix_test::dftAt(out[0], f, 48000.0) - expected), 1e-3) << f << " Hz";
          // An impulse of 2 at sample 5 gives twice the response with a linear phase: at 12 kHz
          // the delay is 1.25 periods, so the factor is -2j. The tolerance doubles with the
          // amplitude.
          const std::complex<double> delayed =
              2.0 * std::polar(1.0, -2.0 * 3.14159265358979323846 * f * 5.0 / 48000.0);
          EXPECT_LT(std::abs(upmix_test::dftAt(out[2], f, 48000.0) - delayed * expected), 2e-3) << f << " Hz";
          // The silent middle channel must stay exactly zero, which shows that filter state does
          // not leak between neighbouring channels.
          EXPECT_EQ(upmix_test::dftAt(out[1], f, 48000.0), 0.0);
        }
      }
    }
  }
}

TEST(ClarityStage, LevelMappingAndItsEnds) {
  // One band whose level is the wide-band level itself, mapped at once
  // (no smoothing, no knee width): floor -60, knee (-40, -20), ceiling 0.
  M2nClarityBandParams p{};
  p.flags = M2N_CLARITY_BAND_MAPPING | M2N_CLARITY_BAND_WIDE_LEVEL;
  p.floor = -60.0f;
  p.ceiling = 0.0f;
  p.knee_in = -40.0f;
  p.knee_out = -20.0f;
  p.level_rise_limit = 200.0f;
  p.max_boost = 20.0f;
  p.limit_rise_limit = 200.0f;
  p.norm_rise_limit = 200.0f;
  // The mapping joins (-60, -60), (-40, -20) and (0, 0), and the gain is output minus input. The
  // lower segment has slope 2, so -50 maps to -40 and gains 10 dB; the upper has slope 0.5, so -10
  // maps to -5 and gains 5 dB. Outside the ends the gain is 0 dB.
  struct Case {
    const char* label;
    float level_db, max_boost;
    double gain_db;
  } cases[] = {
      {"below the floor", -70, 20, 0.0},      {"at the floor", -60, 20, 0.0},
      {"lower segment", -50, 20, 10.0},       {"at the knee", -40, 20, 20.0},
      {"capped by max_boost", -40, 15, 15.0}, {"upper segment", -10, 20, 5.0},
      {"at the ceiling", 0, 20, 0.0},         {"above the ceiling", 6, 20, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    p.max_boost = k.max_boost;
    // Coefficients, detector and history start fresh for each case, so no gain carries over from
    // the one before.
    M2nClarityBandCoefs coefs{};
    M2nClarityDetector detector{};
    m2n_clarity_band_init(&p, 1, kFrame, kFrame, 0, &coefs, 48000.0f, &detector);
    M2nDecayHistory history[1]{};
    std::vector<float> x(kFrame, 0.0f);
    float* xp[1] = {x.data()};
    // The level is a power relative to 1e6: -50 dB is passed as 10. The samples themselves are
    // zero, because this band takes its level from the argument.
    const float wide = static_cast<float>(1e6 * std::pow(10.0, k.level_db / 10.0));
    for (int step = 0; step < 500; ++step)
      m2n_clarity_band_process(&coefs, &detector, xp, nullptr, history, xp, wide);
    // The gain is an amplitude factor, hence 20 log10; at the knee it is 10.
    EXPECT_NEAR(20.0 * std::log10(detector.common_gain), k.gain_db, 0.01);
  }
}

TEST(ClarityStage, DetectionOffsetFollowsTheChannelCount) {
  for (int channels : {1, 2, 3, 16}) {
    SCOPED_TRACE(channels);
    Clarity s(channels);
    // With the automatic setting off, the offsets given here must reach the state as power ratios:
    // 10 dB gives 10 for two channels, and -3 dB gives about 0.501 for the other counts.
    s.params.flags &= ~M2N_CLARITY_AUTOMATIC;
    s.params.detect_offset_2ch = 10.0f;
    s.params.detect_offset = -3.0f;
    ASSERT_EQ(s.alloc(), M2N_OK);
    EXPECT_NEAR(s.state->detect_offset, std::pow(10.0, (channels == 2 ? 10.0 : -3.0) / 10.0), 1e-6);
  }
}

TEST(ClarityStage, SilenceStaysSilentAndFinite) {
  Clarity s;  // full defaults: detection, leveller and decay gain
  ASSERT_EQ(s.alloc(), M2N_OK);
  const std::vector<std::vector<float>> zero(2, std::vector<float>(kFrame * 200, 0.0f));
  // The comparison also fails on NaN, which equals nothing. The detectors are checked separately,
  // since the logarithm of zero power would be infinite without showing in silent output.
  EXPECT_EQ(s.run(zero), zero);
  for (const M2nClarityDetector& d : s.state->detectors) {
    EXPECT_TRUE(std::isfinite(d.common_gain));
    EXPECT_TRUE(std::isfinite(d.mapping_level));
  }
}

TEST(ClarityStage, DecayGainPullsDownTheLateTail) {
  // Noise that stops and leaves a tail falling 60 dB in 300 ms.
  const size_t length = kFrame * 400, stop = kFrame * 300;
  std::vector<std::vector<float>> x = {testsupport::gaussianNoise(23, length, 300.0f),
                                       testsupport::gaussianNoise(24, length, 300.0f)};
  for (auto& channel : x)
    for (size_t n = stop; n < length; ++n)
      channel[n] *= static_cast<float>(std::pow(10.0, -3.0 * (n - stop) / (0.3 * 48000.0)));
  Clarity s;
  engineSetting(&s.params, 1.0f);
  ASSERT_EQ(s.alloc(), M2N_OK);
  const auto out = s.run(x);
  // Output energy over input energy in channel 0. Taking the ratio removes the tail's own fall, so
  // what is left is the gain of the stage.
  auto ratioDb = [&](size_t from, size_t to) {
    double in = 0.0, o = 0.0;
    for (size_t n = from; n < to; ++n) {
      in += static_cast<double>(x[0][n]) * x[0][n];
      o += static_cast<double>(out[0][n]) * out[0][n];
    }
    return 10.0 * std::log10(o / in);
  };
  // The first 200 frames are left out so that the detectors can settle.
  EXPECT_NEAR(ratioDb(stop - kFrame * 100, stop), 0.0, 1.5);  // steady noise keeps its level
  // Measured from ten frames after the stop, where the late tail dominates.
  EXPECT_LT(ratioDb(stop + kFrame * 10, stop + kFrame * 30), -3.0);
}

TEST(ClarityStage, ProcessingIsDeterministicAndAllocatesNothing) {
  const std::vector<std::vector<float>> x = {testsupport::gaussianNoise(25, kFrame * 40, 300.0f),
                                             testsupport::gaussianNoise(26, kFrame * 40, 300.0f)};
  Clarity a, b;
  ASSERT_EQ(a.alloc(), M2N_OK);
  ASSERT_EQ(b.alloc(), M2N_OK);
  std::vector<float> in0(kFrame), in1(kFrame), out0(kFrame), out1(kFrame), w0(kFrame), w1(kFrame);
  float* in[2] = {in0.data(), in1.data()};
  float* out[2] = {out0.data(), out1.data()};
  float* work[2] = {w0.data(), w1.data()};
  // The fixture's run() allocates its own buffers, so this loop drives the stage by hand with
  // buffers made before the count.
  const std::size_t before = upmix_test::allocationCount();
  for (size_t start = 0; start < x[0].size(); start += kFrame) {
    std::copy(x[0].begin() + static_cast<long>(start), x[0].begin() + static_cast<long>(start) + kFrame,
              in0.begin());
    std::copy(x[1].begin() + static_cast<long>(start), x[1].begin() + static_cast<long>(start) + kFrame,
              in1.begin());
    m2n_clarity_process(a.state, in, out, work);
  }
  EXPECT_EQ(upmix_test::allocationCount(), before);
  const auto first = b.run(x);
  // Reset must clear all history that affects the sound; otherwise the second run would differ
  // from the first, which began on a newly allocated state.
  m2n_clarity_reset(b.state);
  EXPECT_EQ(b.run(x), first);
}
