// Opening projects whose values lie outside what the program's controls and
// fields can hold (beyond either end, NaN, infinities), in the whole program
// with every tab and view shown afterwards: each value is refused, or taken
// with a value in range. Special files as the project or as a WAVE file are
// refused before anything reaches the box, and a hang ends the run instead
// of blocking it.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calibration_fixture.h"
#include "measurement_page_fixture.h"
#include "project_text.h"
#include "registered_page.h"
#include "testsupport/bad_utf8.h"
#include "testsupport/special_files.h"
#include "testsupport/user_input.h"
#include "ui/text.h"
#include "wav.h"

namespace {

using Field = std::function<double(const ProjectState&)>;

// What a value outside its range does to the opening.
enum class Refuses {
  never,       // replaced: held to its range or set to its default
  nonNumbers,  // a key that defines the data or sets a level: a text that is no number refuses the file
  outside,     // a value beyond either end refuses the file
  always,      // both
};

// One key of the project: its section and name as the program writes them,
// whether it holds a real, the range its control or field holds, and the
// field it goes to. A value of a cell is used only while the cell is on: the
// key of its type, which the table's projects set to a bell.
struct Key {
  const char* section;
  const char* key;
  bool real;
  double lowest, highest;
  Field field;
  Refuses refuses = Refuses::never;
  const char* cellType = nullptr;
};

#define AT(expression) [](const ProjectState& s) { return static_cast<double>(s.expression); }

constexpr double kAny = 1e30;  // a real of any finite value

// Selections of loudspeakers, positions and cells hold those of the
// project, and outputs those of its box: the fixture project has 5
// loudspeakers and 3 positions of a VOQ08A, 10 cells, and one room.
const std::vector<Key>& keys() {
  static const std::vector<Key> table = {
      {"format", "voq_speaker_fmt", false, 0, 83, AT(format.speaker_format.speaker_fmt), Refuses::nonNumbers},
      {"format", "voq_multi_room", false, 0, 1, AT(format.speaker_format.multi_room)},
      {"gui", "selected_tab_1", false, 0, 4, AT(gui.selected_tab_1)},
      {"gui", "selected_tab_2", false, 0, 5, AT(gui.selected_tab_2)},
      {"gui", "selected_tab_3", false, 0, 5, AT(gui.selected_tab_3)},
      {"gui", "eq_pane_minimized", false, 0, 1, AT(gui.eq_pane_minimized)},
      {"measurement", "input_offset", false, 0, 128, AT(measurement.input_offset)},
      {"measurement", "measurement_wav", false, 0, 1, AT(measurement.measurement_wav)},
      {"measurement", "mic_pos_preset", false, 0, 6, AT(measurement.mic_pos_preset)},
      {"measurement", "chmap_spk_1", false, 0, 7, AT(measurement.chmap_spk[0]), Refuses::always},
      {"measurement", "low_cut_spk_Hz_1", true, 0, 4000, AT(measurement.low_cut_spk_Hz[0])},
      {"measurement", "gain_spk_dB_1", true, -30, 10, AT(measurement.gain_spk_dB[0])},
      {"measurement", "gain_mic_idx", false, 0, 2, AT(measurement.gain_mic_idx)},
      {"measurement", "gain_mic_dB_1", true, -6, 6, AT(measurement.gain_mic_dB[0])},
      {"measurement", "gain_out_dB", true, -60, 0, AT(measurement.gain_out_dB)},
      {"measurement", "gain_sweep_dB", true, -40, 6, AT(measurement.gain_sweep_dB)},
      {"measurement", "ch_cp_src_1", false, 0, 4, AT(measurement.ch_cp_src[0])},
      {"measurement", "wait", true, 0, 10, AT(measurement.wait)},
      {"measurement", "spl_calibrator", true, 90, 110, AT(measurement.spl_calibrator)},
      {"measurement", "mic_calibrator_1", true, -kAny, kAny, AT(measurement.mic_calibrator[0])},
      {"measurement", "mic_cal_on", false, 0, 1, AT(measurement.mic_cal_on)},
      {"measurement", "mic_cal_Hz_1", true, -kAny, kAny, AT(measurement.mic_cal_Hz[0])},
      {"measurement", "wait_test_sweep", true, 0, 10, AT(measurement.wait_test_sweep)},
      {"measurement", "spk_test_sweep", false, 0, 4, AT(measurement.spk_test_sweep)},
      {"measurement", "mic_each_position", false, 0, 8, AT(measurement.mic_each_position)},
      {"measurement", "spk_each_position", false, 0, 2, AT(measurement.spk_each_position)},
      {"measurement", "sub_overhead_dB", true, -20, 20, AT(measurement.sub_overhead_dB)},
      {"measurement", "room", false, 0, 0, AT(measurement.room)},
      {"measurement", "time_drift_correction", false, 0, 1, AT(measurement.time_drift_correction)},
      {"measurement", "time_drift_ms_1", true, -kAny, kAny, AT(measurement.time_drift_ms[0])},
      {"main", "apply_bm_xo", false, 0, 1, AT(main.apply_bm_xo)},
      {"main", "spk_select", false, 0, 4, AT(main.spk_select)},
      {"main", "eq_select", false, -1, 9, AT(main.eq_select)},
      {"main", "ir_start_ms", true, -20, 300, AT(main.ir_start_ms)},
      {"main", "ir_stop_ms", true, -19, 300, AT(main.ir_stop_ms)},
      {"main", "f_min_Hz", true, 20, 8000, AT(main.f_min_Hz)},
      {"main", "f_max_Hz", true, 100, 24000, AT(main.f_max_Hz)},
      {"main", "max_dB", true, -40, 20, AT(main.max_dB)},
      {"main", "range_dB", true, 10, 50, AT(main.range_dB)},
      {"main", "normalize_dB", true, -10, 30, AT(main.normalize_dB)},
      {"main", "smoothing", false, 0, 5, AT(main.smoothing)},
      {"main", "spl", false, 0, 1, AT(main.spl)},
      {"main", "lock", false, 0, 1, AT(main.lock)},
      {"main", "spk_auto_link_on", false, 0, 12, AT(main.spk_auto_link_on)},
      {"main", "spk_auto_link_1_1", false, 0, 16, AT(main.spk_auto_link[0][0])},
      {"main", "spk_auto_link_show_1", false, 0, 1, AT(main.spk_auto_link_show[0])},
      {"main", "spk_group_on_1", false, 0, 1, AT(main.spk_group_on[0])},
      {"main", "mic_group_on_1", false, 0, 1, AT(main.mic_group_on[0])},
      {"main", "preset", false, -1, 9, AT(main.preset), Refuses::outside},
      {"main", "preset_on_1", false, 0, 1, AT(main.preset_on[0])},
      {"main", "gui_preset_on_1", false, 0, 1, AT(main.gui_preset_on[0])},
      {"main", "gui_preset_mic_group_1", false, 0, 27, AT(main.gui_preset_mic_group[0])},
      {"main", "gui_preset_mean_1", false, 0, 1, AT(main.gui_preset_mean[0])},
      {"main", "gui_preset_ref_1", false, -1, 2, AT(main.gui_preset_ref[0])},
      {"overview", "mic", false, 0, 3, AT(overview.mic)},
      {"overview", "mean_type", false, 0, 5, AT(overview.mean_type)},
      {"overview", "eq_show", false, 0, 1, AT(overview.eq_show)},
      {"overview", "legend", false, 0, 63, AT(overview.legend)},
      {"detail", "eq_plot", false, 0, 1, AT(detail.eq_plot)},
      {"detail", "legend", false, 0, 63, AT(detail.legend)},
      {"distortion", "mic", false, 0, 2, AT(distortion.mic)},
      {"distortion", "spk", false, 0, 4, AT(distortion.spk)},
      {"distortion", "ds_start_ms", true, -20, 200, AT(distortion.ds_start_ms)},
      {"distortion", "ds_stop_ms", true, -19, 200, AT(distortion.ds_stop_ms)},
      {"distortion", "ds_y_range_dB", true, -100, 6, AT(distortion.ds_y_range_dB)},
      {"distortion", "f_min_Hz", true, 20, 8000, AT(distortion.f_min_Hz)},
      {"distortion", "f_max_Hz", true, 100, 24000, AT(distortion.f_max_Hz)},
      {"distortion", "max_dB", true, -80, 40, AT(distortion.max_dB)},
      {"distortion", "range_dB", true, 10, 120, AT(distortion.range_dB)},
      {"distortion", "normalize", false, 0, 1, AT(distortion.normalize)},
      {"distortion", "type", false, 0, 4, AT(distortion.type)},
      {"distortion", "n_harmonics", false, 1, 6, AT(distortion.n_harmonics)},
      {"distortion", "legend", false, 0, 63, AT(distortion.legend)},
      {"waterfall", "mic", false, 0, 3, AT(waterfall.mic)},
      {"waterfall", "eq", false, 0, 1, AT(waterfall.eq)},
      {"waterfall", "normalize", false, 0, 1, AT(waterfall.normalize)},
      {"waterfall", "ds_start_ms", true, -20, 200, AT(waterfall.ds_start_ms)},
      {"waterfall", "ds_stop_ms", true, -19, 200, AT(waterfall.ds_stop_ms)},
      {"waterfall", "max_dB", true, -80, 40, AT(waterfall.max_dB)},
      {"waterfall", "range_dB", true, 10, 80, AT(waterfall.range_dB)},
      {"waterfall", "range_idx", false, 0, 5, AT(waterfall.range_idx)},
      {"waterfall", "legend", false, 0, 63, AT(waterfall.legend)},
      {"timedomain", "mic", false, 0, 2, AT(time_domain.mic)},
      {"timedomain", "ir_start_ms", true, -20, 300, AT(time_domain.ir_start_ms)},
      {"timedomain", "ir_stop_ms", true, -19, 300, AT(time_domain.ir_stop_ms)},
      {"timedomain", "ir_y_range_dB", true, -100, 6, AT(time_domain.ir_y_range_dB)},
      {"timedomain", "ir_filter", false, 0, 3, AT(time_domain.ir_filter)},
      {"timedomain", "ir_filter_Hz", true, 20, 20000, AT(time_domain.ir_filter_Hz)},
      {"timedomain", "ir_filter_oct", true, 0.2, 10, AT(time_domain.ir_filter_oct)},
      {"timedomain", "large_ir_offset", false, 0, 1, AT(time_domain.large_ir_offset)},
      {"timedomain", "ir_lio_start_ms", true, -1000, 300, AT(time_domain.ir_lio_start_ms)},
      {"timedomain", "ir_lio_stop_ms", true, -999, 300, AT(time_domain.ir_lio_stop_ms)},
      {"timedomain", "ir_lio_y_range_dB", true, -100, 6, AT(time_domain.ir_lio_y_range_dB)},
      {"timedomain", "legend", false, 0, 63, AT(time_domain.legend)},
      {"clarity", "mic", false, 0, 3, AT(clarity.mic)},
      {"clarity", "band", false, 0, 3, AT(clarity.band)},
      {"clarity", "sort", false, 0, 1, AT(clarity.sort)},
      {"clarity", "dB_lin", false, 0, 1, AT(clarity.dB_lin)},
      {"clarity", "ir_stop_ms", true, 80, 300, AT(clarity.ir_stop_ms)},
      {"clarity", "ir_y_range_dB", true, -80, -10, AT(clarity.ir_y_range_dB)},
      {"clarity", "er_ms_1", true, 10, 100, AT(dsp.er_ms[0])},
      {"clarity", "r_gain_dB_1", true, -20, 0, AT(dsp.r_gain_dB[0])},
      {"clarity", "r_rt60_ms_1", true, 100, 2000, AT(dsp.r_rt60_ms[0])},
      {"clarity", "legend", false, 0, 63, AT(clarity.legend)},
      {"clarity", "clarity_tuning", false, 0, 1, AT(dsp.clarity_tuning)},
      {"kestrova", "apply_kestrova", false, 0, 1, AT(dsp.apply_kestrova)},
      {"kestrova", "center", true, 0, 1, AT(dsp.center)},
      {"kestrova", "center_gain_dB", true, -kAny, kAny, AT(dsp.center_gain_dB)},
      {"kestrova", "lfe_gain_dB", true, -kAny, kAny, AT(dsp.lfe_gain_dB)},
      {"kestrova", "depth", true, 0, 1, AT(dsp.depth)},
      {"kestrova", "immersion", true, 0, 1, AT(dsp.immersion)},
      {"kestrova", "immersion_high", true, 0, 1, AT(dsp.immersion_high)},
      {"kestrova", "immersion_size", true, 0, 1, AT(dsp.immersion_size)},
      {"kestrova", "clarity", true, 0, 1, AT(dsp.clarity)},
      {"kestrova", "mono_upmix", false, 0, 1, AT(dsp.mono_upmix)},
      {"kestrova", "trm_on", false, 0, 1, AT(dsp.trm_on)},
      {"kestrova", "center_xo_Hz", true, -kAny, kAny, AT(dsp.center_xo_Hz)},
      {"kestrova", "clarity_res", false, 0, 1, AT(dsp.clarity_res)},
      {"noise", "mode", false, 0, 2, AT(noise.mode)},
      {"noise", "type", false, 0, 20, AT(noise.type)},
      {"noise", "freq_Hz", true, 20, 16000, AT(noise.freq_Hz)},
      {"noise", "bandwidth_oct", true, 0, 5, AT(noise.bandwidth_oct)},
      {"noise", "time_ms", true, 200, 5000, AT(noise.time_ms)},
      {"noise", "gain_dB", true, -20, 20, AT(dsp.gain_dB), Refuses::nonNumbers},
      {"noise", "volume_dB", true, -80, 10, AT(noise.volume_dB)},
      {"noise", "auralization_select", false, 0, 9, AT(noise.auralization_select)},
      {"noise", "auralization_ir_start_ms", true, -20, 300, AT(noise.auralization_ir_start_ms)},
      {"noise", "auralization_on_1", false, 0, 1, AT(noise.auralization_on[0])},
      {"noise", "brir_1", false, 0, 1, AT(noise.brir[0])},
      {"noise", "spk_azi_1_1", true, -180, 180, AT(noise.spk_azi[0][0])},
      {"noise", "spk_ele_1_1", true, -180, 180, AT(noise.spk_ele[0][0])},
      {"noise", "mic_L_1", false, 0, 2, AT(noise.mic_L[0])},
      {"noise", "mic_R_1", false, 0, 2, AT(noise.mic_R[0])},
      {"noise", "mic_R_delay_1", true, -10, 10, AT(noise.mic_R_delay[0])},
      {"noise", "mic_LR_dist_1", true, 0, 400, AT(noise.mic_LR_dist[0])},
      {"noise", "tracking_range_deg_1", true, 0, 180, AT(noise.tracking_range_deg[0])},
      {"noise", "tracking_tuning_1", true, 0, 1, AT(noise.tracking_tuning[0])},
      {"noise", "spk_gain_1", true, -20, 6, AT(dsp.spk_gain[0])},
      {"noise", "spk_select", false, 0, 4, AT(noise.spk_select)},
      {"noise", "reference_gain_dB", true, -30, 10, AT(noise.reference_gain_dB)},
      {"noise", "make_mono", false, 0, 1, AT(noise.make_mono)},
      {"noise", "balance_dB", true, -90, 90, AT(noise.balance_dB)},
      {"noise", "binaural_sub_dB", true, -120, 12, AT(noise.binaural_sub_dB)},
      {"noise", "binaural_sub_ms", true, -400, 0, AT(noise.binaural_sub_ms)},
      {"noise", "binaural_sub_Hz", true, 20, 200, AT(noise.binaural_sub_Hz)},
      {"noise", "binaural_sub_Cthr_dB", true, -80, 0, AT(noise.binaural_sub_Cthr_dB)},
      {"noise", "binaural_sub_Cratio", true, 1, 9, AT(noise.binaural_sub_Cratio)},
      {"noise", "binaural_sub2_Lthr_dB", true, -80, 0, AT(noise.binaural_sub2_Lthr_dB)},
      {"noise", "tracking", false, 0, 1, AT(noise.tracking)},
      {"noise", "hp_eq_ls_Hz", true, 40, 500, AT(noise.hp_eq_ls_Hz)},
      {"noise", "hp_eq_hs_dB", true, -12, 12, AT(noise.hp_eq_hs_dB)},
      {"noise", "hp_immersive_on_gain", true, -20, 20, AT(dsp.hp_immersive_on_gain)},
      {"mixer", "apply_trim", false, 0, 1, AT(dsp.apply_trim)},
      {"mixer", "ch2_uses_ch1_del", false, 0, 1, AT(dsp.ch2_uses_ch1_del)},
      {"mixer", "gain_trim_ch1", true, -20.1f, 20, AT(dsp.gain_trim[0]), Refuses::nonNumbers},
      {"mixer", "delay_trim_ch2", true, -50, 50, AT(dsp.delay_trim[1]), Refuses::nonNumbers},
      {"mixer", "polarity_ch1", false, 0, 1, AT(dsp.polarity[0])},
      {"mixer", "type_ch1_eq1", false, 0, 36, AT(dsp.eq_cells[0][0].type)},
      {"mixer", "freq_ch1_eq2", true, 20, 24000, AT(dsp.eq_cells[0][1].freq), Refuses::nonNumbers,
       "type_ch1_eq2"},
      {"mixer", "gain_ch2_eq1", true, -20, 20, AT(dsp.eq_cells[1][0].gain), Refuses::nonNumbers,
       "type_ch2_eq1"},
      {"mixer", "qfct_ch2_eq2", true, 0.1f, 100, AT(dsp.eq_cells[1][1].qfct), Refuses::nonNumbers,
       "type_ch2_eq2"},
      {"mixer", "bass_freq", true, 40, 1000, AT(dsp.bass_freq)},
      {"mixer", "treble_gain", true, -12, 12, AT(dsp.treble_gain)},
      {"mixer", "apply_eq_gain", true, -6, 6, AT(dsp.apply_eq_gain)},
      {"bmgt", "apply_bm", false, 0, 1, AT(dsp.apply_bm)},
      {"bmgt", "spk_size_ch1", false, 0, 2, AT(dsp.spk_size[0]), Refuses::nonNumbers},
      {"bmgt", "limiter", false, 0, 2, AT(dsp.limiter)},
      {"bmgt", "cross_over_1_order", false, 0, 5, AT(dsp.cross_over_1.order), Refuses::nonNumbers},
      {"bmgt", "cross_over_2_f_Hz", true, 20, 300, AT(dsp.cross_over_2.f_Hz), Refuses::nonNumbers},
      {"bmgt", "cross_over_1_hp_off", false, 0, 1, AT(dsp.cross_over_1.hp_off)},
      {"bmgt", "bass_gain_dB", true, -10, 10, AT(dsp.bass_gain_dB), Refuses::nonNumbers},
      {"bmgt", "ignore_sub", false, 0, 1, AT(dsp.ignore_subs)},
      {"bmgt", "bass_hp_Hz", true, 0, 100, AT(dsp.bass_hp_Hz)},
      {"bmgt", "sub_overhead_dB", true, -20, 20, AT(dsp.sub_overhead_dB)},
      {"preset_1", "apply_eq", false, 0, 1, AT(presets[0].apply_eq)},
      {"preset_1", "gain_trim_ch1", true, -20.1f, 20, AT(presets[0].gain_trim[0])},
      {"preset_1", "polarity_ch2", false, 0, 1, AT(presets[0].polarity[1])},
      {"preset_1", "type_ch1_eq1", false, 0, 36, AT(presets[0].eq_cells[0][0].type)},
      {"preset_1", "qfct_ch2_eq1", true, 0.1f, 100, AT(presets[0].eq_cells[1][0].qfct), Refuses::never,
       "type_ch2_eq1"},
      {"preset_1", "spk_size_ch2", false, 0, 2, AT(presets[0].spk_size[1])},
      {"preset_1", "cross_over_1_order", false, 0, 5, AT(presets[0].cross_over_1.order)},
      {"preset_1", "center", true, 0, 1, AT(presets[0].center)},
      {"preset_1", "spk_gain_1", true, -20, 6, AT(presets[0].spk_gain[0])},
      {"preset_1", "sub_overhead_dB", true, -20, 20, AT(presets[0].sub_overhead_dB)},
      {"preset_1", "hp_immersive_on_gain", true, -20, 20, AT(presets[0].hp_immersive_on_gain)},
  };
  return table;
}

#undef AT

enum class Outside { below, above, noNumber };

struct BadValue {
  Outside kind;
  const char* label;
};
const BadValue kBadValues[] = {
    {Outside::below, "below"}, {Outside::above, "above"}, {Outside::noNumber, "no number"}};

bool isNumber(Outside kind) { return kind != Outside::noNumber; }

// The text of a value of this kind for the key: far below or above its
// range (the ends of an int for an int key), or nan, inf or -inf in turn
// down the table.
std::string valueText(const Key& key, Outside kind) {
  switch (kind) {
    case Outside::below:
      return key.real ? (key.lowest <= -kAny ? "-1e39" : std::to_string(key.lowest - 99999.0))
                      : "-2147483648";
    case Outside::above:
      return key.real ? (key.highest >= kAny ? "3.5e38" : std::to_string(key.highest + 99999.0))
                      : "2147483647";
    case Outside::noNumber: {
      const char* const texts[] = {"nan", "inf", "-inf"};
      return texts[static_cast<size_t>(&key - keys().data()) % 3];
    }
  }
  return {};
}

bool refusedBy(const Key& key, Outside kind) {
  switch (key.refuses) {
    case Refuses::never:
      return false;
    case Refuses::nonNumbers:
      return !isNumber(kind);
    case Refuses::outside:
      return isNumber(kind);
    case Refuses::always:
      return true;
  }
  return false;
}

// A preset key whose value is no number makes that preset incomplete, but
// for the keys of its cells, which have defaults.
bool resetsPresets(const Key& key, Outside kind) {
  const std::string name = key.key;
  const bool cellKey = name.rfind("type_", 0) == 0 || name.rfind("qfct_", 0) == 0;
  return std::string(key.section).rfind("preset_", 0) == 0 && !cellKey && !isNumber(kind);
}

// A key of the fixture project set to a text.
struct Edit {
  const char* section;
  const char* key;
  const char* value;
};

// A project opened from the menu: the fixture with these edits, the keys
// the warning names (null: none), and what the program holds then.
struct OpeningRow {
  const char* label;
  std::vector<Edit> edits;
  const char* replaced;
  std::function<void()> check;
};

class OpenedValueLimits : public CalibrationApp {
 protected:
  void SetUp() override {
    start();
    ASSERT_TRUE(juce::File(folder()).createDirectory());
  }

