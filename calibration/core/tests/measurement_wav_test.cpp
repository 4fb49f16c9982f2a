// The WAVE files beside a project: their names, writing by the save rule
// (checked against the bytes of the file, read here independently) and the
// checks that decide whether an opened pair fits its project.

#include "measurement_wav.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/scratch.h"
#include "testsupport/wave_shapes.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int32_t kFrames = 96000;  // 1 s of sweep and 1 s of pad

uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The plain PCM layout of a mono 16-bit file: its rate and samples.
struct PlainWave {
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

PlainWave parse(const std::string& bytes) {
  PlainWave wave;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(bytes, 16), 16u);  // plain PCM format chunk
  EXPECT_EQ(le16(bytes, 20), 1u);   // PCM
  EXPECT_EQ(le16(bytes, 22), 1u);   // mono
  wave.rate = le32(bytes, 24);
  EXPECT_EQ(le16(bytes, 34), 16u);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  const uint32_t size = le32(bytes, 40);
  EXPECT_EQ(bytes.size(), 44u + size);
  for (size_t at = 44; at + 1 < bytes.size(); at += 2)
    wave.samples.push_back(static_cast<int16_t>(le16(bytes, at)));
  return wave;
}

std::vector<float> ramp(size_t count, float scale) {
  std::vector<float> x(count);
  for (size_t i = 0; i < count; ++i) x[i] = scale * std::sin(0.01f * static_cast<float>(i));
  return x;
}

TEST(ProjectFileNames, FolderBaseAndWavePaths) {
  const struct {
    const char* path;
    const char* dir;
    const char* base;
  } rows[] = {{"/data/room/living.voqc", "/data/room/", "living"},
              {"/data/room/living", "/data/room/", "living"},
              {"/data/room/living.v2.voqc", "/data/room/", "living.v2"},
              {"living.voqc", "", "living"},
              {"/data/.voqc", "/data/", ".voqc"}};
  for (const auto& row : rows) {
    const ProjectFileNames names = projectFileNames(row.path);
    EXPECT_EQ(names.dir, row.dir) << row.path;
    EXPECT_EQ(names.base, row.base) << row.path;
    EXPECT_EQ(names.excitation, std::string(row.dir) + row.base + "_excitation.wav") << row.path;
    EXPECT_EQ(names.measurement, std::string(row.dir) + row.base + "_measurement.wav") << row.path;
  }
}

class MeasurementWav : public ::testing::Test {
 protected:
  MeasurementWav()
      : names(projectFileNames(folder + "/project.voqc")), project(std::make_unique<ProjectState>()) {
    mkdir(folder.c_str(), 0700);
    MeasurementSettings& m = project->measurement;
    m.nchan_mic = 2;
    m.nchan_spk = 3;
    m.sfreq_Hz = kRate;
    m.sweep_pad_s = 1.0f;
    project->main.ir_len_max_ms = 20.0f;
    project->dsp.neq = 10;
  }

  // A file written as the WAVE library writes it.
  void writeWave(const std::string& path, int32_t channels, float rate, const std::vector<float>& samples) {
    WavFormat format{0, channels, rate, WAV_PCM_16, 16};
    WavFile* wav = wav_open(path.c_str(), 1, &format);
    ASSERT_NE(wav, nullptr);
    wav_write_float(wav, samples.data(), static_cast<int64_t>(samples.size()) / channels);
    ASSERT_EQ(wav_close(wav), 0);
  }
  void writePair(int32_t frames, size_t measurementSamples) {
    writeWave(names.excitation, 1, kRate, ramp(static_cast<size_t>(frames), 0.5f));
    writeWave(names.measurement, 1, kRate, ramp(measurementSamples, 0.25f));
  }

  testsupport::ScratchEnvironment scratch;
  const std::string folder = scratch.path("data");
  ProjectFileNames names;
  std::unique_ptr<ProjectState> project;
};

