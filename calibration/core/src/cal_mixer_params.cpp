/*
 * Turns the mixer settings of a project into the output parameters that the calibration library
 * takes for one channel. The answer of subwooferCrossoverChoice, drawn from the loudspeaker sizes,
 * goes as subChoice into calOutputParams, which gathers trims, crossover and EQ cells.
 * clampCalOutputParams then brings that block into range in place and counts what it changed. The
 * project is read but not written, and nothing is kept between calls.
 */
#include "cal_mixer_params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "project_bits.h"
#include "time_plot.h"

namespace {

enum { sizeLarge = 0, sizeSmall1 = 1, sizeSmall2 = 2 };

constexpr float toneQ = 2.0f;
constexpr float offToneFreqHz = 2000.0f;
constexpr int32_t bassShelfType = 3;    // "Low Shelving (12dB/oct)"
constexpr int32_t trebleShelfType = 4;  // "High Shelving (12dB/oct)"

int loudspeakerCount(const ProjectState& live) {
  return std::clamp(static_cast<int>(live.measurement.nchan_spk), 0, static_cast<int>(DSP_MAX_CHANNELS));
}

// The loudspeaker size that counts for a channel: its copy group's source's
// when it is in a group (and the source is a channel), else its own.
int32_t effectiveSize(const ProjectState& live, int channel) {
  const int group = copyGroupOf(live.measurement, channel);
  int source = channel;
  if (group >= 0) {
    const int32_t groupSource = live.measurement.ch_cp_src[group];
    if (groupSource >= 0 && groupSource < DSP_MAX_CHANNELS) source = groupSource;
  }
  return live.dsp.spk_size[source];
}

// The result points into `dsp` and must not outlive it. For a choice other than 1 or 2, crossover
// 2 is taken unless its lp_off is set, or crossover 1 has lp_off set and a frequency not below
// that of crossover 2. With lp_off set on crossover 1 alone, 120 Hz against 80 Hz gives crossover
// 1, while 60 Hz against 80 Hz gives crossover 2.
const DspCrossover* subwooferCrossover(const DspParams& dsp, int subChoice) {
  if (subChoice == 1) return &dsp.cross_over_1;
  if (subChoice == 2) return &dsp.cross_over_2;
  if (dsp.cross_over_2.lp_off) return &dsp.cross_over_1;
  if (dsp.cross_over_1.lp_off && !(dsp.cross_over_1.f_Hz < dsp.cross_over_2.f_Hz)) return &dsp.cross_over_1;
  return &dsp.cross_over_2;
}

// The tone cells follow the mixer's own: with neq 8, cell 8 is the bass shelf and cell 9 the
// treble shelf. With tone control off the cell stays in place but has 0 dB gain.
EqCell toneCell(const DspParams& dsp, int cell) {
  if (!dsp.apply_tc) return EqCell{0, offToneFreqHz, 0.0f, toneQ};
  if (cell == dsp.neq) return EqCell{bassShelfType, dsp.bass_freq, dsp.bass_gain, toneQ};
  return EqCell{trebleShelfType, dsp.treble_freq, dsp.treble_gain, toneQ};
}

// Holds a real to lo..hi (NaN to `neutral`) and warns when it changed it.
class Clamp {
 public:
  explicit Clamp(int channel) : channel_(channel) {}

  void real(float& value, float lo, float hi, float neutral, const char* what, int cell = -1) {
    const float held = std::isnan(value) ? neutral : std::clamp(value, lo, hi);
    // A NaN never equals its replacement, so it gets past this test and is reported too.
    if (held == value) return;
    warn(what, cell, value, held);
    value = held;
  }

  // An out-of-range integer becomes `replacement`, not the nearest bound, because neighbouring
  // type codes are not similar filters.
  void integer(int32_t& value, int32_t lo, int32_t hi, int32_t replacement, const char* what, int cell = -1) {
    if (value >= lo && value <= hi) return;
    warn(what, cell, static_cast<double>(value), static_cast<double>(replacement));
    value = replacement;
  }

  int changes() const { return changes_; }

 private:
  void warn(const char* what, int cell, double was, double now) {
    ++changes_;
    if (cell >= 0)
      fprintf(stderr, "Warning: EQ %d of channel %d: %s %g replaced by %g for the calibration library.\n",
              cell, channel_, what, was, now);
    else
      fprintf(stderr, "Warning: channel %d: %s %g replaced by %g for the calibration library.\n", channel_,
              what, was, now);
  }

  int channel_;
  int changes_ = 0;
};

}  // namespace

