/*
 * Checks the WAVE reader and writer against libsndfile and sox, then against files built byte by
 * byte. The format tests run once for each row of kFormats and compare samples exactly, which
 * works because exactSamples makes only values the format can hold. The later tests pin header
 * offsets, error texts on stderr, and how many frames are read when sizes are false. Buffers and
 * formats are often filled with 7.0 or -1 beforehand, so that a write where none belongs shows up.
 */
#include "wav.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "testsupport/scratch.h"
#include "testsupport/special_files.h"
#include "wav_bytes.h"

namespace {

using testsupport::readFile;
using testsupport::ScratchEnvironment;
using testsupport::writeFile;
using namespace wavbytes;

// One sample format under its two names: code and bits as WavFormat carries them, and the subtype
// libsndfile uses for the same encoding.
struct FormatCase {
  const char* label;
  int32_t code;
  int bits;
  int sndfileSubtype;
};

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const FormatCase kFormats[] = {
    {"Pcm8", WAV_PCM_8, 8, SF_FORMAT_PCM_U8},       {"Pcm16", WAV_PCM_16, 16, SF_FORMAT_PCM_16},
    {"Pcm24", WAV_PCM_24, 24, SF_FORMAT_PCM_24},    {"Pcm32", WAV_PCM_32, 32, SF_FORMAT_PCM_32},
    {"Float32", WAV_FLOAT_32, 32, SF_FORMAT_FLOAT},
};

// GoogleTest finds this by argument type and prints the label for a failing parameter instead of
// the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

// Samples that the format holds exactly, within -1..1.
std::vector<float> exactSamples(const FormatCase& format, size_t count, unsigned seed) {
  // A fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<float> samples(count);
  if (format.code == WAV_FLOAT_32) {
    // Floats go past full scale on purpose: code that clipped them to 1.0 would fail the
    // comparison.
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    for (float& s : samples) s = uniform(random);
    return samples;
  }
  // The extremes first, then random values; 32-bit values in steps that a
  // float holds.
  const int64_t full = int64_t(1) << (format.bits - 1);
  // A float has 24 significant bits, so 32-bit values move in steps of 1 << 8 = 256; the narrower
  // formats use every value.
  const int64_t step = format.bits > 24 ? int64_t(1) << (format.bits - 24) : 1;
  // The range is lopsided like two's complement: for 8 bits it is -128 to 127, so +1.0 itself
  // never occurs.
  std::uniform_int_distribution<int64_t> uniform(-full / step, full / step - 1);
  for (size_t i = 0; i < count; ++i) {
    // The two extremes sit at fixed places so that they are tested whatever the seed: for 8 bits,
    // -128 / 128 = -1.0 and 127 / 128 = 0.9921875. For 32 bits the upper one is 2147483648 - 256.
    const int64_t value = i == 0 ? -full : i == 1 ? full - step : uniform(random) * step;
    samples[i] = static_cast<float>(double(value) / double(full));
  }
  return samples;
}

// Opens with mode 0, for reading, and sizes the buffer from the format that wav_open filled in. A
// file that does not open gives an empty vector, which the callers notice when they compare. The
// buffer starts as zeros, so a read that falls short leaves zeros at its end for the same
// comparison to find.
std::vector<float> readAll(const std::string& path, WavFormat* format) {
  WavFile* wav = wav_open(path.c_str(), 0, format);
  if (!wav) return {};
  std::vector<float> samples(format->frames * format->channels);
  wav_read_float(wav, samples.data(), format->frames);
  EXPECT_EQ(wav_close(wav), 0);
  return samples;
}

// libsndfile's reading of a file, as doubles in -1..1 (no normalisation
// surprises for integers: they are read as int and scaled here).
std::vector<double> readWithSndfile(const std::string& path, SF_INFO* info) {
  *info = {};
  // libsndfile expects the format field to be zero when it opens a file for reading, which is why
  // info is cleared first.
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, info);
  if (!file) {
    // ADD_FAILURE records the failure and goes on; the ASSERT macros cannot be used in a function
    // that returns a value.
    ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
    return {};
  }
  std::vector<double> samples(info->frames * info->channels);
  // Float files are read as floats, since reading them as int would lose the fraction and the
  // values beyond full scale.
  if ((info->format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
    std::vector<float> floats(samples.size());
    sf_readf_float(file, floats.data(), info->frames);
    samples.assign(floats.begin(), floats.end());
  } else {
    std::vector<int> ints(samples.size());
    sf_readf_int(file, ints.data(), info->frames);
    // libsndfile shifts narrower samples to the top of the int, so one divisor, 2^31, serves all
    // widths: a 16-bit 0x4000 arrives as 0x40000000 and becomes 0.5.
    for (size_t i = 0; i < ints.size(); ++i) samples[i] = ints[i] / 2147483648.0;
  }
  sf_close(file);
  return samples;
}

class WavFormats : public ::testing::TestWithParam<FormatCase> {};

// Files libsndfile writes, plain and extensible, read back as their samples.
TEST_P(WavFormats, ReadsWhatLibsndfileWrites) {
  const FormatCase& format = GetParam();
  ScratchEnvironment env;
  for (const int container : {SF_FORMAT_WAV, SF_FORMAT_WAVEX}) {
    for (const int channels : {1, 2, 6}) {
      SCOPED_TRACE(std::to_string(channels) + (container == SF_FORMAT_WAV ? " plain" : " extensible"));
      const std::string path = env.path("in.wav");
      // An odd number of frames makes the mono 8-bit and 24-bit data odd in length, 3001 and 9003
      // bytes, so those files also exercise padding.
      const int frames = 3001;
      // The channel count doubles as the seed, so each round has other samples, and a file left
      // from the round before would not pass.
      const std::vector<float> samples = exactSamples(format, frames * channels, channels);
      SF_INFO info{};
      info.samplerate = 44100;
      info.channels = channels;
      info.format = container | format.sndfileSubtype;
      SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
      ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
      sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
      if (format.code == WAV_FLOAT_32) {
        sf_writef_float(file, samples.data(), frames);
      } else {
        std::vector<int> ints(samples.size());
        // The reverse of the scaling in readWithSndfile: samples go to the top of the int. The
        // result always fits, because the largest sample is below 1.0; the 32-bit one gives
        // 2147483392, and -1.0 gives the lowest int.
        for (size_t i = 0; i < ints.size(); ++i)
          ints[i] = static_cast<int>(std::llround(samples[i] * 2147483648.0));
        sf_writef_int(file, ints.data(), frames);
      }
      sf_close(file);

      WavFormat read{};
      EXPECT_EQ(readAll(path, &read), samples);
      EXPECT_EQ(read.frames, frames);
      EXPECT_EQ(read.channels, channels);
      EXPECT_EQ(read.fs, 44100.0f);
      EXPECT_EQ(read.code, format.code);
      EXPECT_EQ(read.bits, format.bits);
    }
  }
}

// Files we write read back equal by libsndfile, in the header form the
// format calls for.
TEST_P(WavFormats, LibsndfileReadsWhatWeWrite) {
  const FormatCase& format = GetParam();
  ScratchEnvironment env;
  for (const int channels : {1, 2, 6}) {
    SCOPED_TRACE(channels);
    const std::string path = env.path("out.wav");
    const int frames = 5000;  // several conversion buffers
    const std::vector<float> samples = exactSamples(format, frames * channels, 40 + channels);
    // The header stores a whole sample rate, so 48000.4 must come back as 48000. The frame count
    // is passed as 0: the length comes from what is written before the close.
    WavFormat out{0, channels, 48000.4f, format.code, format.bits};
    WavFile* wav = wav_open(path.c_str(), 1, &out);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav_write_float(wav, samples.data(), 1000), 1000);
    // A second write has to carry on where the first ended. The offset is in floats, hence the
    // factor channels, while the counts are in frames.
    EXPECT_EQ(wav_write_float(wav, samples.data() + 1000 * channels, frames - 1000), frames - 1000);
    ASSERT_EQ(wav_close(wav), 0);

    SF_INFO info;
    const std::vector<double> read = readWithSndfile(path, &info);
    ASSERT_EQ(read.size(), samples.size());
    // A float widens to double without loss, so this compares exactly, with no tolerance. The size
    // check before it keeps the index in range.
    for (size_t i = 0; i < read.size(); ++i) ASSERT_EQ(read[i], samples[i]) << i;
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, format.sndfileSubtype);
    // Float is plain for any number of channels, and PCM only up to 16 bits and two channels:
    // 16-bit stereo is plain, while 24-bit mono and six-channel 16-bit are extensible. The
    // comparison relies on the codes of the wider PCM formats being above WAV_PCM_16.
    const bool plain = format.code == WAV_FLOAT_32 || (format.code <= WAV_PCM_16 && channels <= 2);
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, plain ? SF_FORMAT_WAV : SF_FORMAT_WAVEX);
  }
}

