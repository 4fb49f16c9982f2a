// The WAVE input's size limits, its play position and range, and the blocks
// an offline rendering writes.

#include "wav_input.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(WavInputSize, FramesAreCappedAndSizesCannotOverflow) {
  const struct {
    const char* label;
    int64_t fileFrames;
    int32_t channels;
    size_t maxSamples;
    bool ok;
    int32_t frames;
  } cases[] = {
      {"a short stereo file", 1000, 2, SIZE_MAX / 4, true, 1000},
      {"beyond the cap", 60000000, 1, SIZE_MAX / 4, true, 57600000},
      {"40 channels at the cap", 57600000, 40, SIZE_MAX / 4, true, 57600000},
      {"64 channels", 10, 64, SIZE_MAX / 4, true, 10},
      {"65 channels", 10, 65, SIZE_MAX / 4, false, 0},
      {"no channels", 10, 0, SIZE_MAX / 4, false, 0},
      {"no frames", 0, 2, SIZE_MAX / 4, false, 0},
      {"more samples than memory can hold", 57600000, 64, size_t{1} << 31, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const WavInputSize size = wavInputSize(c.fileFrames, c.channels, kWavInputFrameCap, c.maxSamples);
    EXPECT_EQ(size.ok, c.ok);
    EXPECT_EQ(size.frames, c.frames);
    if (c.ok) {
      EXPECT_EQ(size.samples, static_cast<size_t>(c.frames) * static_cast<size_t>(c.channels));
    }
  }
  // 40 x 57600000 samples overflow a 32-bit int.
  EXPECT_GT(wavInputSize(57600000, 40).samples, size_t{INT32_MAX});
}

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
  const WavRangeChange none = wavRangeChange({0, 0, 0}, 1.0f, 0.0f, 0.0f, fs);
  EXPECT_FALSE(none.positionSet);
  EXPECT_EQ(none.loop.loopEnd, 0);
}

TEST(WavTimes, SecondsOfTheInputOrTenWithoutOne) {
  const WavTimes empty = wavTimes({0, 0, 0}, 0, 48000.0f);
  EXPECT_EQ(
      (std::array<float, 5>{empty.length, empty.position, empty.loopStart, empty.loopEnd, empty.remaining}),
      (std::array<float, 5>{10, 0, 0, 10, 10}));
  const WavTimes t = wavTimes({96000, 24000, 72000}, 48000, 48000.0f);
  EXPECT_EQ(t.length, 2.0f);
  EXPECT_EQ(t.position, 1.0f);
  EXPECT_EQ(t.loopStart, 0.5f);
  EXPECT_EQ(t.loopEnd, 1.5f);
  EXPECT_EQ(t.remaining, 0.5f);
}

TEST(RenderBlocks, ThroughTheLoopEndWithTheLastBlockWhole) {
  EXPECT_EQ(renderBlockCount({100000, 0, 10 * 2048}, 2048), 10);
  EXPECT_EQ(renderBlockCount({100000, 100, 100 + 10 * 2048 + 1}, 2048), 11);
  EXPECT_EQ(renderBlockCount({100000, 5, 6}, 512), 1);
  EXPECT_EQ(renderBlockCount({100000, 5, 5}, 512), 0);
}

}  // namespace
