// The calibration library's set-up from the live project and the submission
// of ideal responses, grouped by rooms.

#include <cmath>

#include "CALDelegateInternals.h"
#include "measurement_rig.h"

namespace {

// Checks what applying the live project settings leaves in the calibration library. SetUp builds a
// room and opens a project with three microphones and four loudspeakers. The tests then write into
// programState().live, call applyLiveSettings() and read the result from cal_main_state() and
// cal_main_buffers(); settings written after that call would not be in what they read. The last
// test instead calls callibSubmitMeasurement() with its own loudspeaker masks.
class CalLibrarySetup : public MeasurementRig {
 protected:
  void SetUp() override {
    buildRoom(1);
    openProject(3, 4);
  }
  // Scans fft_seg.n samples, the library's current segment size, so the buffer must hold at least
  // that many. The sign is dropped, so a negative impulse counts as well.
  static float peakOf(const float* samples) {
    float peak = 0.0f;
    for (int i = 0; i < cal_main_state()->fft_seg.n; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
  }
};

TEST_F(CalLibrarySetup, BuildsItsParamsFromTheLiveProject) {
  ProjectState& project = programState().live;
  project.measurement.subs = 0b1000;
  project.measurement.sweep_pad_s = 0.5f;
  project.measurement.mic_cal_loaded = 1;
  // Logarithmic spacing: i = 0 gives 10 Hz and i = 59 gives 10 * 2000 = 20000 Hz.
  for (int i = 0; i < PROJECT_MIC_CAL_POINTS; ++i)
    project.measurement.mic_cal_Hz[i] = static_cast<float>(10.0 * std::pow(2000.0, i / 59.0));
  project.main.ir_len_max_ms = 250.0f;
  project.dsp.neq = 12;
  applyLiveSettings();

  const CalState* cal = cal_main_state();
  EXPECT_EQ(cal->fs, 48000.0f);
  EXPECT_EQ(cal->nmic, 3);
  EXPECT_EQ(cal->nspk, 4);
  EXPECT_EQ(cal->lfe_mask, 0b1000u);
  // 72000 samples are 1.5 s at 48000 Hz, the 0.5 s pad included.
  EXPECT_EQ(cal->segment_len, 72000);
  // 250 ms at 48 samples per millisecond are 12000 samples.
  EXPECT_EQ(cal->ir_len, 12000);
  EXPECT_EQ(cal->neq, 14);
  EXPECT_EQ(cal->axis.resolution, 3.0f);
  EXPECT_NE(cal->miccal_curve, nullptr);
  // The program's sweep copy is the library's.
  const CALProgramState& state = programState();
  ASSERT_EQ(state.excitation.size(), 72000u);
  EXPECT_TRUE(std::equal(state.excitation.begin(), state.excitation.end(), cal_main_buffers()->excitation));

  // The offset in samples becomes negative milliseconds, and the cast drops the fraction: 480
  // samples give -10. Under 48 samples it would be 0, which the next check rules out.
  const auto origin = static_cast<int32_t>(-1000.0 * cal->ir_offset / 48000.0);
  EXPECT_LT(origin, 0);
  EXPECT_EQ(state.live.ir_origin_ms, origin);
  EXPECT_EQ(internals(*delegate).workingState.ir_origin_ms, origin);

  project.measurement.mic_cal_loaded = 0;
  applyLiveSettings();
  EXPECT_EQ(cal_main_state()->miccal_curve, nullptr);
}

TEST_F(CalLibrarySetup, ClearsVerificationsFollowsTheLockAndForcesOneMicrophonePass) {
  // The locked pass comes first, so the second one shows that comparing() is also switched off
  // again.
  for (int lock : {1, 0}) {
    ProjectState& project = programState().live;
    project.main.lock = lock;
    project.measurement.mic_each_position = 2;
    project.measurement.spk_each_position = 0;
    internals(*delegate).verificationCurveCount = 4;
    applyLiveSettings();
    EXPECT_EQ(delegate->verificationCurves(), 0);
    EXPECT_EQ(delegate->comparing(), lock != 0);
    for (const ProjectState* copy : {&project, &internals(*delegate).workingState}) {
      EXPECT_EQ(copy->measurement.mic_each_position, 0);
      EXPECT_EQ(copy->measurement.spk_each_position, 1);
    }
    EXPECT_EQ(internals(*delegate).workingState.main.lock, lock);
  }
}

TEST_F(CalLibrarySetup, WithoutDataTheLibraryHoldsIdealResponsesAtTheSubmissionLevel) {
  MeasurementSettings& m = live();
  m.gain_spk_dB[0] = 6.0f;
  m.gain_sweep_dB = -3.0f;
  m.gain_mic_dB[1] = -2.0f;
  m.low_cut_spk_Hz[2] = 10.0f;   // a pure gain, submitted against the filtered reference
  m.low_cut_spk_Hz[3] = 100.0f;  // a high-pass
  applyLiveSettings();
  ASSERT_TRUE(programState().measurementData.empty());

  const CalBuffers* buffers = cal_main_buffers();
  // A pure impulse of 1 / level: gain_spk + gain_sweep - gain_mic.
  EXPECT_NEAR(peakOf(buffers->ir[0][0]), std::pow(10.0, -(6.0 - 3.0) / 20.0), 0.01);
  EXPECT_NEAR(peakOf(buffers->ir[1][0]), std::pow(10.0, -(6.0 - 3.0 + 2.0) / 20.0), 0.01);
  EXPECT_NEAR(peakOf(buffers->ir[0][1]), std::pow(10.0, 3.0 / 20.0), 0.01);
  // Against its own filtered excitation as the reference: a unit impulse
  // whatever the level.
  EXPECT_NEAR(peakOf(buffers->ir[0][2]), 1.0, 0.01);
  EXPECT_NEAR(peakOf(buffers->ir[1][2]), 1.0, 0.01);
  EXPECT_GT(peakOf(buffers->ir[0][3]), 0.5);
  EXPECT_TRUE(buffers->calibrated);
  // The sweep copy is put back after each filtered submission.
  EXPECT_TRUE(
      std::equal(programState().excitation.begin(), programState().excitation.end(), buffers->excitation));
}

TEST_F(CalLibrarySetup, OneGroupSubmitsOnlyItsLoudspeakers) {
  CalState* cal = cal_main_state();
  CalBuffers* buffers = cal_main_buffers();
  // With the responses zeroed, a peak above 0.5 can only come from the submission that follows.
  for (int d = 0; d < 3; ++d)
    for (int s = 0; s < 4; ++s) std::fill(buffers->ir[d][s], buffers->ir[d][s] + cal->fft_seg.n, 0.0f);
  // Bit s stands for loudspeaker s, so 0b101 selects 0 and 2.
  unsigned long long mask = 0b101;
  delegate->callibSubmitMeasurement(1, &mask);
  for (int d = 0; d < 3; ++d)
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(peakOf(buffers->ir[d][s]) > 0.5f, s == 0 || s == 2) << d << "/" << s;

  // Several groups submit everything.
  for (int s = 0; s < 4; ++s) std::fill(buffers->ir[0][s], buffers->ir[0][s] + cal->fft_seg.n, 0.0f);
  unsigned long long rooms[2] = {0b0011, 0b1100};
  delegate->callibSubmitMeasurement(2, rooms);
  for (int s = 0; s < 4; ++s) EXPECT_GT(peakOf(buffers->ir[0][s]), 0.5f) << s;
}

}  // namespace
