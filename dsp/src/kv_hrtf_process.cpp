// Block processing of the binaural renderer.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "kv_hrtf.h"
#include "kv_lanes.h"

namespace {

constexpr float kSideGain = 0.71f;

void addScaled(float* out, const float* in, float gain, int n) {
  for (int i = 0; i < n; ++i) out[i] += gain * in[i];
}

void panChannels(const HrtfConfig* c, float** in, float** out) {
  const int n = c->block;
  for (int k = 0; k < c->channels; ++k) {
    const float a = c->azimuth[k];
    if (a < -170.0f || a > 170.0f || (a >= -10.0f && a <= 10.0f)) {
      addScaled(out[0], in[k], kSideGain, n);
      addScaled(out[1], in[k], kSideGain, n);
    } else {
      addScaled(out[a > 10.0f ? 0 : 1], in[k], 1.0f, n);
    }
  }
}

using kv_lanes::gather;
using kv_lanes::kMax;
using kv_lanes::scatter;
using kv_lanes::v4;
using kv_lanes::withLanes;

/* One cue stage on one signal: a cross-fade between the dry signal and the
 * signal through the positive (or negative) filter set, by the stage's
 * weight. The weight glides to its target per sample; a set in use fades out
 * to (near) zero before the other set takes over, so the two never mix. An
 * idle stage (no weight, none wanted, a silent filter) leaves the signal as it
 * is. */
struct CueStage {
  float* x;
  float* weight;
  float target;
  const BiquadCoeffs* positive;
  const BiquadCoeffs* negative;
  BiquadState* memory;

  bool idle() const {
    return *weight == 0.0f && target == 0.0f && memory->x1 == 0.0f && memory->x2 == 0.0f &&
           memory->y1 == 0.0f && memory->y2 == 0.0f;
  }
};

constexpr float kWeightFloor = 1e-6f;

// Up to four cue stages run in step.
struct CueStageKernel {
  const CueStage* stages;
  int n;
  float alpha;

  template <int L>
  void run() const {
    float* x[L];
    bool negativeMode[L];
    v4 b0{}, b1{}, b2{}, a1{}, a2{}, goal{}, omega{}, x1{}, x2{}, y1{}, y2{};
    for (int l = 0; l < L; ++l) {
      const CueStage& st = stages[l];
      const float w = *st.weight;
      if (w >= kWeightFloor) {
        negativeMode[l] = false;
      } else if (w <= -kWeightFloor) {
        negativeMode[l] = true;  // the negative set first fades out, like the positive one
      } else {
        negativeMode[l] = st.target < 0.0f;
      }
      const BiquadCoeffs& f = negativeMode[l] ? *st.negative : *st.positive;
      b0[l] = f.b0, b1[l] = f.b1, b2[l] = f.b2, a1[l] = f.a1, a2[l] = f.a2;
      goal[l] = negativeMode[l] ? std::max(-st.target, 0.0f) : std::max(st.target, 0.0f);
      omega[l] = negativeMode[l] ? std::max(-w, 0.0f) : std::max(w, 0.0f);
      x1[l] = st.memory->x1, x2[l] = st.memory->x2, y1[l] = st.memory->y1, y2[l] = st.memory->y2;
      x[l] = st.x;
    }
    const v4 keep = v4{} + (1.0f - alpha), step = alpha * goal;
    for (int i = 0; i < n; ++i) {
      const v4 in = gather<L>(x, i);
      const v4 u = omega * in;
      const v4 y = ((b0 * u + b1 * x1) + b2 * x2) - a1 * y1 - a2 * y2;
      x2 = x1, x1 = u, y2 = y1, y1 = y;
      scatter<L>(x, i, (1.0f - omega) * in + y);
      omega = omega * keep + step;
    }
    for (int l = 0; l < L; ++l) {
      // A weight within the smallest normal float of its goal takes it: the
      // glide would otherwise stop at the smallest subnormal above zero and
      // keep the stage running. A silent stage's ringing ends the same way.
      float o = omega[l];
      if (std::fabs(o - goal[l]) < FLT_MIN) o = goal[l];
      float m[4] = {x1[l], x2[l], y1[l], y2[l]};
      if (o == 0.0f) {
        for (float& v : m)
          if (std::fabs(v) < FLT_MIN) v = 0.0f;
      }
      *stages[l].memory = BiquadState{m[0], m[1], m[2], m[3]};
      *stages[l].weight = negativeMode[l] ? -o : o;
    }
  }
};

// Where the cue stages of one family keep their settings and memories.
template <int Stages>
struct CueFamily {
  float (*weight)[Stages];
  const float (*target)[Stages];
  const BiquadCoeffs (*filters)[Stages];  // [0] positive, [1] negative set
  BiquadState (*memory)[Stages];
  BiquadState (*memory_right)[Stages];
};

/* The stages of one family on every channel's signal (with per_ear on both
 * ears' signals, the right ear gliding a copy of the weights), stage by
 * stage; the signals that are not idle in a stage run four at a time. */
template <int Stages>
void cueFamily(HrtfConfig* c, float** in, bool perEar, const CueFamily<Stages>& family) {
  float copy[KV_HRTF_CHANNELS][Stages];
  std::memcpy(copy, family.weight, sizeof(float) * Stages * static_cast<size_t>(c->channels));
  CueStage active[2 * KV_HRTF_CHANNELS];
  for (int i = 0; i < Stages; ++i) {
    int count = 0;
    for (int k = 0; k < c->channels; ++k) {
      const BiquadCoeffs* positive = &family.filters[0][i];
      const BiquadCoeffs* negative = &family.filters[1][i];
      const float target = family.target[k][i];
      if (perEar) {
        const CueStage right{in[2 * k + 1], &copy[k][i], target,
                             positive,      negative,    &family.memory_right[k][i]};
        if (!right.idle()) active[count++] = right;
      }
      const CueStage own{perEar ? in[2 * k] : in[k], &family.weight[k][i], target, positive, negative,
                         &family.memory[k][i]};
      if (!own.idle()) active[count++] = own;
    }
    for (int first = 0; first < count; first += kMax) {
      CueStageKernel kernel{active + first, c->block, c->weight_coef};
      withLanes(std::min(kMax, count - first), kernel);
    }
  }
}

void cueStages(HrtfConfig* c, HrtfState* s, float** in, bool perEar) {
  cueFamily<4>(c, in, perEar,
               {s->rear_weight, c->rear_target, c->rear_filter, s->rear_mem, s->rear_mem_right});
  cueFamily<5>(c, in, perEar, {s->up_weight, c->up_target, c->up_filter, s->up_mem, s->up_mem_right});
  cueFamily<4>(c, in, perEar,
               {s->down_weight, c->down_target, c->down_filter, s->down_mem, s->down_mem_right});
}

/* First-order head-shadow filters whose coefficients glide to their targets
 * per sample, up to four channels of one ear in step. */
struct HeadShadowKernel {
  float* const* x;
  int n;
  float (*current)[3];
  const float (*target)[3];
  float (*memory)[2];

