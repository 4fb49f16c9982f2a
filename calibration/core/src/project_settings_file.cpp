// The settings sections "format" to "noise" of a measurement project. Each
// function below is the key table of one section: the writer writes its
// keys in this order, the reader reads them with the rules given here.
// Keys count loudspeakers, microphone positions and presets from 1.

#include <algorithm>
#include <cstdint>

#include "decay_curves.h"
#include "distortion_curves.h"
#include "dsp_params_keys.h"
#include "ini_walk.h"
#include "project_file.h"
#include "project_fitting.h"

namespace projectfile {

namespace {

constexpr uint64_t kAllBits = ~uint64_t{0};

// A selection of one of the `count` entries of the project (loudspeakers,
// positions, rooms), or of a list of fixed length; the first when there are
// none.
constexpr Limits selectionOf(int32_t count) { return oneOf(0, std::max(count, 1) - 1.0); }
// The same for a required key: the first entry.
constexpr Limits requiredSelectionOf(int32_t count) { return oneOf(0, std::max(count, 1) - 1.0, 0); }
// Any mask of positions; in place of no number, the first position.
constexpr Limits kPositionMask = {0.0, kAnyValue.highest, Outside::replacedByFallback, 1.0};
// A position, or the mean of the positions after the last one.
constexpr Limits positionOrMean(int32_t positions) { return oneOf(0, std::max(positions, 0)); }

// A legend's position flags.
constexpr Limits kLegend = oneOf(0, 63);

// Two keys that bound a range: both are read as they stand, then held as
// one pair (fitRange).
template <class Io, class Real>
void rangeKeys(Io& io, const char* lowerKey, Real& lower, const char* upperKey, Real& upper,
               const Range& range) {
  io.value(lowerKey, lower, range.lowerDefault);
  io.value(upperKey, upper, range.upperDefault);
  io.range(lowerKey, lower, upperKey, upper, range);
}

// A frequency range of the Tuning page: a lower end from 20 Hz to 8 kHz,
// an upper end from 100 Hz to 24 kHz.
constexpr Range kFrequencyRange = {within(20.0, 8000.0), within(100.0, 24000.0), 20.0f, 24000.0f};

// A time window as its two-thumb slider sets it: a start from `earliest`
// to 300 ms, a stop from 1 ms after `earliest`, both within `longest` ms.
constexpr Range windowOf(double earliest, double longest, float startDefault, float stopDefault) {
  return {within(earliest, std::min(300.0, longest)), within(earliest + 1.0, longest), startDefault,
          stopDefault};
}
// The earliest start of the analysis windows. The large-offset window
// starts at the responses' origin, which only the calibration library
// knows: its reader takes starts from -1000 ms.
constexpr double kEarliestMs = -20.0, kEarliestLargeOffsetMs = -1000.0;

// The longest impulse response of the project within the Tuning page's
// range (a value beyond it refuses the opening later).
float longestResponseMs(const MainSettings& main) {
  const float longest = main.ir_len_max_ms;
  if (!(longest <= kIrLengthMaxMaxMs)) return kIrLengthMaxMaxMs;
  return std::max(longest, kIrLengthMaxMinMs);
}

// The analysis window of "main" and of "timedomain", by default from 0 ms
// to `stopDefault` within the longest response.
Range analysisWindow(const MainSettings& main, float stopDefault) {
  const float longest = longestResponseMs(main);
  return windowOf(kEarliestMs, longest, 0.0f, std::min(stopDefault, longest));
}

// The distortion and waterfall views' direct-sound windows, of at most
// 200 ms.
Range directSoundWindow(const MainSettings& main, float stopDefault) {
  return windowOf(kEarliestMs, std::min(200.0f, longestResponseMs(main)), 0.0f, stopDefault);
}

template <class Io, class State>
void formatSection(Io& io, State& s) {
  auto& f = s.format;
  io.section("format");
  io.required("software_type", f.software_type);
  io.required("software_fileversion", f.software_fileversion);
  io.required("voq_speaker_fmt", f.speaker_format.speaker_fmt);
  io.value("voq_sub_map", f.speaker_format.sub_map, 0u);
  io.value("voq_multi_room", f.speaker_format.multi_room, 0);
  io.value("voq_fl_map", f.speaker_format.fl_map, 0u);
  io.value("voq_fr_map", f.speaker_format.fr_map, 0u);
  io.value("voq_fc_map", f.speaker_format.fc_map, 0u);
  io.value("voq_rl_map", f.speaker_format.rl_map, 0u);
  io.value("voq_rr_map", f.speaker_format.rr_map, 0u);
  // The subwoofer switch is not stored: it follows the subwoofer map.
  if constexpr (Io::reading) f.speaker_format.sub = f.speaker_format.sub_map != 0 ? 1 : 0;
}

template <class Io, class State>
void guiSection(Io& io, State& s) {
  io.section("gui");
  io.value("selected_tab_1", s.gui.selected_tab_1, 0, oneOf(0, 4));
  io.value("selected_tab_2", s.gui.selected_tab_2, 0, oneOf(0, 5));
  io.value("selected_tab_3", s.gui.selected_tab_3, 0, oneOf(0, 5));
  io.value("eq_pane_minimized", s.gui.eq_pane_minimized, 0, kSwitch);
}

// A required key that is missing skips the families counted by the file
// (loudspeakers, microphone positions, rooms) that follow it.
template <class Io, class State>
void measurementSection(Io& io, State& s) {
  auto& m = s.measurement;
  const auto speakers = [&] { return io.entries(m.nchan_spk, PROJECT_MAX_SPEAKERS); };
  const auto mics = [&] { return io.entries(m.nchan_mic, PROJECT_MAX_MICS); };
  io.section("measurement");
  io.value("input_offset", m.input_offset, 0, within(0, 128));
  io.value("measurement_wav", m.measurement_wav, 0, kSwitch);
  io.value("mic_pos_preset", m.mic_pos_preset, 0, oneOf(0, 6));
  io.count("nchan_mic", m.nchan_mic, PROJECT_MAX_MICS);
  io.count("nchan_spk", m.nchan_spk, PROJECT_MAX_SPEAKERS);
  // Stops at the first missing entry. An output the project's box does not
  // have would send a loudspeaker's settings nowhere, or to another's
  // output.
  const int32_t outputs = outputsOfProgramType(s.format.software_type);
  for (int i = 0; i < speakers(); ++i)
    io.required(Text("chmap_spk_%d", i + 1), m.chmap_spk[i], refusedOutside(0, outputs - 1));
  for (int i = 0; i < speakers(); ++i)
    io.value(Text("low_cut_spk_Hz_%d", i + 1), m.low_cut_spk_Hz[i], 0.0f, within(0.0, 4000.0));
  for (int i = 0; i < speakers(); ++i)
    io.value(Text("gain_spk_dB_%d", i + 1), m.gain_spk_dB[i], 0.0f, within(-30.0, 10.0));
  io.value("gain_mic_idx", m.gain_mic_idx, 0, selectionOf(m.nchan_mic));
  for (int i = 0; i < mics(); ++i)
    io.value(Text("gain_mic_dB_%d", i + 1), m.gain_mic_dB[i], 0.0f, within(-6.0, 6.0));
  io.value("gain_out_dB", m.gain_out_dB, 0.0f, within(-60.0, 0.0));
  io.value("gain_sweep_dB", m.gain_sweep_dB, 0.0f, within(-40.0, 6.0));
  io.required("subs", m.subs, bitsOfEntries(m.nchan_spk));
  for (int i = 0; i < PROJECT_CHANNEL_COPIES; ++i)
    io.value(Text("ch_cp_src_%d", i + 1), m.ch_cp_src[i], 0, selectionOf(m.nchan_spk));
  for (int i = 0; i < PROJECT_CHANNEL_COPIES; ++i)
    io.value(Text("ch_cp_%d", i + 1), m.ch_cp[i], uint64_t{0}, bitsOfEntries(m.nchan_spk));
  io.required("sweep_len_s", m.sweep_len_s);
  io.value("sweep_pad_s", m.sweep_pad_s, 1.0f);
  io.value("wait", m.wait, 0.0f, within(0.0, 10.0));
  // Older files kept the level of the first position as an offset.
  float splOffset = m.spl_calibrator - m.mic_calibrator[0] - 6.0f;
  io.value("spl_offset", splOffset, 0.0f);
  io.value("spl_calibrator", m.spl_calibrator, 94.0f, within(90.0, 110.0));
  for (int i = 0; i < mics(); ++i) io.value(Text("mic_calibrator_%d", i + 1), m.mic_calibrator[i], -120.0f);
  if constexpr (Io::reading)
    if (m.mic_calibrator[0] < -30.0f && splOffset > 20.0f)
      m.mic_calibrator[0] = m.spl_calibrator - 6.0f - splOffset;
  io.value("mic_cal_on", m.mic_cal_on, 0, kSwitch);
  io.value("mic_cal_loaded", m.mic_cal_loaded, 0, kSwitch);
  for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j)
    io.value(Text("mic_cal_Hz_%d", j + 1), m.mic_cal_Hz[j], 0.0f);
  for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j)
    io.value(Text("mic_cal_dB_%d", j + 1), m.mic_cal_dB[j], 0.0f);
  io.value("wait_test_sweep", m.wait_test_sweep, 0.0f, within(0.0, 10.0));
  for (int i = 0; i < mics(); ++i) io.name(Text("names_mic_%d", i + 1), m.names_mic[i]);
  for (int i = 0; i < speakers(); ++i) io.name(Text("names_spk_%d", i + 1), m.names_spk[i]);
  io.required("sfreq_Hz", m.sfreq_Hz);
  io.written("bypass_trim", 1);
  io.written("bypass_eq", 1);
  io.written("bypass_bm", 1);
  io.choice("spk_test_sweep", m.spk_test_sweep, requiredSelectionOf(m.nchan_spk));
  // One microphone, one at each position, or 2, 4, 6 or 8 microphones: the
  // list offers no other count.
  if (io.value("mic_each_position", m.mic_each_position, 0, oneOf(0, 8)) && m.mic_each_position % 2 == 1 &&
      m.mic_each_position > 1)
    io.replace("mic_each_position", m.mic_each_position, 0);
  io.value("spk_each_position", m.spk_each_position, 1, oneOf(0, 2));
  // The Measurement page's -20 to 20 dB, or above 96 the mark that none was
  // in force.
  io.value("sub_overhead_dB", m.sub_overhead_dB, 0.0f,
           withinOrMarkAbove(kSubOverheadDb.lowest, kSubOverheadDb.highest, 96.0));
  io.count("nrooms", m.nrooms, PROJECT_MAX_ROOMS, 0);
  io.value("room", m.room, 0, selectionOf(m.nrooms));
  for (int i = 0; i < io.entries(m.nrooms, PROJECT_MAX_ROOMS); ++i)
    io.value(Text("rooms_%d", i + 1), m.rooms[i], kAllBits);
  io.value("time_drift_correction", m.time_drift_correction, 0, kSwitch);
  for (int i = 0; i < mics(); ++i) io.value(Text("time_drift_err_%d", i + 1), m.time_drift_err[i], 0.0f);
  for (int i = 0; i < mics(); ++i) io.value(Text("time_drift_ppm_%d", i + 1), m.time_drift_ppm[i], 0.0f);
  for (int i = 0; i < mics(); ++i) io.value(Text("time_drift_ms_%d", i + 1), m.time_drift_ms[i], 0.0f);
}

