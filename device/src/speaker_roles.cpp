// What an output carries under a loudspeaker format: the one reading the
// output names and the default angles share.

#include "speakers_internal.h"

namespace voq {

OutputRole outputRole(const voq_speaker_format* format, int model_code, unsigned output) {
  OutputRole role{OutputRole::Unused, -1, 0, 0};
  if (output >= VOQ_CHANNELS) return role;
  uint32_t channels = 0;
  uint32_t extra = 0;
  const uint32_t used = voq_speaker_format_outputs(format, model_code, &channels, nullptr, &extra,
                                                   &role.row13and14, &role.row5and6);
  const bool twoVoq04Subs = model_code == VOQ_MODEL_VOQ04A && bitCount(format->sub_map) > 1;
  if (format->sub && !twoVoq04Subs) channels |= bit(VOQ_CH_SUB);
  const uint32_t outputBit = bit(static_cast<int>(output));
  if (!(used & outputBit)) return role;

  const int channel = voq_speaker_channel_of_output(output, format, model_code);
  if (channel >= 0 && (extra & bit(channel)))
    return {OutputRole::Top, channel, role.row13and14, role.row5and6};
  if (channel >= 0 && (channels & bit(channel)))
    return {OutputRole::Channel, channel, role.row13and14, role.row5and6};

  // A copy: the first channel of the format whose map holds the output.
  const uint32_t maps[] = {format->fl_map, format->fr_map, format->fc_map, format->rl_map, format->rr_map};
  role.kind = OutputRole::Copy;
  for (int c = VOQ_CH_FL; c <= VOQ_CH_RR; ++c)
    if ((channels & bit(c)) && (maps[c] & outputBit)) {
      role.channel = c;
      return role;
    }
  if (format->sub && (format->sub_map & outputBit)) {
    role.channel = VOQ_CH_SUB;
    return role;
  }
  role.kind = OutputRole::Unnamed;
  return role;
}

}  // namespace voq