  std::string folder() { return scratch.path("data"); }
  // A copy of the fixture with the table's cells on, changed by `edit`.
  std::string project(const std::string& base, const std::function<std::string(std::string)>& edit) {
    return fixtureCopyWith(scratch.path("original"), folder(), base, [&edit](std::string text) {
      for (const Key& key : keys())
        if (key.cellType) text = withKey(text, key.section, key.cellType, "1");
      return edit(text);
    });
  }

  bool open(const std::string& path) {
    const testsupport::HangGuard guard("opening " + path);
    const bool opened = delegate().openMeasurementProject(juce::File(path));
    settle();
    return opened;
  }

  // File > Open Measurement ..., the file chosen, as a user opens a
  // project; whether the program holds it then.
  bool openFromMenu(const std::string& path) {
    const testsupport::HangGuard guard("opening " + path);
    ui->answerChooser(juce::File(path));
    auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
    EXPECT_TRUE(input.chooseMenuItem(bar, "File", "Open Measurement ..."));
    input.settle();
    return delegate().projectFilePath() == juce::String(path);
  }

  // Opens each row's project from the menu, over the project of the row
  // before, with the warning it names.
  void openEach(const std::vector<OpeningRow>& rows) {
    for (const OpeningRow& row : rows) {
      SCOPED_TRACE(row.label);
      const std::string path = project("row", [&](std::string text) {
        for (const Edit& edit : row.edits) text = withKey(text, edit.section, edit.key, edit.value);
        return text;
      });
      if (std::string(row.label).find("lowered") != std::string::npos)
        ui->expectAlert("Warning", "*", "OK");  // the recordings of five loudspeakers are left aside
      if (row.replaced)
        ui->expectAlert(
            "Warning!",
            "Values outside what the program can set were replaced: " + juce::String(row.replaced) + ".",
            "OK");
      ASSERT_TRUE(openFromMenu(path));
      EXPECT_EQ(ui->pendingExpectations(), 0u);
      row.check();
    }
  }

