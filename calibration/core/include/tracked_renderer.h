#pragma once
// The head-tracked auralization renderer: a source's direction turned by the
// head rotation, and the per-block update that renders each source from its
// tracked direction while the renderer keeps its nominal one (ear shelves,
// ear delays and rear cues as the change from nominal to tracked).
// Real-time safe.

#include "ht.h"
#include "kv_hrtf.h"

struct SourceDirection {
  float azimuth_deg = 0.0f;
  float elevation_deg = 0.0f;
};

// The direction (az x sa, el) as a unit vector s = (cos el cos az, cos el
// sin az, sin(el x se)), turned v = q (0, s) q^-1, back to degrees:
// atan2(v.y, v.x) x sa and asin(v.z) x se. q is a unit quaternion.
SourceDirection trackedDirection(const ht_quat& q, float azimuthSign, float elevationSign,
                                 const SourceDirection& nominal);

// One block's update of the renderer from its parameters: the head-shadow
// size and head width 140 and 240 x trackingTuning, the cues on with hrtfEq,
// the renderer's geometry for the nominal directions (kv_hrtf_update_geometry,
// which also sets the headphone equaliser, the subwoofers and the renderer's
// flags), then for each of the first `count` sources:
// - ear shelves from the ratio of the tracked to the nominal ear weights
//   g(l) = (clamp(1 + sin l), clamp(1 - sin l)) within 0.1..10, each pair
//   normalised by sqrt(2 / (gL^2 + gR^2)), with the source's gain;
// - ear delays, ms: max(0, 1000 r (1 -+ sin l1T) / c - 1000 r (1 -+ sin l1N)
//   / c + head_width / 340) with r = head_width x 0.0005 m, c = 340 m/s;
// - rear cue targets from the angle weight w of nominal to tracked, S =
//   cue_strength / 150: (S w^0.7, S w^0.3, S w^0.7, S w^0.7) for w >= 0,
//   else (-S |w|^0.8, -S |w|^0.8, -S |w|^1.2, -S |w|^1.2).
// l1 and l2 are the lateral angles of the direction shaped for the delay and
// for the shadow (kv_hrtf_shape_direction). The elevation cues stay nominal.
void updateTrackedRenderer(HrtfParams& params, HrtfConfig& renderer, float trackingTuning, bool hrtfEq,
                           const SourceDirection* tracked, int count);
