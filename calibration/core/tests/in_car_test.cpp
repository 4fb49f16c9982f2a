/*
 * Checks the in-car page's helper functions against values worked out by hand: the volume scale,
 * the playback times and their texts, the conversion of OSC numbers, the names shown in lists, and
 * the reading of DSP parameters in chunks. Most tests call one or two functions directly. The
 * chunk tests go through a temporary file: numberedLines() builds the text, chunksOf() reads it
 * back until the reader reports the end, and the pieces are compared with the same numbering
 * continued.
 */
#include "in_car.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Steps of 0 and below give the floor of -120, and steps above 100 stay at 0 dB. Both formulas
// give -40 at step 20, while from 0 to 1 the level jumps by 40 dB.
TEST(InCarVolume, FollowsTheThreeSegmentsOfTheScale) {
  struct Case {
    int step;
    double db;
  };
  // Hand-worked: -80 + 40 (v - 1) / 19 up to 20, -40 + 40 (v - 20) / 80 above.
  for (const Case& c : std::vector<Case>{{-20, -120.0},
                                         {0, -120.0},
                                         {1, -80.0},
                                         {10, -80.0 + 360.0 / 19.0},
                                         {20, -40.0},
                                         {21, -39.5},
                                         {60, -20.0},
                                         {99, -0.5},
                                         {100, 0.0},
                                         {150, 0.0}}) {
    SCOPED_TRACE(c.step);
    EXPECT_NEAR(inCarVolumeDb(c.step), c.db, 1e-5);
  }
}

TEST(InCarTimes, RoundsToWholeSecondsAndFormatsPositionAndRemainder) {
  const double fs = 48000.0;
  const auto frames = static_cast<int64_t>(std::llround(205.6 * fs));
  // 205.6 s rounds to 206 and 62.4 s to 62. The remainder is taken from the rounded values: 206 -
  // 62 = 144 s, or 2:24, where the exact 143.2 s would show 2:23.
  const InCarTimes times = inCarTimes(frames, static_cast<int64_t>(std::llround(62.4 * fs)), 0, frames, fs);
  EXPECT_EQ(times.position, 62);
  EXPECT_EQ(times.length, 206);
  EXPECT_EQ(times.loopEnd, 206);
  EXPECT_EQ(inCarPositionText(times), "1:02   /   -2:24");
  EXPECT_EQ(inCarClockText(times.loopStart), "0:00");
  EXPECT_EQ(inCarClockText(times.loopEnd), "3:26");
  // Half a second rounds away from zero.
  EXPECT_EQ(inCarTimes(10 * 48000, 24000, 0, 10 * 48000, fs).position, 1);
}

TEST(InCarTimes, WithoutSignalOrRateShowsTheEmptySignal) {
  for (const double fs : {48000.0, 0.0, -1.0, std::nan("")}) {
    // The valid rate is paired with no frames and the invalid rates with 480000, so each pass
    // lacks just one of the two.
    const int64_t frames = fs == 48000.0 ? 0 : 480000;
    const InCarTimes times = inCarTimes(frames, 1000, 0, frames, fs);
    EXPECT_EQ(times.position, 0);
    EXPECT_EQ(times.loopStart, 0);
    EXPECT_EQ(times.length, 10);
    EXPECT_EQ(times.loopEnd, 10);
    EXPECT_EQ(inCarPositionText(times), "0:00   /   -0:10");
  }
}

TEST(InCarOscValues, TruncateTowardZeroWithinTheIntRange) {
  EXPECT_EQ(oscFloatToInt(150.0f), 150);
  EXPECT_EQ(oscFloatToInt(-5.0f), -5);
  EXPECT_EQ(oscFloatToInt(0.9f), 0);
  EXPECT_EQ(oscFloatToInt(33.7f), 33);
  EXPECT_EQ(oscFloatToInt(-0.9f), 0);
  EXPECT_EQ(oscFloatToInt(std::nanf("")), 0);
  // This is 2^31, one more than the largest int. Converting such a float directly is undefined in
  // C++, so the range has to be checked before the cast.
  EXPECT_EQ(oscFloatToInt(2147483648.0f), std::numeric_limits<int>::max());
  EXPECT_EQ(oscFloatToInt(std::numeric_limits<float>::infinity()), std::numeric_limits<int>::max());
  EXPECT_EQ(oscFloatToInt(-3e38f), std::numeric_limits<int>::min());
}