  template <int L>
  void run() const {
    const float beta = 1.5f / static_cast<float>(n);
    v4 b0{}, b1{}, a1{}, t0{}, t1{}, t2{}, x1{}, y1{};
    for (int l = 0; l < L; ++l) {
      b0[l] = current[l][0], b1[l] = current[l][1], a1[l] = current[l][2];
      t0[l] = target[l][0], t1[l] = target[l][1], t2[l] = target[l][2];
      x1[l] = memory[l][0], y1[l] = memory[l][1];
    }
    const v4 keep = v4{} + (1.0f - beta), step0 = beta * t0, step1 = beta * t1, step2 = beta * t2;
    for (int i = 0; i < n; ++i) {
      const v4 in = gather<L>(x, i);
      const v4 y = b1 * x1 + b0 * in - a1 * y1;
      x1 = in, y1 = y;
      scatter<L>(x, i, y);
      b0 = b0 * keep + step0;
      b1 = b1 * keep + step1;
      a1 = a1 * keep + step2;
    }
    for (int l = 0; l < L; ++l) {
      current[l][0] = b0[l], current[l][1] = b1[l], current[l][2] = a1[l];
      memory[l][0] = x1[l], memory[l][1] = y1[l];
    }
  }
};

/* One ear, four channels at a time: each channel's delay line into its own
 * scratch block, the head shadows in step, then the room convolutions and the
 * sum in channel order. */
void renderEar(HrtfConfig* c, HrtfState* s, float** in, float* ear_out, int ear, int per_ear) {
  const int n = c->block;
  const bool room = c->rir_len != 0 && (c->flags & KV_HRTF_ROOM);
  for (int first = 0; first < c->channels; first += kMax) {
    const int lanes = std::min(kMax, c->channels - first);
    float* shaped[kMax];
    for (int l = 0; l < lanes; ++l) {
      const int k = first + l;
      float* x = per_ear ? in[2 * k + ear] : in[k];
      shaped[l] = s->scratch + static_cast<long>(l) * n;
      if (c->mute[k]) std::memset(x, 0, sizeof(float) * static_cast<size_t>(n));
      if (c->flags & KV_HRTF_FRACTIONAL) {
        kv_fractdel_process(&c->fractdel[ear][k], &s->fractdel[ear][k], x, shaped[l]);
      } else {
        kv_vardel_process(&c->vardel[ear][k], &s->vardel[ear][k], x, shaped[l]);
      }
    }
    HeadShadowKernel shadow{shaped, n, s->shadow[ear] + first, c->shadow[ear] + first,
                            s->shadow_mem[ear] + first};
    withLanes(lanes, shadow);
    for (int l = 0; l < lanes; ++l) {
      const int k = first + l;
      if (room) {
        // A muted channel's convolver rests; it is reset once, when the
        // channel is heard again, so it restarts from silence with the latest
        // response.
        int32_t& resting = s->rir_resting[k][ear];
        if (c->mute[k]) {
          resting = 1;
        } else {
          if (resting) kv_rirconv_reset(c->conv[k][ear].fft_size, &s->rir_filter[k][ear]);
          resting = 0;
          kv_rirconv_process(&c->conv[k][ear], &s->rir_filter[k][ear], &s->rir_work[k][ear], shaped[l],
                             shaped[l], 0);
        }
      }
      addScaled(ear_out, shaped[l], 1.0f, n);
    }
  }
}

/* Subwoofer output from the ear sum and what the caller placed in it. */
void woofer(HrtfConfig* c, HrtfState* s, float** out, int k) {
  const int n = c->block;
  float* w = out[2 + k];
  const float sum = 0.5f * c->woofer_gain[k], own = c->woofer_gain[2 + k];
  for (int i = 0; i < n; ++i) w[i] = sum * (out[0][i] + out[1][i]) + own * w[i];
  // The low-pass pair twice: an eighth-order Linkwitz-Riley low-pass.
  const BiquadCoeffs* lowpass[] = {&c->woofer_lp[k][0], &c->woofer_lp[k][1], &c->woofer_lp[k][0],
                                   &c->woofer_lp[k][1]};
  BiquadState* memory[] = {&s->woofer_lp_mem[k][0], &s->woofer_lp_mem[k][1], &s->woofer_lp_mem[k][2],
                           &s->woofer_lp_mem[k][3]};
  kv_biquad_run_chain(lowpass, 4, memory, 1, &w, &w, n);
  float* channels[] = {w};
  kv_dyn_process(&c->woofer_dyn[k], &s->dyn[k], channels, channels);
  if (c->woofer_align == k) kv_gd1_process(&c->woofer_delay, &s->delay[1], w, w);
}

}  // namespace

