// Applying the Measurement page's settings block to the live project.

#include <cstring>
#include <vector>

#include "CALDelegateInternals.h"
#include "measurement_rig.h"

namespace {

// Each test edits the working copy of the settings, applies it through the controller and compares
// it with the live project. Three things are followed: what the two copies hold afterwards,
// whether the measurement and its file flags survive, and which change types reach the listeners.
// The listener declared here collects those types in order, and tests that apply several blocks
// clear it in between when they need one call's share.
struct AnnouncedChanges final : CALDelegate::Listener {
  void delegateChanged(int changeType) override { changes.push_back(changeType); }
  std::vector<int> changes;
};

class ApplyMeasurementSettings : public MeasurementRig {
 protected:
  // The project has two microphone positions and three loudspeakers; the sizes and masks expected
  // below follow from these counts.
  void SetUp() override {
    buildRoom(1);
    openProject(2, 3);
    delegate->addListener(&pages);
  }
  // The listener is a member of the fixture, so it is taken off the controller's list before the
  // members are destroyed.
  void TearDown() override { delegate->removeListener(&pages); }
  // Returns the working copy itself: a test changes it in place and passes the same block on, so
  // whatever the controller corrects in it can be read back here.
  MeasurementSettings& block() { return internals(*delegate).workingState.measurement; }
  // A measurement to keep or lose.
  void holdData() {
    CALProgramState& state = programState();
    // One segment for each of the 2 x 3 microphone and loudspeaker pairs. The value does not
    // matter, since dataKept() only asks whether the vector is empty.
    state.measurementData.assign(2 * 3 * static_cast<size_t>(kSegment), 0.01f);
    internals(*delegate).hasProjectFile = true;
    internals(*delegate).wavFilesCurrent = true;
  }
  bool dataKept() const { return !programState().measurementData.empty(); }

  AnnouncedChanges pages;
};

TEST_F(ApplyMeasurementSettings, SettingsTheLibraryWouldRefuseAreNotTaken) {
  const struct {
    void (*change)(MeasurementSettings&);
    const char* reason;
  } rows[] = {
      {[](MeasurementSettings& b) { b.sfreq_Hz = 32000.0f; },
       "The sample rate must be 44100, 48000 or 96000 Hz."},
      {[](MeasurementSettings& b) { b.nchan_spk = 0; }, "The number of loudspeakers must be 1 to 16."},
      {[](MeasurementSettings& b) { b.nchan_mic = 0; },
       "The number of microphone positions must be 1 to 32."},
      {[](MeasurementSettings& b) { b.subs = 1; }, "The first loudspeaker cannot be a subwoofer."},
      {[](MeasurementSettings& b) {
         // Sweep and pad together shrink to 0.4 s, less than the impulse-response length the
         // project still holds.
         b.sweep_len_s = 0.2f;
         b.sweep_pad_s = 0.2f;
       },
       "The impulse-response length must be longer than 0 ms and not longer than the sweep with its pad."},
      {[](MeasurementSettings& b) {
         // A sweep of 1 ms beside a pad of 0.6 s: the total is longer than in the row above, so it
         // is the sweep's share that is refused.
         b.sweep_len_s = 0.001f;
         b.sweep_pad_s = 0.6f;
       },
       "The sweep pad leaves no room for the sweep."},
  };
  holdData();
  // Taken once before the loop. A refusal puts the working copy back to these values, so each row
  // starts from the same block and the changes do not add up.
  const MeasurementSettings before = live();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    row.change(block());
    // The expected alert is queued before the call that raises it; a count of zero afterwards
    // shows that it really appeared.
    ui->expectAlert("ERROR!", row.reason, "OK");
    delegate->setMeasurementSettings(block());
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    // Comparing the whole block also catches a change to a field that the row did not touch.
    EXPECT_EQ(std::memcmp(&live(), &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&block(), &before, sizeof before), 0);
    EXPECT_TRUE(dataKept());
  }
  EXPECT_TRUE(pages.changes.empty());
}