// The analysis window of "main" and "timedomain", with the offset and
// length keys of older files: a start comes from the offset key when its
// own key is missing, a stop from start plus length. Without either, the
// window is the default pair; else it is held as a range, and the notes
// name the keys it came from.
template <class Io, class Real>
void windowKeys(Io& io, Real& start, Real& stop, const Range& window) {
  const bool hasStart = io.kept("ir_start_ms", start);
  const bool hasStop = io.kept("ir_stop_ms", stop);
  float offset = start;
  float length = stop - start;
  const bool hasOffset = io.kept("ir_offset_ms", offset);
  const bool hasLength = io.kept("ir_len_ms", length);
  const char* startKey = "ir_start_ms";
  const char* stopKey = "ir_stop_ms";
  if constexpr (Io::reading) {
    const bool startRead = hasStart || hasOffset;
    if (!hasStart && hasOffset) {
      start = offset;
      startKey = "ir_offset_ms";
    }
    const bool stopRead = hasStop || (hasLength && startRead);
    if (!hasStop && stopRead) {
      stop = start + length;
      stopKey = "ir_len_ms";
    }
    if (!startRead || !stopRead) {
      start = window.lowerDefault;
      stop = window.upperDefault;
    }
  }
  io.range(startKey, start, stopKey, stop, window);
}