TEST_F(MeasurementWav, ACommittedFileIsMono16BitPcmOfTheSamples) {
  const std::vector<float> samples = ramp(1000, 0.75f);
  {
    PendingWav pending;
    ASSERT_TRUE(pending.open(names.measurement, kRate));
    ASSERT_TRUE(pending.write(samples.data(), 600));
    ASSERT_TRUE(pending.write(samples.data() + 600, 400));
    ASSERT_TRUE(pending.close());
    ASSERT_EQ(base_safe_file_commit(pending.safeFile()), 0);
  }
  const PlainWave wave = parse(testsupport::readFile(names.measurement));
  EXPECT_EQ(wave.rate, 48000u);
  ASSERT_EQ(wave.samples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    ASSERT_NEAR(wave.samples[i] / 32768.0, samples[i], 1.0 / 32768.0) << i;
  EXPECT_EQ(testsupport::folderEntries(folder).size(), 1u);  // no temporary file left
}

TEST_F(MeasurementWav, AnUncommittedFileLeavesTheTargetAsItWas) {
  ASSERT_TRUE(testsupport::writeFile(names.excitation, "the earlier file"));
  {
    PendingWav pending;
    ASSERT_TRUE(pending.open(names.excitation, kRate));
    const std::vector<float> samples = ramp(100, 0.5f);
    ASSERT_TRUE(pending.write(samples.data(), 100));
  }
  EXPECT_EQ(testsupport::readFile(names.excitation), "the earlier file");
  EXPECT_EQ(testsupport::folderEntries(folder), std::vector<std::string>{"project_excitation.wav"});
}

// A file that outgrows what the process may write fails at some point of
// writing or closing; the commit then fails and the target stays.
TEST_F(MeasurementWav, AFailedWriteIsNotCommitted) {
  ASSERT_TRUE(testsupport::writeFile(names.measurement, "the earlier file"));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool committed;
  {
    PendingWav pending;
    ASSERT_TRUE(pending.open(names.measurement, kRate));
    const std::vector<float> samples = ramp(20000, 0.5f);
    pending.write(samples.data(), 20000);
    committed = pending.close() && base_safe_file_commit(pending.safeFile()) == 0;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(committed);
  EXPECT_EQ(testsupport::readFile(names.measurement), "the earlier file");
  EXPECT_EQ(testsupport::folderEntries(folder), std::vector<std::string>{"project_measurement.wav"});
}

TEST_F(MeasurementWav, AFittingPairIsReadBack) {
  writePair(kFrames, 2 * 3 * kFrames);
  WavPair pair;
  ASSERT_EQ(readWavPair(names, *project, pair), WavPairStatus::read);
  EXPECT_EQ(pair.fs_Hz, kRate);
  EXPECT_EQ(pair.frames, kFrames);
  const std::vector<float> excitation = ramp(kFrames, 0.5f);
  const std::vector<float> measurement = ramp(2 * 3 * kFrames, 0.25f);
  ASSERT_EQ(pair.excitation.size(), excitation.size());
  ASSERT_EQ(pair.measurement.size(), measurement.size());
  for (size_t i = 0; i < excitation.size(); ++i)
    ASSERT_NEAR(pair.excitation[i], excitation[i], 1.0 / 32768.0);
  for (size_t i = 0; i < measurement.size(); ++i)
    ASSERT_NEAR(pair.measurement[i], measurement[i], 1.0 / 32768.0);
}

// The largest pair a project holds, 32 positions x 16 loudspeakers x (a
// 6 s sweep and a 4 s pad) at 96 kHz and its excitation, is within the
// bound; a pair one byte over a bound is refused, naming the recordings.
static_assert(size_t{32} * 16 * 960000 * sizeof(float) + 960000 * sizeof(float) <= kWavPairMaxBytes);

TEST_F(MeasurementWav, APairOverItsBoundOfMemoryIsNotRead) {
  writePair(kFrames, 2 * 3 * kFrames);
  const size_t pairBytes = size_t{7} * kFrames * sizeof(float);
  WavPair pair;
  EXPECT_EQ(readWavPair(names, *project, pair, nullptr, pairBytes), WavPairStatus::read);
  EXPECT_EQ(readWavPair(names, *project, pair, nullptr, pairBytes - 1), WavPairStatus::unusable);
  EXPECT_EQ(pair.problem, names.measurement + " is too large (over 2687999 bytes once read)");
  EXPECT_TRUE(pair.excitation.empty());
  EXPECT_TRUE(pair.measurement.empty());
}

// 100000 empty chunks before the recordings' samples are walked; a stop
// asked in the walk or in the samples leaves the pair empty.
TEST_F(MeasurementWav, ManyEmptyChunksAreReadAndAStopLeavesNothing) {
  writePair(kFrames, 2 * 3 * kFrames);
  const std::string whole = testsupport::readFile(names.measurement);
  const size_t data = whole.find("data");
  std::string empty;
  for (int i = 0; i < 100000; ++i) empty += std::string("JUNK\0\0\0\0", 8);
  ASSERT_TRUE(testsupport::writeFile(names.measurement, whole.substr(0, data) + empty + whole.substr(data)));
  WavPair pair;
  ASSERT_EQ(readWavPair(names, *project, pair), WavPairStatus::read);
  const std::vector<float> measurement = pair.measurement;
  for (const int stopAfter : {0, 1, 3}) {
    SCOPED_TRACE(stopAfter);
    testsupport::ReadFollower follower;
    follower.stopAfter = stopAfter;
    const WavReadHooks hooks{&testsupport::ReadFollower::stop, &testsupport::ReadFollower::progress,
                             &follower};
    EXPECT_EQ(readWavPair(names, *project, pair, &hooks), WavPairStatus::stopped);
    EXPECT_TRUE(pair.excitation.empty());
    EXPECT_TRUE(pair.measurement.empty());
  }
  testsupport::ReadFollower following;
  const WavReadHooks hooks{&testsupport::ReadFollower::stop, &testsupport::ReadFollower::progress,
                           &following};
  ASSERT_EQ(readWavPair(names, *project, pair, &hooks), WavPairStatus::read);
  EXPECT_EQ(following.reported.back(), 1.0);
  EXPECT_EQ(pair.measurement, measurement);
}

TEST_F(MeasurementWav, APairThatDoesNotFitTheProjectIsNotRead) {
  const size_t fitting = 2 * 3 * kFrames;
  const struct {
    const char* label;
    int32_t excitationChannels;
    float rate;
    int32_t frames;
    size_t measurementSamples;
    int32_t measurementChannels;
  } rows[] = {
      {"stereo excitation", 2, kRate, kFrames, fitting, 1},
      {"stereo measurement", 1, kRate, kFrames, fitting, 2},
      {"one sample short", 1, kRate, kFrames, fitting - 1, 1},
      {"one sample more", 1, kRate, kFrames, fitting + 1, 1},
      {"rate 22050 Hz", 1, 22050.0f, kFrames, fitting, 1},
      {"a sweep shorter than the page sets", 1, kRate, kFrames - 100, 2 * 3 * (kFrames - 100), 1},
      {"a sweep longer than the page sets", 1, kRate, 8 * kFrames, fitting, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const int32_t c = row.excitationChannels;
    writeWave(names.excitation, c, row.rate, ramp(static_cast<size_t>(row.frames * c), 0.5f));
    const int32_t mc = row.measurementChannels;
    writeWave(names.measurement, mc, kRate, ramp(row.measurementSamples * static_cast<size_t>(mc), 0.25f));
    WavPair pair;
    EXPECT_EQ(readWavPair(names, *project, pair), WavPairStatus::unusable);
    EXPECT_FALSE(pair.problem.empty());
    EXPECT_TRUE(pair.excitation.empty());
    EXPECT_TRUE(pair.measurement.empty());
  }
}

// A pair at another rate than the project's would change the project's
// rate and sweep length: it is left aside, and the problem names both
// rates in whole hertz, the file's as its header holds it (the largest a
// header holds is 4294967295 Hz, which a float rounds up). The 96 kHz
// excitation is 1 s of sweep and 1 s of pad there too.
TEST_F(MeasurementWav, APairAtAnotherRateThanTheProjectsIsNotRead) {
  const struct {
    float excitationRate, measurementRate;
    uint32_t measurementHeaderRate;  // written over the header's rate when not 0
    const char* problem;
  } rows[] = {
      {44100.0f, kRate, 0, "the excitation's sample rate (44100 Hz) is not the project's (48000 Hz)"},
      {kRate, 44100.0f, 0, "the measurement's sample rate (44100 Hz) is not the project's (48000 Hz)"},
      {96000.0f, 96000.0f, 0, "the excitation's sample rate (96000 Hz) is not the project's (48000 Hz)"},
      {kRate, kRate, 4294967295u,
       "the measurement's sample rate (4294967295 Hz) is not the project's (48000 Hz)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.problem);
    const auto frames = static_cast<int32_t>(2.0f * row.excitationRate);
    writeWave(names.excitation, 1, row.excitationRate, ramp(static_cast<size_t>(frames), 0.5f));
    writeWave(names.measurement, 1, row.measurementRate, ramp(2 * 3 * static_cast<size_t>(frames), 0.25f));
    if (row.measurementHeaderRate != 0) {
      std::string bytes = testsupport::readFile(names.measurement);
      for (size_t i = 0; i < 4; ++i) bytes[24 + i] = static_cast<char>(row.measurementHeaderRate >> (8 * i));
      ASSERT_TRUE(testsupport::writeFile(names.measurement, bytes));
    }
    WavPair pair;
    EXPECT_EQ(readWavPair(names, *project, pair), WavPairStatus::unusable);
    EXPECT_EQ(pair.problem, row.problem);
    EXPECT_TRUE(pair.excitation.empty());
    EXPECT_TRUE(pair.measurement.empty());
  }
}

TEST_F(MeasurementWav, APairWithAFileMissingIsMissing) {
  writePair(kFrames, 2 * 3 * kFrames);
  for (const std::string* path : {&names.measurement, &names.excitation}) {
    ASSERT_EQ(std::remove(path->c_str()), 0);
    WavPair pair;
    EXPECT_EQ(readWavPair(names, *project, pair), WavPairStatus::missing);
  }
}

// A file that is there but that the WAVE reader refuses makes the pair
// damaged, also beside a missing file; the problem names the file and the
// reason the reader gives on standard error.
TEST_F(MeasurementWav, APairWithAFileThatIsNoWaveFileIsDamaged) {
  writePair(kFrames, 2 * 3 * kFrames);
  const std::string whole = testsupport::readFile(names.measurement);
  const size_t data = whole.find("data");
  ASSERT_NE(data, std::string::npos);
  const struct {
    const char* label;
    const std::string* damaged;
    std::string bytes;
    bool otherMissing;
  } rows[] = {
      {"cut to 20 bytes", &names.measurement, whole.substr(0, 20), false},
      {"a chunk of 0xFFFFFFF0 bytes before the data", &names.measurement,
       whole.substr(0, data) + std::string("LIST\xF0\xFF\xFF\xFFinfo", 12) + whole.substr(data), false},
      {"no WAVE file, the other file missing", &names.excitation, "no WAVE file", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    writePair(kFrames, 2 * 3 * kFrames);
    ASSERT_TRUE(testsupport::writeFile(*row.damaged, row.bytes));
    if (row.otherMissing) {
      const std::string& other = row.damaged == &names.excitation ? names.measurement : names.excitation;
      ASSERT_EQ(std::remove(other.c_str()), 0);
    }
    WavPair pair;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readWavPair(names, *project, pair), WavPairStatus::damaged);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pair.problem, *row.damaged + " is an unsupported or damaged WAVE file");
    if (!row.otherMissing) {
      EXPECT_EQ(reported, pair.problem + ".\n");
    }
    EXPECT_TRUE(pair.excitation.empty());
    EXPECT_TRUE(pair.measurement.empty());
  }
}

}  // namespace
