// Stages of the test-signal callback without engines: the WAVE input read
// frame by frame (in exactly sized buffers, so that AddressSanitizer sees a
// read past the input), the two-channel preparation and the fade.

#include "test_signal_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Every frame of the input read, looping twice, in the one-loudspeaker form
// (mono) and the two-channel form.
TEST(WavFrames, MonoAndStereoInputsAreReadWithTheirOwnChannelCount) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    std::vector<float> input(5 * static_cast<size_t>(channels));
    std::iota(input.begin(), input.end(), 1.0f);
    const WavLoop loop{5, 0, 5};
    std::vector<float> left(12), right(12, -1.0f);
    EXPECT_EQ(readWavFrames(input.data(), channels, loop, 3, true, false, left.data(), right.data(), 12), 0);
    for (int i = 0; i < 12; ++i) {
      const int f = (3 + i) % 5;
      const float expected =
          channels == 1 ? input[f]
                        : 0.5f * (input[2 * static_cast<size_t>(f)] + input[2 * static_cast<size_t>(f) + 1]);
      EXPECT_EQ(left[i], expected) << i;
      EXPECT_EQ(right[i], -1.0f);  // not written
    }
    readWavFrames(input.data(), channels, loop, 4, false, false, left.data(), right.data(), 2);
    EXPECT_EQ(left[0], input[4 * static_cast<size_t>(channels)]);
    EXPECT_EQ(right[0], input[4 * static_cast<size_t>(channels) + (channels - 1)]);
    EXPECT_EQ(left[1], input[0]);
  }
}

// A position outside the input (left by an older range) plays silence once,
// then the loop start; rendering stops at the loop end.
TEST(WavFrames, PositionsOutsideTheInputAndTheRenderingEnd) {
  const std::vector<float> input = {1, 2, 3, 4};
  std::vector<float> left(3), right(3);
  EXPECT_EQ(readWavFrames(input.data(), 1, {4, 1, 3}, 9, true, false, left.data(), right.data(), 3), 1);
  EXPECT_EQ(left, (std::vector<float>{0, 2, 3}));
  EXPECT_EQ(readWavFrames(input.data(), 1, {4, 0, 2}, 0, true, true, left.data(), right.data(), 3), 2);
  EXPECT_EQ(left, (std::vector<float>{1, 2, 0}));
}

TEST(TwoChannels, BalanceKeepsThePowerAndSmallValuesChangeNothing) {
  const struct {
    float balanceDb;
    bool changes;
  } cases[] = {{0.2f, false}, {-0.2f, false}, {6.0f, true}, {-3.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balanceDb);
    std::vector<float> left(4, 0.5f), right(4, 0.5f);
    TwoChannelPreparation p;
    p.balanceDb = c.balanceDb;
    prepareTwoChannels(left.data(), right.data(), 4, p);
    EXPECT_NEAR(left[0] * left[0] + right[0] * right[0], 0.5, 1e-6);
    if (!c.changes) {
      EXPECT_EQ(left[0], 0.5f);
    } else {
      const double g = std::pow(10.0, c.balanceDb / 10.0);
      EXPECT_NEAR(right[0] / left[0], std::sqrt(g), 1e-5);  // the right side is g times louder in power
    }
  }
  std::vector<float> left = {1, 2}, right = {3, 4};
  TwoChannelPreparation mono;
  mono.makeMono = true;
  mono.swap = true;
  prepareTwoChannels(left.data(), right.data(), 2, mono);
  EXPECT_EQ(left, (std::vector<float>{2, 3}));
  EXPECT_EQ(right, left);
}

TEST(Fade, FromTheFadeOutStartTheOutputIsSilentAfter50000Frames) {
  std::vector<float> frames(2 * 60000, 1.0f);
  const float gain = fadeFrames(frames.data(), 60000, 2, 0.99998f, -0.00002f);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_NEAR(frames[0], 0.99998f, 1e-7);
  EXPECT_GT(frames[2 * 49000], 0.0f);  // the float steps end a little early
  for (size_t i = 2 * 50000; i < frames.size(); ++i) ASSERT_EQ(frames[i], 0.0f) << i;
  std::vector<float> full(4, 1.0f);
  EXPECT_EQ(fadeFrames(full.data(), 2, 2, 1.0f, -0.5f), 1.0f);
  EXPECT_EQ(full, std::vector<float>(4, 1.0f));
}

}  // namespace
