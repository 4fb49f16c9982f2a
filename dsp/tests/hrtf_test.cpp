// Binaural renderer: set-up, geometry against hand-worked values, processing
// edge cases and glides.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "kv.h"
#include "stream_helpers.h"

namespace {

// Holds one renderer for a test: the defaults at 48 kHz in blocks of 256, then the test's own
// changes through adjust, then kv_hrtf_init with its result in rc. adjust is a plain function
// pointer, so a lambda passed here can't capture; a test that needs a run-time value either passes
// start = false and calls init itself, or changes the fields afterwards. Config and state begin
// zeroed on the heap, and p is kept for later geometry updates.
struct Renderer {
  HrtfParams p{};
  std::unique_ptr<HrtfConfig> c = std::make_unique<HrtfConfig>();
  std::unique_ptr<HrtfState> s = std::make_unique<HrtfState>();
  int rc = 0;
  explicit Renderer(void (*adjust)(HrtfParams&) = nullptr, bool start = true) {
    kv_hrtf_default_params(&p);
    p.fs = 48000.0f;
    p.block = 256;
    if (adjust) adjust(p);
    if (start) rc = kv_hrtf_init(c.get(), s.get(), &p);
  }
  // Runs after a failed init and after an explicit free as well, so kv_hrtf_free has to accept
  // both.
  ~Renderer() { kv_hrtf_free(c.get(), s.get()); }
  // Targets are in samples, and 48 samples make one millisecond at the rate the constructor sets;
  // the result is wrong for a test that changes p.fs.
  float delayMs(int ear, int k) const { return c->vardel[ear][k].target / 48.0f; }
};

TEST(Hrtf, DefaultSetUpAndRelease) {
  Renderer r;
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.c->woofer_mode, 0);
  EXPECT_EQ(r.c->rir_len, 0);
  EXPECT_NE(r.s->scratch, nullptr);
  EXPECT_EQ(r.s->rir_filter[0][0].history, nullptr);
  EXPECT_EQ(r.s->delay[0].ring, nullptr);
  // 1 - exp(-1 / 960) = 0.0010411, a time constant of 20 ms at 48 kHz.
  EXPECT_NEAR(r.c->weight_coef, 0.0010411, 1e-6);
  // Freed by hand so that the cleared pointers can be checked; the destructor then frees the same
  // pair once more.
  kv_hrtf_free(r.c.get(), r.s.get());
  EXPECT_EQ(r.s->scratch, nullptr);
  EXPECT_EQ(r.s->fractdel[1][1].ring, nullptr);
  EXPECT_EQ(r.s->vardel[1][1].line.ring, nullptr);

  Renderer bad([](HrtfParams& p) { p.fs = 0.0f; });
  EXPECT_EQ(bad.rc, -7);
  // Zero channels is a valid set-up: the per-channel lines get no memory, yet the woofer flag
  // still brings the delay[1] line into being.
  Renderer none([](HrtfParams& p) { p.channels = 0, p.flags = KV_HRTF_WOOFER1; });
  EXPECT_EQ(none.rc, 0);
  EXPECT_EQ(none.s->fractdel[0][0].ring, nullptr);
  EXPECT_NE(none.s->delay[1].ring, nullptr);
}

