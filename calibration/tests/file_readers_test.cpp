// Every reader of a file the user or the system hands the programs, in one
// table with each hostile shape (testsupport/hostile_files.h): refused at
// once with the reason said, cut or read, within a hang guard. A reader is a
// row of readers(): its form (a file it takes, its bound, its smallest
// entries), its read as the program runs it on open or at its start
// (program_reads.h, preferences_read.h), which tells whether the file was
// read and what was said, and the shapes it answers otherwise than every
// reader does (commonAnswer). Then the programs' own opens of such files,
// driven as a user drives them: the menu command and the chooser window.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CALPreferences.h"
#include "base/regular_file.h"
#include "fixture_project.h"
#include "in_car.h"
#include "measurement_page_in_window.h"
#include "preferences_read.h"
#include "program_reads.h"
#include "testsupport/chooser_window.h"
#include "testsupport/hostile_files.h"
#include "testsupport/preferences_files.h"
#include "testsupport/special_files.h"
#include "testsupport/wave_shapes.h"

namespace {

using testsupport::HostileShape;
using testsupport::HostileShapeCase;
using testsupport::ReaderForm;

using program_reads::Outcome;

// How a reader answers a shape.
struct Answer {
  enum Kind {
    notRegular,   // refused: "is not a regular file"
    tooLarge,     // refused: "is too large (over <bound>)"
    notTooLarge,  // read, or refused for another reason than its size
    read,         // read whole, nothing said
    cut,          // read up to its bound of memory, said: "longer than <bound> of memory holds"
    refused,      // refused with `words`
  } kind;
  const char* words = nullptr;
};

// The answer every reader gives a shape unless its row says otherwise.
Answer commonAnswer(HostileShape shape) {
  switch (shape) {
    case HostileShape::fifo:
    case HostileShape::linkToDevZero:
    case HostileShape::folder:
      return {Answer::notRegular};
    case HostileShape::zerosAfter:
    case HostileShape::overTheBound:
      return {Answer::tooLarge};
    case HostileShape::fullAtTheBound:
      break;
  }
  return {Answer::notTooLarge};
}

struct ShapeAnswer {
  HostileShape shape;
  Answer answer;
};

struct Reader {
  const char* label;
  // Where each shape stands, in a folder of its own.
  const char* fileName;
  ReaderForm (*form)();
  Outcome (*read)(const std::string& path);
  // Where it answers otherwise than commonAnswer.
  std::vector<ShapeAnswer> answers = {};