// The loudspeaker link entries are read only when the required keys before
// them were all there; names missing from the file get numbered defaults.
template <class Io, class State>
void mainSection(Io& io, State& s) {
  auto& m = s.main;
  const int32_t loudspeakers = s.measurement.nchan_spk, positions = s.measurement.nchan_mic;
  io.section("main");
  // A selection that includes more (the group "All") stays.
  io.choice("spk_include", m.spk_include, someOfEntries(loudspeakers));
  io.choice("mic_include", m.mic_include, someOfEntries(positions));
  io.value("apply_bm_xo", m.apply_bm_xo, 0, kSwitch);
  io.value("spk_select", m.spk_select, 0, selectionOf(loudspeakers));
  // A cell of those the mixer record has in use, or -1 for none: the
  // reader counts them from the file's mixer section, which it reads later.
  const int32_t cells = cellsInUse(io.other("mixer", "neq", s.dsp.neq, kFewestCellsInUse));
  io.value("eq_select", m.eq_select, -1, oneOf(-1, cells - 1.0));
  if constexpr (Io::reading) m.eq_edit = 0;
  io.value("ir_len_max_ms", m.ir_len_max_ms, 600.0f);
  windowKeys(io, m.ir_start_ms, m.ir_stop_ms, analysisWindow(m, 600.0f));
  rangeKeys(io, "f_min_Hz", m.f_min_Hz, "f_max_Hz", m.f_max_Hz, kFrequencyRange);
  io.value("max_dB", m.max_dB, 0.0f, within(-40.0, 20.0));
  io.value("range_dB", m.range_dB, 30.0f, within(10.0, 50.0));
  io.value("normalize_dB", m.normalize_dB, 0.0f, within(-10.0, 30.0));
  // The six smoothings, from "1 Oct" to "Max Res"; "1/3 Oct" in place of
  // another.
  io.choice("smoothing", m.smoothing, oneOf(0, 5, 1));
  io.value("spl", m.spl, 0, kSwitch);
  io.value("lock", m.lock, 0, kSwitch);
  io.written("apply_trim", s.dsp.apply_trim);
  io.written("apply_eq", s.dsp.apply_eq);
  io.written("apply_bm", s.dsp.apply_bm);
  io.written("apply_tc", s.dsp.apply_tc);
  // No link, a link set, or the on/off and solo modes.
  io.value("spk_auto_link_on", m.spk_auto_link_on, 0, oneOf(0, 12));
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    // A loudspeaker's link group: 0 none, or the group's number, of at most
    // as many groups as a record has loudspeakers (a number names a group;
    // it stays when the loudspeakers become fewer).
    for (int i = 0; i < io.entries(s.measurement.nchan_spk, PROJECT_MAX_SPEAKERS); ++i)
      io.value(Text("spk_auto_link_%d_%d", k + 1, i + 1), m.spk_auto_link[k][i], 0,
               oneOf(0, PROJECT_MAX_SPEAKERS));
    io.value(Text("spk_auto_link_show_%d", k + 1), m.spk_auto_link_show[k], k < 3 ? 1 : 0, kSwitch);
    io.name(Text("spk_auto_link_name_%d", k + 1), m.spk_auto_link_name[k], Text("Link Channels %d", k + 1));
  }
  for (int k = 0; k < PROJECT_GROUPS; ++k) {
    io.value(Text("spk_group_on_%d", k + 1), m.spk_group_on[k], 0, kSwitch);
    io.name(Text("spk_group_name_%d", k + 1), m.spk_group_name[k], Text("Group %d", k + 1));
    io.value(Text("spk_group_%d", k + 1), m.spk_group[k], uint64_t{3});
  }
  for (int k = 0; k < PROJECT_GROUPS; ++k) {
    io.value(Text("mic_group_on_%d", k + 1), m.mic_group_on[k], 0, kSwitch);
    io.name(Text("mic_group_name_%d", k + 1), m.mic_group_name[k], Text("Group %d", k + 1));
    io.value(Text("mic_group_%d", k + 1), m.mic_group[k], uint64_t{3});
  }
  io.value("preset", m.preset, -1);
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    io.value(Text("preset_on_%d", k + 1), m.preset_on[k], k < 2 ? 1 : 0, kSwitch);
    io.name(Text("preset_name_%d", k + 1), m.preset_name[k], Text("Preset %d", k + 1));
  }
  for (int k = 0; k < PROJECT_SELECTIONS; ++k) {
    io.value(Text("gui_preset_on_%d", k + 1), m.gui_preset_on[k], 0, kSwitch);
    io.name(Text("gui_preset_name_%d", k + 1), m.gui_preset_name[k], Text("Selection %d", k + 1));
    io.value(Text("gui_preset_spk_groups_%d", k + 1), m.gui_preset_spk_groups[k], uint64_t{0});
    io.value(Text("gui_preset_mic_group_%d", k + 1), m.gui_preset_mic_group[k], 0,
             selectionOf(PROJECT_GROUPS));
    io.value(Text("gui_preset_mean_%d", k + 1), m.gui_preset_mean[k], 0, kSwitch);
    // A reference position, or -1 for none.
    io.value(Text("gui_preset_ref_%d", k + 1), m.gui_preset_ref[k], 0, oneOf(-1, positions - 1.0));
  }
}