// Each renderer here is only initialised, never run: the delays and shadow coefficients are read
// straight from the config that init filled.
TEST(Hrtf, GeometryMatchesHandWorkedCases) {
  Renderer side([](HrtfParams& p) { p.channels = 1, p.azimuth[0] = 90.0f; });
  EXPECT_NEAR(side.delayMs(0, 0), 0.0, 1e-5);
  EXPECT_NEAR(side.delayMs(1, 0), 0.70588, 1e-5);
  // Shadow factors (1.41245, 0.070622): b0 + b1 is the gain at 0 Hz, b0 - b1
  // over 1 + a1 the gain at half the sample rate... compare alpha directly.
  const float h = 2.0f * 680.0f / (140.0f * 0.001f * 2.5f);
  // The bilinear constant at 48 kHz, where 96000 is twice the sample rate. With h about 3885.7, m
  // is about 95948.
  const float m = h / std::tan(h / 96000.0f);
  for (int ear = 0; ear < 2; ++ear) {
    const float* sh = side.c->shadow[ear][0];
    // Solves b0 = (h + alpha m) / (h + m) for alpha. For the near ear, alpha 1.41245 gives a b0 of
    // about 1.3964, and this line leads back from there.
    const float alpha = (sh[0] * (h + m) - h) / m;
    EXPECT_NEAR(alpha, ear == 0 ? 1.41245 : 0.070622, 1e-4) << ear;
    // In b0 + b1 the alpha terms cancel, so both ears share one value, 2h / (h + m) or about
    // 0.0778, which is also 1 + a1.
    EXPECT_NEAR(sh[0] + sh[1], (2.0f * h) / (h + m), 1e-6);  // gain 1 at 0 Hz
  }

  // Between front and side the two ears share the side case's delay: 0.12999 + 0.57589 = 0.70588.
  Renderer warped([](HrtfParams& p) { p.channels = 1, p.azimuth[0] = 45.0f; });
  EXPECT_NEAR(warped.delayMs(0, 0), 0.12999, 2e-5);
  EXPECT_NEAR(warped.delayMs(1, 0), 0.57589, 2e-5);

  // Turning the head by 90 degrees towards a source ahead mirrors the side case: the left ear is
  // now the far one.
  Renderer turned([](HrtfParams& p) { p.channels = 1, p.azimuth[0] = 0.0f, p.yaw = 90.0f; });
  EXPECT_NEAR(turned.delayMs(0, 0), 0.70588, 1e-4);
  EXPECT_NEAR(turned.delayMs(1, 0), 0.0, 1e-4);

  // With the reference head set to this width the delay no longer depends on direction: right,
  // left and raised sources all reach both ears after 1 ms.
  Renderer ref([](HrtfParams& p) {
    p.channels = 3, p.flags = KV_HRTF_REF_HEAD, p.ref_head_width = 240.0f;
    p.azimuth[0] = 90, p.azimuth[1] = -30, p.elevation[2] = 40;
  });
  for (int k = 0; k < 3; ++k)
    for (int ear = 0; ear < 2; ++ear) EXPECT_NEAR(ref.delayMs(ear, k), 1.0, 1e-5);
  // The same flag with the reference width left at its default must give delays of exactly zero,
  // hence the exact comparison.
  Renderer noRef([](HrtfParams& p) { p.channels = 1, p.flags = KV_HRTF_REF_HEAD, p.azimuth[0] = 60; });
  EXPECT_EQ(noRef.delayMs(0, 0), 0.0f);
  EXPECT_EQ(noRef.delayMs(1, 0), 0.0f);
}

TEST(Hrtf, CueTargetsFollowTheDirection) {
  Renderer r([](HrtfParams& p) {
    p.channels = 4;
    p.azimuth[0] = 180.0f;
    p.elevation[2] = 50.0f;
    p.elevation[3] = -50.0f;
  });
  // Scale on the cue targets; a source straight behind has the full rear weight 1, so its target
  // is the bare scale, 0.66667.
  const float s = 100.0f / 150.0f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(r.c->rear_target[0][i], s, 1e-5);
    EXPECT_EQ(r.c->rear_target[1][i], 0.0f);
  }
  // An elevation of 50 degrees has weight 0.5, and 0.5^0.7 * 0.66667 = 0.41038. The third down
  // stage is the exception: its exponent is doubled, which gives 0.5^1.4 * 0.66667, about 0.2526.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.c->up_target[2][i], 0.41038, 1e-5);
  for (int i : {0, 1, 3}) EXPECT_NEAR(r.c->down_target[3][i], 0.41038, 1e-5);
  EXPECT_NEAR(r.c->down_target[3][2], std::pow(0.5, 1.4) * s, 1e-5);

  // The weights are differences, second direction minus first. From front to back the rear weight
  // is +1 and the reverse is -1; going from 50 degrees up to 50 degrees down takes 0.5 from up and
  // adds 0.5 to down.
  float rear, up, down;
  kv_hrtf_angle_weights(&rear, &up, &down, 0, 0, 180, 0);
  EXPECT_FLOAT_EQ(rear, 1.0f);
  kv_hrtf_angle_weights(&rear, &up, &down, 180, 0, 0, 0);
  EXPECT_FLOAT_EQ(rear, -1.0f);
  kv_hrtf_angle_weights(&rear, &up, &down, 0, 50, 0, -50);
  EXPECT_FLOAT_EQ(up, -0.5f);
  EXPECT_FLOAT_EQ(down, 0.5f);
  kv_hrtf_angle_weights(nullptr, &up, &down, NAN, 0, 1e30f, 0);  // returns, whatever it writes
}