  Answer answerTo(HostileShape shape) const {
    for (const ShapeAnswer& own : answers)
      if (own.shape == shape) return own.answer;
    return commonAnswer(shape);
  }
};

std::string savedSettings() {
  return testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ16A.voq");
}

// ==== The WAVE files

// The Testing tab's input and the road noise, with the program's bounds of
// memory (1 GB and 2 GB) scaled down 1024 times, so that a file over them
// need not be gigabytes.
constexpr size_t kInputBound = kWavInputMaxBytes >> 10;
constexpr size_t kRoadNoiseBound = kRoadNoiseMaxBytes >> 10;
constexpr uint32_t kProjectRate = 48000;  // the fixture project's
const testsupport::WaveLayout kStereo{2, 16, false, kProjectRate};

// Half a second; as many frames as the bound holds as floats; one more.
ReaderForm playedWaveForm(size_t bound) {
  return ReaderForm{
      testsupport::waveFileBytes(kStereo, testsupport::stereoRamp(kProjectRate / 2)), bound,
      [](size_t fill) { return testsupport::waveFileBytes(kStereo, testsupport::stereoRamp(fill / 8)); },
      [](size_t over) { return testsupport::waveFileBytes(kStereo, testsupport::stereoRamp(over / 8 + 1)); }};
}

// A WAVE file followed by zeros is read: its data chunk says where its
// samples end. One longer than its bound holds is cut to what it holds.
const std::vector<ShapeAnswer> kPlayedWaveAnswers = {
    {HostileShape::zerosAfter, {Answer::read}},
    {HostileShape::overTheBound, {Answer::cut}},
    {HostileShape::fullAtTheBound, {Answer::read}},
};

// The fixture project's measurement, mono at its rate: one segment per
// position and loudspeaker (15). The bound is its pair's samples as floats,
// the excitation's segment and the measurement's.
constexpr size_t kSegments = 15;
constexpr size_t kPairBound = (1 + kSegments) * fixture::kSegment * sizeof(float);
const testsupport::WaveLayout kMono{1, 16, false, kProjectRate};

std::string measurementOf(size_t samples) {
  const std::vector<int16_t> values(samples, 100);
  return testsupport::waveFileBytes(kMono, testsupport::pcm16Bytes(values.data(), values.size()));
}

// The measurement at `path`, opened as its project beside it: the fixture
// project and excitation are put there first.
Outcome openWithMeasurement(const std::string& path) {
  const juce::File folder = juce::File(path).getParentDirectory();
  for (const char* name : {fixture::kProjectName, fixture::kExcitationName})
    if (!fixture::folder().getChildFile(name).copyFileTo(folder.getChildFile(name)))
      return {false, "the fixture could not be copied"};
  return program_reads::openMeasurementPair(
      folder.getChildFile(fixture::kProjectName).getFullPathName().toStdString(), kPairBound);
}

// ==== The preferences files

ReaderForm preferencesForm(std::string valid) {
  return ReaderForm{std::move(valid), static_cast<size_t>(ui::PreferencesFile::maxBytes),
                    testsupport::tinyXmlValues};
}

static_assert(CALPreferences::storageFormat == program_reads::kCalibrationPreferences.format);

// ==== The readers

const std::vector<Reader>& readers() {
  static const std::vector<Reader> rows = {
      {"settings_open", "settings.voq",
       [] {
         return ReaderForm{savedSettings(), VOQ_FILE_MAX_BYTES, testsupport::tinyIniKeys};
       },
       program_reads::openSettings},
      {"settings_import", "settings.voq",
       [] {
         return ReaderForm{savedSettings(), VOQ_FILE_MAX_BYTES, testsupport::tinyIniKeys};
       },
       program_reads::importVoq},
      {"project_open", "project.voqc",
       [] {
         return ReaderForm{testsupport::readFile(fixture::projectPath()), kProjectFileMaxBytes,
                           testsupport::tinyIniKeys};
       },
       [](const std::string& path) { return program_reads::openMeasurement(path); }},
      {"mic_calibration", "mic.txt",
       [] {
         return ReaderForm{"20 1.5\n1000 0\n20000 -2\n", MIC_CAL_MAX_BYTES,
                           [](size_t bytes) { return std::string(bytes, '\n'); }};
       },
       program_reads::loadMicCalibration},
      {"wave_input", "input.wav", [] { return playedWaveForm(kInputBound); },
       [](const std::string& path) { return program_reads::loadPlayedWave(path, kInputBound); },
       kPlayedWaveAnswers},
      {"road_noise", "road.wav", [] { return playedWaveForm(kRoadNoiseBound); },
       [](const std::string& path) { return program_reads::loadPlayedWave(path, kRoadNoiseBound); },
       kPlayedWaveAnswers},
      // The pair as the project's opening reads it: a measurement that holds
      // more samples than the project's segments is refused for that, before
      // its bound is asked.
      {"measurement_pair",
       fixture::kMeasurementName,
       [] {
         return ReaderForm{
             testsupport::readFile(
                 fixture::folder().getChildFile(fixture::kMeasurementName).getFullPathName().toStdString()),
             kPairBound, [](size_t fill) { return measurementOf(fill / sizeof(float) - fixture::kSegment); },
             [](size_t over) { return measurementOf(over / sizeof(float)); }};
       },
       openWithMeasurement,
       {{HostileShape::zerosAfter, {Answer::read}},
        {HostileShape::overTheBound,
         {Answer::refused, "the measurement does not hold one segment per position and loudspeaker"}},
        {HostileShape::fullAtTheBound, {Answer::read}}}},
      // Each program's preferences file, read at its start.
      {"configuration_preferences",
       "Kestrova/VOQ Configuration.settings",
       [] {
         return preferencesForm(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lastRootDirectory\" "
             "val=\"/home/anna\"/>\n</PROPERTIES>\n");
       },
       [](const std::string& path) {
         return program_reads::startWithPreferences(path, program_reads::kConfigurationPreferences);
       },
       {{HostileShape::fullAtTheBound, {Answer::read}}}},
      {"calibration_preferences",
       "Kestrova/VOQ Calibration.settings",
       [] {
         return preferencesForm(
             testsupport::compressedPreferences(testsupport::binaryPreferences("lastSendPort", 4)));
       },
       [](const std::string& path) {
         return program_reads::startWithPreferences(path, program_reads::kCalibrationPreferences);
       },
       {{HostileShape::fullAtTheBound, {Answer::read}}}},
  };
  return rows;
}

std::string tooLargeReason(size_t bound) {
  char text[32];
  base_byte_count_text(bound, text, sizeof text);
  return "is too large (over " + std::string(text) + ")";
}

std::string cutReason(size_t bound) {
  char text[32];
  base_byte_count_text(bound, text, sizeof text);
  return "longer than " + std::string(text) + " of memory holds";
}

// Makes the folder of `path` and returns path.
std::string inItsFolder(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return path;
}

class ReaderTable : public testing::TestWithParam<Reader> {
 protected:
  testsupport::ScratchEnvironment scratch;
};

TEST_P(ReaderTable, ReadsTheFileItTakes) {
  const std::string path = inItsFolder(scratch.path(std::string("valid/") + GetParam().fileName));
  ASSERT_TRUE(testsupport::writeFile(path, GetParam().form().valid));
  const Outcome outcome = GetParam().read(path);
  EXPECT_TRUE(outcome.read) << outcome.said;
}

INSTANTIATE_TEST_SUITE_P(FileReaders, ReaderTable, testing::ValuesIn(readers()),
                         [](const testing::TestParamInfo<Reader>& info) { return info.param.label; });

class HostileFiles : public testing::TestWithParam<std::tuple<Reader, HostileShapeCase>> {
 protected:
  testsupport::ScratchEnvironment scratch;
};

TEST_P(HostileFiles, AreAnsweredAsTheTableSays) {
  const auto& [reader, shape] = GetParam();
  const ReaderForm form = reader.form();
  const std::string path = inItsFolder(scratch.path(std::string(shape.label) + "/" + reader.fileName));
  ASSERT_TRUE(testsupport::makeHostileFile(path, shape.shape, form));
  Outcome outcome;
  {
    const testsupport::HangGuard guard(std::string(reader.label) + " reading " + shape.label);
    outcome = reader.read(path);
  }
  SCOPED_TRACE(outcome.said);
  const Answer answer = reader.answerTo(shape.shape);
  const auto says = [&outcome](const std::string& words) {
    return outcome.said.find(words) != std::string::npos;
  };
  switch (answer.kind) {
    case Answer::notRegular:
      EXPECT_FALSE(outcome.read);
      EXPECT_TRUE(says("is not a regular file"));
      break;
    case Answer::tooLarge:
      EXPECT_FALSE(outcome.read);
      EXPECT_TRUE(says(tooLargeReason(form.bound)));
      break;
    case Answer::notTooLarge:
      EXPECT_TRUE(outcome.read || !outcome.said.empty());
      EXPECT_FALSE(says("too large"));
      break;
    case Answer::read:
      EXPECT_TRUE(outcome.read);
      EXPECT_EQ(outcome.said, "");
      break;
    case Answer::cut:
      EXPECT_TRUE(outcome.read);
      EXPECT_TRUE(says(cutReason(form.bound)));
      break;
    case Answer::refused:
      EXPECT_FALSE(outcome.read);
      EXPECT_TRUE(says(answer.words));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(FileReaders, HostileFiles,
                         testing::Combine(testing::ValuesIn(readers()),
                                          testing::ValuesIn(testsupport::hostileShapes())),
                         [](const testing::TestParamInfo<std::tuple<Reader, HostileShapeCase>>& info) {
                           return std::string(std::get<0>(info.param).label) + "_" +
                                  std::get<1>(info.param).label;
                         });

// ==== The program's own opens, from the menu through the chooser window

class ProgramOpens : public MeasurementPageInWindow {
 protected:
  // Starts the program with its choosers in the data folder.
  void startInDataFolder() {
    ASSERT_TRUE(juce::File(data()).createDirectory());
    CALPreferences("VOQ Calibration")
        .setValue(CALPreferences::lastDataFileDirectoryKey, juce::String(data()));
    start();
  }
  std::string data() const { return scratch.path("data"); }

  // Chooses the menu item, then the file listed in the chooser window;
  // `beforeChoosing` runs while the window is up and lists the file.
  void openFromMenu(const juce::String& item, const std::string& name,
                    const std::function<void()>& beforeChoosing = {}) {
    ui->useChooserWindow([&](juce::Component& window) {
      testsupport::ChooserWindow chooser(window);
      if (beforeChoosing) beforeChoosing();
      EXPECT_TRUE(chooser.chooseListed(input, juce::String(name))) << name;
    });
    const testsupport::HangGuard guard("opening " + name);
    chooseMenuItem("File", item);
    input.settle();
  }
};

// A project followed by 2 GB of zeros is refused at once as too large, and
// one swapped for a FIFO while the chooser listed it as not a regular file;
// the project open before stays.
TEST_F(ProgramOpens, OpenMeasurementRefusesAProjectTooLargeOrSwappedForAFifo) {
  startInDataFolder();
  const std::string current = fixture::copyProject(scratch.path("current"));
  ASSERT_TRUE(delegate().openMeasurementProject(juce::File(current)));
  const std::string project = testsupport::readFile(fixture::projectPath());
  const std::string zeros = data() + "/zeros.voqc", swapped = data() + "/swapped.voqc";
  ASSERT_TRUE(testsupport::writeFile(zeros, project));
  ASSERT_EQ(truncate(zeros.c_str(), off_t{2} << 30), 0);
  ASSERT_TRUE(testsupport::writeFile(swapped, project));

  ui->expectAlert("ERROR!",
                  "Could not open measurement project.\n" + juce::String(zeros) + " " +
                      tooLargeReason(kProjectFileMaxBytes) + ".",
                  "OK");
  openFromMenu("Open Measurement ...", "zeros.voqc");
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate().projectFilePath(), juce::String(current));

  ui->expectAlert("ERROR!",
                  "Could not open measurement project.\n" + juce::String(swapped) + " is not a regular file.",
                  "OK");
  openFromMenu("Open Measurement ...", "swapped.voqc", [&] {
    ASSERT_EQ(std::remove(swapped.c_str()), 0);
    ASSERT_TRUE(testsupport::makeSpecialFile(swapped, testsupport::SpecialFile::fifo));
  });
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(delegate().projectFilePath(), juce::String(current));
}

// Import .voq of a settings file followed by 2 GB of zeros: refused at once
// with the reason, the device settings as they were.
TEST_F(ProgramOpens, ImportRefusesASettingsFileTooLarge) {
  startInDataFolder();
  const std::string zeros = data() + "/zeros.voq";
  ASSERT_TRUE(testsupport::writeFile(zeros, savedSettings()));
  ASSERT_EQ(truncate(zeros.c_str(), off_t{2} << 30), 0);
  const voq_calibration before = programState().currentCalibration;
  ui->expectAlert("ERROR!",
                  "Could not read .voq file.\nError: the file " + tooLargeReason(VOQ_FILE_MAX_BYTES) +
                      ".\nError: could not load config file.",
                  "OK");
  openFromMenu("Import .voq", "zeros.voq");
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(std::memcmp(&programState().currentCalibration, &before, sizeof before), 0);
}

}  // namespace
