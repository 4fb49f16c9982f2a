// A measurement that ends by abort or failure leaves the project as it was
// when Measure was chosen. On a copy of the fixture project, opened with
// Ctrl+O and saved with Ctrl+S, each way a measurement can end early, then
// Ctrl+S (or the quit question's Save), leaves the recordings, the
// calibration library's responses, the settings, the flags the quit
// question reads and the three files byte for byte as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "MeasurementComponent.h"
#include "UnsavedChanges.h"
#include "calibration_fixture.h"
#include "fixture_project.h"
#include "measurement_page_fixture.h"
#include "registered_page.h"
#include "testsupport/scratch.h"
#include "testsupport/user_input.h"

namespace {

constexpr int kVoq08aOutputs = 8;
constexpr const char* kQuitQuestion = "Do you want to save the changes you made?";

// What a save or an abort must not change, read from the program.
struct ProjectSnapshot {
  std::unique_ptr<ProjectState> live, working;
  std::vector<float> recordings;
  std::vector<std::vector<float>> responses;  // the library's, per position and loudspeaker
  uint64_t serial = 0, savedSerial = 0;
  bool wavFilesCurrent = false, projectFileKnown = false, unchanged = false;

  static ProjectSnapshot take(CALDelegate& delegate) {
    const CALProgramState& state = programState();
    ProjectSnapshot s;
    s.live = std::make_unique<ProjectState>(state.live);
    s.working = std::make_unique<ProjectState>(internals(delegate).workingState);
    s.recordings = state.measurementData;
    const CalState* cal = cal_main_state();
    for (int d = 0; d < cal->nmic; ++d)
      for (int j = 0; j < cal->nspk; ++j) {
        const float* ir = cal_main_buffers()->ir[d][j];
        s.responses.emplace_back(ir, ir + cal->fft_seg.n);
      }
    s.serial = state.measurementSerial;
    s.savedSerial = state.savedMeasurementSerial;
    s.wavFilesCurrent = delegate.wavFilesAreCurrent();
    s.projectFileKnown = delegate.projectFileKnown();
    s.unchanged = projectUnchangedSinceSaved();
    return s;
  }

  void expectEqual(const ProjectSnapshot& before) const {
    EXPECT_EQ(std::memcmp(live.get(), before.live.get(), sizeof(ProjectState)), 0) << "live project";
    EXPECT_EQ(std::memcmp(working.get(), before.working.get(), sizeof(ProjectState)), 0) << "working copy";
    EXPECT_TRUE(recordings == before.recordings) << "recordings";
    EXPECT_TRUE(responses == before.responses) << "the library's responses";
    EXPECT_EQ(serial, before.serial);
    EXPECT_EQ(savedSerial, before.savedSerial);
    EXPECT_EQ(wavFilesCurrent, before.wavFilesCurrent);
    EXPECT_EQ(projectFileKnown, before.projectFileKnown);
    EXPECT_EQ(unchanged, before.unchanged);
  }
};

class MeasurementAbort;

// One way a measurement ends early: what the test sets up (devices, faults)
// and the dialogs it answers, up to the last one.
struct AbortPath {
  const char* name;
  std::function<void(MeasurementAbort&)> arrange;
};

// The project text with time-drift results: correction on, a drift, an
// error and a lag at every position.
std::string withDriftResults(const std::string& text) {
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start);
    const auto value = [&line](const char* key, const char* number) {
      if (line.rfind(key, 0) == 0) line = line.substr(0, line.find('=') + 1) + " " + number;
    };
    value("time_drift_correction", "1");
    value("time_drift_err_", "-31.000000");
    value("time_drift_ppm_", "42.000000");
    value("time_drift_ms_", "0.100000");
    result += line + "\n";
    start = end + 1;
  }
  return result;
}

void PrintTo(const AbortPath& path, std::ostream* out) { *out << path.name; }

sim::Room::Settings abortRoom() {
  sim::Room::Settings settings;
  settings.positions = fixture::kPositions;
  return settings;
}

class MeasurementAbort : public CalibrationApp {
 public:
  using CalibrationApp::card;
  using CalibrationApp::room;

  MeasurementAbort() : CalibrationApp(abortRoom()) {
    // Every output at every position, at -18 dBFS for the sweep's peak.
    for (int d = 0; d < fixture::kPositions; ++d)
      for (int o = 0; o < kVoq08aOutputs; ++o) {
        std::vector<float> taps;
        sim::addPath(taps, 300.0 + 20.0 * d + 40.0 * o, 0.25f);
        room.setResponse(d, o, 0, taps);
      }
  }

