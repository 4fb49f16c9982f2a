// The comment blocks in front of the sections: every key with its legal
// values, for people who edit the file by hand.

#include "settings_file_internal.h"
#include "voq_speakers.h"

namespace voq {

namespace {

// Speaker format names per comment line: first and end index.
constexpr int kSpeakerFormatLines[][2] = {{0, 2},   {2, 4},   {4, 8},   {8, 11},  {11, 15}, {15, 18},
                                          {18, 24}, {24, 30}, {30, 36}, {36, 42}, {42, 48}, {48, 54},
                                          {54, 64}, {64, 70}, {70, 79}, {79, 84}};

// As wide as the key prefixes, so that choices on further lines stand under those of the first.
constexpr const char* kContinuation = "#                              ";

}  // namespace

// The limits in these blocks are written out by hand and not shared with the validators, so a
// changed range has to be edited in both places. Here they match voq_control_validate.
void writeControlComment(FILE* f) {
  std::fprintf(f, "# control syntax:\n# ---------------\n");
  // Shown counting from 1, whereas the record that voq_control_validate checks holds 0 to
  // VOQ_MAX_INPUTS - 1.
  std::fprintf(f, "# input:                       1 .. %d\n", VOQ_MAX_INPUTS);
  // The plus flag prints a sign on both ends: -80.0 .. +10.0.
  std::fprintf(f, "# volume_dB:                   %+.1f .. %+.1f dB, 0.5 dB steps\n", -80.0, 10.0);
  // Choices come from the shared word tables instead of being typed here, so a changed table also
  // changes this text.
  voq_config_write_choices(f, "# mute:                        ", kSwitchWords);
}

void writeSetupComment(FILE* f) {
  std::fprintf(f, "# setup syntax:\n# -------------\n");
  std::fprintf(f, "# display_brightness:          0.00 .. 1.00\n");
  voq_config_write_choices(f, "# display_sleep:               ", kSwitchWords);
  voq_config_write_choices(f, "# display_osd:                 ", kSwitchWords);
  voq_config_write_choices(f, "# lock_settings:               ", kSwitchWords);
  voq_config_write_choices(f, "# output_digtial:              ", kSwitchWords);
  voq_config_write_choices(f, "# volume_off:                  ", kSwitchWords);
  voq_config_write_choices(f, "# save_off:                    ", kSwitchWords);
  // Three decimals, because the lower limit of 0.025 would be rounded with the two used for the
  // brightness.
  std::fprintf(f, "# standby_led:                 0.025 .. 1.000\n");
  voq_config_write_choices(f, "# remote_pairing:              ", kSwitchWords);
  std::fprintf(f, "# remote_id:                   0 .. 255, remote identifier\n");
  // Only the first line of speaker formats carries the key; the flag switches the rest to the
  // blank prefix.
  bool firstLine = true;
  for (const auto& line : kSpeakerFormatLines) {
    // This form takes a function that names an index, with a first and an end index. The end is
    // exclusive: {0, 2} covers formats 0 and 1, and the next line starts at 2. New formats need
    // the line table extended, or they will not be listed.
    voq_config_write_choices(f, firstLine ? "# speaker_fmt:                 " : kContinuation,
                             voq_speaker_format_name, line[0], line[1]);
    firstLine = false;
  }
  voq_config_write_choices(f, "# sub:                         ", kSwitchWords);
  voq_config_write_choices(f, "# multi_room:                  ", kSwitchWords);
  std::fprintf(f, "# fl_map:                      bit-field of connectors used for FL output.\n");
  std::fprintf(f, "# fr_map:                      bit-field of connectors used for FR output.\n");
  std::fprintf(f, "# fc_map:                      bit-field of connectors used for FC output.\n");
  std::fprintf(f, "# rl_map:                      bit-field of connectors used for RL output.\n");
  std::fprintf(f, "# rr_map:                      bit-field of connectors used for RR output.\n");
  std::fprintf(f, "# sub_map:                     bit-field of connectors used for SUB output.\n");
  voq_config_write_choices(f, "# line_level:                  ", kLineLevelWords);
  voq_config_write_choices(f, "# clarity_tuning:              ", kSwitchWords);
  // The limits are passed as arguments so that the format controls the digits; "%.0f" prints 10 ..
  // 100 here.
  std::fprintf(f, "# clarity_er_ms:               Mx: %.0f .. %.0f ms, 5 ms steps\n", 10.0, 100.0);
  std::fprintf(f, "# clarity_r_gain_dB:           Mx: %.1f .. %.1f dB, 0.1 dB steps\n", -20.0, 0.0);
  std::fprintf(f, "# clarity_rt60_ms:             Mx: %.0f .. %.0f ms, 50 ms steps\n", 100.0, 2000.0);
  voq_config_write_choices(f, "# room_mute:                   ", kSwitchWords);
  std::fprintf(f, "# room_gain_dB:                Mx: %.0f .. %.0f dB, 0.5 dB steps\n", -40.0, 0.0);
  std::fprintf(f, "# room_X_name:                 string, max 14 char\n");
}

// The only block that depends on the model: the code decides how many HDMI choices are listed for
// each port. The rest of the text is the same for all models.
void writeInputsComment(FILE* f, int model_code) {
  // Models from 4096 on know a third HDMI mode per port.
  const int hdmiModes = model_code >= VOQ_MODEL_ZUMATIC ? 3 : 2;
  std::fprintf(f, "# inputs syntax:\n# --------------\n");
  std::fprintf(f, "# num_inputs                   number of inputs (N)\n");
  voq_config_write_choices(f, "# phono_type:                  ", kPhonoWords);
  voq_config_write_choices(f, "# analog_filter:               ", kAnalogFilterWords);
  voq_config_write_choices(f, "# usb_audio_class:             ", kUsbClassWords);
  std::fprintf(f, "# dlna_name:                   string, max 14 char\n");
  std::fprintf(f, "# N inputs, X = 1..N\n");
  std::fprintf(f, "# input_X_name:                string, max 14 char\n");
  // The eight inputs without modes, 0 to 7, are split over two lines to keep them short.
  voq_config_write_choices(f, "# input_X_physical:            ", voq_physical_input_name, 0, 4);
  voq_config_write_choices(f, kContinuation, voq_physical_input_name, 4, 8);
  for (int port = 0; port < 4; ++port) {
    // Each port occupies three numbers even when only two are listed, so the ports start at 8, 11,
    // 14 and 17. With two modes, port 0 lists 8 and 9 and leaves out 10; a stride of hdmiModes
    // would name the wrong inputs from port 1 on.
    const int first = 8 + 3 * port;
    voq_config_write_choices(f, kContinuation, voq_physical_input_name, first, first + hdmiModes);
  }
  voq_config_write_choices(f, "# input_X_hide:                ", kSwitchWords);
  voq_config_write_choices(f, "# input_X_preset:              ", kPresetWords);
  // The same limits as in clampInput, as is the delay range below. The gain range is not
  // symmetric: it goes down to -10 but up to +20.
  std::fprintf(f, "# input_X_gain_dB:             %+.1f .. %+.1f dB, 0.5 dB steps\n", -10.0, 20.0);
  std::fprintf(f, "# input_X_delay_ms:            %.0f .. %.0f ms, 1 ms steps\n", 0.0, 250.0);
  voq_config_write_choices(f, "# input_X_hdmi_show:           ", kHdmiShowWords);
}

// The ranges for levels, gains and frequencies repeat those of clampPreset; X in a key stands for
// the number of the preset.
void writePresetsComment(FILE* f) {
  std::fprintf(f, "# presets syntax:\n# ---------------\n");
  std::fprintf(f, "# num_presets:                 number of presets\n");
  std::fprintf(f, "# preset_X_name:               string, max 12 char\n");
  voq_config_write_choices(f, "# preset_X_hide:               ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_bmgt:               ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_eq:                 ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_trim:               ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_immersive_audio:    ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_tone_control:       ", kSwitchWords);
  std::fprintf(f, "# preset_X_center:             0.00 .. 1.00\n");
  std::fprintf(f, "# preset_X_depth_3d:           0.00 .. 1.00\n");
  std::fprintf(f, "# preset_X_immersion_gain:     0.00 .. 1.00\n");
  std::fprintf(f, "# preset_X_clarity:            0.00 .. 1.00\n");
  std::fprintf(f, "# preset_X_dynamic_range:      0.00 .. 1.00\n");
  // Off is listed apart from the range because nothing between 0 and 20 is kept: clampPreset turns
  // 10 into 0.
  std::fprintf(f, "# preset_X_lowcut_Hz:          0 (OFF) | %.0f .. %.0f Hz\n", 20.0, 100.0);
  std::fprintf(f, "# preset_X_center_dB:          %+.1f .. %+.1f dB, 0.1 dB steps\n", -10.0, 10.0);
  voq_config_write_choices(f, "# preset_X_broadcast:          ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_wide_stereo:        ", kSwitchWords);
  std::fprintf(f, "# preset_X_gain_dB:            %+.1f .. %+.1f dB, 0.1 dB steps\n", -10.0, 10.0);
  // The tone controls reach 12 dB either way, whereas the center and preset gains stop at 10.
  std::fprintf(f, "# preset_X_bass_gain_dB:       %+.1f .. %+.1f dB, 0.1 dB steps\n", -12.0, 12.0);
  std::fprintf(f, "# preset_X_bass_freq_Hz:       %.0f .. %.0f Hz, 1 Hz steps\n", 40.0, 1000.0);
  std::fprintf(f, "# preset_X_treble_gain_dB:     %+.1f .. %+.1f dB, 0.1 dB steps\n", -12.0, 12.0);
  std::fprintf(f, "# preset_X_treble_freq_Hz:     %.0f .. %.0f Hz, 50 Hz steps\n", 1000.0, 20000.0);
  std::fprintf(f, "# preset_X_mode:               0 .. 4\n");
}

// Describes the calibration keys. The Mx and Nx marks tell how many values follow a key: one per
// channel, or one per EQ of a channel, as the notes in the text explain.
void writeCalibrationComment(FILE* f) {
  std::fprintf(f, "# calibration syntax:\n# -------------------\n");
  std::fprintf(f, "# num_channels:                number of channels\n");
  std::fprintf(f, "# num_eq:                      number of EQs per channel\n");
  voq_config_write_choices(f, "# limiter:                     ", kLimiterWords);
  std::fprintf(f, "# eq_ongain_dB:                Mx: %+.2f .. %+.2f dB, 0.1 dB steps\n", -6.0, 6.0);
  std::fprintf(f, "# gain_dB:                     Mx: %+.2f .. %+.2f dB, 0.1 dB steps\n",
               static_cast<double>(-20.1f), 20.0);
  std::fprintf(f, "# delay_ms:                    Mx: %+.1f .. %+.1f ms, 0.01 ms steps\n", -50.0, 50.0);
  voq_config_write_choices(f, "# polarity:                    Mx: ", kPolarityWords);
  voq_config_write_choices(f, "# spk_size:                    Mx: ", kSpeakerSizeWords);
  // voq_calibration_validate enforces this note: with all channels in use, another size on the
  // last output is overwritten with a warning.
  std::fprintf(f, "#                              Note: SUB channel(s) must be LARGE.\n");
  std::fprintf(f, "#                                    M: number of channels\n");
  voq_config_write_choices(f, "# xover_X_order:               ", kXoverOrderWords);
  std::fprintf(f, "#                              Note: OFF applies only to xover_bass_order.\n");
  std::fprintf(f, "# xover_X_cutoff:              %.0f .. %.0f Hz, 1 Hz steps\n", 20.0, 300.0);
  voq_config_write_choices(f, "# preset_X_lp_inv:             ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_f_overlap:          ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_lp_off:             ", kSwitchWords);
  voq_config_write_choices(f, "# preset_X_hp_off:             ", kSwitchWords);
  // As with the low cut of the presets, values between 0 and 20 are stored as off.
  std::fprintf(f, "# subsonic_freq_Hz:            0 (OFF) | %.0f .. %.0f Hz\n", 20.0, 100.0);
  std::fprintf(f, "# sub_overhead_dB:             %.1f .. %.1f dB, 0.5 dB steps\n", -20.0, 20.0);
  // The off value lies far outside the range, and voq_calibration_validate moves everything below
  // -10 to it, so -11 means off and not a slightly lower gain.
  std::fprintf(f, "# lfe_gain_dB:                 -96.0 (OFF) | %+.1f .. %+.1f dB, 0.5 dB steps\n", -10.0,
               0.0);
  std::fprintf(f, "# bass_trim_dB:                %+.1f .. %+.1f dB, 0.1 dB steps\n", -10.0, 10.0);
  voq_config_write_choices(f, "# eq_X_type:                   Nx: ", kEqTypeWords);
  std::fprintf(f, "# eq_X_freq_Hz:                Nx: %.0f .. %.0f Hz, 1 Hz steps\n", 20.0, 20000.0);
  // Again a float constant widened for printf, equal to the lower limit in clampEqCell; one
  // decimal prints it as 0.2.
  std::fprintf(f, "# eq_X_Q:                      Nx: %.1f .. %.1f, 0.1 steps\n", static_cast<double>(0.2f),
               20.0);
  // Printed without decimals as -20 .. +20, although the step is 0.1 dB.
  std::fprintf(f, "# eq_X_gain_dB:                Nx: %+.0f .. %+.0f dB, 0.1 dB steps\n", -20.0, 20.0);
  std::fprintf(f, "#                              Note: X: channel index\n");
  std::fprintf(f, "#                                    N: number of EQs per channel\n");
}

}  // namespace voq