template <class Io, class State>
void overviewSection(Io& io, State& s) {
  auto& o = s.overview;
  io.section("overview");
  // A position, or their mean after the last one.
  io.choice("mic", o.mic, oneOf(0, std::max(s.measurement.nchan_mic, 0), 0));
  io.boolean("mean", o.mean);
  io.value("mean_type", o.mean_type, 0, oneOf(0, 5));
  io.boolean("phantom", o.phantom);
  io.value("eq_show", o.eq_show, 1, kSwitch);
  io.value("legend", o.legend, 20, kLegend);
  io.written("eq", s.main.spk_select);
  io.written("delay_ir_len_ms", 3.0f);
}

template <class Io, class State>
void detailSection(Io& io, State& s) {
  auto& d = s.detail;
  io.section("detail");
  io.written("spk_plot", s.main.spk_select);
  io.choice("mic_plot", d.mic_plot, kPositionMask);
  io.boolean("mic_mean_plot", d.mic_mean_plot);
  io.written("spk_mean_plot", 0);
  io.written("spk_mean_mic", 0);
  io.written("mean_type", 0);
  io.choice("eq_plot", d.eq_plot, kSwitch);
  io.value("legend", d.legend, 20, kLegend);
}

template <class Io, class State>
void distortionSection(Io& io, State& s) {
  auto& d = s.distortion;
  io.section("distortion");
  io.value("mic", d.mic, 0, selectionOf(s.measurement.nchan_mic));
  io.value("spk", d.spk, 0, selectionOf(s.measurement.nchan_spk));
  rangeKeys(io, "ds_start_ms", d.ds_start_ms, "ds_stop_ms", d.ds_stop_ms, directSoundWindow(s.main, 6.0f));
  io.value("ds_y_range_dB", d.ds_y_range_dB, -6.0f, within(-100.0, 6.0));
  rangeKeys(io, "f_min_Hz", d.f_min_Hz, "f_max_Hz", d.f_max_Hz, kFrequencyRange);
  io.value("max_dB", d.max_dB, 2.0f, within(-80.0, 40.0));
  io.value("range_dB", d.range_dB, 80.0f, within(10.0, 120.0));
  io.value("normalize", d.normalize, 0, kSwitch);
  io.value("type", d.type, 0, oneOf(0, DISTORTION_TYPES - 1));
  io.value("n_harmonics", d.n_harmonics, 2, within(1, DISTORTION_HARMONICS_MAX));
  io.value("legend", d.legend, 20, kLegend);
}

