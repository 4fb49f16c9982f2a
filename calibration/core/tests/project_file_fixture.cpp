/*
 * Supplies the project file tests with filled project states, with the text the writers produce,
 * and with INI texts that can be edited key by key. makeProject gives fields distinct values
 * wherever a mix-up should show, across presets, channels and similar sections, so that writing
 * and reading back reveals swapped or lost ones. Writers run on a memory stream and their output
 * comes back as a string, to be compared with a golden file through firstDifference or parsed into
 * an IniText. An IniText is changed with set and remove and turned back into a file's text with
 * text().
 */
#include "project_file_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "project_file.h"
#include "testsupport/scratch.h"

namespace projectfiletest {

namespace {

// The top bit of a 64-bit mask. Combined with low bits, as in kBit63 | 2, it is lost in a 32-bit
// conversion, and the low bits are lost in a double, which has 53 bits of precision.
constexpr uint64_t kBit63 = uint64_t{1} << 63;

// Clears the whole slot and copies at most N - 1 characters, so the name is always terminated,
// longer text is cut, and no old bytes remain behind the end.
template <size_t N>
void setName(char (&slot)[N], const char* text) {
  std::memset(slot, 0, N);
  std::memcpy(slot, text, strnlen(text, N - 1));
}

// Fills a mixer record. The variant shifts the gain trims, the equaliser cells and bass_gain_dB;
// the remaining fields are equal in every variant, so a test that has to tell two presets apart
// needs one of the shifted ones.
void fillMixer(DspParams& d, int variant) {
  const float v = static_cast<float>(variant);
  d.neq = 12;
  d.apply_trim = 1;
  d.apply_eq = 1;
  d.apply_eq_gain = -2.5f;
  d.apply_tc = 1;
  d.ch2_uses_ch1_del = 1;
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
    // Steps of 1.25 and whole variants are exact in binary, so the value is free of rounding:
    // channel 2 of variant 1 gives -3.5 + 2.5 + 1 = 0.
    d.gain_trim[c] = -3.5f + 1.25f * c + v;
    d.delay_trim[c] = 0.5f + 0.25f * c;
    d.polarity[c] = c % 2;
    d.spk_size[c] = c % 3;
    d.spk_gain[c] = 0.5f - c;
    for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) {
      // The first value cycles through 0 to 6. Cell 1 of channel 2 in variant 1 becomes 4, 203,
      // -2.5 and 0.8.
      d.eq_cells[c][k] =
          EqCell{(k + c + variant) % 7, 100.0f * (k + 1) + c + v, 0.5f * k - 3.0f, 0.7f + 0.1f * k};
      d.eq_grps[c][k] = (k + 2 * c) % 5;
    }
  }
  d.bass_freq = 120.0f;
  d.bass_gain = 2.0f;
  d.treble_freq = 8000.0f;
  d.treble_gain = -1.5f;
  d.apply_bm = 1;
  d.limiter = 1;
  // The last four values are 0, 1, 0, 0 here and 1, 0, 1, 1 in the second crossover, so exchanging
  // the two records changes every field.
  d.cross_over_1 = DspCrossover{4, 80.7f, 0, 1, 0, 0};
  d.cross_over_2 = DspCrossover{5, 120.2f, 1, 0, 1, 1};
  d.bass_gain_dB = 3.0f + 0.5f * v;
  d.bass_hp_Hz = 34.6f;
  d.ignore_subs = 1;
  d.sub_overhead_dB = 6.5f;
  d.apply_kestrova = 1;
  d.center = 0.75f;
  d.center_gain_dB = -1.0f;
  d.depth = 0.25f;
  d.immersion = 0.6f;
  d.immersion_high = 0.4f;
  d.immersion_size = 0.3f;
  d.clarity = 0.2f;
  d.mono_upmix = 1;
  d.clarity_tuning = 1;
  d.trm_on = 0;
  d.center_eq = 1;
  d.bass2center = 1;
  d.center_xo = 3;
  d.center_xo_Hz = 110.0f;
  d.broadcast_upmix = 1;
  d.clarity_res = 0;
  d.center_in_dmx = 0;
  d.lfe_gain_dB = 4.5f;
  // The three series move differently with the band: band 0 has 30, -2 and 700, band 1 has 35, -3
  // and 600.
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
    d.er_ms[b] = 30.0f + 5.0f * b;
    d.r_gain_dB[b] = -2.0f - b;
    d.r_rt60_ms[b] = 700.0f - 100.0f * b;
  }
  d.gain_dB = -12.0f;
  // All 64 bits set, against the top bit and one low bit on the other side.
  d.spk_L = ~uint64_t{0};
  d.spk_R = kBit63 | 2;
  d.hp_immersive_on_gain = 0.75f;
}

