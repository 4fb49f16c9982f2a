// Every reader of a WAVE file from outside, in the program as a user works
// it: the Testing tab's input chosen with Choose... in the framework's
// chooser window, the in-car page's road noise (a hidden page: its load as
// the page calls it), and a project's measurement pair opened from the File
// menu. Each is fed the shapes of WAVE files that once froze the window,
// asked for gigabytes or were cut in silence: one longer than its bound is
// cut with a word, one within its bound is read whole, its samples as
// libsndfile reads them; each within a hang guard. (What stands where a file
// is expected, a file followed by zeros and one over its bound are shapes of
// every reader: file_readers_test.cpp.) A cancel of the reading leaves what
// was loaded before and says nothing, also when the user clicks Cancel on
// the real progress window. The bounds of memory are lowered, so that a file
// over them need not be gigabytes.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "calibration_fixture.h"
#include "fixture_project.h"
#include "measurement_wav.h"
#include "registered_page.h"
#include "testsupport/chooser_window.h"
#include "testsupport/slow_tasks.h"
#include "testsupport/special_files.h"
#include "testsupport/user_input.h"
#include "testsupport/user_steps.h"
#include "testsupport/wave_shapes.h"

namespace {

using testsupport::WaveLayout;

constexpr uint32_t kRate = 48000;  // the fixture project's
// The input's and the road noise's bound here: one second of stereo floats.
constexpr size_t kBound = size_t{kRate} * 2 * sizeof(float);
constexpr const char* kReading = "Reading Wav File...";

enum class Reader { input, roadNoise, pair };

void PrintTo(Reader reader, std::ostream* os) {
  *os << (reader == Reader::input ? "input" : reader == Reader::roadNoise ? "roadNoise" : "pair");
}

// libsndfile's reading of a whole file, as floats (16-bit samples / 32768).
std::vector<float> readWithSndfile(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    ADD_FAILURE() << "libsndfile cannot read " << path << ": " << sf_strerror(nullptr);
    return {};
  }
  std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
  EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  return samples;
}

// Stereo 16-bit samples of `seconds` (testsupport::stereoRamp).
std::string stereoRamp(double seconds) {
  return testsupport::stereoRamp(static_cast<size_t>(seconds * kRate));
}

// Sets the data chunk's size to 0xFFFFFFF0, as a writer that streamed
// leaves it: more than the file holds.
bool claimMoreThanTheFileHolds(const std::string& path) {
  std::string bytes = testsupport::readFile(path);
  const size_t data = bytes.rfind("data");
  if (data == std::string::npos) return false;
  bytes.replace(data + 4, 4, std::string("\xF0\xFF\xFF\xFF", 4));
  return testsupport::writeFile(path, bytes);
}

// Puts `count` empty chunks before the data chunk.
bool emptyChunksBeforeTheData(const std::string& path, size_t count) {
  const std::string bytes = testsupport::readFile(path);
  const size_t data = bytes.rfind("data");
  std::string chunks;
  for (size_t i = 0; i < count; ++i) chunks.append("JUNK\0\0\0\0", 8);
  return data != std::string::npos &&
         testsupport::writeFile(path, bytes.substr(0, data) + chunks + bytes.substr(data));
}

// What a reader makes of a shape: warned of with an alert, cut with a word,
// or read; the frames it holds then, and the file whose first
// frames libsndfile reads as the samples it holds.
struct Outcome {
  const char* title;    // the alert; none for a plain read
  std::string message;  // "{file}", "{excitation}" and "{measurement}" stand for those paths
  int64_t frames;       // held afterwards (the pair: the measurement's samples)
  int channels = 2;
};

struct Row {
  const char* shape;
  // Makes the shape at path (the pair: its measurement file, the fixture's
  // there before); false on failure.
  std::function<bool(const std::string& path)> make;
  Outcome outcome;
  // The samples held are checked against libsndfile's reading of the same
  // samples in a plain file.
  bool samplesChecked;
};

constexpr const char* kCut = "Only the beginning of the file was loaded.";

