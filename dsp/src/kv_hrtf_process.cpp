// Block processing of the binaural renderer.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "kv_hrtf.h"

namespace {

constexpr float kSideGain = 0.71f;
constexpr float kWeightFloor = 1e-6f;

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

/* One cue stage: a cross-fade between the dry signal and the signal through
 * the positive (or negative) filter set, by the stage's weight. The weight
 * glides to its target per sample; a set in use fades out to (near) zero
 * before the other set takes over, so the two never mix. An idle stage (no
 * weight, none wanted, a silent filter) leaves the signal as it is. */
void cueStage(float* x, int n, float* weight, float target, const BiquadCoeffs& positive,
              const BiquadCoeffs& negative, BiquadState* memory, float alpha) {
  const float w = *weight;
  if (w == 0.0f && target == 0.0f && memory->x1 == 0.0f && memory->x2 == 0.0f && memory->y1 == 0.0f &&
      memory->y2 == 0.0f)
    return;
  bool negativeMode;
  if (w >= kWeightFloor) {
    negativeMode = false;
  } else if (w <= -kWeightFloor) {
    negativeMode = true;  // the negative set first fades out, like the positive one
  } else {
    negativeMode = target < 0.0f;
  }
  const BiquadCoeffs& f = negativeMode ? negative : positive;
  const float goal = negativeMode ? std::max(-target, 0.0f) : std::max(target, 0.0f);
  float omega = negativeMode ? std::max(-w, 0.0f) : std::max(w, 0.0f);
  float x1 = memory->x1, x2 = memory->x2, y1 = memory->y1, y2 = memory->y2;
  for (int i = 0; i < n; ++i) {
    const float u = omega * x[i];
    const float y = ((f.b0 * u + f.b1 * x1) + f.b2 * x2) - f.a1 * y1 - f.a2 * y2;
    x2 = x1, x1 = u, y2 = y1, y1 = y;
    x[i] = (1.0f - omega) * x[i] + y;
    omega = omega * (1.0f - alpha) + alpha * goal;
  }
  // A weight within the smallest normal float of its goal takes it: the glide
  // would otherwise stop at the smallest subnormal above zero and keep the
  // stage running. A silent stage's ringing ends the same way.
  if (std::fabs(omega - goal) < FLT_MIN) omega = goal;
  if (omega == 0.0f) {
    for (float* m : {&x1, &x2, &y1, &y2})
      if (std::fabs(*m) < FLT_MIN) *m = 0.0f;
  }
  *memory = BiquadState{x1, x2, y1, y2};
  *weight = negativeMode ? -omega : omega;
}

// The stages of one family on one signal; the weights glide on a copy when
// a second signal of the channel still has to pass with the same ones.
template <int Stages>
void cueFamily(float* x, int n, float (&weight)[Stages], const float (&target)[Stages],
               const BiquadCoeffs (&filters)[2][Stages], BiquadState (&memory)[Stages], float alpha,
               bool keepWeights) {
  float copy[Stages];
  std::copy(weight, weight + Stages, copy);
  for (int i = 0; i < Stages; ++i)
    cueStage(x, n, keepWeights ? &copy[i] : &weight[i], target[i], filters[0][i], filters[1][i], &memory[i],
             alpha);
}

void cueStages(HrtfConfig* c, HrtfState* s, float** in, bool perEar) {
  const float alpha = c->weight_coef;
  const int n = c->block;
  for (int k = 0; k < c->channels; ++k) {
    if (perEar) {
      float* right = in[2 * k + 1];
      cueFamily(right, n, s->rear_weight[k], c->rear_target[k], c->rear_filter, s->rear_mem_right[k], alpha,
                true);
      cueFamily(right, n, s->up_weight[k], c->up_target[k], c->up_filter, s->up_mem_right[k], alpha, true);
      cueFamily(right, n, s->down_weight[k], c->down_target[k], c->down_filter, s->down_mem_right[k], alpha,
                true);
    }
    float* x = perEar ? in[2 * k] : in[k];
    cueFamily(x, n, s->rear_weight[k], c->rear_target[k], c->rear_filter, s->rear_mem[k], alpha, false);
    cueFamily(x, n, s->up_weight[k], c->up_target[k], c->up_filter, s->up_mem[k], alpha, false);
    cueFamily(x, n, s->down_weight[k], c->down_target[k], c->down_filter, s->down_mem[k], alpha, false);
  }
}

/* First-order head-shadow filter whose coefficients glide to their targets
 * per sample. */
void headShadow(float* x, int n, float* current, const float* target, float* memory) {
  const float beta = 1.5f / static_cast<float>(n);
  float b0 = current[0], b1 = current[1], a1 = current[2];
  float x1 = memory[0], y1 = memory[1];
  for (int i = 0; i < n; ++i) {
    const float y = b1 * x1 + b0 * x[i] - a1 * y1;
    x1 = x[i], y1 = y;
    x[i] = y;
    b0 = b0 * (1.0f - beta) + beta * target[0];
    b1 = b1 * (1.0f - beta) + beta * target[1];
    a1 = a1 * (1.0f - beta) + beta * target[2];
  }
  current[0] = b0, current[1] = b1, current[2] = a1;
  memory[0] = x1, memory[1] = y1;
}

void renderEar(HrtfConfig* c, HrtfState* s, float** in, float* ear_out, int ear, int per_ear) {
  const int n = c->block;
  float* scratch = s->scratch;
  const bool room = c->rir_len != 0 && (c->flags & KV_HRTF_ROOM);
  for (int k = 0; k < c->channels; ++k) {
    float* x = per_ear ? in[2 * k + ear] : in[k];
    if (c->mute[k]) std::memset(x, 0, sizeof(float) * static_cast<size_t>(n));
    if (c->flags & KV_HRTF_FRACTIONAL) {
      kv_fractdel_process(&c->fractdel[ear][k], &s->fractdel[ear][k], x, scratch);
    } else {
      kv_vardel_process(&c->vardel[ear][k], &s->vardel[ear][k], x, scratch);
    }
    headShadow(scratch, n, s->shadow[ear][k], c->shadow[ear][k], s->shadow_mem[ear][k]);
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
        kv_rirconv_process(&c->conv[k][ear], &s->rir_filter[k][ear], &s->rir_work[k][ear], scratch, scratch,
                           0);
      }
    }
    addScaled(ear_out, scratch, 1.0f, n);
  }
}

/* Subwoofer output from the ear sum and what the caller placed in it. */
void woofer(HrtfConfig* c, HrtfState* s, float** out, int k) {
  const int n = c->block;
  float* w = out[2 + k];
  const float sum = 0.5f * c->woofer_gain[k], own = c->woofer_gain[2 + k];
  for (int i = 0; i < n; ++i) w[i] = sum * (out[0][i] + out[1][i]) + own * w[i];
  for (int pass = 0; pass < 2; ++pass)
    for (int section = 0; section < 2; ++section)
      kv_biquad_run(&c->woofer_lp[k][section], &s->woofer_lp_mem[k][2 * pass + section], w, w, n);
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
    for (int ear = 0; ear < 2; ++ear)
      for (int shelf = 0; shelf < 2; ++shelf)
        kv_biquad_run(&c->headphone_eq[shelf], &s->headphone_eq_mem[ear][shelf], out[ear], out[ear], n);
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
