/* ==== Loudspeaker crossovers ====
 * Butterworth sections from kv_iir; a Linkwitz-Riley filter of even order N
 * is the Butterworth of order N/2 applied twice (S. H. Linkwitz, "Active
 * Crossover Networks for Noncoincident Drivers", JAES 24 (1976)), written
 * here as each factor twice in a row. */

#include <algorithm>
#include <cstdio>

#include "cal_internal.h"

namespace {

constexpr int32_t kMaxSections = KV_IIR_ORDER_MAX / 2;

/* Whether the order fits the kind and the sections record; an odd
 * Linkwitz-Riley order is reported under the design's name. */
bool orderFits(int32_t kind, int32_t order, const char* design) {
  if (kind == 2) {
    if (order % 2 != 0) {
      fprintf(stderr, "ERROR: %s should only be called for even order filters (%u found)\n", design,
              static_cast<unsigned>(order));
      return false;
    }
    return order >= 2 && order <= 2 * kMaxSections; /* order/2 sections */
  }
  return order >= 1 && order <= KV_IIR_ORDER_MAX;
}

/* The Linkwitz-Riley record of order 2 x half.order from the Butterworth
 * record `half`: an odd half-order's first-order factor squared becomes the
 * first biquad, then every biquad twice. */
void squareSections(IirSosCoeffs* out, const IirSosCoeffs& half) {
  int32_t n = 0;
  if (half.order % 2 != 0) {
    const IirFirstOrderCoeffs& f = half.first;
    out->sections[n++] = BiquadCoeffs{f.b0 * f.b0, 2.0f * f.b0 * f.b1, f.b1 * f.b1, 2.0f * f.a1, f.a1 * f.a1};
  }
  for (int32_t i = 0; i < half.order / 2; ++i) {
    out->sections[n++] = half.sections[i];
    out->sections[n++] = half.sections[i];
  }
  out->order = 2 * half.order;
}

using ButterworthDesign = void (*)(IirSosCoeffs*, unsigned, float, float);

/* Butterworth (kind 1) or Linkwitz-Riley (kind 2) of the given order. */
void design(IirSosCoeffs* out, int32_t kind, int32_t order, float corner_hz, float fs_hz,
            ButterworthDesign butterworth) {
  if (kind == 1) {
    butterworth(out, static_cast<unsigned>(order), corner_hz, fs_hz);
    return;
  }
  IirSosCoeffs half{};
  butterworth(&half, static_cast<unsigned>(order / 2), corner_hz, fs_hz);
  squareSections(out, half);
}

}  // namespace

int kv_iir_lplinkrileyf(IirSosCoeffs* out, float fs_hz, const CalXover* xover) {
  const int32_t kind = xover->lp_off ? 0 : xover->kind;
  const float corner_hz = xover->f_overlap ? 1.5f * xover->f_Hz : xover->f_Hz;
  const int32_t order = xover->order;
  if (kind == 0) {
    out->order = 2;
    out->first = IirFirstOrderCoeffs{1.0f, 0.0f, 0.0f};
    const int32_t unity_sections = std::clamp(order / 2, 1, kMaxSections);
    for (int32_t i = 0; i < unity_sections; ++i)
      out->sections[i] = BiquadCoeffs{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return CAL_OK;
  }
  if (kind != 1 && kind != 2) return CAL_OK;
  if (!orderFits(kind, order, "kv_iir_lplinkrileyf")) return CAL_ERR_INVALID;
  design(out, kind, order, corner_hz, fs_hz, kv_iir_lpbuttersos);

  /* The low-pass of order 2 (in antiphase to its high-pass at the corner)
   * and that of overlapping bands are inverted; lp_inv turns the choice
   * round. */
  const bool invert = xover->lp_inv ? (order != 2 && !xover->f_overlap) : (order == 2 || xover->f_overlap);
  if (invert) {
    if (out->order % 2 != 0) {
      out->first.b0 = -out->first.b0;
      out->first.b1 = -out->first.b1;
    } else {
      BiquadCoeffs& s = out->sections[0];
      s.b0 = -s.b0;
      s.b1 = -s.b1;
      s.b2 = -s.b2;
    }
  }
  return CAL_OK;
}

int cal_xover_highpass(IirSosCoeffs* out, float fs_hz, const CalXover* xover) {
  const int32_t kind = xover->hp_off ? 0 : xover->kind;
  *out = IirSosCoeffs{};
  if (kind != 1 && kind != 2) return CAL_OK;
  if (!orderFits(kind, xover->order, "kv_iir_hplinkrileyf")) return CAL_ERR_INVALID;
  const float corner_hz = xover->f_overlap ? xover->f_Hz / 1.5f : xover->f_Hz;
  design(out, kind, xover->order, corner_hz, fs_hz, kv_iir_hpbuttersos);
  return CAL_OK;
}
