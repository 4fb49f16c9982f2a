/*
 * Builds the project state that a session starts from. resetToStartupProject zeroes the whole
 * state and then runs the setters, so a field that no setter touches stays 0. The order matters in
 * two places: the noise settings copy their impulse response window from the main settings, and
 * the presets are copies of the finished mixer settings. The setters share nothing but the
 * ProjectState they fill.
 */
#include "startup_project.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint64_t kAllBits = ~uint64_t{0};

// Taking the array by reference keeps its length in the type, so sizeof gives the slot size;
// snprintf cuts a longer name to fit and still terminates it.
void setName(char (&slot)[PROJECT_NAME_SIZE], const char* name) {
  std::snprintf(slot, sizeof slot, "%s", name);
}

// The prefix followed by the number, as "Group 3" or "M10".
void setNumberedName(char (&slot)[PROJECT_NAME_SIZE], const char* prefix, int number) {
  std::snprintf(slot, sizeof slot, "%s%d", prefix, number);
}

void setMeasurement(MeasurementSettings& m) {
  static const char* const kMicNames[] = {"S", "SL", "SR", "L", "R", "FL", "FR", "RL", "RR"};
  constexpr int kNamedMics = sizeof kMicNames / sizeof kMicNames[0];
  m.mic_pos_preset = 1;
  // The count follows the name table, which has nine entries. The mic_include mask in setMain is
  // written for the same nine, so the two have to change together.
  m.nchan_mic = kNamedMics;
  m.nchan_spk = 2;
  for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i) m.chmap_spk[i] = i;
  m.sfreq_Hz = 48000.0f;
  m.sweep_len_s = 2.0f;
  m.sweep_pad_s = 1.0f;
  m.spl_calibrator = 94.0f;
  for (float& level : m.mic_calibrator) level = -120.0f;
  m.mic_each_position = 0;
  m.spk_each_position = 1;
  for (int k = 0; k < PROJECT_MAX_MICS; ++k) {
    if (k < kNamedMics)
      setName(m.names_mic[k], kMicNames[k]);
    else
      setNumberedName(m.names_mic[k], "M", k + 1);
  }
  setName(m.names_spk[0], "FL");
  setName(m.names_spk[1], "FR");
  // Slots after the two named loudspeakers are numbered from one, so index 2 becomes S3.
  for (int k = 2; k < PROJECT_MAX_SPEAKERS; ++k) setNumberedName(m.names_spk[k], "S", k + 1);
  m.nrooms = 1;
  m.rooms[0] = kAllBits;
}

void setMixer(DspParams& d) {
  d.neq = 10;
  for (auto& channel : d.eq_cells)
    for (EqCell& cell : channel) cell = EqCell{0, 2000.0f, 0.0f, 1.0f};
  d.bass_freq = 100.0f;
  d.treble_freq = 6000.0f;
  d.cross_over_1.order = 1;
  d.cross_over_1.f_Hz = 80.0f;
  d.cross_over_2.order = 1;
  d.cross_over_2.f_Hz = 100.0f;
  d.center = 1.0f;
  d.depth = 0.5f;
  d.immersion = 0.5f;
  d.immersion_high = 0.5f;
  d.immersion_size = 0.5f;
  d.clarity = 4.0f / 13.0f;  // slider step 4 of 13
  d.trm_on = 1;
  d.center_xo_Hz = 105.0f;
  d.clarity_res = 1;
  d.center_in_dmx = 1;
  // Each table gives four values. If DSP_CLARITY_BANDS grew, this would still compile and the
  // extra bands would start at 0 dB and 0 ms.
  const float reflectionGains[DSP_CLARITY_BANDS] = {-3.0f, -4.0f, -5.0f, -6.0f};
  const float decayTimes[DSP_CLARITY_BANDS] = {800.0f, 600.0f, 400.0f, 300.0f};
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
    d.er_ms[b] = 40.0f;
    d.r_gain_dB[b] = reflectionGains[b];
    d.r_rt60_ms[b] = decayTimes[b];
  }
  d.spk_L = 1;
  d.spk_R = 2;
}

// Fills all PROJECT_GROUPS slots. The first presetCount slots come from the two parallel tables,
// which must hold that many entries, and are switched on. The rest get a numbered name and mask 3
// (channels 0 and 1) and stay off, so with two loudspeaker presets the third slot is Group 3.
void setGroups(char (*names)[PROJECT_NAME_SIZE], uint64_t* masks, int32_t* on, const char* const* presetNames,
               const uint64_t* presetMasks, int presetCount) {
  for (int g = 0; g < PROJECT_GROUPS; ++g) {
    if (g < presetCount) {
      setName(names[g], presetNames[g]);
      masks[g] = presetMasks[g];
      on[g] = 1;
    } else {
      setNumberedName(names[g], "Group ", g + 1);
      masks[g] = 3;
      on[g] = 0;
    }
  }
}