// sox, a second independent writer: its files (extensible for more than two
// channels or 16 bits) read the same with us and with libsndfile.
TEST_P(WavFormats, ReadsWhatSoxWritesLikeLibsndfile) {
  const FormatCase& format = GetParam();
  ScratchEnvironment env;
  const std::string path = env.path("sox.wav");
  // WAVE stores 8-bit PCM unsigned and wider PCM signed, and sox is told so explicitly.
  const std::string encoding = format.code == WAV_FLOAT_32 ? "floating-point"
                               : format.code == WAV_PCM_8  ? "unsigned-integer"
                                                           : "signed-integer";
  // Each of the three synth tones fills one channel, so swapped or shifted channels would show.
  // The volume of 0.9 keeps the peaks below full scale.
  const std::string command = "sox -n -r 22050 -c 3 -b " + std::to_string(format.bits) + " -e " + encoding +
                              " " + path + " synth 0.05 sine 440 sine 1000 square 300 vol 0.9 2>/dev/null";
  // Without sox on the path this fails the test; it does not skip it.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  SF_INFO info;
  const std::vector<double> expected = readWithSndfile(path, &info);
  WavFormat read{};
  const std::vector<float> samples = readAll(path, &read);
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_EQ(read.channels, 3);
  EXPECT_EQ(read.fs, 22050.0f);
  EXPECT_EQ(read.code, format.code);
  // A 32-bit sample can have more digits than a float holds. Rounding libsndfile's double to float
  // gives the nearest value, and the reader must arrive at the same one.
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], static_cast<float>(expected[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(All, WavFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.label); });