// Index 1 of rear_filter holds the negative set. One coefficient is compared with a fresh peak
// design at tolerance 0, then noise is sent through each stage of both sets and must come back
// unchanged up to rounding.
TEST(Hrtf, NegativeCueSetInvertsThePositiveOne) {
  Renderer r;
  EXPECT_NEAR(
      r.c->rear_filter[1][0].b0,
      [] {
        BiquadCoeffs b;
        kv_biquad_peak(&b, 290, 4.2f, 1.6f, 48000);
        return b.b0;
      }(),
      0);
  std::mt19937 rng(3);
  std::vector<float> x = streams::noise(2048, rng), y = x;
  BiquadState a{}, b{};
  for (int stage = 0; stage < 4; ++stage) {
    // Every stage is a different filter, so its memory must start from silence; leftovers of the
    // previous stage would add a transient and spoil the comparison.
    a = {}, b = {};
    kv_biquad_run(&r.c->rear_filter[0][stage], &a, y.data(), y.data(), 2048);
    kv_biquad_run(&r.c->rear_filter[1][stage], &b, y.data(), y.data(), 2048);
  }
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-4);
}

TEST(Hrtf, PlainPanningPlacesChannelsByAzimuth) {
  struct Case {
    float az, left, right;
  };
  for (const Case& k : {Case{30, 1, 0}, Case{-90, 0, 1}, Case{0, 0.71f, 0.71f}, Case{10, 0.71f, 0.71f},
                        Case{175, 0.71f, 0.71f}, Case{-180, 0.71f, 0.71f}}) {
    // The -20 dB channel gain is there to show that it plays no part in this mode: a constant 1
    // still comes out as 1 or 0.71.
    Renderer r([](HrtfParams& p) { p.channels = 1, p.flags = KV_HRTF_PANNING, p.gain_db[0] = -20.0f; },
               false);
    // The azimuth varies at run time and can't be captured by adjust, so it is set here, before
    // init turns it into a panning position.
    r.p.azimuth[0] = k.az;
    ASSERT_EQ(kv_hrtf_init(r.c.get(), r.s.get(), &r.p), 0);
    std::vector<float> in(256, 1.0f), left(256, 0.0f), right(256, 0.0f);
    float* ins[] = {in.data()};
    float* outs[] = {left.data(), right.data()};
    kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
    EXPECT_FLOAT_EQ(left[100], k.left) << k.az;
    EXPECT_FLOAT_EQ(right[100], k.right) << k.az;
  }
}

TEST(Hrtf, IdleCuesAndSilencedEarsLeaveSignalsUnchanged) {
  std::mt19937 rng(9);
  Renderer r([](HrtfParams& p) { p.channels = 2, p.flags = KV_HRTF_LEFT_OFF | KV_HRTF_RIGHT_OFF; });
  std::vector<float> a = streams::noise(256, rng), b = streams::noise(256, rng);
  const auto a0 = a, b0 = b;
  // The outputs start as noise rather than zeros, so that a silenced ear that is cleared, added to
  // or overwritten would show up.
  std::vector<float> left = streams::noise(256, rng), right = streams::noise(256, rng);
  const auto l0 = left, r0 = right;
  float* ins[] = {a.data(), b.data()};
  float* outs[] = {left.data(), right.data()};
  kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
  EXPECT_EQ(a, a0);  // channels straight ahead: every cue weight 0
  EXPECT_EQ(b, b0);
  EXPECT_EQ(left, l0);
  EXPECT_EQ(right, r0);
}