// Returns 1 or 2 when just that small size is in use, and 0 when both or neither are. Sizes {0, 1,
// 1} give 1, and {0, 1, 2} give 0.
int subwooferCrossoverChoice(const ProjectState& live, bool includedOnly) {
  bool small1 = false, small2 = false;
  for (int i = 0; i < loudspeakerCount(live); ++i) {
    const int group = copyGroupOf(live.measurement, i);
    // A copy takes its source's size, so its own stored size must not count here.
    if (group >= 0 && live.measurement.ch_cp_src[group] != i) continue;
    if (includedOnly && !hasBit(live.main.spk_include, i)) continue;
    small1 = small1 || live.dsp.spk_size[i] == sizeSmall1;
    small2 = small2 || live.dsp.spk_size[i] == sizeSmall2;
  }
  if (small1 == small2) return 0;
  return small1 ? 1 : 2;
}

CalXover calCrossoverFor(const DspCrossover& crossover) {
  struct KindOrder {
    int32_t kind, order;
  };
  static constexpr KindOrder byCode[] = {{1, 2}, {1, 3}, {1, 4}, {2, 2}, {2, 4}};
  // This test must come before the lookup, since codes count from 1 and the table from 0: code 4
  // reads entry 3, which is kind 2, order 2.
  if (crossover.order < 1 || crossover.order > 5) return CalXover{0, 2, 100.0f, 0, 0, 0, 0};
  const KindOrder& k = byCode[crossover.order - 1];
  return CalXover{k.kind,           k.order,         crossover.f_Hz, crossover.lp_inv, crossover.f_overlap,
                  crossover.lp_off, crossover.hp_off};
}

// `channel` indexes the mixer arrays unchecked, so the caller must pass a valid one. Cells from
// cellCount on keep their initial value.
CalOutputParams calOutputParams(const ProjectState& live, int channel, int subChoice, int cellCount) {
  const DspParams& dsp = live.dsp;
  CalOutputParams out{};
  out.polarity = dsp.polarity[channel];
  out.gain_dB = dsp.gain_trim[channel];
  out.delay_ms = dsp.delay_trim[channel];
  out.subsonic_Hz = dsp.bass_hp_Hz;
  out.eq_gain_dB = dsp.apply_eq_gain;
  // Stays in force for a large loudspeaker, which matches neither small size below.
  out.crossover = CalXover{0, 2, 100.0f, 0, 0, 0, 0};
  if (hasBit(live.measurement.subs, channel)) {
    out.crossover = calCrossoverFor(*subwooferCrossover(dsp, subChoice));
    // The level is the difference between the two overheads: 10 dB in the mixer and 4 dB in the
    // measurement give 6 dB.
    out.level_dB = dsp.sub_overhead_dB - live.measurement.sub_overhead_dB;
  } else {
    const int32_t size = effectiveSize(live, channel);
    if (size == sizeSmall1) out.crossover = calCrossoverFor(dsp.cross_over_1);
    if (size == sizeSmall2) out.crossover = calCrossoverFor(dsp.cross_over_2);
  }

  const int mixerCells = std::clamp(static_cast<int>(dsp.neq), 0, static_cast<int>(DSP_MAX_EQ_CELLS));
  cellCount = std::clamp(cellCount, 0, static_cast<int>(CAL_MAX_EQ));
  // With neq 8 and cellCount 10, cells 0 to 7 come from the mixer, and 8 and 9 are tone cells.
  for (int j = 0; j < cellCount; ++j)
    out.cells[j] = j < mixerCells ? dsp.eq_cells[channel][j] : toneCell(dsp, j);
  return out;
}

int clampCalOutputParams(CalOutputParams& params, int channel, int cellCount) {
  Clamp clamp(channel);
  // Any non-zero polarity counts as inverted, so -1 becomes 1 and not 0.
  clamp.integer(params.polarity, 0, 1, params.polarity != 0 ? 1 : 0, "polarity");
  // The lower bound is minus infinity, so a muted channel's very low gain passes unchanged.
  clamp.real(params.gain_dB, -INFINITY, 20.0f, 0.0f, "gain trim (dB)");
  clamp.real(params.delay_ms, -50.0f, 50.0f, 0.0f, "delay (ms)");
  clamp.real(params.crossover.f_Hz, 20.0f, 24000.0f, 100.0f, "crossover frequency (Hz)");
  cellCount = std::clamp(cellCount, 0, static_cast<int>(CAL_MAX_EQ));
  for (int j = 0; j < cellCount; ++j) {
    EqCell& cell = params.cells[j];
    clamp.integer(cell.type, 0, CAL_EQ_TYPE_MAX, 0, "type", j);
    clamp.real(cell.freq, 20.0f, 24000.0f, 1000.0f, "frequency (Hz)", j);
    clamp.real(cell.gain, -20.0f, 20.0f, 0.0f, "gain (dB)", j);
    clamp.real(cell.qfct, 0.1f, 100.0f, 1.0f, "Q", j);
  }
  return clamp.changes();
}
