// The stream callbacks driven directly, block by block, against a model of
// what a run must play and record written out in full.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include "playrec.h"
#include "playrec_test_support.h"

namespace {

using playrec_test::freshMainState;
using playrec_test::ramp;

// Input frame t, channel c of the sound card: distinct and exact.
float inputSample(int64_t t, int c) { return static_cast<float>(t * 64 + c + 1); }

struct DuplexCase {
  const char* label;
  int32_t preroll;
  int64_t frames;
  int32_t playChannels;
  int32_t recChannels;  // -1: as many as played; 0: no recording
  int32_t inputOffset;
  int32_t outputOffset;
  int32_t flags;
  int minBlock;
  int maxBlock;
};

std::ostream& operator<<(std::ostream& os, const DuplexCase& c) { return os << c.label; }

class PlayrecCallback : public ::testing::TestWithParam<DuplexCase> {};

// What the run must give, from the case alone: playing and recording begin
// together in the first block that starts at or after the pre-roll; the
// second pass follows the first without a gap.
TEST_P(PlayrecCallback, PlaysAndRecordsLikeTheModel) {
  const DuplexCase& c = GetParam();
  const uint32_t seed = 1234;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  PlayrecState& s = freshMainState();
  const std::vector<float> excitation = ramp(c.frames, c.playChannels);
  ASSERT_EQ(
      playrec_setup_playback_from_buffer(&s, excitation.data(), c.frames, c.playChannels, 48000.0f, 0.0f), 0);
  ASSERT_EQ(
      playrec_setup_recording(c.recChannels == 0 ? 0 : -1, c.recChannels, c.inputOffset, c.flags, 48000.0f),
      0);
  s.output_offset = c.outputOffset;  // no set-up call sets it; the callback honours it
  s.preroll_frames = c.preroll;
  s.repeat_pending = s.repeat;

  const int recChannels = s.rec_channels;
  const int inChannels = c.inputOffset + recChannels;
  const int outChannels = c.outputOffset + c.playChannels;
  const int passes = (c.flags & PLAYREC_REPEAT) ? 2 : 1;
  const int64_t needed = std::max<int64_t>(recChannels > 0 ? s.rec_frames : 0, c.frames * passes);

  std::uniform_int_distribution<int> blockSize(c.minBlock, c.maxBlock);
  std::vector<float> played;
  int64_t t = 0;
  int64_t start = -1;
  int64_t doneAt = -1;
  while (start < 0 || t < start + needed + 3 * c.maxBlock) {
    const int n = blockSize(random);
    std::vector<float> in(static_cast<size_t>(n * inChannels));
    for (int f = 0; f < n; ++f)
      for (int ch = 0; ch < inChannels; ++ch)
        in[static_cast<size_t>(f * inChannels + ch)] = inputSample(t + f, ch);
    std::vector<float> out(static_cast<size_t>(n * outChannels), std::numeric_limits<float>::quiet_NaN());
    if (start < 0 && t >= c.preroll) start = t;
    ASSERT_EQ(playrec_callback(inChannels ? in.data() : nullptr, out.data(), static_cast<unsigned long>(n),
                               nullptr, 0, &s),
              0);
    played.insert(played.end(), out.begin(), out.end());
    t += n;
    if (doneAt < 0 && s.done) doneAt = t;
  }

  for (int64_t f = 0; f < t; ++f)
    for (int ch = 0; ch < outChannels; ++ch) {
      float expected = 0.0f;
      const int64_t payload = ch - c.outputOffset;
      if (f >= start && payload >= 0) {
        const int64_t q = (f - start) * c.playChannels + payload;
        const int64_t total = c.frames * c.playChannels;
        if (q < total * passes) expected = excitation[static_cast<size_t>(q % total)];
      }
      ASSERT_EQ(played[static_cast<size_t>(f * outChannels + ch)], expected)
          << "frame " << f << " channel " << ch;
    }
  for (int64_t r = 0; r < s.rec_frames; ++r)
    for (int ch = 0; ch < recChannels; ++ch)
      ASSERT_EQ(s.rec_buffer[r * recChannels + ch], inputSample(start + r, c.inputOffset + ch))
          << "frame " << r;

  // done comes with the block that completes both sides, and rec_pos goes on.
  EXPECT_GE(doneAt, start + needed);
  EXPECT_LT(doneAt, start + needed + c.maxBlock + 1);
  EXPECT_EQ(s.rec_pos, (t - start) * recChannels);
  EXPECT_EQ(s.callback_error, PLAYREC_CALLBACK_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlayrecCallback,
    ::testing::Values(DuplexCase{"plain", 0, 2000, 1, -1, 0, 0, 0, 64, 64},
                      DuplexCase{"prerollShorterThanABlock", 100, 2000, 1, -1, 0, 0, 0, 256, 256},
                      DuplexCase{"prerollOfSeveralBlocks", 700, 2000, 2, -1, 0, 0, 0, 256, 256},
                      DuplexCase{"randomBlocks", 333, 5000, 2, 3, 1, 0, 0, 1, 300},
                      DuplexCase{"doublePass", 0, 3000, 1, 2, 0, 0, PLAYREC_REPEAT, 1, 512},
                      DuplexCase{"doublePassEndingOnABlockEdge", 0, 1024, 1, 1, 0, 0, PLAYREC_REPEAT, 256,
                                 256},
                      DuplexCase{"offsets", 64, 1500, 2, 2, 3, 2, 0, 17, 200},
                      DuplexCase{"recordingOff", 0, 1000, 2, 0, 0, 0, 0, 128, 128},
                      DuplexCase{"noPlaybackChannels", 0, 1000, 0, 2, 0, 1, 0, 100, 100}),
    [](const ::testing::TestParamInfo<DuplexCase>& info) { return std::string(info.param.label); });

// A stream that hands no input buffer while recording: the whole output
// block, offset channels included, is silence; done and the error mark are
// raised; the program goes on.
TEST(PlayrecCallbackFault, MissingInputBufferSilencesTheBlockAndRaisesTheMark) {
  PlayrecState& s = freshMainState();
  const std::vector<float> excitation = ramp(1000, 2);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, excitation.data(), 1000, 2, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_setup_recording(-1, 4, 0, 0, 48000.0f), 0);
  s.output_offset = 3;
  const int frames = 64;
  std::vector<float> out(static_cast<size_t>(frames * 5), 7.0f);

  EXPECT_EQ(playrec_callback(nullptr, out.data(), frames, nullptr, 0, &s), 0);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(s.done, 1);
  EXPECT_EQ(s.callback_error, PLAYREC_CALLBACK_NO_INPUT);
  EXPECT_EQ(s.rec_pos, 0);
}

// The split-stream handshake, one call at a time in a scripted order.
TEST(PlayrecHandshake, PlayingStartsAfterTheInputAnsweredAndRecordingFollows) {
  PlayrecState& s = freshMainState();
  const std::vector<float> excitation = ramp(400, 1);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, excitation.data(), 400, 1, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_setup_recording(-1, 1, 0, PLAYREC_SPLIT_STREAMS, 48000.0f), 0);
  s.preroll_frames = 150;
  const int n = 100;
  std::vector<float> out(n);
  std::vector<float> in(n);
  int64_t inputFrame = 0;
  auto output = [&] { return playrec_callback_output(nullptr, out.data(), n, nullptr, 0, &s); };
  auto input = [&] {
    for (int f = 0; f < n; ++f) in[static_cast<size_t>(f)] = inputSample(inputFrame + f, 0);
    inputFrame += n;
    return playrec_callback_input(in.data(), nullptr, n, nullptr, 0, &s);
  };
  auto silent = [&] { return std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }); };

  input();  // state 0: discarded, no change
  EXPECT_EQ(s.handshake, 0);
  output();  // pre-roll 0..99
  output();  // pre-roll 100..199
  EXPECT_EQ(s.handshake, 0);
  EXPECT_EQ(s.preroll_count, 200);
  output();  // after the pre-roll: 0 -> 1, silent
  EXPECT_EQ(s.handshake, 1);
  EXPECT_TRUE(silent());
  output();  // still waiting for the input
  EXPECT_TRUE(silent());
  input();  // 1 -> 2, discarded
  EXPECT_EQ(s.handshake, 2);
  EXPECT_EQ(s.rec_pos, 0);
  output();  // 2 -> 3 and plays this block
  EXPECT_EQ(s.handshake, 3);
  for (int f = 0; f < n; ++f) ASSERT_EQ(out[static_cast<size_t>(f)], excitation[static_cast<size_t>(f)]);
  const int64_t firstRecorded = inputFrame;
  input();  // records from here
  EXPECT_EQ(s.rec_buffer[0], inputSample(firstRecorded, 0));
  EXPECT_EQ(s.rec_pos, n);

  // A callback without its buffer does nothing.
  EXPECT_EQ(playrec_callback_input(nullptr, nullptr, n, nullptr, 0, &s), 0);
  EXPECT_EQ(playrec_callback_output(nullptr, nullptr, n, nullptr, 0, &s), 0);
  EXPECT_EQ(s.rec_pos, n);

  for (int i = 0; i < 3; ++i) {
    output();
    input();
  }
  EXPECT_EQ(s.done, 0);  // both sides are through, but only the output callback sets done
  output();
  EXPECT_EQ(s.done, 1);
}

