// ==== Order-N Butterworth and shelving filters ====
// Source: the Butterworth pole angles (2i + 1) pi / (2N) of S. Butterworth,
// "On the Theory of Filter Amplifiers", Wireless Engineer 7 (1930), as given
// with the bilinear transform in U. Zoelzer, "Digital Audio Signal
// Processing", 2nd ed., Wiley 2008, ch. 5. The shelves place their zeros on
// the pole angles, scaled by the N-th root of the gain, so that each factor
// carries an even share of it.

#include "kv_iir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kv_biquad_internal.h"

namespace {

void check_order(const char* function, unsigned order) {
  if (order > KV_IIR_ORDER_MAX) {
    std::fprintf(stderr, "ERROR: %s: N > KV_IIR_ORDER_MAX (%u, %d)\n", function, order, KV_IIR_ORDER_MAX);
    std::exit(-1);
  }
}

// 2 sin((2i + 1) pi / (2N)): the damping of section i (1/Q). The angle pi/4
// uses sqrt(2) exactly, so that such a section is bit for bit the
// second-order Butterworth design.
double damping(unsigned section, unsigned order) {
  if (2 * (2 * section + 1) == order) return M_SQRT2;
  return 2.0 * std::sin((2.0 * section + 1.0) * M_PI / (2.0 * order));
}

void store_first(IirFirstOrderCoeffs* out, const kv::FirstOrderDesign& design) {
  out->b0 = static_cast<float>(design.b0);
  out->b1 = static_cast<float>(design.b1);
  out->a1 = static_cast<float>(design.a1);
}

// Fills a sections record from the first-order factor and the section
// factor of each damping.
template <typename First, typename Section>
void design_sections(IirSosCoeffs* out, unsigned order, First first, Section section) {
  out->order = static_cast<int32_t>(order);
  if (order % 2) store_first(&out->first, first());
  for (unsigned i = 0; i < order / 2; ++i) kv::store(&out->sections[i], section(damping(i, order)));
}

// A polynomial in 1/z of degree up to KV_IIR_ORDER_MAX, in double precision.
struct Polynomial {
  double c[KV_IIR_ORDER_MAX + 1] = {1.0};
  unsigned degree = 0;

  void multiply(const double* factor, unsigned factor_degree) {
    double product[KV_IIR_ORDER_MAX + 1] = {};
    for (unsigned i = 0; i <= degree; ++i)
      for (unsigned j = 0; j <= factor_degree; ++j) product[i + j] += c[i] * factor[j];
    degree += factor_degree;
    std::memcpy(c, product, sizeof c);
  }
};

// The direct form: the product of the same factors as the section design.
template <typename First, typename Section>
void design_direct(IirDirectCoeffs* out, unsigned order, First first, Section section) {
  Polynomial b, a;
  if (order % 2) {
    const kv::FirstOrderDesign f = first();
    const double num[] = {f.b0, f.b1}, den[] = {1.0, f.a1};
    b.multiply(num, 1);
    a.multiply(den, 1);
  }
  for (unsigned i = 0; i < order / 2; ++i) {
    const kv::SectionDesign s = section(damping(i, order));
    const double num[] = {s.b0, s.b1, s.b2}, den[] = {1.0, s.a1, s.a2};
    b.multiply(num, 2);
    a.multiply(den, 2);
  }
  out->order = static_cast<int32_t>(order);
  for (unsigned i = 0; i <= order; ++i) out->b[i] = static_cast<float>(b.c[i]);
  for (unsigned i = 1; i <= order; ++i) out->a[i - 1] = static_cast<float>(a.c[i]);
}

void run_first_order(const IirFirstOrderCoeffs& c, IirSosState* state, const float* in, float* out,
                     int count) {
  float x1 = state->x1, y1 = state->y1;
  for (int i = 0; i < count; ++i) {
    const float x = in[i];
    const float y = (c.b0 * x + c.b1 * x1) - c.a1 * y1;
    x1 = x;
    y1 = y;
    out[i] = y;
  }
  state->x1 = x1;
  state->y1 = y1;
}

}  // namespace

extern "C" {

void kv_iir_lpbutterf(IirDirectCoeffs* out, unsigned order, float fc_hz, float fs_hz) {
  check_order("kv_iir_lpbutterf", order);
  const double C = 1.0 / kv::prewarped_corner(fc_hz, fs_hz);
  design_direct(
      out, order, [&] { return kv::lowpass_first(C); }, [&](double d) { return kv::lowpass_section(C, d); });
}

void kv_iir_hpbutterf(IirDirectCoeffs* out, unsigned order, float fc_hz, float fs_hz) {
  check_order("kv_iir_hpbutterf", order);
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  design_direct(
      out, order, [&] { return kv::highpass_first(K); },
      [&](double d) { return kv::highpass_section(K, d); });
}

void kv_iir_lpbuttersos(IirSosCoeffs* out, unsigned order, float fc_hz, float fs_hz) {
  check_order("kv_iir_lpbuttersos", order);
  const double C = 1.0 / kv::prewarped_corner(fc_hz, fs_hz);
  design_sections(
      out, order, [&] { return kv::lowpass_first(C); }, [&](double d) { return kv::lowpass_section(C, d); });
}

void kv_iir_hpbuttersos(IirSosCoeffs* out, unsigned order, float fc_hz, float fs_hz) {
  check_order("kv_iir_hpbuttersos", order);
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  design_sections(
      out, order, [&] { return kv::highpass_first(K); },
      [&](double d) { return kv::highpass_section(K, d); });
}

// e = g^(1/N) per factor.
void kv_iir_lowshelff(IirSosCoeffs* out, unsigned order, float fc_hz, float gain_db, float fs_hz) {
  check_order("kv_iir_lowshelff", order);
  const double e = std::pow(std::pow(10.0, gain_db / 20.0), 1.0 / order);
  const double C = 1.0 / kv::prewarped_corner(fc_hz, fs_hz);
  const double D = kv::shelf_corner(C, e, gain_db);
  design_sections(
      out, order, [&] { return kv::low_shelf_first(D, e); },
      [&](double d) { return kv::low_shelf_section(D, e, d); });
}

void kv_iir_highshelff(IirSosCoeffs* out, unsigned order, float fc_hz, float gain_db, float fs_hz) {
  check_order("kv_iir_highshelff", order);
  const double e = std::pow(std::pow(10.0, gain_db / 20.0), 1.0 / order);
  const double K = kv::prewarped_corner(fc_hz, fs_hz);
  const double D = kv::shelf_corner(K, e, gain_db);
  design_sections(
      out, order, [&] { return kv::high_shelf_first(D, e); },
      [&](double d) { return kv::high_shelf_section(D, e, d); });
}

void kv_iir_filterNf(IirSosState* state, const float* in, float* out, int count, IirSosCoeffs coeffs) {
  const unsigned order = static_cast<unsigned>(coeffs.order);
  check_order("kv_iir_filterNf", order);
  if (count <= 0) return;
  if (order == 0) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(count) * sizeof(float));
    return;
  }
  const float* source = in;
  if (order % 2) {
    run_first_order(coeffs.first, state, in, out, count);
    source = out;
  }
  for (unsigned i = 0; i < order / 2; ++i) {
    kv_biquad_run(&coeffs.sections[i], &state->sections[i], source, out, count);
    source = out;
  }
}

}  // extern "C"