// The targets are written into the config by hand, which keeps the weights independent of any
// direction. Nothing here may call kv_hrtf_update_geometry, or the chosen targets could be
// replaced.
TEST(Hrtf, CueWeightsGlideAndChangeSetsOnlyThroughZero) {
  Renderer r([](HrtfParams& p) { p.channels = 1, p.block = 480; });
  r.c->rear_target[0][0] = 1.0f;
  std::vector<float> in(480, 0.0f), left(480), right(480);
  float* ins[] = {in.data()};
  float* outs[] = {left.data(), right.data()};
  kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
  kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
  EXPECT_NEAR(r.s->rear_weight[0][0], 1.0 - std::exp(-1.0), 2e-3);  // 960 samples, 20 ms

  // +0.5 to -0.5: the positive set fades out before the negative one starts,
  // and back again the same way.
  for (float target : {-0.5f, 0.5f}) {
    r.c->rear_target[0][0] = target;
    float previous = r.s->rear_weight[0][0];
    bool crossed = false;
    for (int b = 0; b < 200; ++b) {
      kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
      const float w = r.s->rear_weight[0][0];
      // Weights are seen only at block ends, so a change of set shows as opposite signs in
      // neighbouring blocks. The last value before the change must already be below 1e-6,
      // otherwise the set was swapped while still audible.
      if ((previous > 0.0f && w < 0.0f) || (previous < 0.0f && w > 0.0f)) {
        crossed = true;
        EXPECT_LT(std::fabs(previous), 1e-6f);
      }
      previous = w;
    }
    EXPECT_TRUE(crossed);
    EXPECT_NEAR(previous, target, 1e-3);
  }
}

// A cue weight gliding to zero ends at zero with its filter memory silent,
// so the stage goes idle (it used to stop at the smallest subnormal and run
// on every block).
TEST(Hrtf, CueWeightsFadingToZeroLeaveTheStageIdle) {
  Renderer r([](HrtfParams& p) { p.channels = 1, p.block = 480; });
  std::mt19937 rng(4);
  std::vector<float> in(480), left(480), right(480);
  float* ins[] = {in.data()};
  float* outs[] = {left.data(), right.data()};
  auto block = [&] {
    const std::vector<float> x = streams::noise(480, rng);
    std::copy(x.begin(), x.end(), in.begin());
    kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
  };
  // One positive and one negative target, so that both sets of filters are exercised before the
  // fade.
  r.c->rear_target[0][0] = 1.0f;
  r.c->up_target[0][0] = -0.5f;
  // 20 blocks of 10 ms are ten time constants, enough to bring the weights close to their targets
  // and fill the filter memories with noise.
  for (int b = 0; b < 20; ++b) block();
  r.c->rear_target[0][0] = 0.0f;
  r.c->up_target[0][0] = 0.0f;
  for (int b = 0; b < 400; ++b) block();  // 4 s: 200 time constants
  EXPECT_EQ(r.s->rear_weight[0][0], 0.0f);
  EXPECT_EQ(r.s->up_weight[0][0], 0.0f);
  for (const BiquadState& m : {r.s->rear_mem[0][0], r.s->up_mem[0][0]}) {
    EXPECT_EQ(m.x1, 0.0f);
    EXPECT_EQ(m.x2, 0.0f);
    EXPECT_EQ(m.y1, 0.0f);
    EXPECT_EQ(m.y2, 0.0f);
  }
}