// A failed allocation leaves no length without a buffer, so the callbacks
// that follow run without touching memory.
TEST(PlayrecCallbackFault, RunAfterFailedAllocationsEndsSafely) {
  PlayrecState& s = freshMainState();
  const float sample = 1.0f;
  const int64_t huge = int64_t{1} << 58;  // 2^60 floats: more than any address space
  EXPECT_EQ(playrec_setup_playback_from_buffer(&s, &sample, huge, 4, 48000.0f, 0.0f), -2);
  EXPECT_EQ(s.play_buffer, nullptr);
  EXPECT_EQ(s.play_frames, 0);
  EXPECT_EQ(s.play_channels, 0);

  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, nullptr, huge, 4, 48000.0f, 0.0f), 0);
  EXPECT_EQ(playrec_setup_recording(-1, 4, 0, PLAYREC_REPEAT, 48000.0f), -2);
  EXPECT_EQ(s.rec_buffer, nullptr);
  EXPECT_EQ(s.rec_frames, 0);
  EXPECT_EQ(s.rec_channels, 0);

  // The playback without samples plays silence rather than reading a null buffer.
  s.play_frames = 64;
  std::vector<float> out(256 * 4, 1.0f);
  EXPECT_EQ(playrec_callback(nullptr, out.data(), 256, nullptr, 0, &s), 0);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(s.done, 1);
}

}  // namespace