  // ==== The dialogs of a measurement
  void overwrite(const char* button) {
    ui->expectAlert("Measuring", "Are you sure you want to overwrite existing measurement?", button);
  }
  // The prompt for position d, answered; "Continue" moves the microphone there.
  void prompt(int d, const char* button, std::function<void()> also = {}) {
    const auto& names = programState().live.measurement.names_mic;
    ui->expectAlert(
        "Measuring",
        "Get ready to measure microphone position: " + juce::String(d + 1) + " (" + names[d] + ")", button,
        [this, d, also](juce::Component*) {
          room.setPosition(d);
          if (also) also();
        });
  }
  void error(const juce::String& title, const juce::String& message) {
    ui->expectAlert(title, message, "OK");
  }
  void driftQuestion(const char* button) {
    ui->expectAlert("Alert", "Input and output devices are different, time-drift correction will be used",
                    button);
  }
  void deviceError(const char* button) {
    ui->expectAlert("An error occurred while communicating with VOQ.\n", "*", button);
  }
  // The measurement-mode writes fail from the n-th on, `times` times.
  void failModeWrites(uint64_t from, uint64_t times) {
    sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::FailedWrite, 0, 4);
    fault.from = from;
    fault.times = times;
    box.injectFault(fault);
  }
  // The microphone on "Sim Mic Box", a device of its own: the measurement
  // corrects the clock drift.
  void chooseSeparateInput() {
    auto& page = registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
    auto& inputs = dynamic_cast<juce::ComboBox&>(*page.getChildComponent(inputBoxChild));
    ASSERT_TRUE(input.chooseComboItem(inputs, "Sim Mic Box"));
    ASSERT_EQ(programState().live.measurement.input_device_index, 1);
  }
  // Inputs that repeat every pass plus 480 frames: the second pass seems to
  // lag the first by the whole search range, which the alignment refuses.
  void inputsLaggingBeyondTheSearch() {
    const int64_t period = int64_t{fixture::kLoudspeakers} * fixture::kSegment + 480;
    card.setRoom(nullptr);
    card.setInputScript([period](int, int64_t first, int frames, int channels, float* block) {
      for (int f = 0; f < frames; ++f) {
        uint32_t x = static_cast<uint32_t>((first + f) % period) * 2654435761u;
        x ^= x >> 15;
        for (int c = 0; c < channels; ++c)
          block[f * channels + c] = c == 0 ? 0.2f * (static_cast<float>(x % 2001u) / 1000.0f - 1.0f) : 0.0f;
      }
    });
  }

  // ==== The user's steps
  void pressCommandKey(char key) {
    input.press(window(), juce::KeyPress(key, juce::ModifierKeys::commandModifier, 0));
  }
  // A copy of the fixture project, as measured with time-drift correction,
  // opened.
  void openFixtureCopy() {
    folder = scratch.path("data");
    project = fixture::copyProject(folder);
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(testsupport::writeFile(project, withDriftResults(testsupport::readFile(project))));
    ui->answerChooser(juce::File(project));
    pressCommandKey('o');
    ASSERT_EQ(delegate().projectFilePath(), juce::String(project));
    ASSERT_FALSE(programState().measurementData.empty());
    ASSERT_EQ(programState().live.measurement.time_drift_ppm[2], 42.0f);
  }
  void measureFromTheMenu() {
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    ASSERT_TRUE(input.chooseMenuItem(bar, "Measure", "Measure"));
  }

  struct Files {
    std::string project, excitation, measurement;
    bool operator==(const Files& o) const {
      return project == o.project && excitation == o.excitation && measurement == o.measurement;
    }
  };
  Files files() const {
    const auto read = [this](const char* name) { return testsupport::readFile(folder + "/" + name); };
    return {read(fixture::kProjectName), read(fixture::kExcitationName), read(fixture::kMeasurementName)};
  }

  std::string folder, project;
  testsupport::UserInput input;
};

class EveryAbort : public MeasurementAbort, public ::testing::WithParamInterface<AbortPath> {};