  MeasurementComponent& measurementPage() {
    return registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  }
  template <typename Widget>
  Widget& measurementPageChild(PageChild index) {
    return dynamic_cast<Widget&>(*measurementPage().getChildComponent(index));
  }

  testsupport::UserInput input;

  // Lets posted messages and timers run, as the window would between
  // events.
  void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }

  // Shows each tab of every tabbed component in the window, the tabs inside
  // a tab's page included.
  void showEveryTab(juce::Component& root) {
    if (auto* tabs = dynamic_cast<juce::TabbedComponent*>(&root)) {
      for (int i = 0; i < tabs->getNumTabs(); ++i) {
        tabs->setCurrentTabIndex(i);
        settle();
        if (juce::Component* page = tabs->getTabContentComponent(i)) showEveryTab(*page);
      }
      return;
    }
    for (juce::Component* child : root.getChildren()) showEveryTab(*child);
  }

  std::vector<juce::String> errorsShown() {
    std::vector<juce::String> messages;
    for (const auto& shown : ui->shown())
      if (shown.kind == "alert" && shown.title == "ERROR!") messages.push_back(shown.message);
    return messages;
  }

  // Each key's field lies within its range, and is a number.
  void expectInRange(const std::vector<const Key*>& opened, const char* what) {
    for (const Key* key : opened) {
      const double value = key->field(programState().live);
      EXPECT_TRUE(std::isfinite(value) && value >= key->lowest && value <= key->highest)
          << key->section << ":" << key->key << " = " << value << " after a value " << what;
    }
  }
};

