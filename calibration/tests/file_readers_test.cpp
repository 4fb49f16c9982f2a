// Every reader of a file the user hands the programs, in one table with each
// hostile shape (testsupport/hostile_files.h): refused at once with the
// reason said, or read, within a hang guard. A reader is a row of readers():
// its form (a file it takes, the most bytes it reads, its smallest entries)
// and its read as the program runs it on open, which tells whether the file
// was read and what was said. Then the programs' own opens of such files,
// driven as a user drives them: the menu command and the chooser window.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "CALPreferences.h"
#include "base/regular_file.h"
#include "fixture_project.h"
#include "measurement_page_in_window.h"
#include "program_reads.h"
#include "testsupport/chooser_window.h"
#include "testsupport/hostile_files.h"
#include "testsupport/special_files.h"

namespace {

using testsupport::HostileShape;
using testsupport::HostileShapeCase;
using testsupport::ReaderForm;

using program_reads::Outcome;

struct Reader {
  const char* label;
  ReaderForm (*form)();
  Outcome (*read)(const std::string& path);
};

std::string savedSettings() {
  return testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ16A.voq");
}

// ==== The readers

const std::vector<Reader>& readers() {
  static const std::vector<Reader> rows = {
      {"settings_open",
       [] {
         return ReaderForm{savedSettings(), VOQ_FILE_MAX_BYTES, testsupport::tinyIniKeys};
       },
       program_reads::openSettings},
      {"settings_import",
       [] {
         return ReaderForm{savedSettings(), VOQ_FILE_MAX_BYTES, testsupport::tinyIniKeys};
       },
       program_reads::importVoq},
      {"project_open",
       [] {
         return ReaderForm{testsupport::readFile(fixture::projectPath()), kProjectFileMaxBytes,
                           testsupport::tinyIniKeys};
       },
       [](const std::string& path) { return program_reads::openMeasurement(path); }},
      {"mic_calibration",
       [] {
         return ReaderForm{"20 1.5\n1000 0\n20000 -2\n", MIC_CAL_MAX_BYTES,
                           [](size_t bytes) { return std::string(bytes, '\n'); }};
       },
       program_reads::loadMicCalibration},
  };
  return rows;
}

std::string tooLargeReason(size_t bound) {
  char text[32];
  base_byte_count_text(bound, text, sizeof text);
  return "is too large (over " + std::string(text) + ")";
}

class ReaderTable : public testing::TestWithParam<Reader> {
 protected:
  testsupport::ScratchEnvironment scratch;
};

TEST_P(ReaderTable, ReadsTheFileItTakes) {
  const std::string path = scratch.path("valid");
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

TEST_P(HostileFiles, AreRefusedWithTheReasonOrRead) {
  const auto& [reader, shape] = GetParam();
  const ReaderForm form = reader.form();
  const std::string path = scratch.path(shape.label);
  ASSERT_TRUE(testsupport::makeHostileFile(path, shape.shape, form));
  Outcome outcome;
  {
    const testsupport::HangGuard guard(std::string(reader.label) + " reading " + shape.label);
    outcome = reader.read(path);
  }
  SCOPED_TRACE(outcome.said);
  switch (shape.shape) {
    case HostileShape::fifo:
    case HostileShape::linkToDevZero:
    case HostileShape::folder:
      EXPECT_FALSE(outcome.read);
      EXPECT_NE(outcome.said.find("is not a regular file"), std::string::npos);
      break;
    case HostileShape::zerosAfter:
    case HostileShape::overTheBound:
      EXPECT_FALSE(outcome.read);
      EXPECT_NE(outcome.said.find(tooLargeReason(form.bound)), std::string::npos);
      break;
    case HostileShape::fullAtTheBound:
      EXPECT_TRUE(outcome.read || !outcome.said.empty());
      EXPECT_EQ(outcome.said.find("too large"), std::string::npos);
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
