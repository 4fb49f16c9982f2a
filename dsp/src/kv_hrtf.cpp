/*
 * Sets up, loads and releases the state of a binaural renderer: for each channel and ear a
 * fractional delay, a second delay line and an optional room-response convolution, plus cue
 * filters and optional subwoofer processing. Init allocates the lines, designs the fixed cue
 * filters, lets kv_hrtf_update_geometry turn the parameters into targets and coefficients, and
 * then copies those into the running state so that it starts settled. Later changes go through
 * kv_hrtf_update_geometry and kv_hrtf_set_rirs, which write to what init has sized. Free relies on
 * the channel count, response length and woofer mode that init stored.
 */
#include "kv_hrtf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kv_alloc_internal.h"
#include "kv_biquad_internal.h"
#include "kv_hrtf_internal.h"
#include "kv_round_internal.h"

namespace {

constexpr const char* kSource = "kv_hrtf.cpp";

// One filter stage of a cue. The shelves take no q, so their table entries leave it at 0.
struct CueDesign {
  enum Kind { Peak, LowShelf, HighShelf } kind;
  float fc_hz, gain_db, q;
};

void design(BiquadCoeffs* out, const CueDesign& d, float sign, float fs) {
  switch (d.kind) {
    case CueDesign::Peak:
      kv_biquad_peak(out, d.fc_hz, sign * d.gain_db, d.q, fs);
      break;
    case CueDesign::LowShelf:
      kv_biquad_lowshelf(out, d.fc_hz, sign * d.gain_db, fs);
      break;
    case CueDesign::HighShelf:
      kv_biquad_highshelf(out, d.fc_hz, sign * d.gain_db, fs);
      break;
  }
}

/* ==== Fourth-order high shelf as two biquad sections ====
 * Each section is the bilinear-transformed shelf (s^2 + d g s + g^2) /
 * (s^2 + d s + 1) with Butterworth dampings d = 2 sin(pi/8), 2 sin(3pi/8)
 * and g^4 the total gain; a cut scales the corner by g so that it inverts the
 * boost. M. Holters, U. Zoelzer, "Parametric higher-order shelving
 * filters", EUSIPCO 2006. */
void highShelf4(BiquadCoeffs* sections, float fc_hz, float gain_db, float fs) {
  // The gain is split over four equal factors: -18 dB gives g = 10^(-0.225), about 0.596, and g^4
  // is about 0.126, which is -18 dB again.
  const double g = std::pow(10.0, gain_db / 80.0);
  const double K = kv::prewarped_corner(fc_hz, fs);
  const double l = kv::shelf_corner(K, g, gain_db);
  kv::store(&sections[0], kv::high_shelf_section(l, g, 2.0 * std::sin(M_PI / 8.0)));
  kv::store(&sections[1], kv::high_shelf_section(l, g, 2.0 * std::sin(3.0 * M_PI / 8.0)));
}

/* The cue stages of the positive set; the negative set negates every gain. */
void designCues(HrtfConfig* c) {
  const CueDesign rear[2] = {{CueDesign::Peak, 290.0f, -4.2f, 1.6f},
                             {CueDesign::Peak, 5000.0f, -10.5f, 3.0f}};
  const CueDesign up[5] = {{CueDesign::HighShelf, 600.0f, -4.2f, 0.0f},
                           {CueDesign::Peak, 8400.0f, 9.0f, 3.0f},
                           {CueDesign::Peak, 1250.0f, 3.75f, 2.5f},
                           {CueDesign::Peak, 720.0f, -6.0f, 2.5f},
                           {CueDesign::Peak, 13000.0f, -10.5f, 2.5f}};
  const CueDesign down[4] = {{CueDesign::LowShelf, 800.0f, -4.0f, 0.0f},
                             {CueDesign::HighShelf, 3000.0f, -6.0f, 0.0f},
                             {CueDesign::Peak, 9000.0f, 8.0f, 3.0f},
                             {CueDesign::Peak, 6400.0f, -12.0f, 4.0f}};
  const float fs = c->fs;
  // Set 0 has the gains as tabulated, set 1 the opposite ones. Each rear set holds four stages:
  // two peaks, then the two sections of the shelf.
  for (int set = 0; set < 2; ++set) {
    const float sign = set == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 2; ++i) design(&c->rear_filter[set][i], rear[i], sign, fs);
    highShelf4(&c->rear_filter[set][2], 14000.0f, sign * -18.0f, fs);
    for (int i = 0; i < 5; ++i) design(&c->up_filter[set][i], up[i], sign, fs);
    for (int i = 0; i < 4; ++i) design(&c->down_filter[set][i], down[i], sign, fs);
  }
}