void fillMeasurement(MeasurementSettings& m) {
  m.input_device_index = 7;
  m.input_list_index = 1;
  m.input_offset = 2;
  m.measurement_wav = 1;
  m.mic_pos_preset = 1;
  m.nchan_mic = 2;
  m.nchan_spk = 3;
  // Every loudspeaker entry is filled, although nchan_spk is 3, so the entries beyond the count
  // hold values of their own as well.
  for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i) {
    // The identity except for the third loudspeaker, which goes to channel 3. The three in use map
    // to 0, 1 and 3, so a reader that ignores the map and counts up would be noticed.
    m.chmap_spk[i] = i == 2 ? 3 : i;
    m.low_cut_spk_Hz[i] = 40.0f + 5.5f * i;
    m.gain_spk_dB[i] = -1.5f + 1.75f * i;
  }
  m.bm_xo_spk = -1;
  // Bit 2, the third and last of the three loudspeakers.
  m.subs = 4;  // a mask of loudspeakers holds none beyond the count
  m.ch_cp_src[0] = 1;
  m.ch_cp_src[1] = 2;
  m.ch_cp[0] = 1;
  m.ch_cp[1] = 6;
  m.sub_overhead_dB = 9.5f;
  for (int i = 0; i < PROJECT_MAX_MICS; ++i) {
    m.gain_mic_dB[i] = 3.0f - 6.0f * i;
    // Sets all positions first; the two in use get their own values after the loop, so those lines
    // have to stay below it.
    m.mic_calibrator[i] = -120.0f;
    m.time_drift_err[i] = 0.125f * i;
    m.time_drift_ppm[i] = 1.5f + i;
    m.time_drift_ms[i] = -0.25f * i - 0.5f;
  }
  m.mic_calibrator[0] = 90.25f;
  m.mic_calibrator[1] = 91.5f;
  m.gain_mic_idx = 1;
  m.gain_out_dB = -6.0f;
  m.gain_sweep_dB = -10.0f;
  m.sfreq_Hz = 48000.0f;
  m.sweep_len_s = 2.5f;
  m.sweep_pad_s = 1.25f;
  m.wait = 0.5f;
  m.spl_calibrator = 94.0f;
  m.mic_cal_on = 1;
  m.mic_cal_loaded = 1;
  for (int j = 0; j < PROJECT_MIC_CAL_POINTS; ++j) {
    m.mic_cal_Hz[j] = 10.0f * (j + 1);
    m.mic_cal_dB[j] = 0.25f * j - 2.0f;
  }
  m.wait_test_sweep = 0.75f;
  m.spk_test_sweep = 1;
  m.mic_each_position = 1;
  m.spk_each_position = 0;
  // 24 characters without a space, to try a long name; the third loudspeaker's name has the same
  // length and contains spaces.
  setName(m.names_mic[0], "ABCDEFGHIJKLMNOPQRSTUVWX");
  setName(m.names_mic[1], "Sofa right");
  setName(m.names_spk[0], "FL");
  setName(m.names_spk[1], "FR");
  setName(m.names_spk[2], "Subwoofer in the corner!");
  m.nrooms = 2;
  m.room = 1;
  m.rooms[0] = 3;
  m.rooms[1] = kBit63 | 4;
  m.time_drift_correction = 1;
}