void kv_hrtf_process_core(HrtfConfig* c, HrtfState* s, float** in, float** out, int32_t per_ear) {
  const int n = c->block;
  if (!(c->flags & KV_HRTF_LEFT_OFF)) renderEar(c, s, in, out[0], 0, per_ear);
  if (!(c->flags & KV_HRTF_RIGHT_OFF)) renderEar(c, s, in, out[1], 1, per_ear);
  if (c->flags & KV_HRTF_HEADPHONE_EQ) {
    const BiquadCoeffs* shelves[] = {&c->headphone_eq[0], &c->headphone_eq[1]};
    BiquadState* memory[] = {&s->headphone_eq_mem[0][0], &s->headphone_eq_mem[0][1],
                             &s->headphone_eq_mem[1][0], &s->headphone_eq_mem[1][1]};
    kv_biquad_run_chain(shelves, 2, memory, 2, out, out, n);
  }
  if (c->woofer_mode == 0) return;
  if (c->flags & KV_HRTF_WOOFER1) {
    woofer(c, s, out, 0);
  } else {
    std::memset(out[2], 0, sizeof(float) * static_cast<size_t>(n));
  }
  if (c->woofer_mode == 2) {
    if ((c->flags & KV_HRTF_WOOFER1) && (c->flags & KV_HRTF_WOOFER2)) {
      woofer(c, s, out, 1);
    } else {
      std::memset(out[3], 0, sizeof(float) * static_cast<size_t>(n));
    }
  }
  kv_gd1_process(&c->ear_delay, &s->delay[0], out[0], out[0]);
  kv_gd1_process(&c->ear_delay, &s->delay[2], out[1], out[1]);
}

void kv_hrtf_process(HrtfConfig* c, HrtfState* s, float** in, float** out) {
  if (c->flags & KV_HRTF_PANNING) {
    panChannels(c, in, out);
    return;
  }
  if (!(c->flags & KV_HRTF_CUES_OFF)) cueStages(c, s, in, false);
  kv_hrtf_process_core(c, s, in, out, 0);
}

void kv_hrtf_process_cues(HrtfConfig* c, HrtfState* s, float** in, int32_t per_ear) {
  cueStages(c, s, in, per_ear != 0);
}