TEST(InCarNames, NamePartSongTextAndUnnamedItems) {
  // The name starts after the first blank, so later blanks belong to it. Without a blank it is
  // empty.
  EXPECT_EQ(dataFileNamePart("S1 Jazz=Live"), "Jazz=Live");
  EXPECT_EQ(dataFileNamePart("C2 Van Large"), "Van Large");
  EXPECT_EQ(dataFileNamePart("S3"), "");
  EXPECT_EQ(songItemText("Jazz=Live"), "Jazz");
  EXPECT_EQ(songItemText("Pop"), "Pop");
  // Nothing stands before the equals sign, so the item text is empty and the list shows the
  // placeholder.
  EXPECT_EQ(listedName(songItemText("=x")), "(unnamed)");
  EXPECT_EQ(listedName("Rock"), "Rock");
}

// The chunks of a temporary file holding `text`.
std::vector<std::string> chunksOf(const std::string& text) {
  FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  // A stream needs repositioning between writing and reading, and the chunks must start at the
  // first byte.
  std::rewind(file);
  std::vector<std::string> chunks;
  bool exhausted = false;
  // The chunk that comes with the end report is kept as well, so an empty file gives one empty
  // chunk.
  while (!exhausted) {
    std::string chunk;
    exhausted = readDspParamsChunk(file, chunk);
    chunks.push_back(chunk);
  }
  std::fclose(file);
  return chunks;
}

// Starting at `from` lets the expected text of a later chunk continue the numbering.
std::string numberedLines(int count, int from = 0) {
  std::string text;
  for (int i = from; i < from + count; ++i)
    text += "key_" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  return text;
}

TEST(InCarDspParamsChunks, HundredLinesPerChunkAndAClosingChunk) {
  struct Case {
    int lines;
    std::vector<int> chunkLines;
  };
  // With 200 lines the second chunk is full before the end is noticed, so an empty third one
  // closes the series.
  for (const Case& c : std::vector<Case>{{250, {100, 100, 50}}, {200, {100, 100, 0}}, {0, {0}}, {99, {99}}}) {
    SCOPED_TRACE(c.lines);
    const std::vector<std::string> chunks = chunksOf(numberedLines(c.lines));
    ASSERT_EQ(chunks.size(), c.chunkLines.size());
    int from = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i], numberedLines(c.chunkLines[i], from));
      from += c.chunkLines[i];
    }
  }
}

TEST(InCarDspParamsChunks, LongLinesAreReadInPiecesOf63) {
  // 99 short lines, then a line of 130 characters: its first 63 end the first
  // chunk, the rest starts the second.
  const std::string longLine = std::string(130, 'x') + "\n";
  const std::vector<std::string> chunks = chunksOf(numberedLines(99) + longLine);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0], numberedLines(99) + std::string(63, 'x'));
  // The 67 characters left are read as 63 and then 4 with the newline, and joined without a break.
  EXPECT_EQ(chunks[1], std::string(67, 'x') + "\n");
}

TEST(InCarDspParamsChunks, Latin1BytesBecomeUtf8) {
  // Bytes from 0x80 up become two: 0xE9 splits into 0xC0 + 3 and 0x80 + 0x29, which is C3 A9. 0x80
  // and 0xFF are the ends of that range.
  EXPECT_EQ(latin1ToUtf8("a\xE9\x80\xFF"), "a\xC3\xA9\xC2\x80\xC3\xBF");
  EXPECT_EQ(latin1ToUtf8("plain\n"), "plain\n");
}

}  // namespace
