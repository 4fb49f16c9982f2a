// Dynamics processor: gains, levels and meters against hand-worked values.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kv.h"
#include "stream_helpers.h"
#include "test_rate.h"

namespace {

// Flags, makeup, thresholds and hold stay zero, so no stage runs until a test sets its flag. The
// times are in milliseconds and the tests below compute with them, so changing one here changes
// their expected values.
DynSettings quietSettings() {
  DynSettings s{};
  s.lt_attack_ms = 100.0f;
  s.lt_release_ms = 100.0f;
  s.comp_ratio = 4.0f;
  s.comp_attack_ms = 10.0f;
  s.comp_release_ms = 200.0f;
  s.comp_max_rise_db = 6.0f;
  s.limit_attack_ms = 10.0f;
  s.limit_release_ms = 60.0f;
  s.gain_attack_ms = 10.0f;
  s.gain_release_ms = 40.0f;
  s.gain_fast_db = 6.0f;
  return s;
}

struct Dyn {
  DynParams p{};
  DynState s{};
  std::vector<float> left, right;
  Dyn(const DynSettings& settings, int block = 512, float hop = 512.0f, int channels = 1) {
    // setup ends with the constructor, so p and s must not keep pointers into it.
    const DynSetup setup{channels, kFs, block, hop};
    kv_dyn_init(&p, &s, &setup, &settings);
  }
  // Runs a signal through (mono, in place, block by block).
  std::vector<float> run(const std::vector<float>& x) {
    // Processing happens in place while the input is const, hence the copy. The channel array has
    // a single entry, so this helper suits one-channel setups only; the linked test calls the
    // processor directly.
    return streams::inBlocks(x, p.block, [&](const float* in, float* out) {
      std::copy(in, in + p.block, out);
      float* channels[] = {out};
      kv_dyn_process(&p, &s, channels, channels);
    });
  }
  DynMeters meters() const {
    DynMeters m{};
    kv_dyn_get_meters(&s, &m);
    return m;
  }
};

TEST(Dyn, WithoutStagesTheOutputIsTheInputTimesMakeup) {
  std::mt19937 rng(11);
  const auto x = streams::noise(4096, rng);
  Dyn plain(quietSettings());
  // Bit-equal output means the gain has to stay at exactly 1 through all the smoothing.
  EXPECT_EQ(plain.run(x), x);

  DynSettings bypass = quietSettings();
  bypass.flags = KV_DYN_BYPASS | KV_DYN_COMPRESSOR | KV_DYN_LIMITER;
  bypass.makeup = 6.0f;
  bypass.comp_threshold_db = -40.0f;
  Dyn bypassed(bypass);
  // Bypass wins over the other flags, which init strips. The makeup and the low threshold are
  // there so that a stage still running would change the output.
  EXPECT_EQ(bypassed.p.flags, KV_DYN_BYPASS);
  EXPECT_EQ(bypassed.run(x), x);

  DynSettings makeup = quietSettings();
  makeup.makeup = 3.0f;
  Dyn raised(makeup);
  // A makeup of 3 scales the samples by 10^0.3, about 1.995, so 0.5 should settle near 0.998. One
  // second of input leaves the gain smoothing time to get there.
  const auto y = raised.run(std::vector<float>(48000, 0.5f));
  EXPECT_NEAR(y.back(), 0.5 * std::pow(10.0, 0.3), 2e-4);  // float smoothing stalls within an ulp step
}

TEST(Dyn, MuteGlidesToSilenceWithTheFastCoefficient) {
  DynSettings s = quietSettings();
  s.flags = KV_DYN_MUTE;
  Dyn mute(s, 256, 256.0f);
  const auto y = mute.run(std::vector<float>(1024, 1.0f));
  // This is the per-sample step of a 10 ms time constant, 480 samples, taken from gain_attack_ms
  // and not from the 40 ms release. The gain moves before it is applied, hence the exponent n + 1:
  // sample 479 is at 1/e, about 0.37.
  const double k = 1.0 - std::exp(-1.0 / (10.0 * 48.0));
  for (size_t n = 0; n < y.size(); ++n) ASSERT_NEAR(y[n], std::pow(1.0 - k, n + 1.0), 1e-5) << n;
}

TEST(Dyn, CompressorAndLimiterSettleAtTheirStaticCurves) {
  struct Case {
    const char* label;
    int flags;
    float comp_threshold, limit_threshold;
    std::vector<float> signal;
    float comp_db, limit_db;
  };
  // A 375 Hz sine has a period of 128 samples, the same as the hop below, so every update measures
  // the same level and the gain has no ripple.
  const std::vector<float> fullSine = streams::sine(96000, 375.0, kFs);  // whole periods per hop
  const std::vector<float> fullDc(96000, 1.0f);
  const std::vector<float> quietDc(96000, 0.1f);  // -20 dB
  // The sine has a level of -3.01 dB, 20.99 dB over the threshold. Ratio 4 removes three quarters
  // of that, giving -15.74 dB. The limiter removes the whole excess, so 0 dB against -12 gives
  // -12, and -20 dB lies under the threshold and gives 0.
  const Case cases[] = {
      {"compressor, sine at -3 dB", KV_DYN_COMPRESSOR, -24.0f, 0.0f, fullSine, (-24.0f + 3.0103f) * 0.75f,
       0.0f},
      {"limiter, 0 dB", KV_DYN_LIMITER, 0.0f, -12.0f, fullDc, 0.0f, -12.0f},
      {"limiter, below threshold", KV_DYN_LIMITER, 0.0f, -12.0f, quietDc, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DynSettings s = quietSettings();
    s.flags = c.flags;
    s.comp_threshold_db = c.comp_threshold;
    s.limit_threshold_db = c.limit_threshold;
    Dyn dyn(s, 128, 128.0f);
    dyn.run(c.signal);
    const DynMeters m = dyn.meters();
    EXPECT_NEAR(m.comp_gain_db, c.comp_db, 0.02);
    EXPECT_NEAR(m.limit_gain_db, c.limit_db, 0.02);
    // The applied gain is linear and must equal the sum of both stages in dB.
    EXPECT_NEAR(20.0 * std::log10(dyn.s.gain), c.comp_db + c.limit_db, 0.05);
  }
}

TEST(Dyn, HoldSpansAtMostTenUpdatesAndStartsFromFullScale) {
  struct Case {
    float hold_ms;
    int updates;
  };
  // Updates are 10 ms apart, so 50 ms gives 5. The last case would need 1000 and is capped at 10.
  for (const Case& c : {Case{0.0f, 0}, Case{10.0f, 1}, Case{50.0f, 5}, Case{10000.0f, 10}}) {
    DynSettings s = quietSettings();
    s.hold_ms = c.hold_ms;
    Dyn dyn(s, 480, 480.0f);  // 10 ms per update
    EXPECT_EQ(dyn.p.hold_updates, c.updates) << c.hold_ms;
  }
  DynSettings s = quietSettings();
  s.hold_ms = 50.0f;
  Dyn held(s, 480, 480.0f);
  held.run(std::vector<float>(480, 0.01f));
  EXPECT_NEAR(held.meters().level_db, 0.0, 1e-4);  // the ring's starting 1.0 wins
}

TEST(Dyn, MetersStartNeutralAndCoverTheLastSeventyUpdates) {
  Dyn dyn(quietSettings(), 64, 64.0f);
  DynMeters m = dyn.meters();
  EXPECT_NEAR(m.gain_db, 0.0, 1e-6);
  EXPECT_NEAR(m.comp_gain_db, 0.0, 1e-6);
  EXPECT_NEAR(m.peak_db, -200.0, 1e-3);
  EXPECT_EQ(kv_dyn_get_meters(&dyn.s, &m), m.gain_db);

  // The burst falls in the first of 200 updates, so it must have dropped out of the peak history
  // by the time the meters are read.
  std::vector<float> burst(64 * 200, 0.0f);
  burst[10] = 0.5f;
  dyn.run(burst);
  m = dyn.meters();
  EXPECT_NEAR(m.peak_db, -200.0, 1e-3);  // the burst left the ten slots long ago
  // One more update is enough for the peak to show up, at 20 log10(0.25), about -12.04 dB.
  dyn.run(std::vector<float>(64, 0.25f));
  EXPECT_NEAR(dyn.meters().peak_db, 20.0 * std::log10(0.25), 1e-4);
}

TEST(Dyn, AZeroHopStillAdvances) {
  Dyn dyn(quietSettings(), 32, 0.0f);
  // The hop is raised to one sample, so updates keep moving through the block.
  EXPECT_EQ(dyn.p.hop, 1);
  std::mt19937 rng(2);
  const auto x = streams::noise(64, rng);
  EXPECT_EQ(dyn.run(x), x);
}

TEST(Dyn, LinkedChannelsShareOneGain) {
  DynSettings s = quietSettings();
  s.flags = KV_DYN_LIMITER;
  s.limit_threshold_db = -6.0f;
  Dyn dyn(s, 256, 64.0f, 2);
  std::vector<float> loud(256, 1.0f), quiet(256, 0.01f);
  for (int b = 0; b < 100; ++b) {
    // The buffers are processed in place, so they are refilled on each pass; otherwise the gain
    // would be applied again to its own output.
    std::fill(loud.begin(), loud.end(), 1.0f);
    std::fill(quiet.begin(), quiet.end(), 0.01f);
    float* ch[] = {loud.data(), quiet.data()};
    kv_dyn_process(&dyn.p, &dyn.s, ch, ch);
  }
  EXPECT_NEAR(loud.back(), 0.5012, 2e-3);
  // At -40 dB the quiet channel alone would stay below the threshold. Its ratio can match the loud
  // channel's 0.5012, which is -6 dB, only if both get the same gain.
  EXPECT_NEAR(quiet.back() / 0.01f, loud.back(), 1e-5);
}

}  // namespace
