// The mixer and view setters: what they copy into the live project, what
// they send, what the calibration library gets and whom they notify.

#include <cstring>
#include <functional>

#include "CALDelegateInternals.h"
#include "CalibrateLayoutComponent.h"
#include "cal.h"
#include "controller_rig.h"
#include "room_levels.h"

namespace {

// Checks what the controller's setters do with the live project, the working copy, the device, the
// calibration library and the listeners. An edit is made in the working copy or the live record
// and handed to a setter; the tests then read writes() for what was sent, changes.types for the
// notices and the dirty flags for the views. updateCalParams carries the mixer record into the
// library, whose state is global, so tests that read crossovers or cells there call initLibrary
// after takeProject and before the update.
class MixerSetters : public ControllerRig {
 protected:
  MixerSetters() { recordChanges = true; }
  // The calibration library set up for the project's loudspeakers, with the
  // mixer's cells and the two tone-control cells.
  void initLibrary() {
    CalInitParams p{};
    p.fs = 48000.0f;
    p.nmic = 1;
    p.nspk = loudspeakers;
    p.lfe_mask = live().measurement.subs;
    p.segment_len = 48000;
    p.pad_len = 4800;
    p.f_start = 20.0f;
    p.f_end = 24000.0f;
    p.ir_len_ms = 100.0f;
    p.axis_resolution = 3.0f;
    p.axis_density = 6.0f;
    // The two extra cells hold bass and treble, placed right after the mixer's own at neq and neq
    // + 1.
    p.neq = live().dsp.neq + 2;
    ASSERT_EQ(cal_init(cal_main_state(), cal_main_buffers(), &p), CAL_OK);
  }
  static const CalXover& libraryCrossover(int spk) { return cal_main_state()->xover[spk]; }
  static const EqCell& libraryCell(int spk, int cell) { return cal_main_state()->eq_cells[spk][cell]; }
};

TEST_F(MixerSetters, SelectingTheActiveConfigurationDoesNothing) {
  takeProject();
  const ProjectState before = live();
  delegate->selectPreset(-1);
  EXPECT_TRUE(changes.types.empty());
  // Comparing the bytes of the whole state also catches a field changed with no notice sent.
  EXPECT_EQ(std::memcmp(&before, &live(), sizeof before), 0);
}

TEST_F(MixerSetters, PresetSwitchesKeepOneRecordPerConfiguration) {
  takeProject();
  // Each record's gain equals its own number, so a value found later tells which record it came
  // from.
  for (int p = 0; p < PROJECT_PRESETS; ++p) live().presets[p].bass_gain = static_cast<float>(p);
  state().mainConfiguration.bass_gain = -1.0f;
  live().main.preset = internals(*delegate).workingState.main.preset = 5;
  live().dsp.bass_gain = 55.0f;  // preset 5 as edited

  // The live record goes back to preset 5 before preset 3 is loaded into both copies; in the other
  // order the edited 55 would be lost.
  delegate->selectPreset(3);
  EXPECT_EQ(live().presets[5].bass_gain, 55.0f);
  EXPECT_EQ(state().mainConfiguration.bass_gain, -1.0f);
  EXPECT_EQ(live().dsp.bass_gain, 3.0f);
  EXPECT_EQ(internals(*delegate).workingState.dsp.bass_gain, 3.0f);
  EXPECT_EQ(live().main.preset, 3);
  EXPECT_EQ(internals(*delegate).workingState.main.preset, 3);
  EXPECT_EQ(changes.types, (std::vector<int>{CALDelegate::analysisChanged, CALDelegate::mixerChanged}));

  live().dsp.bass_gain = 33.0f;
  delegate->selectPreset(-1);
  EXPECT_EQ(live().presets[3].bass_gain, 33.0f);
  EXPECT_EQ(live().dsp.bass_gain, -1.0f);
  EXPECT_EQ(internals(*delegate).workingState.dsp.bass_gain, -1.0f);
  EXPECT_EQ(live().main.preset, -1);
}

TEST_F(MixerSetters, SettingTheMixerSendsMarksTheViewsAndComputesTheRoomLevels) {
  connectWithProject({3, 1});
  DspParams& edited = internals(*delegate).workingState.dsp;
  edited.bass_gain = 2.0f;
  edited.r_gain_dB[2] = -9.0f;
  edited.r_rt60_ms[3] = 1500.0f;
  delegate->setMixerSettings(edited, true);
  EXPECT_EQ(std::memcmp(&live().dsp, &edited, sizeof edited), 0);
  EXPECT_EQ(writes().size(), 4u) << "bass gain, the two clarity values and the apply";
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::overview) &&
              delegate->analysisViewDirty(AnalysisTabs::decay) &&
              delegate->analysisViewDirty(AnalysisTabs::detail) &&
              delegate->analysisViewDirty(AnalysisTabs::timeDomain) &&
              delegate->analysisViewDirty(AnalysisTabs::clarity));
  EXPECT_FALSE(delegate->analysisViewDirty(AnalysisTabs::distortion));
  EXPECT_EQ(changes.types, (std::vector<int>{CALDelegate::analysisChanged, CALDelegate::mixerChanged}));
  float expected[DSP_CLARITY_BANDS];
  computeRoomLevelsDb(edited, 48000.0f, expected);
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) EXPECT_EQ(delegate->roomLevelDb(b), expected[b]) << b;

  changes.types.clear();
  delegate->setMixerSettings(edited, false);  // the cell editors notify themselves
  EXPECT_TRUE(changes.types.empty());
}