void fillMain(MainSettings& m) {
  m.spk_include = kBit63 | 7;
  m.mic_include = 3;
  m.apply_bm_xo = 1;
  m.spk_select = 2;
  m.eq_select = 4;
  m.ir_len_max_ms = 500.0f;
  m.ir_start_ms = -5.0f;
  m.ir_stop_ms = 300.0f;
  m.f_min_Hz = 25.0f;
  m.f_max_Hz = 20000.0f;
  m.max_dB = 10.0f;
  m.range_dB = 40.0f;
  m.normalize_dB = -3.0f;
  m.smoothing = 3;
  m.spl = 1;
  m.lock = 1;
  m.spk_auto_link_on = 2;
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i) m.spk_auto_link[k][i] = (i + k) % 3;
    // The switches in this function turn on different numbers of entries: four link sets, three
    // presets, two speaker groups and three mic groups. The first disabled entry has a name too,
    // so names of unused entries can be checked.
    m.spk_auto_link_show[k] = k < 4 ? 1 : 0;
    setName(m.spk_auto_link_name[k], ("Links " + std::to_string(k + 1)).c_str());
    m.preset_on[k] = k < 3 ? 1 : 0;
    setName(m.preset_name[k], ("Evening " + std::to_string(k + 1)).c_str());
  }
  // Replaces the name the loop gave to preset 2, so it has to come after it. This is also the
  // preset selected below, and one of the three switched on.
  setName(m.preset_name[2], "Twenty-four characters!!");
  for (int k = 0; k < PROJECT_GROUPS; ++k) {
    m.spk_group_on[k] = k < 2 ? 1 : 0;
    setName(m.spk_group_name[k], ("Speakers " + std::to_string(k + 1)).c_str());
    // Group 1 has all 64 bits set and the others hold their number plus one: group 0 is 1 and
    // group 2 is 3.
    m.spk_group[k] = k == 1 ? ~uint64_t{0} : uint64_t(k + 1);
    m.mic_group_on[k] = k < 3 ? 1 : 0;
    setName(m.mic_group_name[k], ("Mics " + std::to_string(k + 1)).c_str());
    m.mic_group[k] = kBit63 | uint64_t(k);
  }
  m.preset = 2;
  for (int k = 0; k < PROJECT_SELECTIONS; ++k) {
    m.gui_preset_on[k] = k % 2;
    setName(m.gui_preset_name[k], ("View " + std::to_string(k + 1)).c_str());
    m.gui_preset_spk_groups[k] = uint64_t(k) << 2;
    m.gui_preset_mic_group[k] = k % 4;
    m.gui_preset_mean[k] = k % 2;
    m.gui_preset_ref[k] = (k + 1) % 2;
  }
}

// The legend values run from 18 for the overview down to 13 for clarity, so a legend written to or
// read from another view's section is noticed. The brace lists follow the order of the members; a
// member inserted in the middle of one of these structs shifts the values after it.
void fillViews(ProjectState& s) {
  s.overview = OverviewSettings{1, 1, 2, 0, 1, 18};
  s.detail.mic_plot = kBit63 | 3;
  s.detail.mic_mean_plot = 1;
  s.detail.eq_plot = 1;
  s.detail.legend = 17;
  s.distortion = DistortionSettings{1, 2, 0.5f, 7.0f, -9.0f, 30.0f, 18000.0f, 3.0f, 70.0f, 1, 3, 1, 16};
  s.waterfall = WaterfallSettings{1, 0, 1, 0.25f, 4.0f, 1.0f, 45.0f, 2, 15};
  s.time_domain = TimeDomainSettings{1, -2.0f, 50.0f, -60.0f, 1, 1, 250.0f, 0.5f, -400.0f, 20.0f, -70.0f, 14};
  s.clarity.spk_include = kBit63 | 5;
  s.clarity.mic = 1;
  s.clarity.band = 2;
  s.clarity.ir_stop_ms = 450.0f;
  s.clarity.ir_y_range_dB = -35.0f;
  s.clarity.sort = 0;
  s.clarity.dB_lin = 0;
  s.clarity.legend = 13;
}