const AbortPath kAbortPaths[] = {
    {"CancelAtTheFirstPrompt",
     [](MeasurementAbort& t) {
       t.overwrite("Continue");
       t.prompt(0, "Cancel");
     }},
    {"CancelAtTheSecondPrompt",
     [](MeasurementAbort& t) {
       t.overwrite("Continue");
       t.prompt(0, "Continue");
       t.prompt(1, "Cancel");
     }},
    {"MicrophoneGainTooHigh",
     [](MeasurementAbort& t) {
       t.room.setMicrophoneGainDb(30.0f);
       t.overwrite("Continue");
       t.prompt(0, "Continue");
       t.error("Attention", "Microphone gain too high! Decrease microphone gain!");
     }},
    {"MicrophoneGainTooLowAtTheSecondPosition",
     [](MeasurementAbort& t) {
       t.overwrite("Continue");
       t.prompt(0, "Continue");
       t.prompt(1, "Continue", [&t] { t.room.setMicrophoneGainDb(-60.0f); });
       t.error("Attention", "Microphone gain too low! Increase microphone gain!");
     }},
    {"SoundCardThatDoesNotStart",
     [](MeasurementAbort& t) {
       t.card.failNext(sim::SoundCardCall::StartStream, paInternalError);
       t.overwrite("Continue");
       t.prompt(0, "Continue");
       t.error("ERROR!", "Failed to start soundcard:\n\n" + juce::String(Pa_GetErrorText(paInternalError)));
     }},
    {"SoundCardThatDoesNotOpenAtTheSecondPosition",
     [](MeasurementAbort& t) {
       t.overwrite("Continue");
       t.prompt(0, "Continue");
       t.prompt(1, "Continue", [&t] { t.card.failNext(sim::SoundCardCall::OpenStream, paInvalidDevice); });
       t.error("ERROR!", "Failed to start soundcard:\n\n" + juce::String(Pa_GetErrorText(paInvalidDevice)));
     }},
    {"CancelAtTheTimeDriftQuestion",
     [](MeasurementAbort& t) {
       t.chooseSeparateInput();
       t.overwrite("Continue");
       t.driftQuestion("Cancel");
     }},
    {"TimeAlignmentFailure",
     [](MeasurementAbort& t) {
       t.chooseSeparateInput();
       t.inputsLaggingBeyondTheSearch();
       t.overwrite("Continue");
       t.driftQuestion("Continue");
       t.prompt(0, "Continue");
       t.error("ERROR!", "Time-alignment failed: Error -2");
     }},
    {"BoxLostAtALoudspeakerSwitch",
     [](MeasurementAbort& t) {
       t.failModeWrites(2, 1);  // the preparation's write goes through
       t.overwrite("Continue");
       t.prompt(0, "Continue");
       t.deviceError("Go to Offline Mode");
     }},
    {"BoxLostWhileBeingPrepared",
     [](MeasurementAbort& t) {
       t.failModeWrites(1, sim::Fault::kEndless);
       t.overwrite("Continue");
       t.deviceError("Go to Offline Mode");
     }},
};

TEST_P(EveryAbort, LeavesTheProjectAndItsFilesAsTheyWere) {
  start();
  openFixtureCopy();
  if (HasFatalFailure()) return;
  GetParam().arrange(*this);
  if (HasFatalFailure()) return;
  pressCommandKey('s');
  const Files saved = files();
  const ProjectSnapshot before = ProjectSnapshot::take(delegate());

  measureFromTheMenu();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  ProjectSnapshot::take(delegate()).expectEqual(before);
  EXPECT_TRUE(app->mayQuit()) << "the quit question has nothing to ask";

  pressCommandKey('s');
  EXPECT_TRUE(files() == saved);
  ProjectSnapshot::take(delegate()).expectEqual(before);
}

INSTANTIATE_TEST_SUITE_P(MeasurementEndings, EveryAbort, ::testing::ValuesIn(kAbortPaths),
                         [](const ::testing::TestParamInfo<AbortPath>& info) { return info.param.name; });

// The lines of a text, as a set.
std::set<std::string> linesOf(const std::string& text) {
  std::set<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.insert(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// With an edit of the mixer pending, the quit question after a cancelled
// measurement saves that edit and nothing else: the recordings stay, on
// disk and when the project is opened again.
TEST_F(MeasurementAbort, QuitsSaveAfterACancelWritesOnlyThePendingEdit) {
  start();
  openFixtureCopy();
  if (HasFatalFailure()) return;
  pressCommandKey('s');
  const Files saved = files();
  const std::vector<float> recordings = programState().measurementData;
  DspParams edited = programState().live.dsp;
  edited.gain_trim[0] -= 2.0f;
  delegate().setMixerSettings(edited, true);

  overwrite("Continue");
  prompt(0, "Cancel");
  measureFromTheMenu();
  ui->expectAlert(kQuitQuestion, "*", "Save");
  EXPECT_TRUE(app->mayQuit());
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  const Files written = files();
  EXPECT_EQ(written.excitation, saved.excitation);
  EXPECT_EQ(written.measurement, saved.measurement);
  const std::set<std::string> before = linesOf(saved.project), after = linesOf(written.project);
  std::vector<std::string> changed;
  for (const std::string& line : after)
    if (!before.count(line)) changed.push_back(line);
  ASSERT_FALSE(changed.empty());
  for (const std::string& line : changed) EXPECT_EQ(line.rfind("gain_trim_ch1", 0), 0u) << line;

  stop();
  start();
  ui->answerChooser(juce::File(project));
  pressCommandKey('o');
  EXPECT_TRUE(programState().measurementData == recordings);
  EXPECT_FLOAT_EQ(programState().live.dsp.gain_trim[0], edited.gain_trim[0]);
}

}  // namespace
