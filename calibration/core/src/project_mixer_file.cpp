// The mixer sections of a measurement project: "mixer" and "bmgt" with the
// current DspParams of the main configuration, and "preset_1" to
// "preset_10" with the ten presets. Each function below is the key table
// of one section. Channels run over the project's loudspeakers, cells over
// the cells in use; both count from 1 in the keys.

#include <algorithm>
#include <limits>

#include "dsp_params_keys.h"
#include "ini_walk.h"
#include "numbers.h"
#include "project_file.h"

namespace projectfile {

namespace {

constexpr double kSubsonicMaxHz = 100.0;

// "neq": missing gives 10, fewer than 10 give 10; more than fit the record
// refuse the file.
template <class Io, class Int>
void cellCountKey(Io& io, Int& neq) {
  int32_t count = neq;
  io.value("neq", count, kFewestCellsInUse);
  if constexpr (Io::reading) {
    if (count > kMostCellsInUse)
      io.refuse("The key \"mixer:neq\" must be at most 20.");
    else
      neq = cellsInUse(count);
  }
}

// "bass_hp" (on or off) and "bass_hp_Hz" (whole Hz). A file without the
// frequency, or with a negative one, has the switch decide: on gives 35 Hz,
// off gives 0 (filter off); without a usable switch the reading fails.
template <class Io, class Real>
void subsonicKeys(Io& io, Real& hz) {
  int32_t on = hz > 0.0f ? 1 : 0;
  const bool hasSwitch = io.kept("bass_hp", on);
  io.written("bass_hp_Hz", roundedToInt(hz));
  // A frequency above the slider's end is held to it; a negative one leaves
  // the decision to the switch.
  float read = -1.0f;
  io.extra("bass_hp_Hz", read, within(-std::numeric_limits<double>::infinity(), kSubsonicMaxHz));
  if constexpr (Io::reading) {
    if (read >= 0.0f)
      hz = read;
    else if (hasSwitch && on >= 0)
      hz = on > 0 ? 35.0f : 0.0f;
    else
      io.fail("bass_hp_Hz", "is missing");
  }
}

// A required key that is missing ends the channel runs and the cells.
template <class Io, class Params>
void mixerSection(Io& io, Params& d, int speakerCount) {
  const auto channels = [&] { return io.entries(speakerCount, DSP_MAX_CHANNELS); };
  const auto cells = [&] { return io.entries(d.neq, kMostCellsInUse); };
  io.section("mixer");
  io.value("apply_trim", d.apply_trim, 0, kSwitch);
  io.value("apply_eq", d.apply_eq, 0, kSwitch);
  io.value("apply_tc", d.apply_tc, 0, kSwitch);
  io.value("ch2_uses_ch1_del", d.ch2_uses_ch1_del, 0, kSwitch);
  cellCountKey(io, d.neq);
  for (int c = 0; c < channels(); ++c) io.written(Text("gain_trim_bypass_ch%d", c + 1), 0);
  for (int c = 0; c < channels(); ++c)
    io.required(Text("gain_trim_ch%d", c + 1), d.gain_trim[c], kGainTrimDb);
  for (int c = 0; c < channels(); ++c) io.written(Text("delay_trim_bypass_ch%d", c + 1), 0);
  for (int c = 0; c < channels(); ++c)
    io.required(Text("delay_trim_ch%d", c + 1), d.delay_trim[c], kDelayTrimMs);
  for (int c = 0; c < channels(); ++c) io.written(Text("polarity_bypass_ch%d", c + 1), 0);
  for (int c = 0; c < channels(); ++c) io.unmarked(Text("polarity_ch%d", c + 1), d.polarity[c], 0, kSwitch);
  // Link groups are rebuilt from the cells after loading; the key only
  // tells a reader of the file.
  for (int k = 0; k < cells(); ++k)
    for (int c = 0; c < channels(); ++c) io.written(Text("groups_ch%d_eq%d", c + 1, k + 1), d.eq_grps[c][k]);
  for (int c = 0; c < channels(); ++c)
    for (int k = 0; k < cells(); ++k) {
      auto& cell = d.eq_cells[c][k];
      io.written(Text("bypass_ch%d_eq%d", c + 1, k + 1), 0);
      // A cell without a type, or of a type the library does not have, is
      // off, and its other keys are not read.
      if (!io.unmarked(Text("type_ch%d_eq%d", c + 1, k + 1), cell.type, 0, kEqType)) {
        if constexpr (Io::reading) cell = EqCell{0, 2000.0f, 0.0f, 1.0f};
        continue;
      }
      io.required(Text("freq_ch%d_eq%d", c + 1, k + 1), cell.freq, cellValue(cell, kEqFrequencyHz));
      io.required(Text("gain_ch%d_eq%d", c + 1, k + 1), cell.gain, cellValue(cell, kEqGainDb));
      io.required(Text("qfct_ch%d_eq%d", c + 1, k + 1), cell.qfct, cellValue(cell, kEqQ));
    }
  io.value("bass_freq", d.bass_freq, 100.0f, kBassShelfHz);
  io.value("bass_gain", d.bass_gain, 0.0f, kShelfGainDb);
  io.value("treble_freq", d.treble_freq, 6000.0f, kTrebleShelfHz);
  io.value("treble_gain", d.treble_gain, 0.0f, kShelfGainDb);
  io.value("apply_eq_gain", d.apply_eq_gain, 0.0f, kEqOnGainDb);
}

template <class Io, class Params>
void bmgtSection(Io& io, Params& d, int speakerCount) {
  io.section("bmgt");
  io.value("apply_bm", d.apply_bm, 0, kSwitch);
  for (int c = 0; c < io.entries(speakerCount, DSP_MAX_CHANNELS); ++c)
    io.required(Text("spk_size_ch%d", c + 1), d.spk_size[c], kSpeakerSize);
  io.value("limiter", d.limiter, 2, oneOf(0, 2));
  crossoverKeys(io, 1, d.cross_over_1, Reading::Defaults);
  crossoverKeys(io, 2, d.cross_over_2, Reading::Defaults);
  io.required("bass_gain_dB", d.bass_gain_dB, kBassGainDb);
  io.unmarked("ignore_sub", d.ignore_subs, 0, kSwitch);
  subsonicKeys(io, d.bass_hp_Hz);
  // Missing gives a value above 100, the mark of none: the caller takes the
  // measured one.
  io.value("sub_overhead_dB", d.sub_overhead_dB, 1000.0f,
           withinOrMarkAbove(kSubOverheadDb.lowest, kSubOverheadDb.highest, 100.0));
}

// A preset has no "neq", "limiter" or "ignore_sub": the reader starts from
// a copy of the current record, which gives them, and the link groups
// unless "grps" keys (never written) are there. Nearly every key is
// required; the channel runs and the cells stop at the first missing one.
template <class Io, class Params>
void presetSection(Io& io, int number, Params& d, int speakerCount, int cellCount) {
  const auto channels = [&] { return io.entries(speakerCount, DSP_MAX_CHANNELS); };
  const auto cells = [&] { return io.entries(cellCount, kMostCellsInUse); };
  io.section(Text("preset_%d", number));
  io.required("apply_trim", d.apply_trim, kSwitch);
  io.required("apply_eq", d.apply_eq, kSwitch);
  io.required("apply_tc", d.apply_tc, kSwitch);
  io.required("ch2_uses_ch1_del", d.ch2_uses_ch1_del, kSwitch);
  for (int c = 0; c < channels(); ++c)
    io.required(Text("gain_trim_ch%d", c + 1), d.gain_trim[c], kGainTrimDb);
  for (int c = 0; c < channels(); ++c)
    io.required(Text("delay_trim_ch%d", c + 1), d.delay_trim[c], kDelayTrimMs);
  for (int c = 0; c < channels(); ++c) io.required(Text("polarity_ch%d", c + 1), d.polarity[c], kSwitch);
  for (int c = 0; c < channels(); ++c)
    for (int k = 0; k < cells(); ++k) {
      auto& cell = d.eq_cells[c][k];
      io.extra(Text("grps_ch%d_eq%d", c + 1, k + 1), d.eq_grps[c][k]);
      io.value(Text("type_ch%d_eq%d", c + 1, k + 1), cell.type, 0, kEqType);
      io.value(Text("freq_ch%d_eq%d", c + 1, k + 1), cell.freq, 2000.0f, cellValue(cell, kEqFrequencyHz));
      io.value(Text("gain_ch%d_eq%d", c + 1, k + 1), cell.gain, 0.0f, cellValue(cell, kEqGainDb));
      io.value(Text("qfct_ch%d_eq%d", c + 1, k + 1), cell.qfct, 1.0f, cellValue(cell, kEqQ));
    }
  io.required("bass_freq", d.bass_freq, kBassShelfHz);
  io.required("bass_gain", d.bass_gain, kShelfGainDb);
  io.required("treble_freq", d.treble_freq, kTrebleShelfHz);
  io.required("treble_gain", d.treble_gain, kShelfGainDb);
  io.required("apply_eq_gain", d.apply_eq_gain, kEqOnGainDb);
  io.required("apply_bm", d.apply_bm, kSwitch);
  for (int c = 0; c < channels(); ++c) io.required(Text("spk_size_ch%d", c + 1), d.spk_size[c], kSpeakerSize);
  crossoverKeys(io, 1, d.cross_over_1, Reading::Required);
  crossoverKeys(io, 2, d.cross_over_2, Reading::Required);
  io.required("bass_gain_dB", d.bass_gain_dB, kBassGainDb);
  io.written("bass_hp_Hz", roundedToInt(d.bass_hp_Hz));
  io.required("sub_overhead_dB", d.sub_overhead_dB, kSubOverheadDb);
  clarityBandKeys(io, d, Reading::Required);
  io.required("clarity_tuning", d.clarity_tuning, kSwitch);
  upmixKeys(io, d, Reading::Required);
  io.required("gain_dB", d.gain_dB, kHeadphoneGainDb);
  for (int c = 0; c < channels(); ++c)
    io.required(Text("spk_gain_%d", c + 1), d.spk_gain[c], kSpeakerHeadphoneGainDb);
  io.required("spk_L", d.spk_L);
  io.required("spk_R", d.spk_R);
  io.required("hp_immersive_on_gain", d.hp_immersive_on_gain, kHeadphoneGainDb);
  io.written("clarity_td", 1);
}

}  // namespace

}  // namespace projectfile

