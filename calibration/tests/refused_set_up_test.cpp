// A setting whose calibration-library set-up fails, changed from its
// control as a user does, is refused with an alert: the program goes on
// with its project, its recording, the library and the control as they
// were before the change.

#include <cstring>
#include <functional>
#include <memory>

#include "CalibrateComponent.h"
#include "measurement_page_fixture.h"
#include "mic_calibration.h"

namespace {

const char* const kSetUpRefusal =
    "The calibration library could not be set up (-2). The change was not made.";

// The next set-up fails as when the library's buffers cannot be had; the
// one after it, for the project as it was, succeeds.
int setUpFailingOnce(CalState*, CalBuffers*, const CalInitParams*) {
  programState().setUpCalPair = cal_init;
  return CAL_ERR_ALLOC;
}

class RefusedSetUp : public MeasurementPageTest {
 protected:
  void SetUp() override {
    MeasurementPageTest::SetUp();
    // A microphone curve loaded and not in use; the project saved.
    MeasurementSettings& m = live();
    m.mic_cal_loaded = 1;
    for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
      m.mic_cal_Hz[j] = micCalibrationGridHz(j);
      m.mic_cal_dB[j] = 0.1f * static_cast<float>(j % 7);
    }
    applyLiveSettings();
    internals(*delegate).hasProjectFile = true;
    internals(*delegate).wavFilesCurrent = true;
  }

  // What a refused change leaves as it was.
  struct Held {
    std::unique_ptr<ProjectState> live, working;
    std::vector<float> excitation, recording;
    uint64_t serial;
    bool projectFile, wavFiles;
    CalState library;
  };
  Held hold() {
    const CALProgramState& state = programState();
    return {std::make_unique<ProjectState>(state.live),
            std::make_unique<ProjectState>(internals(*delegate).workingState),
            state.excitation,
            state.measurementData,
            state.measurementSerial,
            delegate->projectFileKnown(),
            delegate->wavFilesAreCurrent(),
            *cal_main_state()};
  }
  void expectAsHeld(const Held& held) {
    const CALProgramState& state = programState();
    EXPECT_EQ(std::memcmp(&state.live, held.live.get(), sizeof(ProjectState)), 0);
    EXPECT_EQ(std::memcmp(&internals(*delegate).workingState, held.working.get(), sizeof(ProjectState)), 0);
    EXPECT_TRUE(state.excitation == held.excitation);
    EXPECT_TRUE(state.measurementData == held.recording);
    EXPECT_EQ(state.measurementSerial, held.serial);
    EXPECT_EQ(delegate->projectFileKnown(), held.projectFile);
    EXPECT_EQ(delegate->wavFilesAreCurrent(), held.wavFiles);
    const CalState& library = *cal_main_state();
    EXPECT_EQ(library.nmic, held.library.nmic);
    EXPECT_EQ(library.nspk, held.library.nspk);
    EXPECT_EQ(library.segment_len, held.library.segment_len);
    EXPECT_EQ(library.ir_len, held.library.ir_len);
    EXPECT_EQ(library.miccal_curve != nullptr, held.library.miccal_curve != nullptr);
    EXPECT_NE(cal_main_buffers()->ir[0][0], nullptr);
  }
};

struct RefusedEdit {
  const char* control;
  bool withMeasurement;
  bool asksToDelete;  // "Measuring", answered "Continue"
  std::function<bool()> edit;
  std::function<juce::String()> shown;
};

TEST_F(RefusedSetUp, AMeasurementSettingIsRefusedAndTheProjectStays) {
  const RefusedEdit edits[] = {
      {"microphone positions", true, true, [this] { return input.typeInto(label(micCountValue), "5"); },
       [this] { return label(micCountValue).getText(); }},
      {"microphone positions without a measurement", false, false,
       [this] { return input.typeInto(label(micCountValue), "5"); },
       [this] { return label(micCountValue).getText(); }},
      {"Sweep Length", true, true, [this] { return input.typeInto(valueBox(sweepLengthSlider), "3"); },
       [this] { return valueBox(sweepLengthSlider).getText(); }},
      // The curve taken into use resubmits the recording, keeping it.
      {"Use mic cal data", true, false,
       [this] {
         input.click(button(useMicCalToggle));
         return true;
       },
       [this] { return juce::String(int(button(useMicCalToggle).getToggleState())); }},
  };
  buildOnScreen();
  for (const RefusedEdit& edit : edits) {
    SCOPED_TRACE(edit.control);
    programState().measurementData.clear();
    if (edit.withMeasurement) holdMeasurement();
    const Held held = hold();
    const juce::String shown = edit.shown();

    if (edit.asksToDelete)
      ui->expectAlert("Measuring", "Are you sure you want to delete existing measurement?", "Continue");
    ui->expectAlert("ERROR!", kSetUpRefusal, "OK");
    programState().setUpCalPair = setUpFailingOnce;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(edit.edit());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not initialize CAL library, -2"),
              std::string::npos);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    expectAsHeld(held);
    EXPECT_EQ(edit.shown(), shown);
  }
}

// The Tuning page's "Max IR Length" sets the library up again for the
// measurement; refused, the other stops it would have cut stay too.
TEST_F(RefusedSetUp, AnImpulseResponseLengthIsRefusedAndTheProjectStays) {
  holdMeasurement();
  CalibrateComponent tuning(*delegate);
  tuning.setSize(1000, 700);
  tuning.addToDesktop(0);
  tuning.setVisible(true);
  tuning.updateGUI();
  const Held held = hold();
  const juce::String shown = tuning.maxIrValue->getText();

  ui->expectAlert("ERROR!", kSetUpRefusal, "OK");
  programState().setUpCalPair = setUpFailingOnce;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(input.typeInto(*tuning.maxIrValue, "250"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  expectAsHeld(held);
  EXPECT_EQ(tuning.maxIrValue->getText(), shown);
}

}  // namespace