// Takes four little-endian bytes, starting from the highest: 28 00 00 00 in hex gives 40. The cast
// to uint8_t stops a byte above 0x7F from being sign-extended over the others. The caller must
// make sure that at + 3 lies inside bytes.
uint32_t u32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// Writes interleaved values to a file and returns its bytes, so that the tests can look at fixed
// offsets. bits is given as 0, and the layouts expected below therefore depend on code alone. The
// file is read only after wav_close, when its sizes are final. A file that does not open fails the
// test and returns an empty string.
std::string writeFrames(const ScratchEnvironment& env, int32_t code, int channels,
                        const std::vector<float>& values) {
  const std::string path = env.path("written.wav");
  WavFormat format{0, channels, 8000.0f, code, 0};
  WavFile* wav = wav_open(path.c_str(), 1, &format);
  EXPECT_NE(wav, nullptr);
  if (!wav) return "";
  EXPECT_EQ(wav_write_float(wav, values.data(), int64_t(values.size()) / channels),
            int64_t(values.size()) / channels);
  EXPECT_EQ(wav_close(wav), 0);
  return readFile(path);
}

TEST(WavWrite, HeaderLayouts) {
  ScratchEnvironment env;
  // Odd data gets a pad byte that the RIFF size counts and the data size does not.
  std::string file = writeFrames(env, WAV_PCM_8, 1, {0.0f, 0.5f, -1.0f});
  // The plain header is 12 bytes of RIFF, 8 + 16 of format chunk and 8 of data chunk head: 44. The
  // RIFF size leaves out its own first 8 bytes, so 48 - 8 = 40.
  ASSERT_EQ(file.size(), 44u + 3 + 1);
  EXPECT_EQ(u32(file, 4), 40u);
  EXPECT_EQ(u32(file, 40), 3u);
  // 8-bit samples are centred on 128: 0.0 gives 128, 0.5 gives 128 + 64 = 192 and -1.0 gives 0.
  // The last byte is the pad.
  EXPECT_EQ(file.substr(44), std::string("\x80\xc0\x00\x00", 4));

  file = writeFrames(env, WAV_PCM_16, 2, {1.0f, -1.0f});
  ASSERT_EQ(file.size(), 48u);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  // Offset 16 holds the size of the format chunk, and with 16 bytes of it the data chunk starts at
  // 12 + 8 + 16 = 36.
  EXPECT_EQ(u32(file, 16), 16u);
  EXPECT_EQ(file.substr(36, 4), "data");
  EXPECT_EQ(file.substr(44), std::string("\xff\x7f\x00\x80", 4));  // 32767, -32768

  file = writeFrames(env, WAV_PCM_16, 6, std::vector<float>(6, 0.25f));
  // Six channels call for the extensible form: a 40-byte format chunk moves the data chunk to 12 +
  // 8 + 40 = 60 and the samples to 68.
  EXPECT_EQ(u32(file, 16), 40u);
  EXPECT_EQ(file.substr(60, 4), "data");
  EXPECT_EQ(file.size(), 68u + 12);

  file = writeFrames(env, WAV_PCM_32, 1, {1.0f, -1.0f});
  // 32-bit PCM is extensible even in mono, so its samples start at 68 too. Full scale 1.0 has no
  // exact integer and saturates at 2^31 - 1 instead of wrapping to the negative end.
  EXPECT_EQ(u32(file, 68), 2147483647u);
  EXPECT_EQ(u32(file, 72), 0x80000000u);

  file = writeFrames(env, WAV_FLOAT_32, 1, {0.5f});
  // The float format chunk has 18 bytes, two more than plain PCM, which puts the data chunk at 12
  // + 8 + 18 = 38.
  EXPECT_EQ(u32(file, 16), 18u);
  EXPECT_EQ(file.substr(38, 4), "data");
}