// The shapes of a file the input and the road noise play (stereo at the
// project's rate), with what each does there.
std::vector<Row> playedRows() {
  const WaveLayout stereo{2, 16, false, kRate};
  return {
      {"a header that claims 4 GB of 64 channels of 8 bits over a hole",
       [](const std::string& path) {
         return testsupport::writeWaveFile(path, {64, 8, false, kRate}, "", 4294967232u);
       },
       // 4294967232 / 64 frames at 48 kHz; 384000 bytes / (64 x 4) frames kept.
       {kCut, "{file} lasts 23:18, longer than 375 KB of memory holds: only its first 0:00 were loaded.",
        1500, 64},
       false},
      {"3 s, longer than the bound holds",
       [stereo](const std::string& path) {
         const std::string samples = stereoRamp(3.0);
         return testsupport::writeWaveFile(path, stereo, samples, samples.size());
       },
       {kCut, "{file} lasts 0:03, longer than 375 KB of memory holds: only its first 0:01 were loaded.",
        kRate},
       true},
      {"100000 empty chunks before half a second",
       [stereo](const std::string& path) {
         const std::string samples = stereoRamp(0.5);
         return testsupport::writeWaveFile(path, stereo, samples, samples.size(), 100000);
       },
       {nullptr, "", kRate / 2},
       true},
      {"a data chunk that claims 4 GB over half a second",
       [stereo](const std::string& path) {
         const std::string samples = stereoRamp(0.5);
         return testsupport::writeWaveFile(path, stereo, samples, samples.size()) &&
                claimMoreThanTheFileHolds(path);
       },
       {nullptr, "", kRate / 2},
       true},
  };
}

// The shapes of a project's recordings, with what the opening does there.
std::vector<Row> pairRows() {
  const std::string couldNotBeRead =
      "The measurement data ({excitation} and {measurement} files) could not be read: ";
  const auto fixtureSamples = static_cast<int64_t>(fixture::kSegment) * 15;
  return {
      {"a header that claims 4 GB of 64 channels of 8 bits over a hole",
       [](const std::string& path) {
         return testsupport::writeWaveFile(path, {64, 8, false, kRate}, "", 4294967232u);
       },
       {"Warning", couldNotBeRead + "a file is not mono.", 0, 1},
       false},
      {"100000 empty chunks before the samples",
       [](const std::string& path) { return emptyChunksBeforeTheData(path, 100000); },
       {nullptr, "", fixtureSamples, 1},
       true},
      {"a data chunk that claims 4 GB",
       [](const std::string& path) { return claimMoreThanTheFileHolds(path); },
       {nullptr, "", fixtureSamples, 1},
       true},
  };
}

juce::String expand(std::string text, const std::string& file, const ProjectFileNames& names) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{file}", file},
                                   {"{excitation}", names.excitation},
                                   {"{measurement}", names.measurement}})
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  return juce::String::fromUTF8(text.c_str());
}

class WaveReadersRig : public CalibrationApp {
 protected:
  void SetUp() override {
    // The chooser opens in the folder of the shapes.
    CALPreferences("VOQ Calibration")
        .setValue(CALPreferences::lastAudioFileDirectoryKey, juce::String(folder));
    ASSERT_TRUE(juce::File(folder).createDirectory());
    start();
    programState().waveBounds = {kBound, kBound, kWavPairMaxBytes};
    auto& tabs = static_cast<juce::TabbedComponent&>(mainComponent());
    input.click(*tabs.getTabbedButtonBar().getTabButton(tabs.getTabNames().indexOf("Testing")));
  }

  AudioComponent& testingPage() { return registeredPageIn<AudioComponent>(delegate().audioComponent); }

  // A fresh copy of the fixture project; its names.
  ProjectFileNames copyOfTheProject() {
    const std::string project = fixture::copyProject(scratch.path("data" + std::to_string(++copies)));
    EXPECT_FALSE(project.empty());
    return projectFileNames(project);
  }
  std::string projectOf(const ProjectFileNames& names) { return names.dir + names.base + ".voqc"; }