/* The delay lines, silent from their initialisers, start at their targets. */
void startDelayLines(HrtfConfig* c, HrtfState* s) {
  for (int ear = 0; ear < 2; ++ear) {
    for (int k = 0; k < c->channels; ++k) {
      const FractdelParams& fp = c->fractdel[ear][k];
      // Without this the line would creep up from 0 by one limited step per segment. With the
      // default step limit and a block of 512 that is 1.024 samples a step, so a target of 17
      // would take 17 segments.
      s->fractdel[ear][k].delay = std::clamp(fp.target, 0.0f, static_cast<float>(fp.max_delay));

      VardelParams& vp = c->vardel[ear][k];
      const int whole = std::clamp(kv_round_samples(vp.target), 0, vp.line.max_delay);
      vp.line.delay = whole;
      // The remainder is signed because the whole part is rounded, not floored: 16.94 splits into
      // 17 and -0.06. The clamp matters when the target lies beyond the line and whole was cut to
      // max_delay.
      s->vardel[ear][k].frac = std::clamp(vp.target - static_cast<float>(whole), -1.0f, 1.0f);
    }
  }
}

}  // namespace

namespace kv_hrtf {

// Used by both kv_hrtf_init and the geometry update, so a later parameter change starts from the
// same fixed time constants. Only ratio, thresholds and the two enable flags come from the
// parameters.
DynSettings wooferDynamics(const HrtfParams& p, int k) {
  DynSettings d{};
  d.flags = KV_DYN_PEAK | ((p.flags & KV_HRTF_WOOFER_COMP) ? KV_DYN_COMPRESSOR : 0) |
            ((p.flags & KV_HRTF_WOOFER_LIMIT) ? KV_DYN_LIMITER : 0);
  d.lt_attack_ms = 100.0f;
  d.lt_release_ms = 100.0f;
  d.lt_max_rise_db = 3.0f;
  d.comp_ratio = p.woofer_comp_ratio[k];
  d.comp_threshold_db = p.woofer_comp_threshold_db[k];
  d.comp_attack_ms = 10.0f;
  d.comp_release_ms = 200.0f;
  d.comp_max_rise_db = 6.0f;
  d.limit_threshold_db = p.woofer_limit_threshold_db[k];
  d.limit_attack_ms = 10.0f;
  d.limit_release_ms = 60.0f;
  d.gain_attack_ms = 10.0f;
  d.gain_release_ms = 40.0f;
  d.gain_fast_db = 6.0f;
  return d;
}

}  // namespace kv_hrtf

void kv_hrtf_default_params(HrtfParams* p) {
  *p = HrtfParams{};
  // No sample rate or block size is assigned here; the caller fills them in before kv_hrtf_init,
  // which sizes its buffers by them.
  p->channels = 2;
  p->cue_strength = 100.0f;
  p->shadow_size = 140.0f;
  p->head_width = 240.0f;
  p->itd_az_exp = 1.2f;
  p->itd_el_exp = 1.0f;
  p->cue_az_exp = 1.0f;
  p->cue_el_exp = 1.0f;
  p->delay_max_rate = 4.0f;
  p->delay_step_limit = 2.0f;
  p->delay_segment_ms = 10.0f;
  p->delay_xfade = 1;
  p->eq_low_hz = 105.0f;
  p->eq_low_db = -4.0f;
  p->eq_high_hz = 2500.0f;
  p->eq_high_db = 1.8f;
  p->woofer_xover_hz[0] = p->woofer_xover_hz[1] = 70;
  p->woofer_comp_ratio[0] = p->woofer_comp_ratio[1] = 3.0f;
}

