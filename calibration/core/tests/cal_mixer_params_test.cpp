/*
 * Checks how a project's stored mixer settings become the values the calibration library gets for
 * one output, and how those are brought into range. Each test starts from the same
 * five-loudspeaker project and alters a few fields. calOutputParams builds a record from the
 * project, a channel, the subwoofer's crossover choice (0 for undecided) and the number of library
 * cells. clampCalOutputParams then works on that record alone, so the project keeps what was
 * stored.
 */
#include "cal_mixer_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// Five loudspeakers: 0..2 mains, 3 the subwoofer, 4 in a copy group with
// source 1.
std::unique_ptr<ProjectState> fiveLoudspeakers() {
  auto s = std::make_unique<ProjectState>();
  s->measurement.nchan_spk = 5;
  s->measurement.subs = 1u << 3;
  s->measurement.ch_cp[0] = (1u << 1) | (1u << 4);
  s->measurement.ch_cp_src[0] = 1;
  // The measured overhead differs from the mixer's -2 dB, and the level expected for the subwoofer
  // is their difference: -2 - (-5) = 3 dB.
  s->measurement.sub_overhead_dB = -5.0f;
  s->main.spk_include = 0x1f;
  DspParams& d = s->dsp;
  d.neq = 10;
  d.cross_over_1 = DspCrossover{3, 80.0f, 1, 0, 0, 1};
  d.cross_over_2 = DspCrossover{5, 120.0f, 0, 1, 0, 0};
  d.sub_overhead_dB = -2.0f;
  d.bass_hp_Hz = 25.0f;
  d.apply_eq_gain = -3.0f;
  for (int c = 0; c < 5; ++c) {
    d.gain_trim[c] = -1.0f - c;
    d.delay_trim[c] = 0.5f * c;
    // The frequency grows by 100 Hz per cell, so cell 9 stands at 1000 Hz. Cells from neq on are
    // filled as well, which lets a later test see that they are replaced.
    for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) d.eq_cells[c][k] = EqCell{5, 100.0f * (k + 1), 1.0f, 2.0f};
  }
  return s;
}

TEST(CalMixerParams, SubwooferChoiceCountsCopyGroupsOnlyBySource) {
  auto s = fiveLoudspeakers();
  s->dsp.spk_size[0] = 1;
  EXPECT_EQ(subwooferCrossoverChoice(*s, false), 1);
  s->dsp.spk_size[4] = 2;  // in the group, not its source: not counted
  EXPECT_EQ(subwooferCrossoverChoice(*s, false), 1);
  s->dsp.spk_size[1] = 2;  // the group's source
  EXPECT_EQ(subwooferCrossoverChoice(*s, false), 0);
  // Clearing bit 0 leaves out loudspeaker 0, the one of size 1. The mask counts only when the
  // second argument is true; then size 2 is all that remains and the choice is 2.
  s->main.spk_include = ~uint64_t{1};
  EXPECT_EQ(subwooferCrossoverChoice(*s, false), 0);
  EXPECT_EQ(subwooferCrossoverChoice(*s, true), 2);
  s->main.spk_include = 0;
  EXPECT_EQ(subwooferCrossoverChoice(*s, true), 0);
}

// Choice 0 leaves the pick to the two low-pass settings. In the cases here the higher frequency is
// taken while one low-pass is off (120 over 80, 150 over 120), and the lower one, 120, when both
// are on.
TEST(CalMixerParams, UndecidedSubwooferTakesTheCrossoverByItsLowPass) {
  auto s = fiveLoudspeakers();
  DspParams& d = s->dsp;
  d.cross_over_1 = DspCrossover{1, 80.0f, 0, 0, 1, 0};
  d.cross_over_2 = DspCrossover{2, 120.0f, 0, 0, 0, 0};
  EXPECT_EQ(calOutputParams(*s, 3, 0, 12).crossover.f_Hz, 120.0f);  // 80 < 120: crossover 2
  d.cross_over_1.f_Hz = 150.0f;
  EXPECT_EQ(calOutputParams(*s, 3, 0, 12).crossover.f_Hz, 150.0f);  // crossover 1
  d.cross_over_1.lp_off = 0;
  EXPECT_EQ(calOutputParams(*s, 3, 0, 12).crossover.f_Hz, 120.0f);
  d.cross_over_2.lp_off = 1;
  EXPECT_EQ(calOutputParams(*s, 3, 0, 12).crossover.f_Hz, 150.0f);
  // A decided choice wins.
  EXPECT_EQ(calOutputParams(*s, 3, 2, 12).crossover.f_Hz, 120.0f);
  EXPECT_EQ(calOutputParams(*s, 3, 1, 12).level_dB, 3.0f);
}