// One project per kind of value, with every key that takes it: the
// opening replaces them all, says so, and every tab and view shows the
// project.
TEST_F(OpenedValueLimits, ValuesBeyondTheirRangeAreReplacedWithAWarning) {
  for (const BadValue& bad : kBadValues) {
    SCOPED_TRACE(bad.label);
    std::vector<const Key*> taken;
    bool presetsReset = false;
    const std::string path = project(std::string("beyond-") + bad.label, [&](std::string text) {
      for (const Key& key : keys()) {
        if (refusedBy(key, bad.kind)) continue;
        text = withKey(text, key.section, key.key, valueText(key, bad.kind).c_str());
        taken.push_back(&key);
        presetsReset = presetsReset || resetsPresets(key, bad.kind);
      }
      return text;
    });
    if (presetsReset) ui->expectAlert("Warning!", "Could not open presets and reset presets.", "OK");
    ui->expectAlert("Warning!", "*", "OK");
    ASSERT_TRUE(open(path));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(
        ui->shown().back().message.startsWith("Values outside what the program can set were replaced"))
        << ui->shown().back().message;
    showEveryTab(window());
    expectInRange(taken, bad.label);
  }
}

// A required real that is no number, an output the box does not have and
// a preset that does not exist refuse the project, and the alert names the
// key.
TEST_F(OpenedValueLimits, ValuesWithoutReplacementRefuseTheProject) {
  const std::string current = project("current", [](std::string text) { return text; });
  ASSERT_TRUE(open(current));
  for (const Key& key : keys())
    for (const BadValue& bad : kBadValues) {
      if (!refusedBy(key, bad.kind)) continue;
      SCOPED_TRACE(std::string(key.section) + ":" + key.key + " " + bad.label);
      const std::string path = project("refused", [&](std::string text) {
        return withKey(text, key.section, key.key, valueText(key, bad.kind).c_str());
      });
      box.clearLogs();
      ui->expectAlert("ERROR!", "*", "OK");
      EXPECT_FALSE(open(path));
      EXPECT_EQ(ui->pendingExpectations(), 0u);
      EXPECT_TRUE(box.requestLog().empty());
      const juce::String full = juce::String(key.section) + ":" + key.key;
      const juce::String reason = errorsShown().back().fromFirstOccurrenceOf("\n", false, false);
      if (!isNumber(bad.kind))
        EXPECT_EQ(reason, "The key \"" + full + "\" is not a number.");
      else
        EXPECT_TRUE(reason.contains(juce::String(key.key)) || reason.contains("preset")) << reason;
      EXPECT_EQ(delegate().projectFilePath(), juce::String(current));
    }
  showEveryTab(window());
}