int32_t kv_hrtf_init(HrtfConfig* c, HrtfState* s, const HrtfParams* p) {
  s->scratch = kv_alloc_floats(4L * p->block);
  if (!s->scratch) {
    kv_report_alloc_failure(kSource, __LINE__);
    return -2;
  }
  c->fs = p->fs;
  c->block = p->block;
  c->channels = std::clamp(p->channels, 0, KV_HRTF_CHANNELS);
  // The second woofer counts only together with the first: KV_HRTF_WOOFER2 alone gives mode 0.
  c->woofer_mode = !(p->flags & KV_HRTF_WOOFER1) ? 0 : (p->flags & KV_HRTF_WOOFER2) ? 2 : 1;

  for (int k = 0; k < c->channels; ++k) {
    for (int ear = 0; ear < 2; ++ear) {
      const int rc = kv_fractdel_init(&c->fractdel[ear][k], &s->fractdel[ear][k], p->block, p->fs);
      if (rc != 0) return rc;
    }
    for (int ear = 0; ear < 2; ++ear) {
      const int rc =
          kv_vardel_init(&c->vardel[ear][k], &s->vardel[ear][k], p->block, (p->block + 1) / 2, p->fs);
      if (rc != 0) return rc;
    }
  }

  if (c->woofer_mode != 0) {
    const DynSetup setup{1, p->fs, p->block, static_cast<float>(p->block)};
    for (int k = 0; k < 2; ++k) {
      const DynSettings settings = kv_hrtf::wooferDynamics(*p, k);
      kv_dyn_init(&c->woofer_dyn[k], &s->dyn[k], &setup, &settings);
    }
    for (int i : {0, 2}) {
      const int rc = kv_gd1_init(&c->ear_delay, &s->delay[i], p->block, 400.0f, p->fs);
      if (rc != 0) return rc;
    }
    const int rc = kv_gd1_init(&c->woofer_delay, &s->delay[1], p->block, 400.0f, p->fs);
    if (rc != 0) return rc;
  }

  c->rir_len = p->rir_len;
  if (c->rir_len != 0) {
    for (int k = 0; k < c->channels; ++k) {
      for (int ear = 0; ear < 2; ++ear) {
        if (kv_rirconv_init(&c->conv[k][ear], &s->rir_filter[k][ear], &s->rir_work[k][ear], p->block,
                            p->rir_len) != 0)
          return -1;
      }
    }
    // Needs the convolvers set up above, and rir_len already stored, since it returns early on a
    // length mismatch.
    kv_hrtf_set_rirs(p, c, s);
  }

  // One-pole smoothing coefficient with a 20 ms time constant, about 0.00104 at 48 kHz.
  c->weight_coef = 1.0f - std::exp(-1.0f / (0.02f * p->fs));
  // The geometry update fills only the channels in use; clearing first leaves the weights of the
  // others at 0.
  std::memset(c->rear_target, 0, sizeof c->rear_target);
  std::memset(c->up_target, 0, sizeof c->up_target);
  std::memset(c->down_target, 0, sizeof c->down_target);
  designCues(c);
  // Must follow the delay and woofer inits: it replaces the default targets, segments and limits
  // they set, and reads the woofer lines' max_delay.
  kv_hrtf_update_geometry(p, c);

  startDelayLines(c, s);
  std::memcpy(s->shadow, c->shadow, sizeof s->shadow);
  std::memset(s->shadow_mem, 0, sizeof s->shadow_mem);
  // Starting the weights at their targets avoids a ramp from zero at the first block.
  std::memcpy(s->rear_weight, c->rear_target, sizeof s->rear_weight);
  std::memcpy(s->up_weight, c->up_target, sizeof s->up_weight);
  std::memcpy(s->down_weight, c->down_target, sizeof s->down_weight);
  std::memset(s->rear_mem, 0, sizeof s->rear_mem);
  std::memset(s->up_mem, 0, sizeof s->up_mem);
  std::memset(s->down_mem, 0, sizeof s->down_mem);
  std::memset(s->rear_mem_right, 0, sizeof s->rear_mem_right);
  std::memset(s->up_mem_right, 0, sizeof s->up_mem_right);
  std::memset(s->down_mem_right, 0, sizeof s->down_mem_right);
  std::memset(s->headphone_eq_mem, 0, sizeof s->headphone_eq_mem);
  std::memset(s->woofer_lp_mem, 0, sizeof s->woofer_lp_mem);
  if (c->rir_len != 0) {
    for (int k = 0; k < c->channels; ++k)
      for (int ear = 0; ear < 2; ++ear) kv_rirconv_reset(c->conv[k][ear].fft_size, &s->rir_filter[k][ear]);
  }
  return 0;
}