TEST_F(MixerSetters, TheMixerRecordsThePagesState) {
  takeProject();
  CalibrateLayoutComponent layout(*delegate);
  layout.setMinimised(true);
  live().gui.selected_tab_1 = 2;
  delegate->setMixerSettings(live().dsp, true);
  EXPECT_EQ(live().gui.eq_pane_minimized, 1);
  EXPECT_EQ(live().gui.selected_tab_1, 2) << "a main component without tabs leaves it";
  layout.setMinimised(false);
  // With false the page's state is not recorded, so the flag keeps 1 although the pane is open
  // again.
  delegate->setMixerSettings(live().dsp, false);
  EXPECT_EQ(live().gui.eq_pane_minimized, 1) << "only with the flag";
}

TEST_F(MixerSetters, SubwoofersTakeTheCrossoverTheLoudspeakersLeaveOpen) {
  takeProject();
  initLibrary();
  DspParams& d = live().dsp;
  d.spk_size[0] = 1;
  d.spk_size[1] = 2;
  d.spk_size[subwoofer] = 0;
  d.cross_over_1 = DspCrossover{1, 80.0f, 0, 0, 1, 0};
  d.cross_over_2 = DspCrossover{5, 120.0f, 0, 0, 0, 0};
  // Loudspeaker 0 uses cross_over_1 and 1 uses cross_over_2; the subwoofer has size 0 and takes
  // the higher of the two frequencies, here 120 over 80 Hz, together with that crossover's kind
  // and order.
  delegate->updateCalParams(false);
  EXPECT_EQ(libraryCrossover(subwoofer).f_Hz, 120.0f);
  EXPECT_EQ(libraryCrossover(subwoofer).kind, 2);
  EXPECT_EQ(libraryCrossover(subwoofer).order, 4);

  d.cross_over_1.f_Hz = 150.0f;
  delegate->updateCalParams(false);
  EXPECT_EQ(libraryCrossover(subwoofer).f_Hz, 150.0f);
  EXPECT_EQ(libraryCrossover(subwoofer).kind, 1);
  EXPECT_EQ(libraryCrossover(subwoofer).order, 2);

  // The mask is 0b11110: loudspeaker 0 drops out and its 150 Hz no longer counts.
  live().main.spk_include = ~uint64_t{1} & 0x1f;  // only SMALL 2 counts
  delegate->updateCalParams(true);
  EXPECT_EQ(libraryCrossover(subwoofer).f_Hz, 120.0f);
}

TEST_F(MixerSetters, LibraryGetsCrossoverNoneForOrderZeroAndTheToneCells) {
  takeProject();
  initLibrary();
  DspParams& d = live().dsp;
  d.spk_size[0] = 1;
  // Order 0 becomes kind 0, and the library is still given an order of 2 and 100 Hz.
  d.cross_over_1.order = 0;
  d.apply_tc = 1;
  d.bass_freq = 90.0f;
  d.bass_gain = 4.0f;
  d.treble_freq = 9000.0f;
  d.treble_gain = -2.0f;
  delegate->updateCalParams(false);
  EXPECT_EQ(libraryCrossover(0).kind, 0);
  EXPECT_EQ(libraryCrossover(0).order, 2);
  EXPECT_EQ(libraryCrossover(0).f_Hz, 100.0f);
  const EqCell& bass = libraryCell(0, d.neq);
  const EqCell& treble = libraryCell(0, d.neq + 1);
  EXPECT_EQ(bass.type, 3);
  EXPECT_EQ(bass.freq, 90.0f);
  EXPECT_EQ(bass.gain, 4.0f);
  EXPECT_EQ(bass.qfct, 2.0f);
  EXPECT_EQ(treble.type, 4);
  EXPECT_EQ(treble.freq, 9000.0f);
  EXPECT_EQ(treble.gain, -2.0f);
  EXPECT_EQ(treble.qfct, 2.0f);

  // The library keeps its two extra cells, so switching tone control off has to overwrite them
  // with type 0; otherwise the last bass and treble would go on counting.
  d.apply_tc = 0;
  delegate->updateCalParams(false);
  for (int k : {d.neq, d.neq + 1}) {
    EXPECT_EQ(libraryCell(0, k).type, 0);
    EXPECT_EQ(libraryCell(0, k).freq, 2000.0f);
  }
}

