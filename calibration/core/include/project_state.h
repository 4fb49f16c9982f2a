#pragma once
// One calibration project apart from its recorded audio: the sound-card
// device lists, the loudspeaker format, the selected tabs, the measurement
// settings, the mixer record being edited, the analysis, grouping and preset
// settings, six view blocks, the test-signal and auralization settings and
// ten mixer presets, in this record order.
//
// Plain value records like DspParams: fixed arrays and 25-byte name slots,
// no pointers, no implicit padding (explicit padding fields are always 0),
// copied whole and compared as bytes; all zero bytes are a valid value.
// Integers are 32-bit, reals 32-bit floats, masks unsigned 64-bit with bit i
// for loudspeaker (or microphone position) i, counted from 0. A name slot
// holds at most 24 characters and a terminating zero.

#include <stdint.h>

#include "dsp_params.h"
#include "voq_speakers.h"

enum {
  PROJECT_MAX_SPEAKERS = DSP_MAX_CHANNELS,
  PROJECT_MAX_MICS = 32,
  PROJECT_MAX_ROOMS = 4,
  PROJECT_CHANNEL_COPIES = 5,
  PROJECT_NAME_SIZE = 25,
  PROJECT_MIC_CAL_POINTS = 60,
  PROJECT_DEVICE_SLOTS = 40,
  PROJECT_DEVICE_NAME_SIZE = 32, /* at most 31 characters and a zero */
  PROJECT_PRESETS = 10,          /* mixer presets, link sets, auralization presets */
  PROJECT_GROUPS = 28,           /* loudspeaker and microphone groups */
  PROJECT_SELECTIONS = 14        /* saved speaker-microphone selections */
};

// Section "format": the loudspeaker format the project was measured with.
typedef struct FormatSettings {
  voq_speaker_format speaker_format;
  int32_t software_type;        /* device outputs x 1000 */
  int32_t software_fileversion; /* 2 for a project read from the box */
} FormatSettings;

// Section "gui".
typedef struct GuiSettings {
  int32_t selected_tab_1;    /* main tabs, 0..2 */
  int32_t selected_tab_2;    /* analysis-view tabs, 0..5 */
  int32_t selected_tab_3;    /* 5 while the Testing page shows its first tab */
  int32_t eq_pane_minimized; /* 1: the Tuning page's mixer pane is minimised */
} GuiSettings;

// Section "measurement". The six device fields are not in the project file.
typedef struct MeasurementSettings {
  int32_t input_device_index; /* PortAudio device indices */
  int32_t output_device_index;
  int32_t headphone_device_index;
  int32_t input_list_index; /* positions in the device lists; -1 none */
  int32_t output_list_index;
  int32_t headphone_list_index;
  int32_t input_offset; /* first sound-card input used for the microphones */
  int32_t measurement_wav;
  int32_t mic_pos_preset;
  int32_t nchan_mic;                       /* 0..32 */
  int32_t nchan_spk;                       /* 0..16 */
  int32_t chmap_spk[PROJECT_MAX_SPEAKERS]; /* device output of loudspeaker i */
  int32_t bm_xo_spk;                       /* negative for none */
  uint64_t subs;
  int32_t ch_cp_src[PROJECT_CHANNEL_COPIES];
  uint32_t padding1;
  uint64_t ch_cp[PROJECT_CHANNEL_COPIES];
  float sub_overhead_dB;
  float low_cut_spk_Hz[PROJECT_MAX_SPEAKERS];
  float gain_spk_dB[PROJECT_MAX_SPEAKERS];
  float gain_mic_dB[PROJECT_MAX_MICS];
  int32_t gain_mic_idx;
  float gain_out_dB;
  float gain_sweep_dB;
  float sfreq_Hz;
  float sweep_len_s;
  float sweep_pad_s;
  float wait; /* s */
  float spl_calibrator;
  float mic_calibrator[PROJECT_MAX_MICS]; /* -120: not calibrated */
  int32_t mic_cal_on;
  int32_t mic_cal_loaded;
  float mic_cal_Hz[PROJECT_MIC_CAL_POINTS];
  float mic_cal_dB[PROJECT_MIC_CAL_POINTS];
  float wait_test_sweep; /* s */
  int32_t spk_test_sweep;
  int32_t mic_each_position;
  int32_t spk_each_position;
  char names_mic[PROJECT_MAX_MICS][PROJECT_NAME_SIZE];
  char names_spk[PROJECT_MAX_SPEAKERS][PROJECT_NAME_SIZE];
  int32_t nrooms; /* 0..4 */
  int32_t room;
  uint32_t padding2;
  uint64_t rooms[PROJECT_MAX_ROOMS];
  int32_t time_drift_correction;
  float time_drift_err[PROJECT_MAX_MICS];
  float time_drift_ppm[PROJECT_MAX_MICS];
  float time_drift_ms[PROJECT_MAX_MICS];
  uint32_t tail_padding;
} MeasurementSettings;