void fillNoise(NoiseSettings& n) {
  n.mode = 1;
  n.type = 3;
  n.freq_Hz = 500.0f;
  n.time_ms = 300.0f;
  n.bandwidth_oct = 0.5f;
  n.spk_select = 2;
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    n.auralization_on[k] = k < 5 ? 1 : 0;
    setName(n.auralization_name[k], ("Room " + std::to_string(k + 1)).c_str());
    for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i) {
      // The two angles combine speaker and preset differently, so swapped indices show: speaker 1
      // of preset 2 has 28 and 9, speaker 2 of preset 1 has 59 and 3.
      n.spk_azi[i][k] = 30.0f * i - k;
      n.spk_ele[i][k] = 5.0f * k - i;
    }
    n.mic_L[k] = k % 2;
    n.mic_R[k] = (k + 1) % 2;
    n.mic_R_delay[k] = 0.125f * k;
    n.mic_LR_dist[k] = 17.5f;
    n.bin_LR_swap[k] = k == 3 ? 1 : 0;
    n.brir[k] = k % 2;
    n.tracking_range_deg[k] = 45.0f;
    n.tracking_tuning[k] = 0.75f;
  }
  n.auralization_select = 2;
  n.auralization_ir_start_ms = -1.0f;
  n.auralization_ir_stop_ms = 250.0f;
  n.brir_nrm = 1;
  n.reference = 1;
  n.reference_gain_dB = -4.0f;
  n.bypass_hrtf = 1;
  n.hrtf_eq = 1;
  n.hp_eq = 1;
  n.hp_eq_ls_Hz = 100.0f;
  n.hp_eq_ls_dB = -5.0f;
  n.hp_eq_hs_Hz = 3000.0f;
  n.hp_eq_hs_dB = 2.0f;
  n.make_mono = 1;
  n.balance_dB = 0.5f;
  n.save_binaural = 1;
  // The settings of binaural_sub and binaural_sub2 differ in every pair, so a key that lands in
  // the other group is found.
  n.binaural_sub_on = 1;
  n.binaural_sub_dB = 1.0f;
  n.binaural_sub_ms = -4.0f;
  n.binaural_sub_ext_dB = 3.0f;
  n.binaural_sub_Hz = 60.0f;
  n.binaural_sub_Cthr_dB = -10.0f;
  n.binaural_sub_Cratio = 4.0f;
  n.binaural_sub_Lthr_dB = -1.0f;
  n.binaural_sub2_on = 0;
  n.binaural_sub2_dB = -1.0f;
  n.binaural_sub2_ms = -2.0f;
  n.binaural_sub2_ext_dB = -3.0f;
  n.binaural_sub2_Hz = 70.0f;
  n.binaural_sub2_Cthr_dB = -20.0f;
  n.binaural_sub2_Cratio = 2.0f;
  n.binaural_sub2_Lthr_dB = -2.0f;
  n.tracking = 1;
  n.rotation = 1;
  n.volume_dB = -25.0f;
}

}  // namespace

// Builds the full project. The live mixer is variant 0 and preset k is variant k + 1, so no preset
// equals the live record or another preset.
std::unique_ptr<ProjectState> makeProject() {
  auto state = std::make_unique<ProjectState>();
  ProjectState& s = *state;
  s.format.speaker_format = voq_speaker_format{12, 1, 0, 0x1, 0x2, 0x4, 0x10, 0x20, 0x8};
  s.format.software_type = 4000;
  s.format.software_fileversion = 2;
  s.gui = GuiSettings{1, 3, 5, 1};
  fillMeasurement(s.measurement);
  fillMixer(s.dsp, 0);
  fillMain(s.main);
  fillViews(s);
  fillNoise(s.noise);
  for (int k = 0; k < PROJECT_PRESETS; ++k) fillMixer(s.presets[k], k + 1);
  return state;
}

// Writes the text into the scratch directory and returns its path. A failed write is recorded as a
// test failure, but the path is still returned and the test goes on.
std::string ScratchFileTest::file(const std::string& text, const std::string& name) {
  const std::string path = scratch_.path(name);
  EXPECT_TRUE(testsupport::writeFile(path, text));
  return path;
}

// Sets every byte, padding included, to one value, so a test can see which fields a reader left
// untouched. The cast to void* tells the compiler that overwriting the object as raw bytes is
// intended.
std::unique_ptr<ProjectState> patternedProject(unsigned char byte) {
  auto state = std::make_unique<ProjectState>();
  std::memset(static_cast<void*>(state.get()), byte, sizeof(ProjectState));
  return state;
}

namespace {

// Runs a writer on a stream in memory and returns what it wrote. The writer's return code goes to
// result, which may be null when the caller does not need it.
template <typename Write>
std::string intoText(Write write, int* result) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  const int code = write(stream);
  // The buffer and size of open_memstream are valid after a flush or close, so the stream is
  // closed before they are read. The buffer belongs to the caller and is freed once the string has
  // its copy.
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  if (result) *result = code;
  return text;
}

}  // namespace