TEST_F(MixerSetters, LibraryGetsValuesItAcceptsAndTheDisabledCellsOff) {
  takeProject();
  initLibrary();
  DspParams& d = live().dsp;
  d.eq_cells[1][0] = EqCell{5, 30000.0f, 3.0f, 1.0f};  // addEq at 30 kHz
  d.eq_cells[2][4] = EqCell{5, 500.0f, 2.0f, 1.0f};
  // These three together name the cell that is switched off: cell 4 of loudspeaker 2, which
  // reaches the library as type 0.
  live().main.eq_edit = 1;
  live().main.spk_select = 2;
  live().main.eq_select = 4;
  // Taken after the edits, so the comparison at the end shows that limiting 30000 to 24000 Hz
  // changes only what the library gets.
  const DspParams before = d;
  testing::internal::CaptureStderr();
  delegate->updateCalParams(false);
  // The whole text is compared, so a second warning, for instance for the disabled cell, would
  // fail here.
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "Warning: EQ 0 of channel 1: frequency (Hz) 30000 replaced by 24000 for the calibration library.\n");
  EXPECT_EQ(libraryCell(1, 0).freq, 24000.0f);
  EXPECT_EQ(libraryCell(2, 4).type, 0);
  EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0) << "the mixer record keeps its values";
}

TEST_F(MixerSetters, ChangingOnlyTheDisableToggleSendsOnceAndNotifies) {
  connectWithProject({3, 1});
  // Live and device copy get the same cell, so it is no difference waiting to be sent and the one
  // write comes from the toggle.
  live().dsp.eq_cells[0][2] = state().deviceCopy.eq_cells[0][2] = EqCell{5, 500.0f, 2.0f, 1.0f};
  live().main.eq_select = 2;
  internals(*delegate).workingState = live();
  internals(*delegate).workingState.main.eq_edit = 1;
  delegate->setMainSettings(internals(*delegate).workingState.main);
  EXPECT_EQ(writes().size(), 1u);
  EXPECT_EQ(state().deviceCopy.eq_cells[0][2].type, 0);
  EXPECT_EQ(live().main.eq_edit, 1);
  EXPECT_EQ(changes.types, (std::vector<int>{CALDelegate::analysisChanged, CALDelegate::mixerChanged}));

  // Another loudspeaker: selection and toggle cleared, nothing sent.
  box.clearLogs();
  internals(*delegate).workingState.main.spk_select = 1;
  delegate->setMainSettings(internals(*delegate).workingState.main);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(live().main.eq_select, -1);
  EXPECT_EQ(live().main.eq_edit, 0);
  // The working copy is cleared too, since it is what the next setMainSettings call passes in and
  // would otherwise bring the old selection back.
  EXPECT_EQ(internals(*delegate).workingState.main.eq_select, -1);
  EXPECT_EQ(internals(*delegate).workingState.main.eq_edit, 0);
}

TEST_F(MixerSetters, TheLockDecidesTheComparison) {
  takeProject();
  MainSettings block = live().main;
  block.lock = 1;
  delegate->setMainSettings(block);
  EXPECT_TRUE(delegate->comparing());
  block.lock = 0;
  delegate->setMainSettings(block);
  EXPECT_FALSE(delegate->comparing());
  // comparing() is true for either the lock or this flag, so a call with the lock at 0 has to
  // leave the flag alone.
  internals(*delegate).comparisonActive = true;  // Before / After on without a lock
  delegate->setMainSettings(block);
  EXPECT_TRUE(delegate->comparing());
}

TEST_F(MixerSetters, AnImpulseLengthTheLibraryWouldRefuseIsRefused) {
  takeProject();
  MeasurementSettings& m = live().measurement;
  // 1.0 s and 0.1 s give a limit of 1100 ms: 2000 is refused and 1000 passes.
  m.sweep_len_s = 1.0f;
  m.sweep_pad_s = 0.1f;
  live().main.ir_len_max_ms = 500.0f;
  internals(*delegate).workingState = live();
  internals(*delegate).workingState.main.ir_len_max_ms = 2000.0f;  // longer than the 1.1 s segment
  ui->expectAlert(
      "ERROR!",
      "The impulse-response length must be longer than 0 ms and not longer than the sweep with its pad.",
      "OK");
  delegate->setMainSettings(internals(*delegate).workingState.main);
  EXPECT_EQ(live().main.ir_len_max_ms, 500.0f);
  // The refused value is also taken back in the working copy; left at 2000 it would be handed in
  // again with the next edit.
  EXPECT_EQ(internals(*delegate).workingState.main.ir_len_max_ms, 500.0f);

  internals(*delegate).workingState.main.ir_len_max_ms = 1000.0f;
  delegate->setMainSettings(internals(*delegate).workingState.main);
  EXPECT_EQ(live().main.ir_len_max_ms, 1000.0f);
}