template <class Io, class State>
void waterfallSection(Io& io, State& s) {
  auto& w = s.waterfall;
  io.section("waterfall");
  io.written("spk", s.main.spk_select);
  io.written("mean_type", 0);
  io.value("mic", w.mic, 0, positionOrMean(s.measurement.nchan_mic));
  io.value("eq", w.eq, 1, kSwitch);
  io.value("normalize", w.normalize, 0, kSwitch);
  rangeKeys(io, "ds_start_ms", w.ds_start_ms, "ds_stop_ms", w.ds_stop_ms, directSoundWindow(s.main, 3.0f));
  io.value("max_dB", w.max_dB, 2.0f, within(-80.0, 40.0));
  io.value("range_dB", w.range_dB, 50.0f, within(10.0, 80.0));
  io.value("range_idx", w.range_idx, 0, oneOf(0, DECAY_RANGES - 1));
  io.value("legend", w.legend, 20, kLegend);
  io.written("ds_offset_ms", w.ds_start_ms);
  io.written("ds_len_ms", w.ds_stop_ms - w.ds_start_ms);
}

template <class Io, class State>
void timeDomainSection(Io& io, State& s) {
  auto& t = s.time_domain;
  io.section("timedomain");
  io.choice("mic", t.mic, requiredSelectionOf(s.measurement.nchan_mic));
  windowKeys(io, t.ir_start_ms, t.ir_stop_ms, analysisWindow(s.main, 20.0f));
  io.written("ir_y_range", 1.0f);
  io.value("ir_y_range_dB", t.ir_y_range_dB, 0.0f, within(-100.0, 6.0));
  // Off, low, high or band pass.
  io.value("ir_filter", t.ir_filter, 0, oneOf(0, 3));
  io.value("ir_filter_Hz", t.ir_filter_Hz, 200.0f, within(20.0, 20000.0));
  io.value("ir_filter_oct", t.ir_filter_oct, 1.0f, within(0.2, 10.0));
  io.value("large_ir_offset", t.large_ir_offset, 0, kSwitch);
  rangeKeys(io, "ir_lio_start_ms", t.ir_lio_start_ms, "ir_lio_stop_ms", t.ir_lio_stop_ms,
            windowOf(kEarliestLargeOffsetMs, longestResponseMs(s.main), -500.0f, 10.0f));
  io.value("ir_lio_y_range_dB", t.ir_lio_y_range_dB, 0.0f, within(-100.0, 6.0));
  io.value("legend", t.legend, 20, kLegend);
}