TEST(CalMixerParams, CrossoverOrderCodes) {
  struct Case {
    int32_t code, kind, order;
  };
  const Case cases[] = {{1, 1, 2}, {2, 1, 3}, {3, 1, 4}, {4, 2, 2}, {5, 2, 4}};
  for (const Case& c : cases) {
    const CalXover x = calCrossoverFor(DspCrossover{c.code, 90.0f, 1, 0, 1, 0});
    EXPECT_EQ(x.kind, c.kind) << c.code;
    EXPECT_EQ(x.order, c.order) << c.code;
    EXPECT_EQ(x.f_Hz, 90.0f);
    EXPECT_EQ(x.lp_inv, 1);
    EXPECT_EQ(x.lp_off, 1);
  }
  // Codes outside 1 to 5 give no crossover, and then none of the stored values pass through: 90 Hz
  // becomes 100 Hz and the four flags set to 1 become 0.
  for (int32_t off : {0, 6, -1}) {
    const CalXover x = calCrossoverFor(DspCrossover{off, 90.0f, 1, 1, 1, 1});
    EXPECT_EQ(x.kind, 0);
    EXPECT_EQ(x.order, 2);
    EXPECT_EQ(x.f_Hz, 100.0f);
    EXPECT_EQ(x.lp_inv + x.f_overlap + x.lp_off + x.hp_off, 0);
  }
}

TEST(CalMixerParams, OutputsTakeTheCrossoverOfTheirSize) {
  auto s = fiveLoudspeakers();
  s->dsp.spk_size[0] = 1;
  s->dsp.spk_size[1] = 2;
  s->dsp.spk_size[4] = 0;  // follows its group's source (SMALL 2)
  s->dsp.cross_over_1.order = 0;
  const CalOutputParams small1 = calOutputParams(*s, 0, 0, 12);
  EXPECT_EQ(small1.crossover.kind, 0);  // order code 0: none
  EXPECT_EQ(small1.crossover.order, 2);
  EXPECT_EQ(small1.crossover.f_Hz, 100.0f);
  EXPECT_EQ(calOutputParams(*s, 4, 0, 12).crossover.kind, 2);
  EXPECT_EQ(calOutputParams(*s, 4, 0, 12).crossover.f_Hz, 120.0f);
  EXPECT_EQ(calOutputParams(*s, 2, 0, 12).crossover.kind, 0);
  const CalOutputParams main = calOutputParams(*s, 2, 0, 12);
  EXPECT_EQ(main.gain_dB, -3.0f);
  EXPECT_EQ(main.delay_ms, 1.0f);
  EXPECT_EQ(main.level_dB, 0.0f);
  EXPECT_EQ(main.subsonic_Hz, 25.0f);
  EXPECT_EQ(main.eq_gain_dB, -3.0f);
}

TEST(CalMixerParams, CellsFromNeqOnCarryTheToneControl) {
  auto s = fiveLoudspeakers();
  DspParams& d = s->dsp;
  d.bass_freq = 90.0f;
  d.bass_gain = 4.0f;
  d.treble_freq = 9000.0f;
  d.treble_gain = -2.0f;
  d.apply_tc = 1;
  // With neq at 10 and 12 library cells, cells 0 to 9 come from the equaliser and cells 10 and 11
  // from bass and treble.
  CalOutputParams p = calOutputParams(*s, 0, 0, 12);
  EXPECT_EQ(p.cells[9].freq, 1000.0f);
  EXPECT_EQ(p.cells[10].type, 3);
  EXPECT_EQ(p.cells[10].freq, 90.0f);
  EXPECT_EQ(p.cells[10].gain, 4.0f);
  EXPECT_EQ(p.cells[10].qfct, 2.0f);
  EXPECT_EQ(p.cells[11].type, 4);
  EXPECT_EQ(p.cells[11].freq, 9000.0f);
  EXPECT_EQ(p.cells[11].gain, -2.0f);
  EXPECT_EQ(p.cells[11].qfct, 2.0f);
  // Switching the tone control off makes its two cells neutral; the stored equaliser cells 10 and
  // 11, at 1100 and 1200 Hz, must not show through.
  d.apply_tc = 0;
  p = calOutputParams(*s, 0, 0, 12);
  for (int k : {10, 11}) {
    EXPECT_EQ(p.cells[k].type, 0);
    EXPECT_EQ(p.cells[k].freq, 2000.0f);
    EXPECT_EQ(p.cells[k].gain, 0.0f);
  }
}