TEST_F(MixerSetters, TimeDomainStartIsHeldToTheFirstStoredSample) {
  takeProject();
  cal_main_state()->fs = 48000.0f;
  // 4800 samples at 48 kHz put the first stored sample at -100 ms, so a start of -150 moves to
  // -100 while -20 stays.
  cal_main_state()->ir_offset = 4800;
  struct Case {
    float start, expected;
  };
  for (const Case& c : {Case{-150.0f, -100.0f}, Case{-20.0f, -20.0f}}) {
    TimeDomainSettings block = live().time_domain;
    block.ir_start_ms = c.start;
    delegate->setTimeDomainSettings(block);
    EXPECT_EQ(live().ir_origin_ms, -100);
    EXPECT_EQ(internals(*delegate).workingState.ir_origin_ms, -100);
    EXPECT_EQ(live().time_domain.ir_start_ms, c.expected);
    EXPECT_EQ(internals(*delegate).workingState.time_domain.ir_start_ms, c.expected);
  }
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::timeDomain));
}

TEST_F(MixerSetters, OnlyTheClaritySetterOfTheViewSettersSends) {
  connectWithProject({3, 1});
  // A setter that sends would write this difference, so empty writes show that the view setters
  // did not.
  live().dsp.bass_gain = 2.0f;  // waiting to be sent
  const ProjectState& w = internals(*delegate).workingState;
  struct Setter {
    const char* label;
    std::function<void()> apply;
    CALDelegate::AnalysisTab view;
  };
  const Setter setters[] = {
      {"overview", [&] { delegate->setOverviewSettings(w.overview); }, AnalysisTabs::overview},
      {"detail", [&] { delegate->setDetailSettings(w.detail); }, AnalysisTabs::detail},
      {"distortion", [&] { delegate->setDistortionSettings(w.distortion); }, AnalysisTabs::distortion},
      {"waterfall", [&] { delegate->setWaterfallSettings(w.waterfall); }, AnalysisTabs::decay},
      {"time domain", [&] { delegate->setTimeDomainSettings(w.time_domain); }, AnalysisTabs::timeDomain},
  };
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.label);
    changes.types.clear();
    delegate->clearAnalysisViewDirty(s.view);
    s.apply();
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(delegate->analysisViewDirty(s.view));
    EXPECT_EQ(changes.types, std::vector<int>{CALDelegate::analysisChanged});
  }
  delegate->setClaritySettings(w.clarity, true);
  // This one does send, so the bass gain left waiting above goes out, and true asks for a fit.
  EXPECT_EQ(writes().size(), 1u);
  EXPECT_TRUE(delegate->clarityFitRequested());
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::clarity));
}

TEST_F(MixerSetters, SelectionsMoveOntoIncludedChannels) {
  takeProject();
  ProjectState& p = live();
  p.measurement.nchan_mic = 3;
  // Microphones 1 and 2 are included. A view on 0 moves to 1, the first included; one on 2 stays;
  // and the detail mask moves from bit 0 to bit 1.
  p.main.mic_include = 0b110;
  // At least one loudspeaker must stay included, so an empty mask becomes loudspeaker 0 and the
  // selection follows it there.
  p.main.spk_include = 0;
  p.main.spk_select = 3;
  p.overview.mic = 3;  // the mean
  p.waterfall.mic = 0;
  p.clarity.mic = 2;
  // Index 3 is kept as the mean by the overview but not here, so it moves to microphone 1.
  p.time_domain.mic = 3;
  p.detail.mic_plot = 0b001;
  internals(*delegate).workingState = p;
  delegate->validateSelections();
  for (const ProjectState* s : {&p, &internals(*delegate).workingState}) {
    EXPECT_EQ(s->main.spk_include, 1u);
    EXPECT_EQ(s->main.spk_select, 0);
    EXPECT_EQ(s->overview.mic, 3);
    EXPECT_EQ(s->waterfall.mic, 1);
    EXPECT_EQ(s->clarity.mic, 2);
    EXPECT_EQ(s->time_domain.mic, 1);
    EXPECT_EQ(s->detail.mic_plot, 0b010u);
  }

  p.main.spk_include = 0b11000;  // loudspeaker 3 is the first included
  // Loudspeaker 1 is not in the mask, so the selection has to move.
  p.main.spk_select = 1;
  delegate->validateSelections();
  EXPECT_EQ(p.main.spk_select, 3);
}

}  // namespace
