#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alloc_watch.h"
#include "layouts_internal.h"
#include "m2n.h"
#include "signals.h"
#include "testsupport/signals.h"

namespace {

using upmix_test::kFrame;
const float kMinus3Exact = std::pow(10.0f, -3.0f / 20.0f);

using Channels = std::vector<std::vector<float>>;

// An open engine with one buffer per caller channel.
struct Engine {
  M2nOpenConfig config{};
  M2nParams params{};
  M2nHandle* handle = nullptr;
  int result = M2N_FAILED;
  Channels in, out;

  Engine(int input, int output, void (*adjust)(M2nParams&) = nullptr, float fs = 48000.0f,
         int outputCount = 0) {
    m2n_default_params(&config, &params);
    config.input_format = input;
    config.output_format = output;
    config.sample_rate = fs;
    config.output_count = outputCount;
    if (adjust) adjust(params);
    result = m2n_open(&handle, &config, &params);
    if (result != M2N_OK) return;
    in.assign(config.input_channels, std::vector<float>(config.frame_size));
    out.assign(config.output_channels, std::vector<float>(config.frame_size));
  }
  ~Engine() { m2n_close(handle); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // One frame from in into out, through pointer arrays holding the channel
  // counts the engine reported.
  void run() {
    const float* inputs[M2N_MAX_OUTPUTS];
    float* outputs[M2N_MAX_OUTPUTS];
    for (size_t c = 0; c < in.size(); ++c) inputs[c] = in[c].data();
    for (size_t c = 0; c < out.size(); ++c) outputs[c] = out[c].data();
    m2n_process(handle, inputs, outputs);
  }
  // Fills every input channel with noise of its own.
  void noiseIn(std::uint32_t seed, float level = 0.1f) {
    for (size_t c = 0; c < in.size(); ++c) in[c] = testsupport::gaussianNoise(seed * 100 + c, kFrame, level);
  }
};

void disable(M2nParams& p) { p.enable = 0; }

bool allFinite(const Channels& channels) {
  for (const auto& c : channels)
    for (float v : c)
      if (!std::isfinite(v)) return false;
  return true;
}

int indexOf(const int* row, int code) {
  for (int i = 0; i < M2N_LAYOUT_MAX_CHANNELS; ++i)
    if (row[i] == code) return i;
  return -1;
}

}  // namespace

// Open results and written-back configuration.
struct OpenCase {
  const char* label;
  int input, output;
  float fs;
  int outputCount;
  int result;
  int outputChannels;
};

class EngineOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(EngineOpen, ResultAndConfiguration) {
  const OpenCase& c = GetParam();
  Engine e(c.input, c.output, nullptr, c.fs, c.outputCount);
  ASSERT_EQ(e.result, c.result);
  if (c.result != M2N_OK) {
    EXPECT_EQ(e.handle, nullptr);
    return;
  }
  EXPECT_EQ(e.config.input_channels, kM2nInputChannels[c.input]);
  EXPECT_EQ(e.config.output_channels, c.outputChannels);
  EXPECT_EQ(e.config.frame_size, kFrame);
  EXPECT_EQ(e.config.sample_rate, c.fs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineOpen,
    ::testing::Values(
        OpenCase{"stereo_48k", M2N_LAYOUT_2_0, M2N_LAYOUT_2_0, 48000.0f, 0, M2N_OK, 2},
        OpenCase{"stereo_44k1", M2N_LAYOUT_2_0, M2N_LAYOUT_2_0, 44100.0f, 0, M2N_OK, 2},
        OpenCase{"frame_1024_at_96k", M2N_LAYOUT_2_0, M2N_LAYOUT_2_0, 96000.0f, 0, M2N_BAD_PARAMETER, 0},
        OpenCase{"rate_below_range", M2N_LAYOUT_2_0, M2N_LAYOUT_2_0, 32000.0f, 0, M2N_FAILED, 0},
        OpenCase{"rate_not_a_number", M2N_LAYOUT_2_0, M2N_LAYOUT_2_0, NAN, 0, M2N_FAILED, 0},
        OpenCase{"input_layout_14", M2N_LAYOUT_COUNT, M2N_LAYOUT_2_0, 48000.0f, 0, M2N_FAILED, 0},
        OpenCase{"output_layout_minus_1", M2N_LAYOUT_2_0, -1, 48000.0f, 0, M2N_FAILED, 0},
        OpenCase{"layout_count", M2N_LAYOUT_2_0, M2N_LAYOUT_7_1_6, 48000.0f, 14, M2N_OK, 14},
        OpenCase{"larger_count", M2N_LAYOUT_2_0, M2N_LAYOUT_7_1_6, 48000.0f, 16, M2N_OK, 16},
        OpenCase{"count_below_layout", M2N_LAYOUT_2_0, M2N_LAYOUT_7_1_6, 48000.0f, 13, M2N_FAILED, 0},
        OpenCase{"count_above_16", M2N_LAYOUT_2_0, M2N_LAYOUT_9_1_6, 48000.0f, 17, M2N_FAILED, 0}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.label); });

// Every pair of layouts opens and runs with finite output; positions a
// layout leaves empty, and channels beyond it, stay silent.
TEST(Engine, EveryLayoutPairOpensAndRuns) {
  for (int input = 0; input < M2N_LAYOUT_COUNT; ++input) {
    for (int output = 0; output < M2N_LAYOUT_COUNT; ++output) {
      SCOPED_TRACE("layouts " + std::to_string(input) + " -> " + std::to_string(output));
      Engine e(input, output, nullptr, 48000.0f, output == M2N_LAYOUT_5_1 ? 16 : 0);
      ASSERT_EQ(e.result, M2N_OK);
      double energy = 0.0;
      for (int f = 0; f < 3; ++f) {
        e.noiseIn(f + 1);
        e.run();
        for (const auto& c : e.out)
          for (float v : c) energy += v * v;
      }
      EXPECT_TRUE(allFinite(e.out));
      EXPECT_GT(energy, 0.0);
      for (size_t ch = 0; ch < e.out.size(); ++ch) {
        if (ch < M2N_LAYOUT_MAX_CHANNELS && kM2nOutputFormats[output][ch] >= 0) continue;
        for (float v : e.out[ch]) ASSERT_EQ(v, 0.0f) << "empty channel " << ch;
      }
    }
  }
}

// Disabled, each layout passes itself through one frame late: the front
// pair through the spectral stage's dry path, every other loudspeaker by its
// direct path (top rear inputs into 5.1.4 and 7.1.4 by their downmix to the
// sides at -3 dB). The post-mix of the extra pair into the other pairs
// (14- and 16-channel outputs) is turned down.
TEST(Engine, DisabledLayoutPassesItselfThroughOneFrameLate) {
  auto disableWithoutExtraPair = [](M2nParams& p) {
    p.enable = 0;
    for (float& gain : p.pair_extra_gain_dB) gain = -300.0f;
  };
  for (int layout = 0; layout < M2N_LAYOUT_COUNT; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    Engine e(layout, layout, disableWithoutExtraPair);
    ASSERT_EQ(e.result, M2N_OK);
    Channels previous(e.in.size(), std::vector<float>(kFrame, 0.0f));
    for (int f = 0; f < 3; ++f) {
      e.noiseIn(f + 7);
      e.run();
      for (size_t ch = 0; ch < e.out.size(); ++ch) {
        const int code = kM2nOutputFormats[layout][ch];
        std::vector<float> expected(kFrame, 0.0f);
        const int source = code < 0 ? -1 : indexOf(kM2nInputFormats[layout], code);
        if (source >= 0) expected = previous[source];
        for (int downmixed : {M2N_SPK_TOP_REAR_LEFT, M2N_SPK_TOP_REAR_RIGHT}) {
          const int from = indexOf(kM2nInputFormats[layout], downmixed);
          const int to = downmixed == M2N_SPK_TOP_REAR_LEFT ? M2N_SPK_SIDE_LEFT : M2N_SPK_SIDE_RIGHT;
          if (code == to && from >= 0 && indexOf(kM2nOutputFormats[layout], downmixed) < 0)
            for (int i = 0; i < kFrame; ++i) expected[i] += kMinus3Exact * previous[from][i];
        }
        for (int i = 0; i < kFrame; ++i)
          ASSERT_NEAR(e.out[ch][i], expected[i], 1e-6f + 1e-5f * std::fabs(expected[i]))
              << "frame " << f << " channel " << ch << " sample " << i;
      }
      previous = e.in;
    }
  }
}

// End to end, disabled: one input loudspeaker alone reaches the outputs of
// its downmix rule with the rule's gain, one frame late.
struct RouteCase {
  const char* label;
  int input, output, code;
  std::vector<std::pair<int, float>> targets;  // output code, gain
};

class EngineDownmix : public ::testing::TestWithParam<RouteCase> {};

TEST_P(EngineDownmix, SingleLoudspeakerReachesItsTargets) {
  const RouteCase& c = GetParam();
  Engine e(c.input, c.output, disable);
  ASSERT_EQ(e.result, M2N_OK);
  const int source = indexOf(kM2nInputFormats[c.input], c.code);
  const std::vector<float> x0 = testsupport::gaussianNoise(11, kFrame, 0.2f),
                           x1 = testsupport::gaussianNoise(12, kFrame, 0.2f);
  e.in[source] = x0;
  e.run();
  e.in[source] = x1;
  e.run();
  for (size_t ch = 0; ch < e.out.size(); ++ch) {
    float gain = 0.0f;
    for (const auto& [code, g] : c.targets)
      if (kM2nOutputFormats[c.output][ch] == code) gain = g;
    for (int i = 0; i < kFrame; ++i) ASSERT_NEAR(e.out[ch][i], gain * x0[i], 2e-6f) << "channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EngineDownmix,
    ::testing::Values(
        RouteCase{
            "centre_into_stereo", M2N_LAYOUT_3_0, M2N_LAYOUT_2_0, 1, {{0, kMinus3Exact}, {2, kMinus3Exact}}},
        RouteCase{
            "lfe_into_stereo", M2N_LAYOUT_5_1, M2N_LAYOUT_2_0, 3, {{0, kMinus3Exact}, {2, kMinus3Exact}}},
        RouteCase{"side_split_into_rear", M2N_LAYOUT_5_1, M2N_LAYOUT_7_1, 6, {{6, 0.71f}, {8, 0.71f}}},
        RouteCase{"rear_into_side", M2N_LAYOUT_7_1, M2N_LAYOUT_5_1, 9, {{7, 1.0f}}},
        RouteCase{"top_middle_into_front_and_side",
                  M2N_LAYOUT_9_1_6,
                  M2N_LAYOUT_7_1,
                  17,
                  {{0, kMinus3Exact}, {6, kMinus3Exact}}},
        RouteCase{"wide_into_front", M2N_LAYOUT_9_1, M2N_LAYOUT_2_0, 5, {{2, kMinus3Exact}}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.label); });

// The measurement program's call: both inputs and the first output are one
// buffer, the second output another. The result equals separate buffers and
// the caller's inputs are left as they were.
TEST(Engine, OutputsMayShareTheInputMemory) {
  Engine separate(M2N_LAYOUT_2_0, M2N_LAYOUT_2_0), shared(M2N_LAYOUT_2_0, M2N_LAYOUT_2_0);
  std::vector<float> channel0(kFrame), channel1(kFrame);
  for (int f = 0; f < 6; ++f) {
    const std::vector<float> x = testsupport::gaussianNoise(20 + f, kFrame, 0.3f);
    separate.in[0] = x;
    separate.in[1] = x;
    const std::vector<std::vector<float>> inputsBefore = separate.in;
    separate.run();
    EXPECT_EQ(separate.in, inputsBefore);

    channel0 = x;
    const float* in[2] = {channel0.data(), channel0.data()};
    float* out[2] = {channel0.data(), channel1.data()};
    m2n_process(shared.handle, in, out);
    ASSERT_EQ(channel0, separate.out[0]) << "frame " << f;
    ASSERT_EQ(channel1, separate.out[1]) << "frame " << f;
  }
}

TEST(Engine, ProcessingIsDeterministicAndAllocatesNothing) {
  Engine a(M2N_LAYOUT_2_0, M2N_LAYOUT_9_1_6), b(M2N_LAYOUT_2_0, M2N_LAYOUT_9_1_6);
  Engine big(M2N_LAYOUT_9_1_6, M2N_LAYOUT_9_1_6);
  for (int f = 0; f < 8; ++f) {
    a.noiseIn(f + 30);
    b.in = a.in;
    big.noiseIn(f + 40);
    const std::size_t before = upmix_test::allocationCount();
    a.run();
    b.run();
    big.run();
    M2nParams changed = a.params;
    changed.depth = 0.1f * f;
    m2n_set_params(a.handle, &changed);
    m2n_set_params(b.handle, &changed);
    EXPECT_EQ(upmix_test::allocationCount(), before);
    ASSERT_EQ(a.out, b.out) << "frame " << f;
  }
  EXPECT_TRUE(allFinite(big.out));
}

TEST(Engine, FailedAllocationsLeaveNothingOpen) {
  for (std::size_t failAt = 0;; ++failAt) {
    M2nOpenConfig config;
    M2nParams params;
    m2n_default_params(&config, &params);
    config.output_format = M2N_LAYOUT_5_1;
    M2nHandle* handle = reinterpret_cast<M2nHandle*>(&config);
    int result;
    {
      upmix_test::FailAllocationsFrom fail(failAt);
      result = m2n_open(&handle, &config, &params);
    }
    if (result == M2N_OK) {
      m2n_close(handle);
      EXPECT_GT(failAt, 10u);
      break;
    }
    ASSERT_TRUE(result == M2N_FAILED || result == M2N_NO_MEMORY) << result;
    EXPECT_TRUE(failAt > 0 || result == M2N_FAILED);
    ASSERT_EQ(handle, nullptr);
  }
}

// Amounts outside 0 to 1 (a settings file may hold anything) act as the
// nearest end of the range; a value that is not a number acts as 0.
TEST(Engine, AmountsOutsideTheRangeActAsTheirLimits) {
  Engine wild(M2N_LAYOUT_2_0, M2N_LAYOUT_5_1, [](M2nParams& p) {
    p.depth = NAN;
    p.immersion = 1e30f;
    p.center = -5.0f;
    p.clarity = INFINITY;
  });
  Engine limits(M2N_LAYOUT_2_0, M2N_LAYOUT_5_1, [](M2nParams& p) {
    p.depth = 0.0f;
    p.immersion = 1.0f;
    p.center = 0.0f;
    p.clarity = 1.0f;
  });
  ASSERT_EQ(wild.result, M2N_OK);
  for (int f = 0; f < 4; ++f) {
    wild.noiseIn(f + 80);
    limits.in = wild.in;
    wild.run();
    limits.run();
    ASSERT_EQ(wild.out, limits.out) << "frame " << f;
  }
  EXPECT_TRUE(allFinite(wild.out));
}

// Post-mix of the output pairs: pair gains act where the layout has the
// pair; the extra pair counts as silence where the outputs lack it.
TEST(Engine, PairGainScalesItsPairWithoutTheExtraPair) {
  auto quieterSides = [](M2nParams& p) { p.pair_gain_dB[0] = -6.0f; };
  Engine plain(M2N_LAYOUT_2_0, M2N_LAYOUT_5_1), quieter(M2N_LAYOUT_2_0, M2N_LAYOUT_5_1, quieterSides);
  for (int f = 0; f < 4; ++f) {
    plain.noiseIn(f + 50);
    quieter.in = plain.in;
    plain.run();
    quieter.run();
  }
  const float gain = std::pow(10.0f, -6.0f / 20.0f);
  for (int ch = 4; ch < 6; ++ch)
    for (int i = 0; i < kFrame; ++i) ASSERT_NEAR(quieter.out[ch][i], gain * plain.out[ch][i], 1e-7f);
  EXPECT_EQ(quieter.out[0], plain.out[0]);
}

// The frame after a post applies exactly the posted record.
TEST(ParameterHandoff, PostedRecordAppliesBeforeTheNextFrame) {
  Engine posted(M2N_LAYOUT_2_0, M2N_LAYOUT_7_1_4), direct(M2N_LAYOUT_2_0, M2N_LAYOUT_7_1_4);
  M2nParams changed = posted.params;
  changed.immersion = 0.9f;
  changed.output_gain_dB = -4.0f;
  for (int f = 0; f < 6; ++f) {
    posted.noiseIn(f + 60);
    direct.in = posted.in;
    if (f == 3) {
      m2n_post_params(posted.handle, &changed);
      m2n_set_params(direct.handle, &changed);
    }
    posted.run();
    direct.run();
    ASSERT_EQ(posted.out, direct.out) << "frame " << f;
  }
}

// Records posted from another thread while frames run arrive whole: each
// record sets the output gain to a and the LFE gain to -a, so the LFE output
// equals its (direct, one frame late) input in every frame, whichever
// record applies, while the centre shows the output gain.
TEST(ParameterHandoff, RecordsFromAnotherThreadArriveWhole) {
  auto setUp = [](M2nParams& p) { p.clarity = 0.0f; };
  Engine e(M2N_LAYOUT_5_1, M2N_LAYOUT_5_1, setUp);
  const int centre = 2, lfe = 3;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    M2nParams p = e.params;
    for (int k = 0; !done.load(); ++k) {
      p.output_gain_dB = static_cast<float>(k % 13) - 6.0f;
      p.lfe_gain_dB = -p.output_gain_dB;
      m2n_post_params(e.handle, &p);
    }
    p.output_gain_dB = -20.0f;
    p.lfe_gain_dB = 20.0f;
    m2n_post_params(e.handle, &p);
  });
  std::vector<float> previousCentre(kFrame, 0.0f), previousLfe(kFrame, 0.0f);
  float gainDb = 0.0f;
  for (int f = 0; f < 400; ++f) {
    for (auto& c : e.in) std::fill(c.begin(), c.end(), 0.0f);
    e.in[centre] = testsupport::gaussianNoise(70 + f, kFrame, 0.1f);
    e.in[lfe] = testsupport::gaussianNoise(900 + f, kFrame, 0.1f);
    e.run();
    if (f > 0) {
      for (int i = 0; i < kFrame; ++i) ASSERT_NEAR(e.out[lfe][i], previousLfe[i], 2e-6f) << "frame " << f;
      gainDb = 20.0f * std::log10(e.out[centre][100] / previousCentre[100]);
      ASSERT_NEAR(gainDb, std::round(gainDb), 1e-3f) << "frame " << f;
    }
    previousCentre = e.in[centre];
    previousLfe = e.in[lfe];
    if (f == 300) {
      done = true;
      poster.join();
    }
  }
  EXPECT_NEAR(gainDb, -20.0f, 1e-3f);
}
