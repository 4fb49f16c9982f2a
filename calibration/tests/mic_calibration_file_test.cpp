// The controller reads a microphone calibration file into the live project
// and hands the measurement block to its working copy.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "mic_calibration.h"
#include "testsupport/scratch.h"

namespace {

class MicCalibrationFile : public ::testing::Test {
 protected:
  MicCalibrationFile() {
    resetProgramState();
    MeasurementSettings& live = programState().live.measurement;
    live.mic_cal_on = 1;
    live.mic_cal_loaded = 1;
    live.mic_cal_dB[0] = 9.0f;
    live.nchan_mic = 3;
    internals(delegate).workingState.measurement = live;
    internals(delegate).workingState.measurement.nchan_spk = 5;  // an edit not yet applied
  }
  ~MicCalibrationFile() override { resetProgramState(); }

  bool blocksEqual() {
    return std::memcmp(&internals(delegate).workingState.measurement, &programState().live.measurement,
                       sizeof(MeasurementSettings)) == 0;
  }

  testsupport::ScratchEnvironment scratch;
  CALDelegate delegate;
};

TEST_F(MicCalibrationFile, StoresTheCurveInTheLiveAndWorkingCopies) {
  const std::string path = scratch.path("mic.txt");
  ASSERT_TRUE(testsupport::writeFile(path, "# mic\n10 -1.5\n20000 2.5\n"));
  testing::internal::CaptureStdout();
  delegate.readMicCalibrationFile(path.c_str());
  testing::internal::GetCapturedStdout();
  const MeasurementSettings& live = programState().live.measurement;
  EXPECT_EQ(live.mic_cal_loaded, 1);
  EXPECT_EQ(live.mic_cal_on, 1);
  EXPECT_EQ(live.mic_cal_Hz[59], micCalibrationGridHz(59));
  EXPECT_EQ(live.mic_cal_dB[0], -1.5f);
  EXPECT_EQ(live.mic_cal_dB[59], 2.5f);
  EXPECT_TRUE(blocksEqual());
}

// A reading that is void is not taken: the curve in use stays in both
// copies, and the working copy keeps its edit.
TEST_F(MicCalibrationFile, AFileThatCannotBeOpenedLeavesBothCopies) {
  const MeasurementSettings live = programState().live.measurement;
  const MeasurementSettings working = internals(delegate).workingState.measurement;
  testing::internal::CaptureStdout();
  delegate.readMicCalibrationFile(scratch.path("absent.txt").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening mic data file.\n");
  EXPECT_EQ(std::memcmp(&programState().live.measurement, &live, sizeof live), 0);
  EXPECT_EQ(std::memcmp(&internals(delegate).workingState.measurement, &working, sizeof working), 0);
}

}  // namespace
