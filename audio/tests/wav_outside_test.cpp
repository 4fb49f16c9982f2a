// The WAVE reader on files from outside: why it refuses one, in words; a
// chunk walk that reads the file once however many chunks it holds; headers
// that claim gigabytes, opened without reading them, and the memory their
// samples would take; and the hooks that follow and stop a long read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/file_modes.h"
#include "testsupport/scratch.h"
#include "testsupport/special_files.h"
#include "testsupport/wave_shapes.h"
#include "wav.h"
#include "wav_bytes.h"

namespace {

using testsupport::ScratchEnvironment;

// The read calls this thread has made (/proc/thread-self/io).
uint64_t readCalls() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  ADD_FAILURE() << "no syscr in /proc/thread-self/io";
  return 0;
}

std::string refusalText(WavReadResult result, int error, size_t maxBytes) {
  char text[128];
  wav_read_refusal_text(result, error, maxBytes, text, sizeof text);
  return text;
}

using testsupport::ReadFollower;

WavReadHooks hooksOf(ReadFollower& follower) {
  return {&ReadFollower::stop, &ReadFollower::progress, &follower};
}

// Three mono 16-bit samples: 0.5, -0.5, 1/32768.
const int16_t kThree[] = {0x4000, -0x4000, 1};
const std::vector<float> kThreeRead = {0.5f, -0.5f, 1.0f / 32768};

struct RefusedFile {
  const char* label;
  std::function<bool(const std::string& path)> make;
  WavReadResult result;
  int error;
  const char* words;
};

TEST(WavOutside, EachRefusalSaysWhy) {
  ScratchEnvironment env;
  const auto special = [](testsupport::SpecialFile kind) {
    return [kind](const std::string& path) { return testsupport::makeSpecialFile(path, kind); };
  };
  const RefusedFile rows[] = {
      {"nothing there", [](const std::string&) { return true; }, WAV_READ_ABSENT, ENOENT, "is not there"},
      {"a FIFO", special(testsupport::SpecialFile::fifo), WAV_READ_NOT_REGULAR, 0, "is not a regular file"},
      {"a link to /dev/zero", special(testsupport::SpecialFile::linkToDevZero), WAV_READ_NOT_REGULAR, 0,
       "is not a regular file"},
      {"a folder", special(testsupport::SpecialFile::folder), WAV_READ_NOT_REGULAR, 0,
       "is not a regular file"},
      {"no permission to read",
       [](const std::string& path) {
         return testsupport::writeFile(path, wavbytes::riff("")) && chmod(path.c_str(), 0) == 0;
       },
       WAV_READ_UNREADABLE, EACCES, "could not be read (Permission denied)"},
      {"no RIFF file", [](const std::string& path) { return testsupport::writeFile(path, "text"); },
       WAV_READ_NOT_WAVE, 0, "is an unsupported or damaged WAVE file"},
      {"no data chunk",
       [](const std::string& path) {
         return testsupport::writeFile(
             path, wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(1, 1, 2, 16))));
       },
       WAV_READ_NOT_WAVE, 0, "is an unsupported or damaged WAVE file"},
      {"20-bit samples",
       [](const std::string& path) {
         return testsupport::writeFile(
             path, wavbytes::riff(wavbytes::chunk("fmt ", wavbytes::fmtBody(1, 1, 3, 20)) +
                                  wavbytes::chunk("data", "abc")));
       },
       WAV_READ_NOT_WAVE, 0, "is an unsupported or damaged WAVE file"},
  };
  const testsupport::HeldToFileModes asAUser;
  ASSERT_TRUE(asAUser.held());
  int n = 0;
  for (const RefusedFile& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = env.path("file" + std::to_string(++n) + ".wav");
    ASSERT_TRUE(row.make(path));
    WavFormat format{-1, -1, -1.0f, -1, -1};
    WavReadResult result = WAV_READ_OK;
    int error = -1;
    testing::internal::CaptureStderr();
    {
      const testsupport::HangGuard guard("opening " + path);
      EXPECT_EQ(wav_open_read(path.c_str(), &format, nullptr, &result, &error), nullptr);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(refusalText(result, error, 0), row.words);
    EXPECT_EQ(format.frames, -1);  // untouched
  }
}