  // Choose... on the Testing tab, the file's name typed into the
  // framework's chooser window.
  void chooseInput(const std::string& name) {
    ui->useChooserWindow([this, name](juce::Component& window) {
      EXPECT_TRUE(testsupport::ChooserWindow(window).typeName(input, name));
    });
    input.click(testingPage().child<juce::Button>(AudioComponent::wavButton));
  }
  // File > Open Measurement ..., the project chosen.
  void openProject(const std::string& project) {
    ui->answerChooser(juce::File(project));
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, "File", "Open Measurement ..."));
  }

  // Reads the file (the pair: opens the project) as the reader does.
  void load(Reader reader, const std::string& path) {
    switch (reader) {
      case Reader::input:
        chooseInput(juce::File(path).getFileName().toStdString());
        return;
      case Reader::roadNoise:
        delegate().wavRoadLoad(juce::File(path));
        return;
      case Reader::pair:
        openProject(path);
        return;
    }
  }
  // What the reader holds.
  static const std::vector<float>& held(Reader reader) {
    const CALProgramState& state = programState();
    return reader == Reader::input       ? state.wavInput.samples
           : reader == Reader::roadNoise ? state.roadNoise.samples
                                         : state.measurementData;
  }

  testsupport::UserInput input;
  const std::string folder = scratch.path("shapes");
  int copies = 0;
};

class WaveReaders : public WaveReadersRig, public ::testing::WithParamInterface<Reader> {};

TEST_P(WaveReaders, EachShapeIsRefusedCutOrReadWithItsReasonSaid) {
  const Reader reader = GetParam();
  const std::vector<Row> rows = reader == Reader::pair ? pairRows() : playedRows();
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shape);
    ProjectFileNames names;
    std::string file = folder + "/shape" + std::to_string(++n) + ".wav";
    std::string opened = file;
    if (reader == Reader::pair) {
      names = copyOfTheProject();
      file = names.measurement;
      opened = projectOf(names);
    }
    ASSERT_TRUE(row.make(file));
    const std::string reference = file + ".reference";
    if (row.samplesChecked && reader == Reader::pair) {
      ASSERT_TRUE(
          fixture::folder().getChildFile(fixture::kMeasurementName).copyFileTo(juce::File(reference)));
    } else if (row.samplesChecked) {
      const std::string samples = stereoRamp(static_cast<double>(row.outcome.frames) / kRate);
      ASSERT_TRUE(testsupport::writeWaveFile(reference, {2, 16, false, kRate}, samples, samples.size()));
    }
    if (row.outcome.title) ui->expectAlert(row.outcome.title, expand(row.outcome.message, file, names), "OK");
    {
      const testsupport::HangGuard guard("reading " + file);
      load(reader, opened);
    }
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    const std::vector<float>& samples = held(reader);
    if (reader == Reader::pair) {
      EXPECT_EQ(delegate().projectFilePath(), juce::String(opened));
    }
    const auto count = static_cast<size_t>(row.outcome.frames) * static_cast<size_t>(row.outcome.channels);
    EXPECT_EQ(samples.size(), count);
    if (row.samplesChecked) {
      std::vector<float> expected = readWithSndfile(reference);
      expected.resize(count);
      EXPECT_TRUE(samples == expected);
    }
  }
}

// Cancel on the progress window of a read: what was loaded before stays,
// and nothing is said.
TEST_P(WaveReaders, ACancelledReadLeavesWhatWasLoadedBefore) {
  const Reader reader = GetParam();
  std::string first = folder + "/first.wav", second = folder + "/second.wav";
  const std::string samples = stereoRamp(0.5);
  if (reader == Reader::pair) {
    first = projectOf(copyOfTheProject());
    second = projectOf(copyOfTheProject());
  } else {
    ASSERT_TRUE(testsupport::writeWaveFile(first, {2, 16, false, kRate}, samples, samples.size()));
    ASSERT_TRUE(
        testsupport::writeWaveFile(second, {2, 16, false, kRate}, stereoRamp(0.25), samples.size() / 2));
  }
  load(reader, first);
  const std::vector<float> loaded = held(reader);
  ASSERT_FALSE(loaded.empty());
  const juce::String project = delegate().projectFilePath();
  const size_t shown = ui->shown().size();
  for (const int reports : {0, 1}) {
    SCOPED_TRACE(reports);
    ui->cancelNextTaskAfter(reports, kReading);
    load(reader, second);
    EXPECT_TRUE(held(reader) == loaded);
    EXPECT_EQ(delegate().projectFilePath(), project);
  }
  for (size_t i = shown; i < ui->shown().size(); ++i)
    EXPECT_NE(ui->shown()[i].kind, "alert") << ui->shown()[i].title;
}