TEST_F(ApplyMeasurementSettings, NormalisesTheMicrophones) {
  // With two microphones per position, six channels are three positions. The gains 1 to 6 become
  // 1, 2, 1, 2, 1, 2: the first pair is repeated for each position. Calibrator levels are kept for
  // the first two entries, and entry 2 already reads -120.
  block().mic_each_position = 2;
  block().nchan_mic = 6;
  for (int i = 0; i < 6; ++i) block().gain_mic_dB[i] = static_cast<float>(i + 1);
  for (int i = 0; i < PROJECT_MAX_MICS; ++i) block().mic_calibrator[i] = -20.0f;
  delegate->setMeasurementSettings(block());
  // The set-up that followed forces one microphone per position again,
  // which clears the gains only at the next application.
  const float groups[] = {1, 2, 1, 2, 1, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(live().gain_mic_dB[i], groups[i]) << i;
  EXPECT_EQ(live().mic_calibrator[1], -20.0f);
  EXPECT_EQ(live().mic_calibrator[2], -120.0f);

  EXPECT_EQ(block().mic_each_position, 0);
  // Now with one microphone per position: the six gains go to 0, and only the first calibrator
  // level is kept.
  delegate->setMeasurementSettings(block());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(live().gain_mic_dB[i], 0.0f) << i;
  EXPECT_EQ(live().mic_calibrator[0], -20.0f);
  EXPECT_EQ(live().mic_calibrator[1], -120.0f);
}

TEST_F(ApplyMeasurementSettings, AQuietCalibratorTurnsTheSplDisplayOff) {
  // The limit itself still counts as loud enough: -30 keeps the display on, and -30.5 turns it
  // off.
  for (const auto& [calibrator, spl] : {std::pair{-30.0f, 1}, std::pair{-30.5f, 0}}) {
    // Set again on each pass and in both copies, so a 0 afterwards comes from this pass alone.
    programState().live.main.spl = internals(*delegate).workingState.main.spl = 1;
    block().mic_calibrator[0] = calibrator;
    delegate->setMeasurementSettings(block());
    EXPECT_EQ(programState().live.main.spl, spl) << calibrator;
    EXPECT_EQ(internals(*delegate).workingState.main.spl, spl) << calibrator;
  }
}

TEST_F(ApplyMeasurementSettings, PresetsNameThePositionsAndCountsResetTheSelections) {
  ProjectState& project = programState().live;
  // The selections start away from the values expected below, otherwise a missing reset would go
  // unnoticed.
  project.main.spk_include = project.main.mic_include = 0b1;
  project.overview.mic = project.time_domain.mic = 1;
  project.detail.mic_plot = 0b10;
  project.main.spk_select = 2;
  block().mic_pos_preset = 2;
  delegate->setMeasurementSettings(block());
  EXPECT_EQ(live().nchan_mic, 9);
  EXPECT_STREQ(live().names_mic[0], "S");
  EXPECT_STREQ(live().names_mic[8], "FR 2");
  for (const ProjectState* copy : {&project, &internals(*delegate).workingState}) {
    // Nine positions give nine set bits, 0x1ff, and the three loudspeakers give 0b111. Index
    // selections fall back to 0, while the plot mask falls back to its first bit.
    EXPECT_EQ(copy->main.mic_include, 0x1ffu);
    EXPECT_EQ(copy->main.spk_include, 0b111u);
    EXPECT_EQ(copy->overview.mic, 0);
    EXPECT_EQ(copy->time_domain.mic, 0);
    EXPECT_EQ(copy->detail.mic_plot, 1u);
    EXPECT_EQ(copy->main.spk_select, 0);
  }
  // The calibration library's own state must follow the new count as well.
  EXPECT_EQ(cal_main_state()->nmic, 9);

  // Custom positions keep the names and the count.
  block().mic_pos_preset = 0;
  delegate->setMeasurementSettings(block());
  EXPECT_EQ(live().nchan_mic, 9);
  EXPECT_STREQ(live().names_mic[8], "FR 2");
}

TEST_F(ApplyMeasurementSettings, NoSubOverheadStaysOff) {
  block().sub_overhead_dB = 200.0f;
  delegate->setMeasurementSettings(block());
  EXPECT_EQ(live().sub_overhead_dB, 200.0f);
  // The 6 dB asked for here reaches neither copy: both end at 1000, so the page reads back another
  // value than it sent.
  block().sub_overhead_dB = 6.0f;
  delegate->setMeasurementSettings(block());
  EXPECT_EQ(live().sub_overhead_dB, 1000.0f);
  EXPECT_EQ(block().sub_overhead_dB, 1000.0f);
}

TEST_F(ApplyMeasurementSettings, WhatChangedDecidesWhetherTheMeasurementIsKept) {
  const struct {
    const char* label;
    void (*change)(MeasurementSettings&);
    bool kept;
  } rows[] = {
      {"nothing", [](MeasurementSettings&) {}, true},
      {"a name", [](MeasurementSettings& b) { std::strcpy(b.names_spk[0], "Left"); }, true},
      {"a later loudspeaker's gain", [](MeasurementSettings& b) { b.gain_spk_dB[5] = -4.0f; }, true},
      {"microphone calibration", [](MeasurementSettings& b) { b.mic_cal_on = !b.mic_cal_on; }, true},
      {"the output gain", [](MeasurementSettings& b) { b.gain_out_dB = -3.0f; }, false},
      {"a loudspeaker's low cut", [](MeasurementSettings& b) { b.low_cut_spk_Hz[1] = 60.0f; }, false},
      {"the pad", [](MeasurementSettings& b) { b.sweep_pad_s = 1.5f; }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // A row that drops the measurement also clears the flags, so each row needs a new one to lose.
    // The settings are not put back: the previous block became live, so each row differs from the
    // live project by its own change only. Index 5 of the loudspeaker gains lies beyond the three
    // in use.
    holdData();
    row.change(block());
    // Cleared first, so that the dirty view found below is the work of this call.
    internals(*delegate).overviewDirty = false;
    pages.changes.clear();
    delegate->setMeasurementSettings(block());
    // One announcement per call, even when nothing changed.
    EXPECT_EQ(pages.changes, std::vector<int>{CALDelegate::positionsChanged});
    EXPECT_EQ(dataKept(), row.kept);
    EXPECT_EQ(delegate->projectFileKnown(), row.kept);
    EXPECT_EQ(delegate->wavFilesAreCurrent(), row.kept);
    EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::overview));
    EXPECT_EQ(std::memcmp(&live(), &block(), sizeof live()), 0);
  }
}

// A project holding other microphone and loudspeaker modes: the set-up
// forces both copies, so the page's next block is no change.
TEST_F(ApplyMeasurementSettings, ForcedModesDoNotCountAsAChange) {
  ProjectState& project = programState().live;
  project.measurement.mic_each_position = 2;
  project.measurement.spk_each_position = 0;
  internals(*delegate).workingState = project;
  applyLiveSettings();
  // The data is planted after the set-up, so only the call that follows could drop it.
  holdData();
  delegate->setMeasurementSettings(block());
  EXPECT_TRUE(dataKept());
  EXPECT_TRUE(delegate->projectFileKnown());
}

}  // namespace