TEST(WavOutside, RefusalWordsNameTheBoundOnceRead) {
  const struct {
    WavReadResult result;
    size_t maxBytes;
    const char* words;
  } rows[] = {
      {WAV_READ_TOO_LARGE, size_t{1} << 30, "is too large (over 1024 MB once read)"},
      {WAV_READ_TOO_LARGE, size_t{3} << 29, "is too large (over 1536 MB once read)"},
      {WAV_READ_TOO_LARGE, 1000, "is too large (over 1000 bytes once read)"},
      {WAV_READ_NO_MEMORY, 0, "could not be read: not enough memory"},
      {WAV_READ_OK, 0, ""},
      {WAV_READ_STOPPED, 0, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(refusalText(row.result, 0, row.maxBytes), row.words);
  char shortText[8];
  wav_read_refusal_text(WAV_READ_NOT_WAVE, 0, 0, shortText, sizeof shortText);
  EXPECT_STREQ(shortText, "is an u");
}

// The chunk walk reads the file in blocks, once: 200000 empty chunks before
// the data take one pass of block reads, not a seek for each chunk (the walk
// asks whether to stop before each block it reads and each seek; a walk
// that seeked past each chunk made 200005 seeks and 396 reads of this file),
// and 2 GB of zeros after the data are not walked at all (they would walk as
// empty chunks to the end).
TEST(WavOutside, TheChunkWalkReadsEachByteOnceAndEndsAtTheData) {
  constexpr size_t kChunks = 200000;
  constexpr uint64_t kWalkBlocks = kChunks * 8 / 65536;
  const struct {
    const char* label;
    size_t emptyChunksBefore;
    off_t zerosAfterTo;  // the file's size once zeros follow its data; 0: none
    uint64_t mostReadCalls;
  } rows[] = {
      {"200000 empty chunks before the data", kChunks, 0, kWalkBlocks + 8},
      {"2 GB of zeros after the data", 0, off_t{2} << 30, 4},
  };
  ScratchEnvironment env;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = env.path(std::string(row.label) + ".wav");
    ASSERT_TRUE(testsupport::writeWaveFile(path, {1, 16, false, 8000}, testsupport::pcm16Bytes(kThree, 3), 6,
                                           row.emptyChunksBefore));
    if (row.zerosAfterTo > 0) {
      ASSERT_EQ(truncate(path.c_str(), row.zerosAfterTo), 0);
    }
    ReadFollower following;
    const WavReadHooks hooks = hooksOf(following);
    WavFormat format{};
    WavReadResult result = WAV_READ_NOT_WAVE;
    const uint64_t before = readCalls();
    WavFile* wav = wav_open_read(path.c_str(), &format, &hooks, &result, nullptr);
    const uint64_t calls = readCalls() - before;
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(result, WAV_READ_OK);
    EXPECT_EQ(format.frames, 3);
    EXPECT_LE(calls, row.mostReadCalls);
    EXPECT_LE(following.stopsAsked, row.mostReadCalls) << "blocks read and seeks";
    std::vector<float> samples(3);
    EXPECT_EQ(wav_read_frames(wav, samples.data(), 3, nullptr, nullptr), 3);
    EXPECT_EQ(samples, kThreeRead);
    EXPECT_EQ(wav_close(wav), 0);
  }
}

// The walk tells its progress as it goes, up to the whole file.
TEST(WavOutside, TheChunkWalkTellsItsProgress) {
  ScratchEnvironment env;
  const std::string path = env.path("chunks.wav");
  ASSERT_TRUE(
      testsupport::writeWaveFile(path, {1, 16, false, 8000}, testsupport::pcm16Bytes(kThree, 3), 6, 200000));
  ReadFollower following;
  const WavReadHooks hooks = hooksOf(following);
  WavFormat format{};
  WavFile* wav = wav_open_read(path.c_str(), &format, &hooks, nullptr, nullptr);
  ASSERT_NE(wav, nullptr);
  EXPECT_TRUE(following.rose());
  EXPECT_EQ(following.reported.back(), 1.0);
  EXPECT_EQ(wav_close(wav), 0);
}

// Headers that claim gigabytes in sparse files: opened without reading the
// samples, with the frames they hold, and the frames that a bound of memory
// holds as floats (worked out by hand).
TEST(WavOutside, HeadersThatClaimGigabytesOpenAtOnce) {
  ScratchEnvironment env;
  const struct {
    const char* label;
    testsupport::WaveLayout layout;
    uint64_t dataBytes;
    int64_t frames;
    size_t bound;
    int64_t framesWithin;
  } rows[] = {
      // 4294967232 / 64; 1 GiB / (64 x 4).
      {"4 GB of 64 channels of 8 bits",
       {64, 8, false, 48000},
       4294967232u,
       67108863,
       size_t{1} << 30,
       4194304},
      // 2147483648 / 16; 2 GiB / (8 x 4).
      {"2 GB of 8 channels of 16 bits",
       {8, 16, false, 48000},
       2147483648u,
       134217728,
       size_t{2} << 30,
       67108864},
      // 1 GiB / 4, all of which 1 GiB holds.
      {"1 GB of mono floats", {1, 32, true, 96000}, size_t{1} << 30, 268435456, size_t{1} << 30, 268435456},
      {"one byte short of a frame", {1, 32, true, 96000}, 4000, 1000, 3999, 999},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = env.path("claims.wav");
    ASSERT_TRUE(testsupport::writeWaveFile(path, row.layout, "", row.dataBytes));
    WavFormat format{};
    const uint64_t before = readCalls();
    WavFile* wav = wav_open_read(path.c_str(), &format, nullptr, nullptr, nullptr);
    EXPECT_LE(readCalls() - before, 8u);  // the header, and this count's own reads
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(format.frames, row.frames);
    EXPECT_EQ(format.channels, row.layout.channels);
    EXPECT_EQ(wav_frames_within(&format, row.bound), row.framesWithin);
    EXPECT_EQ(wav_close(wav), 0);
  }
  const WavFormat none{10, 0, 48000.0f, WAV_PCM_16, 16};
  EXPECT_EQ(wav_frames_within(&none, SIZE_MAX), 0);
  const WavFormat stereo{10, 2, 48000.0f, WAV_PCM_16, 16};
  EXPECT_EQ(wav_frames_within(&stereo, SIZE_MAX), 10);
}

// A stop asked from the start ends the walk at once; one asked after the
// first piece of samples ends the read there, with that piece read.
TEST(WavOutside, HooksStopTheWalkAndTheRead) {
  ScratchEnvironment env;
  const std::string chunks = env.path("chunks.wav");
  ASSERT_TRUE(testsupport::writeWaveFile(chunks, {1, 16, false, 8000}, testsupport::pcm16Bytes(kThree, 3), 6,
                                         100000));
  for (const int stopAfter : {0, 3}) {
    SCOPED_TRACE(stopAfter);
    ReadFollower following;
    following.stopAfter = stopAfter;
    const WavReadHooks hooks = hooksOf(following);
    WavFormat format{};
    WavReadResult result = WAV_READ_OK;
    testing::internal::CaptureStderr();
    EXPECT_EQ(wav_open_read(chunks.c_str(), &format, &hooks, &result, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(result, WAV_READ_STOPPED);
    EXPECT_EQ(following.reported.size(), static_cast<size_t>(stopAfter));
  }

  // Three pieces of 1 MB of mono float samples, each value its index.
  const std::string floats = env.path("floats.wav");
  constexpr int64_t kPiece = (1 << 20) / 4;
  std::string data;
  for (int64_t i = 0; i < 3 * kPiece; ++i) {
    const auto value = static_cast<float>(i);
    data.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  ASSERT_TRUE(testsupport::writeWaveFile(floats, {1, 32, true, 8000}, data, data.size()));
  WavFormat format{};
  WavFile* wav = wav_open_read(floats.c_str(), &format, nullptr, nullptr, nullptr);
  ASSERT_NE(wav, nullptr);
  ReadFollower following;
  following.stopAfter = 1;
  const WavReadHooks hooks = hooksOf(following);
  std::vector<float> samples(3 * kPiece, -1.0f);
  int error = -1;
  EXPECT_EQ(wav_read_frames(wav, samples.data(), 3 * kPiece, &hooks, &error), kPiece);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(samples[kPiece - 1], static_cast<float>(kPiece - 1));
  EXPECT_EQ(samples[kPiece], -1.0f);
  // The rest, followed to its end.
  ReadFollower rest;
  const WavReadHooks restHooks = hooksOf(rest);
  EXPECT_EQ(wav_read_frames(wav, samples.data() + kPiece, 2 * kPiece, &restHooks, &error), 2 * kPiece);
  EXPECT_EQ(samples.back(), static_cast<float>(3 * kPiece - 1));
  EXPECT_TRUE(rest.rose());
  EXPECT_EQ(rest.reported.back(), 1.0);
  EXPECT_EQ(wav_close(wav), 0);
}

}  // namespace