template <class Io, class State>
void claritySection(Io& io, State& s) {
  auto& c = s.clarity;
  io.section("clarity");
  io.value("spk_include", c.spk_include, uint64_t{3});
  io.value("mic", c.mic, 0, positionOrMean(s.measurement.nchan_mic));
  io.value("band", c.band, 0, oneOf(0, DSP_CLARITY_BANDS - 1));
  io.value("sort", c.sort, 1, kSwitch);
  io.value("dB_lin", c.dB_lin, 1, kSwitch);
  const float longest = longestResponseMs(s.main);
  io.value("ir_stop_ms", c.ir_stop_ms, std::min(600.0f, longest), within(80.0, longest));
  io.value("ir_y_range_dB", c.ir_y_range_dB, -40.0f, within(-80.0, -10.0));
  clarityBandKeys(io, s.dsp, Reading::Defaults);
  io.value("legend", c.legend, 17, kLegend);
  io.value("clarity_tuning", s.dsp.clarity_tuning, 0, kSwitch);
}

template <class Io, class State>
void kestrovaSection(Io& io, State& s) {
  io.section("kestrova");
  upmixKeys(io, s.dsp, Reading::Defaults);
}

// One binaural subwoofer channel: "<prefix>_on" and its seven values.
template <class Io, class Int, class Real>
void binauralSubKeys(Io& io, const char* prefix, Int& on, Real& gainDb, Real& delayMs, Real& extDb, Real& hz,
                     Real& cThrDb, Real& cRatio, Real& lThrDb) {
  // The gains' sliders end at "Off", which stores -120 dB.
  io.value(Text("%s_on", prefix), on, 0, kSwitch);
  io.value(Text("%s_dB", prefix), gainDb, 0.0f, within(-120.0, 12.0));
  io.value(Text("%s_ms", prefix), delayMs, 0.0f, within(-400.0, 0.0));
  io.value(Text("%s_ext_dB", prefix), extDb, 0.0f, within(-120.0, 12.0));
  io.value(Text("%s_Hz", prefix), hz, 50.0f, within(20.0, 200.0));
  io.value(Text("%s_Cthr_dB", prefix), cThrDb, 0.0f, within(-80.0, 0.0));
  io.value(Text("%s_Cratio", prefix), cRatio, 3.0f, within(1.0, 9.0));
  io.value(Text("%s_Lthr_dB", prefix), lThrDb, 0.0f, within(-80.0, 0.0));
}

