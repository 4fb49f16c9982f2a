#pragma once
// What the headphone auralization's engines take of the project: the upmix
// engine's parameters from the mixer record, and the binaural-playback
// renderer's sources, flags, headphone equaliser and subwoofer values.

#include "base/latest_value.h"
#include "kv_hrtf.h"
#include "m2n.h"
#include "project_state.h"

// The engine's defaults with the mixer's upmix values: enable from
// apply_kestrova; depth, immersion (with its tilt and size) and clarity;
// stereo_upmix 1 when mono_upmix is 0; clarity tuning with its three band
// tables; output_gain_dB from hp_immersive_on_gain; trm_on.
M2nParams upmixParamsFor(const DspParams& mixer);

// mute of loudspeaker i < nchan_spk: 0 when it is in spk_include and its
// gain trim is above -20.1 dB, else 1.
void setBinauralSourceMutes(HrtfParams& params, const ProjectState& live);

// The renderer settings of the selected auralization preset and the
// headphone page: with two microphones (mic_L differing from mic_R) the
// delays are relative to the microphone distance (ref_head_width), and with
// a room response (brir) the head-shadow model is off, energy-normalised
// with brir_nrm and the distance 0; without one the shadow model is off with
// bypass_hrtf. Panning with bypass_hrtf, cues off without hrtf_eq, the
// headphone equaliser with hp_eq and its four values, the subwoofers as
// below. Other flag bits keep their values.
void setBinauralPlaybackSettings(HrtfParams& params, const NoiseSettings& noise);

// With binaural_sub_on the first subwoofer with compressor and limiter and
// the second with binaural_sub2_on; without it both subwoofers off
// (compressor and limiter bits kept). The two subwoofer value sets come from
// the binaural_sub and binaural_sub2 fields (the crossover truncated to
// whole Hz). Other flag bits keep their values.
void setBinauralSubwoofers(HrtfParams& params, const NoiseSettings& noise);

// The binaural-playback renderer's parameters travel from the message
// thread to the audio callback through this hand-off; the callback applies
// the newest before its next block, since the renderer may be updated only
// while it is not being processed.
// Audio thread, before a block: when new parameters were published, takes
// them (current() holds them afterwards) and recomputes the renderer's
// geometry from them (kv_hrtf_update_geometry). Real-time safe. False when
// nothing was pending.
bool applyPendingRendererUpdate(LatestValue<HrtfParams>& updates, HrtfConfig& renderer);