TEST(Hrtf, HeadTurnsGlideWithoutSteps) {
  for (int flags : {0, static_cast<int>(KV_HRTF_FRACTIONAL)}) {
    SCOPED_TRACE(flags);
    Renderer r([](HrtfParams& p) { p.channels = 1, p.block = 512, p.delay_interp = 1; });
    // The flags come from the loop and can't go through adjust, so they are set in both the
    // parameters and the config after init; the geometry update then recomputes the delays for
    // them.
    r.p.flags = r.c->flags = flags;
    kv_hrtf_update_geometry(&r.p, r.c.get());
    const std::vector<float> tone = streams::sine(512 * 60, 200.0, 48000.0, 0.5);
    std::vector<float> in(512), left, right, l(512), rr(512);
    for (int b = 0; b < 60; ++b) {
      if (b == 20) {
        r.p.yaw = 90.0f;  // a quarter turn: the source moves to the right ear
        kv_hrtf_update_geometry(&r.p, r.c.get());
      }
      std::copy(tone.begin() + 512 * b, tone.begin() + 512 * (b + 1), in.begin());
      std::fill(l.begin(), l.end(), 0.0f), std::fill(rr.begin(), rr.end(), 0.0f);
      float* ins[] = {in.data()};
      float* outs[] = {l.data(), rr.data()};
      kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
      left.insert(left.end(), l.begin(), l.end());
      right.insert(right.end(), rr.begin(), rr.end());
    }
    // A 200 Hz tone of amplitude 0.5 changes by at most 2 pi 200 / 48000 * 0.5
    // * gain per sample; the glide may add little to that.
    const double slope = 2.0 * M_PI * 200.0 / 48000.0 * 0.5 * 1.5;
    // The first two blocks are left out, so the onset of the tone is not held to the limit. The
    // limit is about 0.0196 per sample, and a jump in delay or gain would exceed it.
    for (size_t n = 1024; n < left.size(); ++n) {
      ASSERT_LT(std::fabs(left[n] - left[n - 1]), slope) << n;
      ASSERT_LT(std::fabs(right[n] - right[n - 1]), slope) << n;
    }
    const float target = r.c->vardel[0][0].target;
    // 0.70588 ms at 48 kHz is 33.88 samples.
    EXPECT_NEAR(r.c->fractdel[0][0].target, 33.88, 0.01);  // the far (left) ear
    // Without the fractional flag the delay is split: 33 whole samples in the line and the
    // remaining 0.88 in the state's frac, which must have finished gliding by the last block.
    if (!flags) {
      EXPECT_EQ(r.c->vardel[0][0].line.delay, 33);  // and the fraction reached
      EXPECT_NEAR(r.s->vardel[0][0].frac, target - 33.0f, 1e-4);
    }
  }
}

TEST(Hrtf, MutedChannelsFallSilentAndRestartFromSilence) {
  std::mt19937 rng(17);
  const auto ir = streams::noise(1000, rng, 0.1f);
  // Static, because the lambda below can't capture a local pointer but may name a static one.
  static const float* response = nullptr;
  response = ir.data();
  Renderer r([](HrtfParams& p) {
    p.channels = 1, p.rir_len = 1000, p.flags = KV_HRTF_ROOM;
    p.rir_left[0] = p.rir_right[0] = response;
  });
  ASSERT_EQ(r.rc, 0);
  EXPECT_GT(r.c->hf_energy[0][0], 0.0f);
  std::vector<float> in(256), left(256), right(256);
  float* ins[] = {in.data()};
  float* outs[] = {left.data(), right.data()};
  auto block = [&](float level) {
    std::fill(in.begin(), in.end(), level);
    std::fill(left.begin(), left.end(), 0.0f), std::fill(right.begin(), right.end(), 0.0f);
    kv_hrtf_process(r.c.get(), r.s.get(), ins, outs);
  };
  // Four blocks are 1024 samples, more than the 1000 of the room response, so its whole history is
  // filled before the mute.
  for (int b = 0; b < 4; ++b) block(1.0f);
  r.c->mute[0] = 1;
  // The first muted block must clear the input in place; its output is left unchecked, and silence
  // is required only from the next block on.
  block(1.0f);
  for (float v : in) ASSERT_EQ(v, 0.0f);
  block(1.0f);
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f);
  r.c->mute[0] = 0;
  block(0.0f);  // no tail of the earlier input
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f);
}