// The per-loudspeaker keys are read only when "type" and "gain_dB" were
// there.
template <class Io, class State>
void noiseSection(Io& io, State& s) {
  auto& n = s.noise;
  const auto speakers = [&] { return io.entries(s.measurement.nchan_spk, PROJECT_MAX_SPEAKERS); };
  io.section("noise");
  // One loudspeaker, headphones, or stereo playback (which the opening
  // turns into the first).
  io.value("mode", n.mode, 0, oneOf(0, 2));
  io.choice("type", n.type, oneOf(0, signalTypeCount - 1, signalTypePinkNoise));
  io.value("freq_Hz", n.freq_Hz, 1000.0f, within(20.0, 16000.0));
  io.value("bandwidth_oct", n.bandwidth_oct, 1.0f, within(0.0, 5.0));
  io.value("time_ms", n.time_ms, 400.0f, within(200.0, 5000.0));
  io.written("channel", 0);
  io.required("gain_dB", s.dsp.gain_dB, kHeadphoneGainDb);
  io.value("volume_dB", n.volume_dB, -20.0f, within(-80.0, 10.0));
  io.value("auralization_select", n.auralization_select, 0, oneOf(0, PROJECT_PRESETS - 1));
  // The Testing page's window, by default the analysis window.
  rangeKeys(io, "auralization_ir_start_ms", n.auralization_ir_start_ms, "auralization_ir_stop_ms",
            n.auralization_ir_stop_ms,
            windowOf(kEarliestMs, longestResponseMs(s.main), s.main.ir_start_ms, s.main.ir_stop_ms));
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    io.value(Text("auralization_on_%d", k + 1), n.auralization_on[k], k < 4 ? 1 : 0, kSwitch);
    io.name(Text("auralization_name_%d", k + 1), n.auralization_name[k], Text("Auralization %d", k + 1));
    io.value(Text("bin_LR_swap_%d", k + 1), n.bin_LR_swap[k], 0, kSwitch);
    io.value(Text("brir_%d", k + 1), n.brir[k], 0, kSwitch);
    for (int i = 0; i < speakers(); ++i)
      io.kept(Text("spk_azi_%d_%d", i + 1, k + 1), n.spk_azi[i][k], within(-180.0, 180.0));
    for (int i = 0; i < speakers(); ++i)
      io.kept(Text("spk_ele_%d_%d", i + 1, k + 1), n.spk_ele[i][k], within(-180.0, 180.0));
    io.value(Text("mic_L_%d", k + 1), n.mic_L[k], 0, selectionOf(s.measurement.nchan_mic));
    io.value(Text("mic_R_%d", k + 1), n.mic_R[k], 0, selectionOf(s.measurement.nchan_mic));
    io.value(Text("mic_R_delay_%d", k + 1), n.mic_R_delay[k], 0.0f, within(-10.0, 10.0));
    io.value(Text("mic_LR_dist_%d", k + 1), n.mic_LR_dist[k], 0.0f, within(0.0, 400.0));
    io.value(Text("tracking_range_deg_%d", k + 1), n.tracking_range_deg[k], 30.0f, within(0.0, 180.0));
    io.value(Text("tracking_tuning_%d", k + 1), n.tracking_tuning[k], 1.0f, within(0.0, 1.0));
  }
  io.value("brir_nrm", n.brir_nrm, 0, kSwitch);
  for (int i = 0; i < speakers(); ++i)
    io.value(Text("spk_gain_%d", i + 1), s.dsp.spk_gain[i], 0.0f, kSpeakerHeadphoneGainDb);
  io.written("mic", 0);
  io.value("spk_select", n.spk_select, 0, selectionOf(s.measurement.nchan_spk));
  io.value("spk_L", s.dsp.spk_L, uint64_t{1});
  io.value("spk_R", s.dsp.spk_R, uint64_t{2});
  io.value("reference", n.reference, 0, kSwitch);
  io.value("reference_gain_dB", n.reference_gain_dB, 0.0f, within(-30.0, 10.0));
  io.value("bypass_hrtf", n.bypass_hrtf, 0, kSwitch);
  io.value("hrtf_eq", n.hrtf_eq, 0, kSwitch);
  io.value("make_mono", n.make_mono, 0, kSwitch);
  // The slider's ends L and R store -90 and 90 dB.
  io.value("balance_dB", n.balance_dB, 0.0f, within(-90.0, 90.0));
  io.value("save_binaural", n.save_binaural, 0, kSwitch);
  binauralSubKeys(io, "binaural_sub", n.binaural_sub_on, n.binaural_sub_dB, n.binaural_sub_ms,
                  n.binaural_sub_ext_dB, n.binaural_sub_Hz, n.binaural_sub_Cthr_dB, n.binaural_sub_Cratio,
                  n.binaural_sub_Lthr_dB);
  binauralSubKeys(io, "binaural_sub2", n.binaural_sub2_on, n.binaural_sub2_dB, n.binaural_sub2_ms,
                  n.binaural_sub2_ext_dB, n.binaural_sub2_Hz, n.binaural_sub2_Cthr_dB, n.binaural_sub2_Cratio,
                  n.binaural_sub2_Lthr_dB);
  io.value("tracking", n.tracking, 0, kSwitch);
  io.value("rotation", n.rotation, 0, kSwitch);
  io.value("hp_eq", n.hp_eq, 0, kSwitch);
  io.value("hp_eq_ls_Hz", n.hp_eq_ls_Hz, 105.0f, within(40.0, 500.0));
  io.value("hp_eq_ls_dB", n.hp_eq_ls_dB, -6.0f, kShelfGainDb);
  io.value("hp_eq_hs_Hz", n.hp_eq_hs_Hz, 2500.0f, within(1000.0, 10000.0));
  io.value("hp_eq_hs_dB", n.hp_eq_hs_dB, 1.8f, kShelfGainDb);
  io.value("hp_immersive_on_gain", s.dsp.hp_immersive_on_gain, 0.0f, kHeadphoneGainDb);
  io.written("clarity_td", 1);
}