// Section "main".
typedef struct MainSettings {
  uint64_t spk_include;
  uint64_t mic_include;
  int32_t apply_bm_xo;
  int32_t spk_select;
  int32_t eq_select; /* -1 none */
  int32_t eq_edit;
  float ir_len_max_ms;
  float ir_start_ms;
  float ir_stop_ms;
  float f_min_Hz;
  float f_max_Hz;
  float max_dB;
  float range_dB;
  float normalize_dB;
  int32_t smoothing;
  int32_t spl;
  int32_t lock;
  int32_t spk_auto_link_on; /* 0 none, n: link set n */
  int32_t spk_auto_link[PROJECT_PRESETS][PROJECT_MAX_SPEAKERS];
  int32_t spk_auto_link_show[PROJECT_PRESETS];
  char spk_auto_link_name[PROJECT_PRESETS][PROJECT_NAME_SIZE];
  char padding1[2];
  int32_t spk_group_on[PROJECT_GROUPS];
  char spk_group_name[PROJECT_GROUPS][PROJECT_NAME_SIZE];
  uint64_t spk_group[PROJECT_GROUPS];
  int32_t mic_group_on[PROJECT_GROUPS];
  char mic_group_name[PROJECT_GROUPS][PROJECT_NAME_SIZE];
  uint32_t padding2;
  uint64_t mic_group[PROJECT_GROUPS];
  int32_t preset; /* active mixer preset 0..9; -1 the main configuration */
  int32_t preset_on[PROJECT_PRESETS];
  char preset_name[PROJECT_PRESETS][PROJECT_NAME_SIZE];
  char padding3[2];
  int32_t gui_preset_on[PROJECT_SELECTIONS];
  char gui_preset_name[PROJECT_SELECTIONS][PROJECT_NAME_SIZE];
  char padding4[2];
  uint64_t gui_preset_spk_groups[PROJECT_SELECTIONS];
  int32_t gui_preset_mic_group[PROJECT_SELECTIONS];
  int32_t gui_preset_mean[PROJECT_SELECTIONS];
  int32_t gui_preset_ref[PROJECT_SELECTIONS];
} MainSettings;

// Section "overview".
typedef struct OverviewSettings {
  int32_t mic;
  int32_t mean;
  int32_t mean_type;
  int32_t phantom;
  int32_t eq_show;
  int32_t legend;
} OverviewSettings;

// Section "detail".
typedef struct DetailSettings {
  uint64_t mic_plot;
  int32_t mic_mean_plot;
  int32_t eq_plot;
  int32_t legend;
  uint32_t tail_padding;
} DetailSettings;

// Section "distortion".
typedef struct DistortionSettings {
  int32_t mic;
  int32_t spk;
  float ds_start_ms;
  float ds_stop_ms;
  float ds_y_range_dB;
  float f_min_Hz;
  float f_max_Hz;
  float max_dB;
  float range_dB;
  int32_t normalize;
  int32_t n_harmonics;
  int32_t type;
  int32_t legend;
} DistortionSettings;

// Section "waterfall".
typedef struct WaterfallSettings {
  int32_t mic;
  int32_t eq;
  int32_t normalize;
  float ds_start_ms;
  float ds_stop_ms;
  float max_dB;
  float range_dB;
  int32_t range_idx;
  int32_t legend;
} WaterfallSettings;

// Section "timedomain".
typedef struct TimeDomainSettings {
  int32_t mic;
  float ir_start_ms; /* never earlier than ir_origin_ms once applied */
  float ir_stop_ms;
  float ir_y_range_dB;
  int32_t large_ir_offset;
  int32_t ir_filter;
  float ir_filter_Hz;
  float ir_filter_oct;
  float ir_lio_start_ms;
  float ir_lio_stop_ms;
  float ir_lio_y_range_dB;
  int32_t legend;
} TimeDomainSettings;

// Section "clarity".
typedef struct ClaritySettings {
  uint64_t spk_include;
  int32_t mic;
  int32_t band;
  float ir_stop_ms;
  float ir_y_range_dB;
  int32_t sort;
  int32_t dB_lin;
  int32_t legend;
  uint32_t tail_padding;
} ClaritySettings;