INSTANTIATE_TEST_SUITE_P(Readers, WaveReaders,
                         ::testing::Values(Reader::input, Reader::roadNoise, Reader::pair),
                         [](const auto& info) {
                           std::ostringstream name;
                           PrintTo(info.param, &name);
                           return name.str();
                         });

// The program's own progress window, whose Cancel button the user clicks
// while the file is read (from a disk slow enough to be still reading),
// after choosing it in the framework's chooser window.
class WaveReadCancelledInItsWindow : public WaveReadersRig {
 protected:
  // Runs the user's steps from `open` (which brings up the chooser, worked
  // by `choose`) to the click on Cancel; nothing else may come up.
  void cancelInTheWindow(const std::function<void()>& open,
                         const std::function<void(juce::Component&)>& choose) {
    const testsupport::SlowTasks slowDisk(kReading);
    ui->useChooserWindow(choose);
    juce::Component::SafePointer<juce::Component> progress;
    testsupport::UserSteps steps;
    steps.then("", {}, open)
        .then(
            "the progress window", [&] { return (progress = testsupport::boxUp(kReading)) != nullptr; },
            [&] {
              auto* cancel = testsupport::buttonIn(*progress, "Cancel");
              ASSERT_NE(cancel, nullptr);
              EXPECT_TRUE(testsupport::UserInput::clickOnScreen(*cancel));
            })
        .then("no box up", [] { return testsupport::boxesEnded(); }, {});
    const testsupport::HangGuard guard("cancelling the read");
    EXPECT_TRUE(steps.run());
  }
};

TEST_F(WaveReadCancelledInItsWindow, TheTestingTabKeepsItsInputAndSaysNothing) {
  const std::string samples = stereoRamp(0.5);
  ASSERT_TRUE(
      testsupport::writeWaveFile(folder + "/first.wav", {2, 16, false, kRate}, samples, samples.size()));
  ASSERT_TRUE(
      testsupport::writeWaveFile(folder + "/second.wav", {2, 16, false, kRate}, samples, samples.size()));
  chooseInput("first.wav");
  const std::vector<float> loaded = programState().wavInput.samples;
  ASSERT_FALSE(loaded.empty());
  const size_t shown = ui->shown().size();
  cancelInTheWindow([this] { input.click(testingPage().child<juce::Button>(AudioComponent::wavButton)); },
                    [this](juce::Component& window) {
                      EXPECT_TRUE(testsupport::ChooserWindow(window).typeName(input, "second.wav"));
                    });
  EXPECT_EQ(ui->shown().size(), shown + 1) << "the chooser only";
  EXPECT_TRUE(programState().wavInput.samples == loaded);
}

TEST_F(WaveReadCancelledInItsWindow, AProjectOpenedFromTheMenuLeavesTheOneOpenBefore) {
  const ProjectFileNames first = copyOfTheProject();
  openProject(projectOf(first));
  const std::vector<float> measurement = programState().measurementData;
  ASSERT_FALSE(measurement.empty());
  const ProjectFileNames second = copyOfTheProject();
  ASSERT_NE(getPreferences(), nullptr);
  getPreferences()->setLastDataFileDirectory(juce::String(second.dir));
  const size_t shown = ui->shown().size();
  auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  cancelInTheWindow([&] { EXPECT_TRUE(input.chooseMenuItem(bar, "File", "Open Measurement ...")); },
                    [&](juce::Component& window) {
                      EXPECT_TRUE(testsupport::ChooserWindow(window).typeName(input, second.base + ".voqc"));
                    });
  for (size_t i = shown; i < ui->shown().size(); ++i)
    EXPECT_NE(ui->shown()[i].kind, "alert") << ui->shown()[i].title;
  EXPECT_EQ(delegate().projectFilePath(), juce::String(projectOf(first)));
  EXPECT_TRUE(programState().measurementData == measurement);
}

}  // namespace
