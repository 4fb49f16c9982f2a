#pragma once
/* Loudspeaker formats, channel and connector names, physical inputs.
 *
 * A format speaks of 16 channels (VOQ_CH_FL .. VOQ_CH_SUB); channel masks
 * and output masks use bit n for channel or output n. Each model carries
 * the channels on its outputs by a fixed table. Everything here is pure
 * computation on constant tables. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VOQ_CH_FL = 0,
  VOQ_CH_FR,
  VOQ_CH_FC,
  VOQ_CH_RL,
  VOQ_CH_RR,
  VOQ_CH_RLC,
  VOQ_CH_RRC,
  VOQ_CH_FLW,
  VOQ_CH_FRW,
  VOQ_CH_FLH,
  VOQ_CH_FRH,
  VOQ_CH_RLH,
  VOQ_CH_RRH,
  VOQ_CH_RLCH,
  VOQ_CH_RRCH,
  VOQ_CH_SUB,
  VOQ_CHANNELS = 16
};

enum {
  VOQ_SPEAKER_FORMATS = 84,
  VOQ_PHYSICAL_INPUTS = 20,
  VOQ_MAX_ROOMS = 4,
  /* Buffer sizes of the output texts. */
  VOQ_CHANNEL_NAME_SIZE = 15,
  VOQ_CONNECTOR_NAME_SIZE = 16
};

/* The loudspeaker format of a box. Normalise it for the model with
 * voq_speaker_format_validate before reading it. */
typedef struct voq_speaker_format {
  int32_t speaker_fmt; /* format index 0..83 */
  int32_t sub;         /* 1: SUB on the model's sub output and the outputs of sub_map */
  int32_t multi_room;  /* 1: further FL copies start further rooms */
  uint32_t fl_map;     /* outputs that carry FL: its own output and its copies */
  uint32_t fr_map;
  uint32_t fc_map;
  uint32_t rl_map;
  uint32_t rr_map;
  uint32_t sub_map; /* the model's sub output and further sub outputs */
} voq_speaker_format;

/* Rooms (zones) of a multi-room setup, room 1 first. */
typedef struct voq_rooms {
  int32_t count;
  uint32_t outputs[VOQ_MAX_ROOMS];
} voq_rooms;

/* Normalises *source for the model into *destination (they may be the
 * same): an allowed format, switches 0/1, maps that hold the channel's own
 * output plus copies on free outputs only. 1 when the result differs from
 * the source in any byte, else 0. Normalising twice gives the same record. */
int voq_speaker_format_validate(voq_speaker_format* destination, const voq_speaker_format* source,
                                int model_code);

/* 1 when the model allows the format. */
int voq_speaker_format_supported(unsigned format, int model_code);

/* Outputs the record uses. Optional outputs (null to skip): the format's
 * channel mask (its top slot included), the sub outputs, the top-slot mask,
 * and the name rows of channels 13/14 and 5/6. */
uint32_t voq_speaker_format_outputs(const voq_speaker_format* format, int model_code, uint32_t* channel_mask,
                                    uint32_t* sub_outputs, uint32_t* extra_mask, int* row_13_14,
                                    int* row_5_6);
uint32_t voq_speaker_format_masks(const voq_speaker_format* format, int model_code, uint32_t* channel_mask,
                                  uint32_t* sub_outputs, uint32_t* extra_mask);

/* Outputs that carry these channels on the model. */
uint32_t voq_channels_to_outputs(uint32_t channel_mask, int model_code);

/* Lowest channel of the record (top slot and SUB included) that the output
 * carries on the model, or -1. */
int voq_speaker_channel_of_output(unsigned output, const voq_speaker_format* format, int model_code);

void voq_room_outputs(voq_rooms* rooms, const voq_speaker_format* format, int model_code);

/* Text of an output ("FL", "SUB 2", "TOP", "FL+FR 2", "UNUSED", ...) into
 * text[VOQ_CHANNEL_NAME_SIZE]. Its length, or -1 for an output above 15. */
int voq_output_channel_name(char* text, const voq_speaker_format* format, int model_code, unsigned output);

/* Connector label of an output into text[VOQ_CONNECTOR_NAME_SIZE]. Its
 * length; 0 (empty label) for a used output when skip_used is set; -1 when
 * the model has no such output. */
int voq_output_connector_name(char* text, const voq_speaker_format* format, int model_code, unsigned output,
                              int skip_used);

/* Constant names; the format index must be 0..83, the value 0..19. */
const char* voq_speaker_format_name(unsigned format);
const char* voq_physical_input_name(unsigned physical);

/* Packs an input index (0..7 plain inputs, 8..11 HDMI 1..4) and an HDMI
 * mode (0 Auto, 1 Stereo, 2 Auro 6/8) into a physical value, and back. */
int voq_physical_input_map(unsigned input, unsigned hdmi_mode);
int voq_physical_input_split(unsigned physical, int* hdmi, int* hdmi_mode);

int voq_format_has_center(unsigned format);
int voq_format_has_rear_pair(unsigned format);
int voq_format_has_surround(unsigned format);

/* Number of subwoofer outputs of the record. */
int voq_sub_count(const voq_speaker_format* format);

/* Makes a typed name legal for the box in place: lower case becomes upper
 * case, every character outside A-Z 0-9 space ! & * + - . / : ? | becomes a
 * space. */
void voq_sanitize_name(char* text);

#ifdef __cplusplus
}
#endif