// Section "noise": test signal, auralization presets, binaural rendering,
// head tracking and headphone equaliser. Per-preset arrays have one entry
// per auralization preset; spk_azi and spk_ele are [loudspeaker][preset].
/* NoiseSettings::mode, as the project file stores it. */
enum NoiseMode : int32_t {
  noiseModeOneLoudspeaker = 0,
  noiseModeHeadphones = 1,
  noiseModeStereoPlayback = 2
};

/* NoiseSettings::type, as the project file stores it: the generated noises,
 * pulses and tones (0 to 12), then the WAVE file and the sound-card input,
 * each plain, low-, high- and band-pass filtered. */
enum SignalType : int32_t {
  signalTypePinkNoise = 0,
  signalTypeWhiteNoise = 1,
  signalTypeFirstPulse = 7,
  signalTypeTone = 11,
  signalTypeToneBurst = 12,
  signalTypeWavFile = 13,   /* the first of the WAVE file's four */
  signalTypeSoundCard = 17, /* the first of the sound-card input's four */
  signalTypeCount = 21
};

typedef struct NoiseSettings {
  int32_t mode; /* a NoiseMode */
  int32_t type; /* a SignalType */
  float freq_Hz;
  float time_ms;
  float bandwidth_oct;
  int32_t spk_select;
  int32_t auralization_on[PROJECT_PRESETS];
  char auralization_name[PROJECT_PRESETS][PROJECT_NAME_SIZE];
  char padding1[2];
  int32_t auralization_select;
  float auralization_ir_start_ms;
  float auralization_ir_stop_ms;
  float spk_azi[PROJECT_MAX_SPEAKERS][PROJECT_PRESETS];
  float spk_ele[PROJECT_MAX_SPEAKERS][PROJECT_PRESETS];
  int32_t mic_L[PROJECT_PRESETS];
  int32_t mic_R[PROJECT_PRESETS];
  float mic_R_delay[PROJECT_PRESETS];
  float mic_LR_dist[PROJECT_PRESETS];
  int32_t bin_LR_swap[PROJECT_PRESETS];
  int32_t brir[PROJECT_PRESETS];
  int32_t brir_nrm;
  int32_t reference;
  float reference_gain_dB;
  int32_t bypass_hrtf;
  int32_t hrtf_eq;
  int32_t hp_eq;
  float hp_eq_ls_Hz;
  float hp_eq_ls_dB;
  float hp_eq_hs_Hz;
  float hp_eq_hs_dB;
  int32_t make_mono;
  float balance_dB;
  int32_t save_binaural;
  int32_t binaural_sub_on;
  float binaural_sub_dB;
  float binaural_sub_ms;
  float binaural_sub_ext_dB;
  float binaural_sub_Hz;
  float binaural_sub_Cthr_dB;
  float binaural_sub_Cratio;
  float binaural_sub_Lthr_dB;
  int32_t binaural_sub2_on;
  float binaural_sub2_dB;
  float binaural_sub2_ms;
  float binaural_sub2_ext_dB;
  float binaural_sub2_Hz;
  float binaural_sub2_Cthr_dB;
  float binaural_sub2_Cratio;
  float binaural_sub2_Lthr_dB;
  int32_t tracking;
  int32_t rotation;
  float tracking_range_deg[PROJECT_PRESETS];
  float tracking_tuning[PROJECT_PRESETS];
  float volume_dB;
} NoiseSettings;

/* The signal reaches the ears through the headphone renderer: headphones,
 * or stereo playback with save_binaural. */
inline bool playsBinaurally(const NoiseSettings& noise) {
  return noise.mode == noiseModeHeadphones ||
         (noise.mode == noiseModeStereoPlayback && noise.save_binaural != 0);
}

typedef struct ProjectState {
  /* Sound-card lists, filled by the device rescan; not in the project file. */
  int32_t n_input_devices;
  char input_device_names[PROJECT_DEVICE_SLOTS][PROJECT_DEVICE_NAME_SIZE];
  int32_t n_output_devices;
  char output_device_names[PROJECT_DEVICE_SLOTS][PROJECT_DEVICE_NAME_SIZE];
  int32_t ir_origin_ms; /* first stored impulse-response sample; 0 or negative */
  FormatSettings format;
  GuiSettings gui;
  MeasurementSettings measurement;
  DspParams dsp; /* the current mixer record */
  MainSettings main;
  OverviewSettings overview;
  DetailSettings detail;
  DistortionSettings distortion;
  WaterfallSettings waterfall;
  TimeDomainSettings time_domain;
  ClaritySettings clarity;
  NoiseSettings noise;
  DspParams presets[PROJECT_PRESETS]; /* mixer presets 1 to 10 */
} ProjectState;