// Output 1 asks to be 5 ms early and output 2 only 2 ms. Nothing can be advanced, so everything
// else is delayed instead: the ears by 5 * 48 = 240 samples and output 2 by (5 - 2) * 48 = 144.
TEST(Hrtf, PerEarInputsAndSubwooferAlignment) {
  Renderer r([](HrtfParams& p) {
    p.channels = 0, p.flags = KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2;
    p.woofer_delay_ms[0] = -5.0f, p.woofer_delay_ms[1] = -2.0f;
  });
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.c->woofer_align, 1);
  EXPECT_EQ(r.c->ear_delay.delay, 240);
  EXPECT_EQ(r.c->woofer_delay.delay, 144);
  // An impulse in both ears: the ears come out 240 samples late, output 2
  // 144 samples after output 1.
  std::vector<std::vector<float>> out(4, std::vector<float>(256, 0.0f));
  // The ear buffers serve as input too: the core takes what they hold and replaces it. They must
  // therefore be cleared after each block, or old output would be fed in again.
  out[0][0] = out[1][0] = 1.0f;
  std::vector<std::vector<float>> seen(4);
  for (int b = 0; b < 4; ++b) {
    float* outs[] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
    kv_hrtf_process_core(r.c.get(), r.s.get(), nullptr, outs, 0);
    for (int i = 0; i < 4; ++i) seen[i].insert(seen[i].end(), out[i].begin(), out[i].end());
    for (auto& o : out) std::fill(o.begin(), o.end(), 0.0f);
  }
  EXPECT_EQ(seen[0][240], 1.0f);
  const auto peak = [](const std::vector<float>& v) {
    return std::max_element(v.begin(), v.end()) - v.begin();
  };
  // Only the distance between the two woofer peaks is compared, so any delay they have in common
  // doesn't matter.
  EXPECT_EQ(peak(seen[3]) - peak(seen[2]), 144);
}

// The cue stages alone, then the core, render what kv_hrtf_process renders;
// per ear, both ears of a channel are filtered as its one signal would be.
TEST(Hrtf, CueStagesAloneMatchTheWholeProcessAndServeBothEars) {
  const auto adjust = [](HrtfParams& p) {
    p.channels = 2, p.azimuth[0] = 150.0f, p.elevation[0] = 40.0f, p.azimuth[1] = -120.0f;
    p.elevation[1] = -30.0f;
  };
  // Three renderers with the same settings but separate states, so each carries its own filter
  // memory and weights over the eight blocks.
  Renderer whole(adjust), split(adjust), perEar(adjust);
  ASSERT_EQ(whole.rc | split.rc | perEar.rc, 0);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  for (int b = 0; b < 8; ++b) {
    std::vector<std::vector<float>> in(2, std::vector<float>(256));
    for (auto& channel : in)
      for (float& x : channel) x = noise(random);
    std::vector<std::vector<float>> a = in, c = in;
    // Per-ear input holds two pointers per channel, ordered channel 0 left, channel 0 right,
    // channel 1 left, channel 1 right.
    std::vector<std::vector<float>> ears = {in[0], in[0], in[1], in[1]};
    std::vector<std::vector<float>> outA(4, std::vector<float>(256, 0.0f)), outC = outA;
    float* inA[] = {a[0].data(), a[1].data()};
    float* inC[] = {c[0].data(), c[1].data()};
    float* inEars[] = {ears[0].data(), ears[1].data(), ears[2].data(), ears[3].data()};
    float* oA[] = {outA[0].data(), outA[1].data(), outA[2].data(), outA[3].data()};
    float* oC[] = {outC[0].data(), outC[1].data(), outC[2].data(), outC[3].data()};
    kv_hrtf_process(whole.c.get(), whole.s.get(), inA, oA);
    kv_hrtf_process_cues(split.c.get(), split.s.get(), inC, 0);
    kv_hrtf_process_core(split.c.get(), split.s.get(), inC, oC, 0);
    kv_hrtf_process_cues(perEar.c.get(), perEar.s.get(), inEars, 1);
    ASSERT_EQ(outA, outC) << b;
    ASSERT_NE(a[0], in[0]) << b;  // the cues did filter
    // kv_hrtf_process filtered a in place, so it now holds the cue-filtered signal of each channel
    // and serves as the reference for both of its ears.
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(ears[2 * k], a[k]) << b << " " << k;
      ASSERT_EQ(ears[2 * k + 1], a[k]) << b << " " << k;
    }
  }
}

}  // namespace
