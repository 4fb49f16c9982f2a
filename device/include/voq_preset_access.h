#pragma once
/* Reading and writing the ten presets and the input list of an open box,
 * whole or field by field.
 *
 * Operations stop at the first failure (what was written before stays
 * written). Readers fill the caller's record only when they succeed. Fields
 * older firmware lacks are skipped (writing: a "(not sent)" warning and the
 * next field) or given defaults (reading). In the single-field setters the
 * index is checked before the firmware; a field skipped for the firmware
 * gives VOQ_OK. */

#include <stdint.h>

#include "voq_device.h"
#include "voq_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Presets (index 0..9; VOQ_BAD_ARGUMENT above) */

/* VOQ_OK, or VOQ_FAILED on a failed read. */
int voq_get_preset(voq_device* device, voq_preset* preset, unsigned index);
/* Name into name[VOQ_NAME_SIZE]: at most 14 characters, 12 up to firmware
 * 2.03; each byte of the reply that is not part of well-formed UTF-8 reads
 * as '?', as in every name read from the box. VOQ_FAILED on a short reply. */
int voq_get_preset_name(voq_device* device, char* name, unsigned index);
/* Every field, the name, then the apply check of voq_apply_preset_if_active,
 * whose result is the result. */
int voq_set_preset(voq_device* device, const voq_preset* preset, unsigned index);

int voq_set_preset_flags(voq_device* device, unsigned index, int bmgt, int eq, int trim, int immersive_audio,
                         int tone_control, int hide);
/* Sliders 0..1. */
int voq_set_preset_center(voq_device* device, unsigned index, float value);
int voq_set_preset_depth(voq_device* device, unsigned index, float value);
int voq_set_preset_immersion(voq_device* device, unsigned index, float value);
int voq_set_preset_clarity(voq_device* device, unsigned index, float value);
int voq_set_preset_dynamic_range(voq_device* device, unsigned index, float value);
int voq_set_preset_lowcut(voq_device* device, unsigned index, float freq_Hz);
int voq_set_preset_bass_freq(voq_device* device, unsigned index, float freq_Hz);
int voq_set_preset_treble_freq(voq_device* device, unsigned index, float freq_Hz);
int voq_set_preset_center_gain(voq_device* device, unsigned index, float gain_dB);
int voq_set_preset_gain(voq_device* device, unsigned index, float gain_dB);
int voq_set_preset_bass_gain(voq_device* device, unsigned index, float gain_dB);
int voq_set_preset_treble_gain(voq_device* device, unsigned index, float gain_dB);
int voq_set_preset_broadcast(voq_device* device, int on, unsigned index);
int voq_set_preset_wide_stereo(voq_device* device, int on, unsigned index);
/* Orientations 0..4; any other value travels as 0. */
int voq_set_preset_orientation(voq_device* device, int orientation, unsigned index);
/* VOQ_BAD_ARGUMENT for a name longer than 14 characters, VOQ_FAILED for one
 * outside the name alphabet; up to firmware 2.03 the name is cut to 12. */
int voq_set_preset_name(voq_device* device, const char* name, unsigned index);

/* Makes the box apply the preset when it is the current input's preset;
 * VOQ_OK when it is not. VOQ_FAILED on a failed or invalid read. */
int voq_apply_preset_if_active(voq_device* device, unsigned preset);

/* VOQ_FAILED for a count above 10 or a failed read, else the first failure
 * of a preset. The count itself is never written. */
int voq_get_presets(voq_device* device, voq_presets* presets);
int voq_set_presets(voq_device* device, const voq_presets* presets);

/* ---- Inputs (index 0..15; VOQ_BAD_ARGUMENT above) */

/* VOQ_FAILED on a failed read or a count above 16; VOQ_BAD_ARGUMENT when
 * the filter reply does not echo argument 0; else the first failure of an
 * entry. */
int voq_get_inputs(voq_device* device, voq_inputs* inputs);
/* VOQ_FAILED on a failed read or an invalid value. */
int voq_get_input(voq_device* device, voq_input* input, unsigned index);
/* Reads the hardware revision again first (phono types 2 and 3 travel as 0
 * to prototype and MK2 boxes). VOQ_FAILED for a count above 16 or an invalid
 * network name, VOQ_BAD_ARGUMENT for a filter type above 2, else the first
 * failure. */
int voq_set_inputs(voq_device* device, const voq_inputs* inputs);
/* VOQ_BAD_ARGUMENT for a negative delay or a preset of 10 or more,
 * VOQ_FAILED for an invalid name or a physical value above 19; the fields
 * before the refused one are sent. */
int voq_set_input(voq_device* device, const voq_input* input, unsigned index);

int voq_set_phono_type(voq_device* device, int phono_type);
/* Only input 0 has a filter; VOQ_BAD_ARGUMENT otherwise or for a type above
 * 2. */
int voq_set_analog_filter(voq_device* device, int filter_type, unsigned input);
int voq_set_usb_audio_class(voq_device* device, int usb_audio_class);
/* VOQ_FAILED for a name outside the name alphabet. */
int voq_set_dlna_name(voq_device* device, const char* name);

#ifdef __cplusplus
}
#endif
