#pragma once
/* Reading and writing the controls, the device-wide setup (loudspeaker
 * format, clarity tuning, rooms) and the ad-hoc values of an open box.
 *
 * Each field travels as one parameter; an operation walks the fields in a
 * fixed order and stops at the first failure (what was written before stays
 * written). Readers fill the caller's record only when they succeed; on
 * failure it is left as it was. Features older firmware lacks are skipped
 * (writing) or given defaults (reading) with a line on standard error that
 * begins "Warning: Outdated VOQ firmware does not support ". */

#include <stdint.h>

#include "voq_device.h"
#include "voq_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* VOQ_OK; VOQ_FAILED on a failed read or an input index of 16 or more. */
int voq_get_control(voq_device* device, voq_control* control);
/* VOQ_OK; VOQ_FAILED for an input above 15 (nothing sent); else the first
 * transport failure. */
int voq_set_control(voq_device* device, const voq_control* control);

/* VOQ_OK, or VOQ_FAILED on a failed read or invalid data. */
int voq_get_setup(voq_device* device, voq_setup* setup);
/* VOQ_OK; VOQ_BAD_ARGUMENT for a brightness outside 0..1 and VOQ_FAILED
 * for a measurement mode of 18 or more (nothing more sent); VOQ_FAILED for
 * an invalid room name; else the first transport failure. */
int voq_set_setup(voq_device* device, const voq_setup* setup);

int voq_get_speaker_format(voq_device* device, voq_speaker_format* format);
int voq_set_speaker_format(voq_device* device, const voq_speaker_format* format);
/* Output mask of channel 0..4 or 15. VOQ_FAILED when fewer than 3 bytes
 * arrive or the reply echoes another channel. */
int voq_get_channel_map(voq_device* device, unsigned channel, uint32_t* mask);
int voq_get_line_level(voq_device* device, int* line_level);

/* Room name into name[VOQ_ROOM_NAME_SIZE] (at most 14 characters). Below
 * firmware 3.00 the default "ROOM n" with a warning. VOQ_BAD_ARGUMENT for an
 * index above 15. */
int voq_get_room_name(voq_device* device, char* name, unsigned room);
/* Sends at most the first 15 bytes of the name. VOQ_FAILED for a name
 * outside the name alphabet, VOQ_BAD_ARGUMENT for an index above 15; 0 with
 * a warning below firmware 3.00. */
int voq_set_room_name(voq_device* device, const char* name, unsigned room);
/* Written above firmware 3.01 only; always VOQ_OK. */
int voq_set_save_off(voq_device* device, int save_off);

int voq_get_adhoc(voq_device* device, voq_adhoc* adhoc);
int voq_set_adhoc(voq_device* device, const voq_adhoc* adhoc);

/* Makes the box apply its current preset. Transport result. */
int voq_apply_preset(voq_device* device);

#ifdef __cplusplus
}
#endif