void kv_hrtf_set_rirs(const HrtfParams* p, HrtfConfig* c, HrtfState* s) {
  // The convolvers were sized for the length given at init, so a response of another length is
  // ignored; changing it takes a new init.
  if (c->rir_len == 0 || c->rir_len != p->rir_len) return;
  const float* const* responses[2] = {p->rir_left, p->rir_right};
  for (int k = 0; k < c->channels; ++k) {
    for (int ear = 0; ear < 2; ++ear) {
      const float* ir = responses[ear][k];
      // A null response leaves that channel and ear with the filter and energy they already had.
      if (ir) kv_rirconv_set_ir(&c->conv[k][ear], s->rir_filter[k][ear].target, s->rir_work[k][ear].time, ir);
    }
  }
  float* filtered = kv_alloc_floats(c->rir_len);
  if (!filtered) {
    kv_report_alloc_failure(kSource, __LINE__);
    return;
  }
  BiquadCoeffs highpass;
  // The corner is held to half the sample rate, which matters below 10 kHz: at 8 kHz it becomes
  // 4000 Hz.
  kv_biquad_hp_butter(&highpass, std::min(5000.0f, c->fs / 2.0f), c->fs);
  for (int k = 0; k < c->channels; ++k) {
    for (int ear = 0; ear < 2; ++ear) {
      const float* ir = responses[ear][k];
      if (!ir) continue;
      // Fresh memory for each response keeps the tail of one out of the energy of the next.
      BiquadState memory{};
      kv_biquad_run(&highpass, &memory, ir, filtered, c->rir_len);
      float energy = 0.0f;
      for (int i = 0; i < c->rir_len; ++i) energy += filtered[i] * filtered[i];
      c->hf_energy[k][ear] = energy;
    }
  }
  std::free(filtered);
}

void kv_hrtf_free(HrtfConfig* c, HrtfState* s) {
  kv_free_ptr(s->scratch);
  for (int k = 0; k < c->channels; ++k) {
    for (int ear = 0; ear < 2; ++ear) {
      kv_fractdel_free(&s->fractdel[ear][k]);
      kv_vardel_free(&s->vardel[ear][k]);
      if (c->rir_len != 0) kv_rirconv_free(&c->conv[k][ear], &s->rir_filter[k][ear], &s->rir_work[k][ear]);
    }
  }
  // The woofer lines are set up only in a nonzero mode, so their ring pointers are not touched
  // otherwise.
  if (c->woofer_mode != 0) {
    for (Gd1State& d : s->delay) kv_gd1_free(&d);
  }
}