// A FIFO blocks whoever opens it for reading until a writer comes, and
// /dev/zero has no end: as the project or as one of its WAVE files, each is
// refused with the alert before anything is sent to the box.
TEST_F(OpenedValueLimits, OnlyRegularFilesAreOpened) {
  const std::string current = project("current", [](std::string text) { return text; });
  ASSERT_TRUE(open(current));
  const struct {
    const char* label;
    std::function<std::string(const std::string& project)> replace;  // the file replaced
    bool fifo;
  } rows[] = {
      {"the project as a FIFO", [](const std::string& p) { return p; }, true},
      {"the project as a link to /dev/zero", [](const std::string& p) { return p; }, false},
      {"the excitation as a FIFO", [](const std::string& p) { return projectFileNames(p).excitation; }, true},
      {"the recordings as a link to /dev/zero",
       [](const std::string& p) { return projectFileNames(p).measurement; }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = project("special", [](std::string text) { return text; });
    const std::string special = row.replace(path);
    ASSERT_EQ(std::remove(special.c_str()), 0);
    if (row.fifo)
      ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
    else
      ASSERT_EQ(symlink("/dev/zero", special.c_str()), 0);
    box.clearLogs();
    ui->expectAlert(
        "ERROR!", "Could not open measurement project.\n" + juce::String(special) + " is not a regular file.",
        "OK");
    EXPECT_FALSE(open(path));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(box.requestLog().empty());
    EXPECT_EQ(delegate().projectFilePath(), juce::String(current));
    std::remove(special.c_str());
  }
}

// A recording that is there but damaged, cut inside its header or with a
// chunk before its data that claims more than the file holds, is called
// damaged, not missing: the alert names the file and the reason, as
// standard error does, and the project opens without the recordings.
TEST_F(OpenedValueLimits, ADamagedRecordingIsNamedWithItsReason) {
  const struct {
    const char* label;
    bool excitation;  // else the recordings
    std::function<std::string(const std::string& wave)> damage;
  } rows[] = {
      {"the recordings cut to 20 bytes", false, [](const std::string& wave) { return wave.substr(0, 20); }},
      {"the excitation with a chunk of 0xFFFFFFF0 bytes before its data", true,
       [](const std::string& wave) {
         const size_t data = wave.find("data", 12);
         return wave.substr(0, data) + std::string("LIST\xF0\xFF\xFF\xFFinfo", 12) + wave.substr(data);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = project("damaged", [](std::string text) { return text; });
    const ProjectFileNames names = projectFileNames(path);
    const std::string& damaged = row.excitation ? names.excitation : names.measurement;
    ASSERT_TRUE(testsupport::writeFile(damaged, row.damage(testsupport::readFile(damaged))));
    const juce::String reason = juce::String(damaged) + " is an unsupported or damaged WAVE file";
    ui->expectAlert("Warning",
                    "The measurement data (" + juce::String(names.excitation) + " and " +
                        juce::String(names.measurement) + " files) are damaged: " + reason + ".",
                    "OK");
    testing::internal::CaptureStderr();
    const bool opened = openFromMenu(path);
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_NE(reported.find(reason.toStdString() + ".\n"), std::string::npos) << reported;
    EXPECT_NE(reported.find("The measurement data are damaged: " + reason.toStdString() + "\n"),
              std::string::npos)
        << reported;
    EXPECT_TRUE(programState().measurementData.empty());
    EXPECT_FALSE(delegate().wavFilesAreCurrent());
  }
}

// A number is read only in base 10 and only when it is the whole text, and
// selections and masks only as the project's own counts and its box's
// outputs allow: anything else gives the key's default, or is held, with
// the warning naming the key; the views and the box get the value held.
// Opened from the menu over the project of the row before.
TEST_F(OpenedValueLimits, TextsThatAreNoNumberAndSelectionsBeyondTheProjectAreReplacedWithAWarning) {
  const ProjectState& live = programState().live;
  const auto offsetShown = [this] { return measurementPageChild<juce::Label>(inputOffsetValue).getText(); };
  openEach({
      {"an offset of 07 is seven, the card's last input",
       {{"measurement", "input_offset", "07"}},
       nullptr,
       [&] {
         EXPECT_EQ(live.measurement.input_offset, 7);
         EXPECT_EQ(offsetShown(), "7");
       }},
      {"EQ cell 010 is the tenth, not the eighth",
       {{"main", "eq_select", "010"}, {"mixer", "neq", "12"}},
       nullptr,
       [&] { EXPECT_EQ(live.main.eq_select, 10); }},
      {"EQ cell 20 of 20 stays",
       {{"main", "eq_select", "19"}, {"mixer", "neq", "20"}},
       nullptr,
       [&] { EXPECT_EQ(live.main.eq_select, 19); }},
      {"EQ cell 11 of 10, beyond any the panel shows",
       {{"main", "eq_select", "10"}},
       "main:eq_select",
       [&] { EXPECT_EQ(live.main.eq_select, -1); }},
      {"EQ cell 20 of 10",
       {{"main", "eq_select", "19"}},
       "main:eq_select",
       [&] { EXPECT_EQ(live.main.eq_select, -1); }},
      {"an offset of abc",
       {{"measurement", "input_offset", "abc"}},
       "measurement:input_offset",
       [&] {
         EXPECT_EQ(live.measurement.input_offset, 0);
         EXPECT_EQ(offsetShown(), "0");
       }},
      {"an offset of 12x",
       {{"measurement", "input_offset", "12x"}},
       "measurement:input_offset",
       [&] { EXPECT_EQ(offsetShown(), "0"); }},
      {"an offset of 0x10",
       {{"measurement", "input_offset", "0x10"}},
       "measurement:input_offset",
       [&] { EXPECT_EQ(offsetShown(), "0"); }},
      {"an offset of 1e3",
       {{"measurement", "input_offset", "1e3"}},
       "measurement:input_offset",
       [&] { EXPECT_EQ(offsetShown(), "0"); }},
      {"a gain of 1,5 dB",
       {{"measurement", "gain_spk_dB_2", "1,5"}},
       "measurement:gain_spk_dB_2",
       [&] { EXPECT_EQ(live.measurement.gain_spk_dB[1], 0.0f); }},
      {"the left ear at position 6 of 3",
       {{"noise", "mic_L_1", "5"}},
       "noise:mic_L_1",
       [&] { EXPECT_EQ(live.noise.mic_L[0], 0); }},
      {"loudspeaker 16 of 5 on the Testing page",
       {{"noise", "spk_select", "15"}},
       "noise:spk_select",
       [&] { EXPECT_EQ(live.noise.spk_select, 0); }},
      {"loudspeaker 6 of 5 in the distortion view",
       {{"distortion", "spk", "5"}},
       "distortion:spk",
       [&] { EXPECT_EQ(live.distortion.spk, 0); }},
      {"the test sweep to loudspeaker 6 of 5",
       {{"measurement", "spk_test_sweep", "5"}},
       "measurement:spk_test_sweep",
       [&] {
         EXPECT_EQ(live.measurement.spk_test_sweep, 0);
         EXPECT_EQ(measurementPageChild<juce::ComboBox>(speakerBoxChild).getSelectedId(), 1);
       }},
      {"a subwoofer beyond a lowered loudspeaker count",
       {{"measurement", "nchan_spk", "4"}, {"measurement", "subs", "16"}},
       "measurement:subs",
       [&] { EXPECT_EQ(live.measurement.subs, 0u); }},
      {"no position included",
       {{"main", "mic_include", "8"}},
       "main:mic_include",
       [&] { EXPECT_EQ(live.main.mic_include, 7u); }},
      {"every loudspeaker of the group \"All\" included",
       {{"main", "spk_include", "18446744073709551615"}},
       nullptr,
       [&] { EXPECT_EQ(live.main.spk_include, ~uint64_t{0}); }},
      // The box is put in the measurement mode of the selected
      // loudspeaker's output for a test signal.
      {"loudspeaker 8 of 5 selected among all",
       {{"main", "spk_include", "18446744073709551615"}, {"main", "spk_select", "7"}},
       "main:spk_select",
       [&] {
         EXPECT_EQ(live.main.spk_select, 0);
         ASSERT_TRUE(invoke(CALDelegate::startStopCommand));
         input.settle();
         EXPECT_EQ(box.measurementMode().mode, 2 + live.measurement.chmap_spk[0]);
         ASSERT_TRUE(invoke(CALDelegate::startStopCommand));
         input.settle();
       }},
  });
}

// A key that only chooses what the program shows takes its replacement when
// it is no number, as a value beyond its range does: the project opens with
// its recordings, and the warning names the key.
TEST_F(OpenedValueLimits, AViewSettingThatIsNoNumberIsReplacedWithAWarningAndTheRecordingsOpen) {
  const ProjectState& live = programState().live;
  const auto opened = [&](const std::function<void()>& check) {
    return [&, check] {
      check();
      EXPECT_EQ(live.measurement.measurement_wav, 1);
      EXPECT_FALSE(programState().measurementData.empty());
    };
  };
  openEach({
      {"the Overview's position abc", {{"overview", "mic", "abc"}}, "overview:mic", opened([&] {
         EXPECT_EQ(live.overview.mic, 0);
       })},
      {"the Time Domain's position abc", {{"timedomain", "mic", "abc"}}, "timedomain:mic", opened([&] {
         EXPECT_EQ(live.time_domain.mic, 0);
       })},
      {"the Detail view's EQ switch abc", {{"detail", "eq_plot", "abc"}}, "detail:eq_plot", opened([&] {
         EXPECT_EQ(live.detail.eq_plot, 1);
       })},
      {"the smoothing abc, \"1/3 Oct\"", {{"main", "smoothing", "abc"}}, "main:smoothing", opened([&] {
         EXPECT_EQ(live.main.smoothing, 1);
       })},
      {"the Overview's mean 2", {{"overview", "mean", "2"}}, "overview:mean", opened([&] {
         EXPECT_EQ(live.overview.mean, 0);
       })},
      {"the Detail view's positions abc", {{"detail", "mic_plot", "abc"}}, "detail:mic_plot", opened([&] {
         EXPECT_EQ(live.detail.mic_plot, 1u);
       })},
      {"the loudspeakers shown abc, all five",
       {{"main", "spk_include", "abc"}},
       "main:spk_include",
       opened([&] { EXPECT_EQ(live.main.spk_include, 31u); })},
      {"the test sweep's loudspeaker abc",
       {{"measurement", "spk_test_sweep", "abc"}},
       "measurement:spk_test_sweep",
       opened([&] { EXPECT_EQ(live.measurement.spk_test_sweep, 0); })},
      {"the test signal abc, pink noise", {{"noise", "type", "abc"}}, "noise:type", opened([&] {
         EXPECT_EQ(live.noise.type, signalTypePinkNoise);
       })},
  });
}

// The sub overhead of the mixer's control and the box's records, -20 to
// 20 dB, in the mixer record, each preset and the measurement, an analysis
// window whose start is not before its stop, and other values beyond what
// their controls set: each is held to what the controls set, the warning
// names it, and the box gets the value held. A window or a frequency range
// not in order is replaced as a pair.
TEST_F(OpenedValueLimits, SubOverheadsWindowsAndRangesNoControlCanSetAreHeldWithAWarning) {
  const ProjectState& live = programState().live;
  // The box's sub overhead: a 16-bit word, 20 steps per dB from -96 dB.
  const auto boxOverheadIs = [this](uint8_t low, uint8_t high) {
    EXPECT_EQ(box.value(5, 4), (std::vector<uint8_t>{low, high}));
  };
  openEach({
      {"a sub overhead of 22 dB",
       {{"bmgt", "sub_overhead_dB", "22"}},
       "bmgt:sub_overhead_dB",
       [&] {
         EXPECT_EQ(live.dsp.sub_overhead_dB, 20.0f);
         boxOverheadIs(0x10, 0x09);  // 20 * 20 + 1920 = 2320
       }},
      {"a sub overhead of 100 dB",
       {{"bmgt", "sub_overhead_dB", "100"}},
       "bmgt:sub_overhead_dB",
       [&] { EXPECT_EQ(live.dsp.sub_overhead_dB, 20.0f); }},
      {"a sub overhead of -1000 dB",
       {{"bmgt", "sub_overhead_dB", "-1000"}},
       "bmgt:sub_overhead_dB",
       [&] {
         EXPECT_EQ(live.dsp.sub_overhead_dB, -20.0f);
         boxOverheadIs(0xf0, 0x05);  // -20 * 20 + 1920 = 1520
       }},
      {"a sub overhead of 1000 dB, the mark of none, is the measured one",
       {{"measurement", "sub_overhead_dB", "-3.5"}, {"bmgt", "sub_overhead_dB", "1000"}},
       nullptr,
       [&] { EXPECT_EQ(live.dsp.sub_overhead_dB, -3.5f); }},
      {"a preset's sub overhead of 2000 dB",
       {{"preset_1", "sub_overhead_dB", "2000"}},
       "preset_1:sub_overhead_dB",
       [&] { EXPECT_EQ(live.presets[0].sub_overhead_dB, 20.0f); }},
      {"a measured sub overhead of 50 dB",
       {{"measurement", "sub_overhead_dB", "50"}},
       "measurement:sub_overhead_dB",
       [&] { EXPECT_EQ(live.measurement.sub_overhead_dB, 20.0f); }},
      {"a window from 2000 to 300 ms",
       {{"main", "ir_start_ms", "2000"}, {"main", "ir_stop_ms", "300"}},
       "main:ir_start_ms, main:ir_stop_ms",
       [&] {
         EXPECT_EQ(live.main.ir_start_ms, 0.0f);
         EXPECT_EQ(live.main.ir_stop_ms, 300.0f);
       }},
      {"a window from 192000 to 300 ms",
       {{"main", "ir_start_ms", "192000"}, {"main", "ir_stop_ms", "300"}},
       "main:ir_start_ms, main:ir_stop_ms",
       [&] {
         EXPECT_EQ(live.main.ir_start_ms, 0.0f);
         EXPECT_EQ(live.main.ir_stop_ms, 300.0f);
       }},
      {"a window from 100 to 100 ms",
       {{"main", "ir_start_ms", "100"}, {"main", "ir_stop_ms", "100"}},
       "main:ir_start_ms, main:ir_stop_ms",
       [&] {
         EXPECT_EQ(live.main.ir_start_ms, 0.0f);
         EXPECT_EQ(live.main.ir_stop_ms, 300.0f);
       }},
      {"a window from -5 to 200 ms stays",
       {{"main", "ir_start_ms", "-5"}, {"main", "ir_stop_ms", "200"}},
       nullptr,
       [&] {
         EXPECT_EQ(live.main.ir_start_ms, -5.0f);
         EXPECT_EQ(live.main.ir_stop_ms, 200.0f);
       }},
      {"a window that ends after the longest response",
       {{"main", "ir_start_ms", "10"}, {"main", "ir_stop_ms", "900"}},
       "main:ir_stop_ms",
       [&] {
         EXPECT_EQ(live.main.ir_start_ms, 10.0f);
         EXPECT_EQ(live.main.ir_stop_ms, 300.0f);
       }},
      {"a Time Domain window from 30 to 10 ms",
       {{"timedomain", "ir_start_ms", "30"}, {"timedomain", "ir_stop_ms", "10"}},
       "timedomain:ir_start_ms, timedomain:ir_stop_ms",
       [&] {
         EXPECT_EQ(live.time_domain.ir_start_ms, 0.0f);
         EXPECT_EQ(live.time_domain.ir_stop_ms, 20.0f);
       }},
      {"a frequency range from 5 kHz to 1 kHz",
       {{"main", "f_min_Hz", "5000"}, {"main", "f_max_Hz", "1000"}},
       "main:f_min_Hz, main:f_max_Hz",
       [&] {
         EXPECT_EQ(live.main.f_min_Hz, 20.0f);
         EXPECT_EQ(live.main.f_max_Hz, 24000.0f);
       }},
      {"a lowest frequency of 9 kHz",
       {{"distortion", "f_min_Hz", "9000"}},
       "distortion:f_min_Hz",
       [&] { EXPECT_EQ(live.distortion.f_min_Hz, 8000.0f); }},
      {"a clarity window beyond the longest response",
       {{"clarity", "ir_stop_ms", "1000"}},
       "clarity:ir_stop_ms",
       [&] { EXPECT_EQ(live.clarity.ir_stop_ms, 300.0f); }},
      {"no harmonics",
       {{"distortion", "n_harmonics", "0"}},
       "distortion:n_harmonics",
       [&] { EXPECT_EQ(live.distortion.n_harmonics, 1); }},
      {"3 microphones, which the list does not offer",
       {{"measurement", "mic_each_position", "3"}},
       "measurement:mic_each_position",
       [&] { EXPECT_EQ(live.measurement.mic_each_position, 0); }},
      {"a headphone gain of 300 dB",
       {{"noise", "hp_immersive_on_gain", "300"}},
       "noise:hp_immersive_on_gain",
       [&] { EXPECT_EQ(live.dsp.hp_immersive_on_gain, 20.0f); }},
  });
}

// A window or frequency range whose two ends lie beyond the same end of
// their sliders, such as ends of -1000 (the mark of none that older saves
// wrote back), or whose ends are not in order as the file has them, opens
// with its defaults, and the warning names both keys. A window with one end
// held keeps the other.
TEST_F(OpenedValueLimits, RangesBeyondOneEndOpenWithTheirDefaults) {
  const ProjectState& live = programState().live;
  const auto ends = [](float lower, float upper) { return std::make_pair(lower, upper); };
  openEach({
      {"the Tuning page's, the Time Domain and the auralization windows from -1000 to -1000 ms",
       {{"main", "ir_start_ms", "-1000"},
        {"main", "ir_stop_ms", "-1000"},
        {"timedomain", "ir_start_ms", "-1000"},
        {"timedomain", "ir_stop_ms", "-1000"},
        {"noise", "auralization_ir_start_ms", "-1000"},
        {"noise", "auralization_ir_stop_ms", "-1000"}},
       "main:ir_start_ms, main:ir_stop_ms, timedomain:ir_start_ms, timedomain:ir_stop_ms, "
       "noise:auralization_ir_start_ms, noise:auralization_ir_stop_ms",
       [&] {
         EXPECT_EQ(ends(live.main.ir_start_ms, live.main.ir_stop_ms), ends(0.0f, 300.0f));
         EXPECT_EQ(ends(live.time_domain.ir_start_ms, live.time_domain.ir_stop_ms), ends(0.0f, 20.0f));
         EXPECT_EQ(ends(live.noise.auralization_ir_start_ms, live.noise.auralization_ir_stop_ms),
                   ends(0.0f, 300.0f));
       }},
      {"the auralization window from -1000 to -1000 ms takes the Tuning page's",
       {{"main", "ir_start_ms", "-5"},
        {"main", "ir_stop_ms", "200"},
        {"noise", "auralization_ir_start_ms", "-1000"},
        {"noise", "auralization_ir_stop_ms", "-1000"}},
       "noise:auralization_ir_start_ms, noise:auralization_ir_stop_ms",
       [&] {
         EXPECT_EQ(ends(live.noise.auralization_ir_start_ms, live.noise.auralization_ir_stop_ms),
                   ends(-5.0f, 200.0f));
       }},
      {"the large-offset window from -1000 to -1000 ms",
       {{"timedomain", "ir_lio_start_ms", "-1000"}, {"timedomain", "ir_lio_stop_ms", "-1000"}},
       "timedomain:ir_lio_start_ms, timedomain:ir_lio_stop_ms",
       [&] {
         EXPECT_EQ(ends(live.time_domain.ir_lio_start_ms, live.time_domain.ir_lio_stop_ms),
                   ends(-500.0f, 10.0f));
       }},
      {"the distortion view's window from 250 to 260 ms",
       {{"distortion", "ds_start_ms", "250"}, {"distortion", "ds_stop_ms", "260"}},
       "distortion:ds_start_ms, distortion:ds_stop_ms",
       [&] { EXPECT_EQ(ends(live.distortion.ds_start_ms, live.distortion.ds_stop_ms), ends(0.0f, 6.0f)); }},
      {"the Tuning page's frequencies from 5 to 10 Hz",
       {{"main", "f_min_Hz", "5"}, {"main", "f_max_Hz", "10"}},
       "main:f_min_Hz, main:f_max_Hz",
       [&] { EXPECT_EQ(ends(live.main.f_min_Hz, live.main.f_max_Hz), ends(20.0f, 24000.0f)); }},
      {"the waterfall's window from -1000 to 50 ms keeps its stop",
       {{"waterfall", "ds_start_ms", "-1000"}, {"waterfall", "ds_stop_ms", "50"}},
       "waterfall:ds_start_ms",
       [&] { EXPECT_EQ(ends(live.waterfall.ds_start_ms, live.waterfall.ds_stop_ms), ends(-20.0f, 50.0f)); }},
  });
}

// An output the project's box does not have, and a key that defines the
// data (a count, the rate, the loudspeaker format) that is no number,
// refuse the project before anything reaches the box; the one held stays.
TEST_F(OpenedValueLimits, AnOutputBeyondTheBoxOrARequiredKeyThatIsNoNumberRefusesTheProject) {
  const std::string current = project("current", [](std::string text) { return text; });
  ASSERT_TRUE(openFromMenu(current));
  const struct {
    const char* section;
    const char* key;
    const char* value;
    const char* reason;
  } rows[] = {
      {"measurement", "chmap_spk_1", "10", "The key \"measurement:chmap_spk_1\" must be 0 to 7."},
      {"measurement", "chmap_spk_2", "1x", "The key \"measurement:chmap_spk_2\" is not a number."},
      {"measurement", "nchan_mic", "3.0", "The key \"measurement:nchan_mic\" is not a number."},
      {"measurement", "sfreq_Hz", "48k", "The key \"measurement:sfreq_Hz\" is not a number."},
      {"format", "voq_speaker_fmt", "abc", "The key \"format:voq_speaker_fmt\" is not a number."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.reason);
    const std::string path =
        project("refused", [&](std::string text) { return withKey(text, row.section, row.key, row.value); });
    box.clearLogs();
    ui->expectAlert("ERROR!", "Could not open measurement project.\n" + juce::String(row.reason), "OK");
    EXPECT_FALSE(openFromMenu(path));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(box.requestLog().empty());
    EXPECT_EQ(delegate().projectFilePath(), juce::String(current));
  }
}

// The pair relabelled as 44.1 kHz would make the 48 kHz project 44.1 kHz
// with another sweep length: it is left aside with the warning naming both
// rates, the project keeps its own, and a save writes them and leaves the
// pair as it was.
TEST_F(OpenedValueLimits, APairAtAnotherRateIsLeftAsideWithAWarning) {
  const std::string path = project("relabelled", [](std::string text) { return text; });
  const ProjectFileNames names = projectFileNames(path);
  for (const std::string& file : {names.excitation, names.measurement}) {
    WavFormat format{};
    WavFile* in = wav_open(file.c_str(), 0, &format);
    ASSERT_NE(in, nullptr);
    std::vector<float> samples(static_cast<size_t>(format.frames));
    wav_read_float(in, samples.data(), format.frames);
    wav_close(in);
    ASSERT_EQ(format.fs, 48000.0f);
    format.fs = 44100.0f;
    WavFile* out = wav_open(file.c_str(), 1, &format);
    ASSERT_NE(out, nullptr);
    wav_write_float(out, samples.data(), format.frames);
    ASSERT_EQ(wav_close(out), 0);
  }
  const std::string excitation = testsupport::readFile(names.excitation);
  const std::string recordings = testsupport::readFile(names.measurement);

  ui->expectAlert("Warning",
                  "The measurement data (" + juce::String(names.excitation) + " and " +
                      juce::String(names.measurement) +
                      " files) could not be read: the excitation's sample rate (44100 Hz) is not the "
                      "project's (48000 Hz).",
                  "OK");
  ASSERT_TRUE(openFromMenu(path));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  const MeasurementSettings& m = programState().live.measurement;
  EXPECT_EQ(m.sfreq_Hz, 48000.0f);
  EXPECT_EQ(m.sweep_len_s, fixture::kSweepLenS);
  EXPECT_EQ(measurementPageChild<juce::Slider>(sweepLengthSlider).getValue(), fixture::kSweepLenS);
  EXPECT_TRUE(programState().measurementData.empty());

  input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
  input.settle();
  const std::string saved = testsupport::readFile(path);
  EXPECT_NE(saved.find("sfreq_Hz                       = 48000.000000"), std::string::npos);
  EXPECT_NE(saved.find("sweep_len_s                    = 1.000000"), std::string::npos);
  EXPECT_EQ(testsupport::readFile(names.excitation), excitation);
  EXPECT_EQ(testsupport::readFile(names.measurement), recordings);
}

// Names longer than their slot are cut before the first character that
// does not fit, and the warning says so after the opening.
TEST_F(OpenedValueLimits, NamesCutToTheirSlotAreNamedInTheWarning) {
  const char* sofa = "Canap\xc3\xa9 (\xc3\xa0 gauche) apr\xc3\xa8s le mur";  // è at bytes 24 and 25
  const std::string path = project("long names", [sofa](std::string text) {
    text = withKey(text, "measurement", "names_mic_1", "Listening position on the left");
    return withKey(text, "measurement", "names_mic_2", sofa);
  });
  ui->expectAlert(
      "Warning!",
      ui::textFromBytes("The name \"Listening position on the left\" (measurement:names_mic_1) is "
                        "cut to 24 characters: \"Listening position on th\".\n"
                        "The name \"Canap\xc3\xa9 (\xc3\xa0 gauche) apr\xc3\xa8s le mur\" "
                        "(measurement:names_mic_2) is cut to 21 characters: \"Canap\xc3\xa9 "
                        "(\xc3\xa0 gauche) apr\"."),
      "OK");
  ASSERT_TRUE(openFromMenu(path));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_STREQ(programState().live.measurement.names_mic[0], "Listening position on th");
  EXPECT_STREQ(programState().live.measurement.names_mic[1], "Canap\xc3\xa9 (\xc3\xa0 gauche) apr");
  EXPECT_TRUE(
      measurementPageChild<juce::TextEditor>(micNamesEditor)
          .getText()
          .startsWith(ui::textFromBytes("Listening position on th, Canap\xc3\xa9 (\xc3\xa0 gauche) apr, ")));

  // A change of tab reads the names from the editor again: they stay whole.
  const size_t shown = ui->shown().size();
  mainComponent().setCurrentTabIndex(0);
  mainComponent().setCurrentTabIndex(1);
  input.settle();
  EXPECT_EQ(ui->shown().size(), shown);
  EXPECT_STREQ(programState().live.measurement.names_mic[0], "Listening position on th");
}

// Names whose bytes are not well-formed UTF-8, two short and two longer than
// their slot, in four sections: the project opens, each bad byte is a '?', the
// warning names the keys, and every tab and view shows the names.
TEST_F(OpenedValueLimits, NamesThatAreNotUtf8AreRepairedAndTheWarningNamesTheirKeys) {
  struct NameKey {
    const char* section;
    const char* key;
    std::function<const char*(const ProjectState&)> slot;
  };
  const std::vector<NameKey> nameKeys = {
      {"measurement", "names_mic_1", [](const ProjectState& s) { return s.measurement.names_mic[0]; }},
      {"main", "spk_group_name_1", [](const ProjectState& s) { return s.main.spk_group_name[0]; }},
      {"main", "preset_name_10", [](const ProjectState& s) { return s.main.preset_name[9]; }},
      {"noise", "auralization_name_1", [](const ProjectState& s) { return s.noise.auralization_name[0]; }},
  };
  const std::string tail(30, 'x');
  const juce::String heading = "Names that were not valid UTF-8 have each invalid byte replaced with \"?\": ";
  const auto& rows = testsupport::badUtf8Table();
  for (size_t r = 0; r < rows.size(); ++r) {
    const testsupport::BadUtf8& row = rows[r];
    const bool firstLong = r % 2 == 1;  // the rows take turns
    SCOPED_TRACE(std::string(row.label) + (firstLong ? ", first name long" : ", first name short"));
    const auto isLong = [firstLong](size_t i) { return (i % 2 == 0) == firstLong; };
    const std::string path = project(row.label, [&](std::string text) {
      for (size_t i = 0; i < nameKeys.size(); ++i)
        text = withKey(text, nameKeys[i].section, nameKeys[i].key,
                       (row.bytes + (isLong(i) ? tail : "")).c_str());
      return text;
    });
    ui->expectAlert("Warning!", "*", "OK");
    ASSERT_TRUE(openFromMenu(path));
    ASSERT_EQ(ui->pendingExpectations(), 0u);
    const juce::String warning = ui->shown().back().message;
    juce::StringArray keysNamed;
    for (const NameKey& k : nameKeys) keysNamed.add(juce::String(k.section) + ":" + k.key);
    EXPECT_TRUE(warning.contains(heading + keysNamed.joinIntoString(", ") + ".")) << warning;
    for (size_t i = 0; i < nameKeys.size(); ++i) {
      const std::string expected = (row.repaired + (isLong(i) ? tail : "")).substr(0, PROJECT_NAME_SIZE - 1);
      EXPECT_EQ(std::string(nameKeys[i].slot(programState().live)), expected) << nameKeys[i].key;
    }
    EXPECT_TRUE(measurementPageChild<juce::TextEditor>(micNamesEditor)
                    .getText()
                    .startsWith(juce::String(nameKeys[0].slot(programState().live))));
    showEveryTab(mainComponent());
  }
}

// A name that overran the heap when the program showed its warning: a lone
// continuation byte and a cut sequence in a name longer than its slot.
TEST_F(OpenedValueLimits, TheNameThatOverranTheHeapOpensWithAWarningNamingItsKey) {
  const std::string path = project("overrun", [](std::string text) {
    const std::string line = "preset_name_10                 = Preset 10";
    EXPECT_NE(text.find(line), std::string::npos);
    return text.replace(text.find(line), line.size(),
                        "preset_name_10=f\x80[\xC3" + std::string(17, ' ') + "= Preset 10");
  });
  ui->expectAlert("Warning!", "*", "OK");
  ASSERT_TRUE(openFromMenu(path));
  ASSERT_EQ(ui->pendingExpectations(), 0u);
  const juce::String warning = ui->shown().back().message;
  EXPECT_TRUE(warning.contains("replaced with \"?\": main:preset_name_10.")) << warning;
  EXPECT_TRUE(warning.contains("(main:preset_name_10) is cut to 24 characters")) << warning;
  EXPECT_STREQ(programState().live.main.preset_name[9], "f?[?                 = P");
  showEveryTab(mainComponent());
}

}  // namespace