int writeProjectMixer(const ProjectState& state, FILE* file) {
  projectfile::IniWriter writer;
  projectfile::mixerSection(writer, state.dsp, state.measurement.nchan_spk);
  projectfile::bmgtSection(writer, state.dsp, state.measurement.nchan_spk);
  return writer.dump(file);
}

int readProjectMixer(const char* path, ProjectState& state, ProjectReadNotes* notes) {
  return readProjectMixer(readProjectFile(path), state, notes);
}

int readProjectMixer(const ProjectFile& file, ProjectState& state, ProjectReadNotes* notes) {
  projectfile::IniReader reader(file);
  if (reader.loaded()) {
    DspParams& d = state.dsp;
    projectfile::mixerSection(reader, d, state.measurement.nchan_spk);
    projectfile::bmgtSection(reader, d, state.measurement.nchan_spk);
    if (d.sub_overhead_dB > 100.0f) d.sub_overhead_dB = state.measurement.sub_overhead_dB;
  }
  if (notes) *notes = reader.notes();
  return reader.loaded() && !reader.failed() ? 0 : 1;
}

int writeProjectPresets(const ProjectState& state, FILE* file) {
  for (int n = 0; n < PROJECT_PRESETS; ++n) {
    projectfile::IniWriter writer;
    projectfile::presetSection(writer, n + 1, state.presets[n], state.measurement.nchan_spk, state.dsp.neq);
    if (const int result = writer.dump(file)) return result;
  }
  return 0;
}

int readProjectPresets(const char* path, ProjectState& state, ProjectReadNotes* notes) {
  return readProjectPresets(readProjectFile(path), state, notes);
}

int readProjectPresets(const ProjectFile& file, ProjectState& state, ProjectReadNotes* notes) {
  projectfile::IniReader reader(file);
  int complete = 0;
  for (; complete < PROJECT_PRESETS; ++complete) {
    // An incomplete preset is reset: what was replaced in it does not count.
    const size_t replacedBefore = reader.notes().replaced.size();
    state.presets[complete] = state.dsp;
    projectfile::presetSection(reader, complete + 1, state.presets[complete], state.measurement.nchan_spk,
                               state.dsp.neq);
    if (reader.failed()) {
      reader.keepReplacedNotes(replacedBefore);
      break;
    }
  }
  if (notes) *notes = reader.notes();
  return complete;
}
