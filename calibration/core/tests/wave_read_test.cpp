// A WAVE file read whole within a bound of memory: taken whole, cut to the
// bound or refused as too large, as the use asks; a format the use refuses
// takes no memory; a stopped read leaves nothing; and the words for a
// refusal and a cut.

#include "wave_read.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/scratch.h"
#include "testsupport/wave_shapes.h"

namespace {

// 3000 frames of stereo 16-bit samples at 1000 Hz: frame f holds f and -f.
std::vector<int16_t> stereoRamp() {
  std::vector<int16_t> samples;
  for (int16_t f = 0; f < 3000; ++f) {
    samples.push_back(f);
    samples.push_back(static_cast<int16_t>(-f));
  }
  return samples;
}

class WaveReadFile : public ::testing::Test {
 protected:
  WaveReadFile() {
    const std::vector<int16_t> samples = stereoRamp();
    const std::string bytes = testsupport::pcm16Bytes(samples.data(), samples.size());
    EXPECT_TRUE(testsupport::writeWaveFile(path, {2, 16, false, 1000}, bytes, bytes.size()));
  }
  testsupport::ScratchEnvironment scratch;
  const std::string path = scratch.path("ramp.wav");
};

TEST_F(WaveReadFile, TakenWholeCutToTheBoundOrRefusedAsTooLarge) {
  const struct {
    const char* label;
    size_t maxBytes;
    bool cutToFit;
    WavReadResult result;
    int64_t frames;
  } rows[] = {
      {"all of it within the bound", 24000, false, WAV_READ_OK, 3000},
      {"a second of it within the bound, cut", 8000, true, WAV_READ_OK, 1000},
      {"one byte short of 1001 frames, cut", 8007, true, WAV_READ_OK, 1000},
      {"over the bound, refused", 23999, false, WAV_READ_TOO_LARGE, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const WaveRead read = readWave(path, {row.maxBytes, row.cutToFit, {}}, nullptr);
    EXPECT_EQ(read.result, row.result);
    EXPECT_EQ(read.frames, row.frames);
    EXPECT_EQ(read.format.frames, 3000);
    ASSERT_EQ(read.samples.size(), static_cast<size_t>(row.frames) * 2);
    for (int64_t f = 0; f < row.frames; ++f) {
      ASSERT_EQ(read.samples[static_cast<size_t>(2 * f)], static_cast<float>(f) / 32768.0f) << f;
      ASSERT_EQ(read.samples[static_cast<size_t>(2 * f + 1)], static_cast<float>(-f) / 32768.0f) << f;
    }
    EXPECT_EQ(read.cut(), row.result == WAV_READ_OK && row.frames < 3000);
  }
  EXPECT_EQ(waveCutText(path, readWave(path, {8000, true, {}}, nullptr), 8000),
            path + " lasts 0:03, longer than 8000 bytes of memory holds: only its first 0:01 were loaded.");
  EXPECT_EQ(waveRefusalText(path, WAV_READ_TOO_LARGE, 0, 23999),
            path + " is too large (over 23999 bytes once read)");
}

// The use's refusal comes before any memory is taken, also for a header
// that claims 4 GB.
TEST_F(WaveReadFile, AFormatTheUseRefusesIsNotRead) {
  const std::string claims = scratch.path("claims.wav");
  ASSERT_TRUE(testsupport::writeWaveFile(claims, {64, 8, false, 44100}, "", 4294967232u));
  for (const std::string* file : {&path, &claims}) {
    int asked = 0;
    const WaveRead read = readWave(*file,
                                   {SIZE_MAX, false,
                                    [&asked](const WavFormat& format) {
                                      ++asked;
                                      return format.fs == 48000.0f ? "" : "another rate";
                                    }},
                                   nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(read.formatProblem, "another rate");
    EXPECT_FALSE(read.taken());
    EXPECT_TRUE(read.samples.empty());
    EXPECT_EQ(read.samples.capacity(), 0u);
  }
}

// The 4 GB file of 64 channels of 8-bit samples, a header over a
// hole, cut to a bound of 1 MB: 1 MB / (64 x 4) frames of silence (the
// unsigned 8-bit sample 0 is -1).
TEST_F(WaveReadFile, AHeaderThatClaimsGigabytesIsCutToTheBound) {
  const std::string claims = scratch.path("claims.wav");
  ASSERT_TRUE(testsupport::writeWaveFile(claims, {64, 8, false, 48000}, "", 4294967232u));
  const WaveRead read = readWave(claims, {size_t{1} << 20, true, {}}, nullptr);
  ASSERT_TRUE(read.cut());
  EXPECT_EQ(read.format.frames, 67108863);
  EXPECT_EQ(read.frames, 4096);
  ASSERT_EQ(read.samples.size(), 4096u * 64u);
  EXPECT_EQ(read.samples.front(), -1.0f);
  EXPECT_EQ(read.samples.back(), -1.0f);
  EXPECT_EQ(waveCutText(claims, read, size_t{1} << 20),
            claims + " lasts 23:18, longer than 1 MB of memory holds: only its first 0:00 were loaded.");
}

// Stopped before the walk reads, before the samples are read, and after
// the first of three pieces of 1 MB of samples.
TEST_F(WaveReadFile, AStoppedReadLeavesNothing) {
  const std::string floats = scratch.path("floats.wav");
  ASSERT_TRUE(testsupport::writeWaveFile(floats, {1, 32, true, 1000}, "", 3u << 20));
  const struct {
    const char* label;
    const std::string* file;
    int stopAfter;  // progress reports before the stop
  } rows[] = {{"in the walk", &path, 0}, {"before the samples", &path, 1}, {"in the samples", &floats, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    testsupport::ReadFollower follower;
    follower.stopAfter = row.stopAfter;
    const WavReadHooks hooks{&testsupport::ReadFollower::stop, &testsupport::ReadFollower::progress,
                             &follower};
    const WaveRead read = readWave(*row.file, {SIZE_MAX, false, {}}, &hooks);
    EXPECT_EQ(read.result, WAV_READ_STOPPED);
    EXPECT_TRUE(read.samples.empty());
    EXPECT_EQ(read.frames, 0);
    EXPECT_EQ(follower.reported.size(), static_cast<size_t>(row.stopAfter));
  }
}

TEST(WaveCutText, LengthsInHoursMinutesAndSecondsOrFrames) {
  const struct {
    int64_t fileFrames, keptFrames;
    float rate;
    const char* text;
  } rows[] = {
      {4474000, 1398000, 1000.0f,
       "/a.wav lasts 1:14:34, longer than 1024 MB of memory holds: only its first 23:18 were loaded."},
      {3600 * 48000, 59 * 48000 + 47999, 48000.0f,
       "/a.wav lasts 1:00:00, longer than 1024 MB of memory holds: only its first 0:59 were loaded."},
      {5000, 4000, 0.0f,
       "/a.wav holds 5000 frames, more than 1024 MB of memory holds: only its first 4000 frames were "
       "loaded."},
  };
  for (const auto& row : rows) {
    WaveRead read;
    read.format = {row.fileFrames, 2, row.rate, WAV_PCM_16, 16};
    read.frames = row.keptFrames;
    EXPECT_EQ(waveCutText("/a.wav", read, size_t{1} << 30), row.text);
  }
}

}  // namespace
