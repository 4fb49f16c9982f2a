// What the WAVE input refuses, its play position and range, and the blocks
// an offline rendering writes.

#include "wav_input.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// What the WAVE input and the road noise refuse before any memory is taken,
// in the words of their alerts.
TEST(PlayableWav, RefusesAnotherRateChannelsBeyondTheLimitAndNoSamples) {
  // A format starts with its frames, channels and rate. The 64 and 65 channel rows sit on either
  // side of the limit.
  const struct {
    const char* label;
    WavFormat format;
    const char* refusal;
  } cases[] = {
      {"stereo at the project's rate", {1000, 2, 48000.0f, WAV_PCM_16, 16}, ""},
      {"64 channels", {1, 64, 48000.0f, WAV_PCM_8, 8}, ""},
      {"another rate",
       {1000, 2, 44100.0f, WAV_PCM_16, 16},
       "file needs to have 48000 Hz sampling frequency\n"},
      {"65 channels", {1, 65, 48000.0f, WAV_PCM_8, 8}, "/d/a.wav has 65 channels; at most 64 can be played."},
      {"no samples", {0, 2, 48000.0f, WAV_PCM_16, 16}, "/d/a.wav holds no samples."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(playableWavRefusal(c.format, 48000.0f, "/d/a.wav"), c.refusal);
  }
}

// A WavLoop holds the frame count, the loop start and the loop end, and the end is exclusive: in
// the loop 10 to 20, frame 19 is the last one played. In the final row 99 first wraps to 0, which
// lies below the loop and so becomes 10.
TEST(WavPosition, AdvancesWrapsAndStaysInTheLoop) {
  const WavLoop whole{100, 0, 100};
  const WavLoop loop{100, 10, 20};
  const struct {
    const char* label;
    WavLoop loop;
    int32_t from, to;
  } cases[] = {{"next frame", whole, 5, 6},
               {"end of the input wraps to 0", whole, 99, 0},
               {"inside the loop", loop, 12, 13},
               {"loop end goes to the loop start", loop, 19, 10},
               {"below the loop jumps to its start", loop, 3, 10},
               {"end of the input, then the loop start", {100, 10, 100}, 99, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(nextWavPosition(c.from, c.loop), c.to);
  }
}

TEST(WavRange, RoundsClampsAndMovesThePositionOnlyForAnUnchangedRange) {
  constexpr float fs = 48000.0f;
  const WavLoop sixty{60 * 48000, 10 * 48000, 20 * 48000};
  // The range equals the previous one, so the position is applied. 30 s lies beyond the loop and
  // is held at its last frame, 959999. In the next call the start differs, so only the range
  // changes.
  WavRangeChange c = wavRangeChange(sixty, 30.0f, 10.0f, 20.0f, fs);
  EXPECT_TRUE(c.positionSet);
  EXPECT_EQ(c.position, 20 * 48000 - 1);

  c = wavRangeChange(sixty, 30.0f, 11.0f, 20.0f, fs);
  EXPECT_FALSE(c.positionSet);
  EXPECT_EQ(c.loop.loopStart, 11 * 48000);

  // Half a frame rounds away from zero; an end beyond the file is its end,
  // a negative start 0.
  const WavLoop ten{10, 0, 10};
  c = wavRangeChange(ten, 0.0f, 2.5f / fs, 100.0f, fs);
  EXPECT_EQ(c.loop.loopStart, 3);
  EXPECT_EQ(c.loop.loopEnd, 10);
  c = wavRangeChange(ten, 0.0f, -1.0f, 0.5f / fs, fs);
  EXPECT_EQ(c.loop.loopStart, 0);
  EXPECT_EQ(c.loop.loopEnd, 1);
}

// At a rate of 1 Hz the seconds are frame numbers. The start is held at the last frame at most and
// the end at one past the start at least, so 50 and 40 in ten frames become 9 and 10. Each
// previous range already equals the result, which makes the range count as unchanged and lets the
// position be set.
TEST(WavRange, AnEmptyRangeKeepsOneFrameAndAValidPosition) {
  constexpr float fs = 1.0f;
  const struct {
    const char* label;
    WavLoop previous;
    float start, end;
    int32_t loopStart, loopEnd, position;
  } cases[] = {{"end 0", {10, 0, 1}, 0.0f, 0.0f, 0, 1, 0},
               {"end below start", {10, 4, 5}, 4.0f, 2.0f, 4, 5, 4},
               {"start at the last frame", {10, 9, 10}, 10.0f, 10.0f, 9, 10, 9},
               {"both beyond the file", {10, 9, 10}, 50.0f, 40.0f, 9, 10, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const WavRangeChange change = wavRangeChange(c.previous, 30.0f, c.start, c.end, fs);
    EXPECT_EQ(change.loop.loopStart, c.loopStart);
    EXPECT_EQ(change.loop.loopEnd, c.loopEnd);
    ASSERT_TRUE(change.positionSet);
    EXPECT_EQ(change.position, c.position);
  }
  // Without frames there is no frame to keep, so the loop end stays 0 and no position is given.
  const WavRangeChange none = wavRangeChange({0, 0, 0}, 1.0f, 0.0f, 0.0f, fs);
  EXPECT_FALSE(none.positionSet);
  EXPECT_EQ(none.loop.loopEnd, 0);
}

TEST(WavTimes, SecondsOfTheInputOrTenWithoutOne) {
  const WavTimes empty = wavTimes({0, 0, 0}, 0, 48000.0f);
  EXPECT_EQ(
      (std::array<float, 5>{empty.length, empty.position, empty.loopStart, empty.loopEnd, empty.remaining}),
      (std::array<float, 5>{10, 0, 0, 10, 10}));
  // The remaining time runs to the loop end, not to the end of the input: 1.5 - 1.0 = 0.5 s,
  // although a full second of input follows the position.
  const WavTimes t = wavTimes({96000, 24000, 72000}, 48000, 48000.0f);
  EXPECT_EQ(t.length, 2.0f);
  EXPECT_EQ(t.position, 1.0f);
  EXPECT_EQ(t.loopStart, 0.5f);
  EXPECT_EQ(t.loopEnd, 1.5f);
  EXPECT_EQ(t.remaining, 0.5f);
}

// The count is the loop's length divided by the block size, rounded up: 20480 frames fill ten
// blocks of 2048, and one frame more needs an eleventh. An empty loop gives none.
TEST(RenderBlocks, ThroughTheLoopEndWithTheLastBlockWhole) {
  EXPECT_EQ(renderBlockCount({100000, 0, 10 * 2048}, 2048), 10);
  EXPECT_EQ(renderBlockCount({100000, 100, 100 + 10 * 2048 + 1}, 2048), 11);
  EXPECT_EQ(renderBlockCount({100000, 5, 6}, 512), 1);
  EXPECT_EQ(renderBlockCount({100000, 5, 5}, 512), 0);
}

}  // namespace