std::string written(Writer writer, const ProjectState& state, int* result) {
  return intoText([&](FILE* stream) { return writer(state, stream); }, result);
}

std::string writtenDspParams(const DspParams& params, int* result) {
  return intoText([&](FILE* stream) { return writeDspParamsFile(stream, params); }, result);
}

// Reads an expected text from the golden directory below VOQ_SOURCE_DIR.
std::string golden(const std::string& name) {
  return testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/calibration/core/tests/golden/" + name);
}

// Turns a dump into entries named section:key. The line "smoothing   = 2" under [main] becomes
// main:smoothing with the value 2. Entries keep the order of the dump, and a repeated key is kept
// twice.
IniText IniText::parse(const std::string& dump) {
  IniText ini;
  std::istringstream lines(dump);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Drops the first and last character, so a section line has to end with its bracket, without
      // spaces after it.
      section = line.substr(1, line.size() - 2);
      continue;
    }
    // Splits at the first " = ", so the value may contain another one. Every line that is neither
    // empty nor a section needs this separator.
    const size_t equals = line.find(" = ");
    std::string key = line.substr(0, equals);
    // Removes the spaces that pad the key to a column.
    key.erase(key.find_last_not_of(' ') + 1);
    ini.entries_.emplace_back(section + ":" + key, line.substr(equals + 3));
  }
  return ini;
}

// Replaces the value of the first entry with this key, which keeps its place, or appends a new
// entry. Returns the object so that calls can be chained.
IniText& IniText::set(const std::string& key, const std::string& value) {
  for (auto& entry : entries_)
    if (entry.first == key) {
      entry.second = value;
      return *this;
    }
  entries_.emplace_back(key, value);
  return *this;
}

// Removes every entry with this key; a key that is absent changes nothing.
IniText& IniText::remove(const std::string& key) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; }),
      entries_.end());
  return *this;
}

// Sections appear in the order of their first entry, and each collects all its entries. A key that
// set() appended at the end of the list is therefore still written under its existing section
// header instead of opening a second one.
std::string IniText::text() const {
  std::vector<std::string> sections;
  for (const auto& entry : entries_) {
    const std::string section = entry.first.substr(0, entry.first.find(':'));
    if (std::find(sections.begin(), sections.end(), section) == sections.end()) sections.push_back(section);
  }
  std::string text;
  for (const std::string& section : sections) {
    text += "[" + section + "]\n";
    // The comparison includes the colon, so a section does not pick up the keys of another whose
    // name merely starts the same way.
    for (const auto& entry : entries_)
      if (entry.first.compare(0, section.size() + 1, section + ":") == 0)
        text += entry.first.substr(section.size() + 1) + " = " + entry.second + "\n";
  }
  return text;
}

// A small set of keys for tests to vary with set and remove. Both channel counts are 0, and the
// text has no keys for single channels.
IniText minimalSettings() {
  return IniText{{"format:software_type", "16000"},
                 {"format:software_fileversion", "2"},
                 {"format:voq_speaker_fmt", "3"},
                 {"measurement:nchan_mic", "0"},
                 {"measurement:nchan_spk", "0"},
                 {"measurement:subs", "0"},
                 {"measurement:sweep_len_s", "1.5"},
                 {"measurement:sfreq_Hz", "48000"},
                 {"measurement:spk_test_sweep", "0"},
                 {"main:spk_include", "1"},
                 {"main:mic_include", "1"},
                 {"main:smoothing", "2"},
                 {"overview:mic", "0"},
                 {"overview:mean", "0"},
                 {"overview:phantom", "1"},
                 {"detail:mic_plot", "1"},
                 {"detail:mic_mean_plot", "0"},
                 {"detail:eq_plot", "0"},
                 {"timedomain:mic", "0"},
                 {"noise:type", "0"},
                 {"noise:gain_dB", "-6"}};
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string lineA, lineB;
  for (int number = 1;; ++number) {
    // Both streams advance on every turn, even after one has ended, which keeps the line numbers
    // in step.
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || lineA != lineB)
      return "line " + std::to_string(number) + ": expected \"" + (moreA ? lineA : "<end>") + "\", got \"" +
             (moreB ? lineB : "<end>") + "\"";
  }
}

}  // namespace projectfiletest
