/*
 * Sorts response curves into per-ear source lists, builds renderer parameters for responses and
 * for playback, and adds up the two parts of rendered responses. Both builders work in a fixed
 * order: library defaults, then the shared playback settings, then their own flags, rate, block
 * and sources, since a later step overrides an earlier one.
 */
#include "binaural_responses.h"

#include <algorithm>

#include "auralization_params.h"

namespace {

// The range test comes first because shifting a 64-bit value by a negative count or by 64 and more
// is undefined.
bool hasBit(uint64_t mask, int32_t bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

constexpr int32_t kWooferBits =
    KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2 | KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT;

// A source per loudspeaker at its direction in the selected preset.
void placeSource(HrtfParams& p, int32_t index, const NoiseSettings& noise, int32_t speaker, float gain_dB) {
  const int32_t s = std::clamp<int32_t>(noise.auralization_select, 0, PROJECT_PRESETS - 1);
  const int32_t ch = std::clamp<int32_t>(speaker, 0, PROJECT_MAX_SPEAKERS - 1);
  p.azimuth[index] = noise.spk_azi[ch][s];
  p.elevation[index] = noise.spk_ele[ch][s];
  p.gain_db[index] = gain_dB;
}

}  // namespace

BinauralSourceLists binauralSourceLists(const TimeCurve* curves, int32_t count, uint64_t spk_L,
                                        uint64_t spk_R) {
  BinauralSourceLists lists;
  for (int32_t r = 0; r < std::min<int32_t>(count, PROJECT_MAX_SPEAKERS); ++r) {
    // The curve's row r travels with the loudspeaker, because a list that skips curves no longer
    // matches their rows.
    const BinauralSource source{r, curves[r].speaker};
    const bool left = hasBit(spk_L, source.speaker);
    const bool right = hasBit(spk_R, source.speaker);
    if (left) lists.left[lists.leftCount++] = source;
    // A loudspeaker in both masks enters both lists, but a group sum in both goes to the left list
    // alone.
    if (right && !(left && curves[r].groupSum)) lists.right[lists.rightCount++] = source;
  }
  return lists;
}

HrtfParams binauralResponseRendererParams(const ProjectState& project, int32_t length,
                                          const BinauralSource* sources, int32_t count, int part,
                                          RenderedEars ears) {
  HrtfParams p;
  kv_hrtf_default_params(&p);
  setBinauralPlaybackSettings(p, project.noise);
  // This must follow the playback settings, which may have switched the woofers on.
  p.flags &= ~kWooferBits;
  if (ears == RenderedEars::leftOnly) p.flags |= KV_HRTF_RIGHT_OFF;
  if (ears == RenderedEars::rightOnly) p.flags |= KV_HRTF_LEFT_OFF;
  p.fs = project.measurement.sfreq_Hz;
  p.block = length;
  // Sources beyond KV_HRTF_CHANNELS are dropped, and a negative count gives no channels.
  p.channels = std::clamp<int32_t>(count, 0, KV_HRTF_CHANNELS);
  for (int32_t j = 0; j < p.channels; ++j) {
    const int32_t speaker = std::clamp<int32_t>(sources[j].speaker, 0, PROJECT_MAX_SPEAKERS - 1);
    placeSource(p, j, project.noise, speaker, project.dsp.spk_gain[speaker]);
  }
  // Other parts keep the library's default exponents.
  if (part == 2) {
    p.itd_az_exp = 0.5f;
    p.cue_az_exp = 0.5f;
  }
  return p;
}

HrtfParams binauralPlaybackRendererParams(const ProjectState& project, int32_t speakers, int32_t rirLength) {
  HrtfParams p;
  kv_hrtf_default_params(&p);
  setBinauralPlaybackSettings(p, project.noise);
  p.flags |= KV_HRTF_ROOM;
  p.fs = project.measurement.sfreq_Hz;
  p.block = BINAURAL_PLAYBACK_BLOCK;
  p.channels = std::clamp<int32_t>(speakers, 0, std::min<int32_t>(KV_HRTF_CHANNELS, PROJECT_MAX_SPEAKERS));
  p.rir_len = rirLength;
  // Source j is loudspeaker j here, at 0 dB, where the response renderer applies spk_gain.
  for (int32_t j = 0; j < p.channels; ++j) placeSource(p, j, project.noise, j, 0.0f);
  return p;
}

void mergeAuralizationParts(float* responses, size_t slotSamples) {
  for (int input = 0; input < AURALIZATION_INPUTS; ++input) {
    for (int ear = 0; ear < AURALIZATION_EARS; ++ear) {
      float* sum = responses + static_cast<size_t>(auralizationSlot(input, 0, ear)) * slotSamples;
      float* second = responses + static_cast<size_t>(auralizationSlot(input, 1, ear)) * slotSamples;
      // The sum lands in part 0's slot and part 1's is zeroed, so merging again adds nothing. The
      // buffer must hold slotSamples floats for each slot.
      for (size_t i = 0; i < slotSamples; ++i) sum[i] += second[i];
      std::fill(second, second + slotSamples, 0.0f);
    }
  }
}