TEST(CalMixerParams, ClampsWhatTheLibraryRefusesWithOneWarningPerValue) {
  auto s = fiveLoudspeakers();
  DspParams& d = s->dsp;
  d.eq_cells[2][0] = EqCell{5, 30000.0f, 1.0f, 2.0f};  // addEq at 30 kHz
  d.eq_cells[2][1] = EqCell{40, 10.0f, 25.0f, 0.01f};  // four bad values
  d.eq_cells[2][2] = EqCell{5, NAN, -30.0f, 200.0f};
  d.gain_trim[2] = 25.0f;
  d.delay_trim[2] = -60.0f;
  d.polarity[2] = 3;
  d.spk_size[2] = 1;
  d.cross_over_1.f_Hz = 10.0f;
  d.apply_tc = 1;
  d.bass_freq = 0.0f;
  d.treble_freq = 9000.0f;
  CalOutputParams p = calOutputParams(*s, 2, 0, 12);

  testing::internal::CaptureStderr();
  // Thirteen values are out of range: one in cell 0, four in cell 1, three in cell 2, then gain,
  // delay, polarity, the crossover's 10 Hz and the bass cell's 0 Hz.
  EXPECT_EQ(clampCalOutputParams(p, 2, 12), 13);
  const std::string warnings = testing::internal::GetCapturedStderr();
  int lines = 0;
  for (char ch : warnings) lines += ch == '\n';
  EXPECT_EQ(lines, 13) << warnings;
  EXPECT_NE(warnings.find("Warning: EQ 0 of channel 2: frequency (Hz) 30000 replaced by 24000"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("Warning: EQ 10 of channel 2: frequency (Hz) 0 replaced by 20"), std::string::npos);
  EXPECT_NE(warnings.find("Warning: channel 2: gain trim (dB) 25 replaced by 20"), std::string::npos);

  // Finite values go to the nearest bound. NAN has none and becomes 1000 Hz, and the type 40
  // becomes 0.
  const EqCell expected[] = {{5, 24000, 1, 2}, {0, 20, 20, 0.1f}, {5, 1000, -20, 100}};
  for (int k : {0, 1, 2}) {
    EXPECT_EQ(p.cells[k].type, expected[k].type) << k;
    EXPECT_EQ(p.cells[k].freq, expected[k].freq) << k;
    EXPECT_EQ(p.cells[k].gain, expected[k].gain) << k;
    EXPECT_EQ(p.cells[k].qfct, expected[k].qfct) << k;
  }
  EXPECT_EQ(p.cells[10].freq, 20.0f);
  EXPECT_EQ(p.gain_dB, 20.0f);
  EXPECT_EQ(p.delay_ms, -50.0f);
  EXPECT_EQ(p.polarity, 1);
  EXPECT_EQ(p.crossover.f_Hz, 20.0f);

  // The stored record keeps its values; a valid output passes silently.
  EXPECT_EQ(d.eq_cells[2][0].freq, 30000.0f);
  // The tone control reaches channel 0 too, so its 0 Hz has to go before that output can pass.
  // Crossover 1 at 10 Hz does not matter there, since channel 0 has size 0 and takes no crossover.
  d.bass_freq = 90.0f;
  CalOutputParams valid = calOutputParams(*s, 0, 0, 12);
  testing::internal::CaptureStderr();
  EXPECT_EQ(clampCalOutputParams(valid, 0, 12), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Cells beyond the library's count are not looked at.
  CalOutputParams fewer = calOutputParams(*s, 2, 0, 1);
  testing::internal::CaptureStderr();
  // With one cell the count is five: the frequency of cell 0, the gain, the delay, the polarity
  // and the crossover.
  EXPECT_EQ(clampCalOutputParams(fewer, 2, 1), 5);
  testing::internal::GetCapturedStderr();
}

}  // namespace