// The sections in file order. The reader gives up after the section (or
// run of sections) in which a required key was missing.
template <class Io, class State>
bool walkSettings(Io& io, State& s) {
  formatSection(io, s);
  if (io.failed()) return false;
  guiSection(io, s);
  measurementSection(io, s);
  if (io.failed()) return false;
  mainSection(io, s);
  if (io.failed()) return false;
  overviewSection(io, s);
  if (io.failed()) return false;
  detailSection(io, s);
  if (io.failed()) return false;
  distortionSection(io, s);
  waterfallSection(io, s);
  timeDomainSection(io, s);
  if (io.failed()) return false;
  claritySection(io, s);
  kestrovaSection(io, s);
  noiseSection(io, s);
  return !io.failed();
}

}  // namespace

}  // namespace projectfile

int writeProjectSettings(const ProjectState& state, FILE* file) {
  projectfile::IniWriter writer;
  projectfile::walkSettings(writer, state);
  return writer.dump(file);
}

std::string projectSettingsText(const ProjectState& state) {
  std::string text;
  projectfile::IniWriter writer(text);
  projectfile::walkSettings(writer, state);
  writer.finish();
  return text;
}

int readProjectSettings(const ProjectFile& file, ProjectState& state, ProjectReadNotes* notes) {
  projectfile::IniReader reader(file);
  const bool read = reader.loaded() && projectfile::walkSettings(reader, state);
  if (notes) *notes = reader.notes();
  return read ? 0 : 1;
}

int readProjectSettings(const char* path, ProjectState& state, ProjectReadNotes* notes) {
  return readProjectSettings(readProjectFile(path), state, notes);
}

void holdProjectSettings(ProjectState& state) {
  projectfile::LimitsHolder holder;
  projectfile::walkSettings(holder, state);
}