void setMain(MainSettings& m) {
  // Bit 0 stands for the first channel: 3 covers the two loudspeakers, and 511, or 2^9 - 1, the
  // nine microphones of setMeasurement.
  m.spk_include = 3;
  m.mic_include = 511;
  m.eq_select = -1;
  m.ir_len_max_ms = 600.0f;
  m.ir_stop_ms = 600.0f;
  m.f_min_Hz = 20.0f;
  m.f_max_Hz = 24000.0f;
  m.max_dB = 2.0f;
  m.range_dB = 30.0f;
  m.smoothing = 1;
  for (int k = 0; k < PROJECT_PRESETS; ++k) setNumberedName(m.spk_auto_link_name[k], "Link Channels ", k + 1);

  static const char* const kSpeakerGroups[] = {"FL, FR", "All"};
  static const uint64_t kSpeakerMasks[] = {3, kAllBits};
  setGroups(m.spk_group_name, m.spk_group, m.spk_group_on, kSpeakerGroups, kSpeakerMasks, 2);
  static const char* const kMicGroups[] = {"1", "3", "All"};
  // 7 sets bits 0 to 2, the microphones named S, SL and SR.
  static const uint64_t kMicMasks[] = {1, 7, kAllBits};
  setGroups(m.mic_group_name, m.mic_group, m.mic_group_on, kMicGroups, kMicMasks, 3);

  m.preset = -1;
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    setNumberedName(m.preset_name[k], "Preset ", k + 1);
    m.preset_on[k] = 0;
  }
  for (int k = 0; k < PROJECT_SELECTIONS; ++k) {
    setNumberedName(m.gui_preset_name[k], "Selection ", k + 1);
    m.gui_preset_on[k] = 0;
    m.gui_preset_spk_groups[k] = 1;
    m.gui_preset_mic_group[k] = 0;
    m.gui_preset_mean[k] = 0;
    m.gui_preset_ref[k] = -1;
  }
}

void setViews(ProjectState& s) {
  s.overview.eq_show = 1;
  s.overview.legend = 20;

  s.detail.mic_plot = 1;
  s.detail.mic_mean_plot = 1;
  s.detail.eq_plot = 1;
  s.detail.legend = 20;

  DistortionSettings& d = s.distortion;
  d.ds_stop_ms = 3.0f;
  d.f_min_Hz = 20.0f;
  d.f_max_Hz = 24000.0f;
  d.max_dB = 5.0f;
  d.range_dB = 90.0f;
  d.normalize = 1;
  d.n_harmonics = 2;
  d.legend = 20;

  WaterfallSettings& w = s.waterfall;
  w.eq = 1;
  w.ds_stop_ms = 3.0f;
  w.max_dB = 2.0f;
  w.range_dB = 60.0f;
  w.legend = 20;

  TimeDomainSettings& t = s.time_domain;
  t.ir_stop_ms = 20.0f;
  t.ir_filter_Hz = 200.0f;
  t.ir_filter_oct = 1.0f;
  t.ir_lio_start_ms = -500.0f;
  t.ir_lio_stop_ms = 20.0f;
  t.legend = 20;

  ClaritySettings& c = s.clarity;
  c.spk_include = 3;
  c.ir_stop_ms = 600.0f;
  c.ir_y_range_dB = -40.0f;
  c.sort = 1;
  c.dB_lin = 1;
  c.legend = 17;
}

void setNoise(NoiseSettings& n, const MainSettings& main) {
  n.mode = noiseModeOneLoudspeaker;
  n.freq_Hz = 1000.0f;
  n.time_ms = 400.0f;
  n.bandwidth_oct = 1.0f;
  n.volume_dB = -20.0f;
  for (int p = 0; p < PROJECT_PRESETS; ++p) {
    setNumberedName(n.auralization_name[p], "Auralization ", p + 1);
    // The first auralization alone starts switched on. It is also the selected one, because
    // auralization_select keeps its zero from the memset.
    n.auralization_on[p] = p == 0;
    n.tracking_range_deg[p] = 180.0f;
    n.tracking_tuning[p] = 1.0f;
  }
  // Needs setMain to have run. That sets ir_stop_ms to 600 and leaves ir_start_ms at 0, so the
  // window copied here is 0 to 600 ms.
  n.auralization_ir_start_ms = main.ir_start_ms;
  n.auralization_ir_stop_ms = main.ir_stop_ms;
  n.hp_eq = 1;
  n.hp_eq_ls_Hz = 105.0f;
  n.hp_eq_ls_dB = -6.0f;
  n.hp_eq_hs_Hz = 2500.0f;
  n.hp_eq_hs_dB = 1.8f;
  n.binaural_sub_Hz = 50.0f;
  n.binaural_sub_Cratio = 3.0f;
  n.binaural_sub2_Hz = 50.0f;
  n.binaural_sub2_Cratio = 3.0f;
}

}  // namespace

void resetToStartupProject(ProjectState& state, int32_t softwareType) {
  // Has to come first: it wipes whatever was there, and the setters rely on the zeros for the
  // fields they skip.
  std::memset(static_cast<void*>(&state), 0, sizeof state);
  state.format.software_type = softwareType;
  state.format.software_fileversion = 2;
  setMeasurement(state.measurement);
  setMixer(state.dsp);
  setMain(state.main);
  setViews(state);
  setNoise(state.noise, state.main);
  // Runs after setMixer, so that each preset starts out equal to the live mixer.
  for (DspParams& preset : state.presets) preset = state.dsp;
}