TEST(WavWrite, RefusesUnusableFormats) {
  ScratchEnvironment env;
  const std::string path = env.path("refused.wav");
  // Messages begin with the name of the running program, so it is looked up here and the test does
  // not depend on what its binary is called.
  const std::string program = program_invocation_short_name;
  WavFormat format{0, 2, 48000.0f, 5, 32};
  testing::internal::CaptureStderr();
  EXPECT_EQ(wav_open(path.c_str(), 1, &format), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            program + ": Unsupported WAVE format for writing (0x5)\n");
  format = {0, 0, 48000.0f, WAV_PCM_16, 16};
  // GetCapturedStderr ended the first capture, so the second refusal needs one of its own.
  testing::internal::CaptureStderr();
  EXPECT_EQ(wav_open(path.c_str(), 1, &format), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(readFile(path), "");  // nothing was created

  const float x = 0.0f;
  EXPECT_EQ(wav_write_float(nullptr, &x, 1), 0);
  format = {0, 1, 48000.0f, WAV_PCM_16, 16};
  WavFile* wav = wav_open(path.c_str(), 1, &format);
  ASSERT_NE(wav, nullptr);
  // Null samples or a count of zero write nothing and return 0, and the file must still close
  // without an error afterwards.
  EXPECT_EQ(wav_write_float(wav, nullptr, 1), 0);
  EXPECT_EQ(wav_write_float(wav, &x, 0), 0);
  EXPECT_EQ(wav_close(wav), 0);
}

// As raw 16-bit words, 0xC000 is -16384, and -16384 / 32768 = -0.5. These six bytes make three
// mono frames, or one and a half in stereo.
const std::string kSamples16 = le(0x4000, 2) + le(0xC000, 2) + le(0x0001, 2);  // 0.5, -0.5, 1/32768

TEST(WavRead, SkipsOddChunksAndReadsOnlyWhatRemains) {
  ScratchEnvironment env;
  const std::string path = env.path("list.wav");
  // The three-byte LIST body is followed by a pad byte; a reader that did not skip it would look
  // for the data chunk one byte too early. The junk chunk after the data must not be taken for
  // samples.
  ASSERT_TRUE(writeFile(path, riff(chunk("fmt ", fmtBody(1, 1, 2, 16)) + chunk("LIST", "odd") +
                                   chunk("data", kSamples16) + chunk("junk", "x"))));
  WavFormat format{};
  WavFile* wav = wav_open(path.c_str(), 0, &format);
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(format.frames, 3);
  std::vector<float> out(5, 7.0f);
  wav_read_float(wav, out.data(), 2);
  // One frame is left, and out has room for three more floats, so the reader has to stop at the
  // end of the data although ten are asked for. The last two 7.0 values prove that it did.
  wav_read_float(wav, out.data() + 2, 10);
  EXPECT_EQ(out, (std::vector<float>{0.5f, -0.5f, 1.0f / 32768, 7.0f, 7.0f}));
  EXPECT_EQ(wav_close(wav), 0);
}

struct RefusedCase {
  const char* label;
  std::string file;
  std::string message;  // after "<program>: "; empty for "<path> is an unsupported or damaged WAVE file."
};

// Prints the label in place of the file's binary contents.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

std::vector<RefusedCase> refusedCases() {
  const std::string fmt = chunk("fmt ", fmtBody(1, 1, 2, 16)), data = chunk("data", kSamples16);
  // Most rows spoil one field of an otherwise good file. With 60000 channels of 16 bits a frame
  // needs 120000 bytes, but its block align says 2. The cut format chunk states 16 bytes and has
  // 4. Twelve bytes of 0x01 appear in the GUID message as three words of 0x1010101.
  return {
      {"BlockAlignZero", riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + data), ""},
      {"NoChannels", riff(chunk("fmt ", fmtBody(1, 0, 2, 16)) + data), ""},
      {"NoDataChunk", riff(fmt + chunk("LIST", "info")), ""},
      {"NoFormatChunk", riff(data), ""},
      {"TruncatedRiffHeader", "RIFF\x10\x00", ""},
      {"TruncatedFormatChunk", riff("fmt " + le(16, 4) + le(1, 2) + le(1, 2)), ""},
      {"BlockAlignTooSmallForTheChannels", riff(chunk("fmt ", fmtBody(1, 60000, 2, 16)) + data), ""},
      {"TwentyBitPcm", riff(chunk("fmt ", fmtBody(1, 1, 3, 20)) + data),
       "Unsupported WAVE PCM format for reading(20 bits/sample)\n"},
      {"InvalidGuid", riff(chunk("fmt ", extensibleBody(1, 16, 1, std::string(12, '\x01'))) + data),
       "Invalid GUID in WAVE extensible format chunk (0x1010101-0x1010101-0x1010101)\n"},
      {"ExtensibleTwentyBits", riff(chunk("fmt ", extensibleBody(1, 20, 1, kGuidTail)) + data),
       "Unsupported WAVE PCM format for reading (20 bits/sample)\n"},
      {"ExtensibleOtherCode", riff(chunk("fmt ", extensibleBody(1, 16, 2, kGuidTail)) + data),
       "Unsupported WAVE extensible format for reading (0x2)\n"},
      // A long format chunk of another tag has no GUID to check.
      {"AdpcmWithItsExtension",
       riff(chunk("fmt ", fmtBody(2, 1, 256, 4) + le(32, 2) + std::string(32, '\x07')) + data),
       "Unsupported WAVE format for reading (0x2)\n"},
  };
}

class WavRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(WavRefused, OpenFailsWithItsMessage) {
  ScratchEnvironment env;
  const std::string path = env.path("bad.wav");
  ASSERT_TRUE(writeFile(path, GetParam().file));
  WavFormat format{-1, -1, -1.0f, -1, -1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(wav_open(path.c_str(), 0, &format), nullptr);
  // The general message begins with the path, the specific ones with the program name. Either is
  // compared whole, down to spaces and the line end, so a change of wording in the reader must be
  // made here too.
  const std::string expected = GetParam().message.empty()
                                   ? path + " is an unsupported or damaged WAVE file.\n"
                                   : std::string(program_invocation_short_name) + ": " + GetParam().message;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  EXPECT_EQ(format.frames, -1);  // untouched
}

INSTANTIATE_TEST_SUITE_P(Files, WavRefused, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Data chunks that claim more than the file holds, as streaming writers and
// interrupted recordings leave them: the frames that are there are read.
struct CutShortCase {
  const char* label;
  std::string file;
  int64_t frames;
  std::vector<float> samples;
};

// As for RefusedCase, keeps binary file contents out of the test output.
void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.label; }

std::vector<CutShortCase> cutShortCases() {
  const std::string mono = chunk("fmt ", fmtBody(1, 1, 2, 16));
  const std::string stereo = chunk("fmt ", fmtBody(1, 2, 4, 16));
  const std::vector<float> all{0.5f, -0.5f, 1.0f / 32768};
  // These data chunks are put together by hand because chunk() would state the true size. In the
  // first row the header claims 1000000 bytes and 6 follow, which is 3 frames of 2 bytes.
  return {
      {"Truncated", riff(mono + "data" + le(1000000, 4) + kSamples16), 3, all},
      {"StreamedSize", riff(mono + "data" + le(0xFFFFFFFF, 4) + kSamples16), 3, all},
      {"StreamedRiffAndDataSizes",
       "RIFF" + le(0xFFFFFFFF, 4) + "WAVE" + mono + "data" + le(0xFFFFFFFF, 4) + kSamples16, 3, all},
      // Six bytes of two-channel 16-bit data: one whole frame.
      {"PartialLastFrame", riff(stereo + "data" + le(0xFFFFFFFF, 4) + kSamples16), 1, {0.5f, -0.5f}},
      {"NoSamplesYet", riff(mono + "data" + le(0xFFFFFFFF, 4)), 0, {}},
  };
}

class WavCutShort : public ::testing::TestWithParam<CutShortCase> {};

TEST_P(WavCutShort, OpensAndReadsTheFramesThatAreThere) {
  ScratchEnvironment env;
  const std::string path = env.path("short.wav");
  ASSERT_TRUE(writeFile(path, GetParam().file));
  WavFormat format{};
  WavFile* wav = wav_open(path.c_str(), 0, &format);
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(format.frames, GetParam().frames);
  // Checks the row against itself as well: the samples are interleaved, so one stereo frame stands
  // for two values.
  EXPECT_EQ(format.channels * format.frames, int64_t(GetParam().samples.size()));
  // Asked for more, the read stops at the end of the file.
  std::vector<float> out(GetParam().samples.size() + 4, 7.0f);
  // Two frames too many are at most four floats, exactly the spare room in out, so even a reader
  // that ran on would stay inside the buffer and be caught by the 7.0 values.
  wav_read_float(wav, out.data(), format.frames + 2);
  std::vector<float> expected = GetParam().samples;
  expected.resize(out.size(), 7.0f);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(wav_close(wav), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, WavCutShort, ::testing::ValuesIn(cutShortCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// sox writes MS-ADPCM with a 50-byte format chunk: refused as a format we do
// not read, not as a damaged extensible chunk.
TEST(WavRead, RefusesAdpcmFromSoxAsUnsupported) {
  ScratchEnvironment env;
  const std::string path = env.path("adpcm.wav");
  const std::string command = "sox -n -r 8000 -c 1 -e ms-adpcm " + path + " synth 0.05 sine 440 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Makes sure that sox still writes the long format chunk; with a shorter one the test would pass
  // without trying the case it is meant for.
  ASSERT_EQ(u32(readFile(path), 16), 50u);
  WavFormat format{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(wav_open(path.c_str(), 0, &format), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(program_invocation_short_name) + ": Unsupported WAVE format for reading (0x2)\n");
}

TEST(WavRead, NonWaveFilesFailQuietly) {
  ScratchEnvironment env;
  const std::string path = env.path("not.wav");
  // The header is complete except for its first four letters, so the id alone must turn the file
  // away, and without the message that damaged RIFF files get.
  ASSERT_TRUE(writeFile(path, "RIFX" + le(4, 4) + "WAVE"));
  WavFormat format{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(wav_open(path.c_str(), 0, &format), nullptr);
  EXPECT_EQ(wav_open(env.path("missing.wav").c_str(), 0, &format), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Refused like a file that cannot be opened: at once, quietly, with the
// format untouched.
TEST(WavRead, OnlyRegularFilesAreRead) {
  ScratchEnvironment env;
  for (const auto& special : testsupport::specialFiles()) {
    SCOPED_TRACE(special.label);
    const std::string path = env.path(std::string(special.label) + ".wav");
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    WavFormat format{-1, -1, -1.0f, -1, -1};
    {
      // A plain blocking open of a FIFO waits until someone writes to it, so a reader that opened
      // before checking the file type could hang here. The inner braces end the guard as soon as
      // the open has been tried.
      const testsupport::HangGuard guard("reading " + path);
      testing::internal::CaptureStderr();
      EXPECT_EQ(wav_open(path.c_str(), 0, &format), nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(format.frames, -1);
  }
}

}  // namespace
